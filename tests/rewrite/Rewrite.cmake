kotobane_add_test(test_rewrite SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteTest.cpp LIBS rewrite)
