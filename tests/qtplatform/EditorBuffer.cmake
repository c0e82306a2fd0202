# The editor's text store is plain C++: built from its source, without the Qt Widgets layer.
kotobane_include_root(qtplatform_root qtplatform)
kotobane_add_test(test_editorbuffer SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorBufferTest.cpp
                  ${CMAKE_SOURCE_DIR}/qtplatform/EditorBuffer.cpp LIBS textutil)
target_include_directories(test_editorbuffer PRIVATE ${qtplatform_root})
