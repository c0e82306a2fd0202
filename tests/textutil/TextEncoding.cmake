kotobane_add_test(test_textencoding SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextEncodingTest.cpp LIBS textutil)
