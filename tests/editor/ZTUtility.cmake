kotobane_add_qtest(test_ztutility SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZTUtilityTest.cpp LIBS editor)
