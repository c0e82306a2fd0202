kotobane_add_test(test_textlines SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextLinesTest.cpp LIBS textutil)
