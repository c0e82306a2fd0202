kotobane_add_test(test_findtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/FindTextTest.cpp LIBS rewrite)
