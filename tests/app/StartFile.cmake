# The window's command line: the file it opens at start (in the C and the Japanese locale), and the
# version and usage, which the program prints without a display.
kotobane_add_qtest(test_startfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartFileTest.cpp LIBS app)
kotobane_add_ja_run(test_startfile)

add_test(NAME kotobane_version COMMAND kotobane --version)
add_test(NAME kotobane_help COMMAND kotobane --help)
set_tests_properties(kotobane_version kotobane_help PROPERTIES ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=;QT_QPA_PLATFORM=")
set_tests_properties(kotobane_version PROPERTIES PASS_REGULAR_EXPRESSION "^kotobane ${PROJECT_VERSION}\n$")
set_tests_properties(kotobane_help PROPERTIES PASS_REGULAR_EXPRESSION "Usage: kotobane \\[FILE\\]")
# A line the window cannot follow ends the program with status 2 before any window shows.
add_test(NAME kotobane_usage_error
         COMMAND sh -c "\"$1\" --no-such-option; test $? -eq 2" sh $<TARGET_FILE:kotobane>)
set_tests_properties(kotobane_usage_error PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
