kotobane_add_test(test_mbstring SOURCES ${CMAKE_CURRENT_LIST_DIR}/MbStringTest.cpp LIBS textutil)
