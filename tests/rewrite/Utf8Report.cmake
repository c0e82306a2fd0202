# The report's passes on UTF-8 text.
kotobane_add_test(test_utf8report SOURCES ${CMAKE_CURRENT_LIST_DIR}/Utf8ReportTest.cpp LIBS rewrite textutil)
