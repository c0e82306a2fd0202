kotobane_add_test(test_editorbuffer SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorBufferTest.cpp
                  ${CMAKE_SOURCE_DIR}/qtplatform/EditorBuffer.cpp LIBS textutil)
