kotobane_add_test(test_editortext SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorTextTest.cpp LIBS textutil)
