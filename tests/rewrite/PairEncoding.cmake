kotobane_add_test(test_pairencoding SOURCES ${CMAKE_CURRENT_LIST_DIR}/PairEncodingTest.cpp LIBS rewrite)
