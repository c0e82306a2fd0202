# The UTF-8 rewrite watched pair after pair: against the separate calls and the model, in blocks, progress.
kotobane_add_test(test_utf8trace SOURCES ${CMAKE_CURRENT_LIST_DIR}/Utf8TraceTest.cpp LIBS rewrite textutil)
