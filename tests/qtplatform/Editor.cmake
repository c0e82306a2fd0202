kotobane_add_qtest(test_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorTest.cpp LIBS qtplatform)
