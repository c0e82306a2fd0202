# Each row's first interactions for the grid's tool tip, against the whole list of interactions.
kotobane_add_test(test_rewritereportrows SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteReportRowsTest.cpp LIBS rewrite textutil)
