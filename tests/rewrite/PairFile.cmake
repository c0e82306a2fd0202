kotobane_add_test(test_pairfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/PairFileTest.cpp LIBS rewrite)
