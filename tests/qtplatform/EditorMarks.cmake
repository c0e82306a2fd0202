kotobane_add_test(test_editormarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorMarksTest.cpp LIBS qtplatform_core)
