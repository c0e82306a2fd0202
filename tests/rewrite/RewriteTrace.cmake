# The rewrite watched pair after pair: a text in blocks gives what the whole text gives.
kotobane_add_test(test_rewritetrace SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteTraceTest.cpp LIBS rewrite textutil)
