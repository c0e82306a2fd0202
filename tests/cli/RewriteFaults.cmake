# kotobane-rewrite writing under file-system faults: the old file stays, the reason is reported.
kotobane_add_test(test_rewritefaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteFaultsTest.cpp LIBS textutil)
target_compile_definitions(test_rewritefaults PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_rewritefaults kotobane-rewrite)
