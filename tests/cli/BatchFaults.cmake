# kotobane-rewrite over many files under file-system faults: old or new files, never half-written.
kotobane_add_test(test_batchfaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/BatchFaultsTest.cpp LIBS textutil)
target_compile_definitions(test_batchfaults PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_batchfaults kotobane-rewrite)
