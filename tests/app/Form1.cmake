kotobane_add_qtest(test_form1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/Form1Test.cpp LIBS app)
