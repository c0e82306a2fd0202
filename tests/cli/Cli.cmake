# kotobane-rewrite run as a process: output bytes, in-place rewriting, tags, counts, errors.
kotobane_add_test(CliTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliTest.cpp
  LIBS rewrite textutil)
target_compile_definitions(CliTest PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(CliTest kotobane-rewrite)
# kotobane-rewrite's outputs by target kind, under signals and its output limit; pair files in a
# Unicode form, long targets, the memory of a long pair.
kotobane_add_test(test_clioutputs SOURCES ${CMAKE_CURRENT_LIST_DIR}/OutputsTest.cpp LIBS textutil)
target_compile_definitions(test_clioutputs PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_clioutputs kotobane-rewrite)
