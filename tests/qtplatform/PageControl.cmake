kotobane_add_qtest(test_pagecontrol SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageControlTest.cpp LIBS qtplatform)
