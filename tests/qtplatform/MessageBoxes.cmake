kotobane_add_qtest(test_messageboxes SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageBoxesTest.cpp LIBS qtplatform)
