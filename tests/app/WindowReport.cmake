# The rewrite's report in the window: counts beside the grid's rows, interacting rows, left-over tags.
kotobane_add_qtest(test_windowreport SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowReportTest.cpp LIBS app)
kotobane_add_ja_run(test_windowreport)
