# kotobane-rewrite over many files under file-system faults: old or new files, never half-written.
kotobane_add_test(test_clibatchfaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/BatchFaultsTest.cpp LIBS textutil)
target_compile_definitions(test_clibatchfaults PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_clibatchfaults kotobane-rewrite)
