kotobane_add_test(test_editorbuffer SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorBufferTest.cpp LIBS qtplatform_core)
