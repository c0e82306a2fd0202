# Per-pair counts, refused trail-byte matches, left-over tags and interacting pairs, against plain models.
kotobane_add_test(test_rewritereport SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteReportTest.cpp LIBS rewrite textutil)
