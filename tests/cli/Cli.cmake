# kotobane-rewrite run as a process: output bytes, in-place rewriting, tags, counts, errors.
kotobane_add_test(CliTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliTest.cpp
  LIBS rewrite textutil)
target_compile_definitions(CliTest PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(CliTest kotobane-rewrite)
