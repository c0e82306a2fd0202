# The rewrite with its report in one call: against the separate calls and the plain model, and its progress.
kotobane_add_test(test_rewriteoutcome SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteOutcomeTest.cpp LIBS rewrite textutil)
