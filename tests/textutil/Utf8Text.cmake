kotobane_add_test(test_utf8text SOURCES ${CMAKE_CURRENT_LIST_DIR}/Utf8TextTest.cpp LIBS textutil)
