# kotobane-rewrite --report, --report-file and --strict: the JSON read back by python3, the statuses.
kotobane_add_test(test_clireport SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliReportTest.cpp LIBS textutil)
target_compile_definitions(test_clireport PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_clireport kotobane-rewrite)
