kotobane_add_test(test_numbertext SOURCES ${CMAKE_CURRENT_LIST_DIR}/NumberTextTest.cpp LIBS settings)
