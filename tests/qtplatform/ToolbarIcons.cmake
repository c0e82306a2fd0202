kotobane_add_qtest(test_toolbaricons SOURCES ${CMAKE_CURRENT_LIST_DIR}/ToolbarIconsTest.cpp LIBS qtplatform)
