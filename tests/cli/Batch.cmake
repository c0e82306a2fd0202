# kotobane-rewrite over many files: folders and patterns, kept permissions and times, diffs applied
# with patch, backups, failures, all or nothing, the order of the output.
kotobane_add_test(test_batch SOURCES ${CMAKE_CURRENT_LIST_DIR}/BatchTest.cpp LIBS rewrite textutil)
target_compile_definitions(test_batch PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_batch kotobane-rewrite)
