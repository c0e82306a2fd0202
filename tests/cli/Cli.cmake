# kotobane-rewrite run as a process: output bytes, in-place rewriting, tags, counts, errors.
kotobane_add_test(test_cli
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliTest.cpp
  LIBS kotobane_cli rewrite textutil)
target_compile_definitions(test_cli PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_cli kotobane-rewrite)
# kotobane-rewrite's outputs by target kind, under signals and its output limit; pair files in a
# Unicode form, long targets, the memory of a long pair.
kotobane_add_test(test_outputs SOURCES ${CMAKE_CURRENT_LIST_DIR}/OutputsTest.cpp LIBS textutil)
target_compile_definitions(test_outputs PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_outputs kotobane-rewrite)
