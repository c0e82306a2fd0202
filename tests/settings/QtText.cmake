kotobane_add_qtest(test_qttext SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTextTest.cpp LIBS settings)
