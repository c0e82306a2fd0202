kotobane_add_qtest(test_editing SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditingTest.cpp LIBS app)
