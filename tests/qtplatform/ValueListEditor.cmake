kotobane_add_qtest(test_valuelisteditor SOURCES ${CMAKE_CURRENT_LIST_DIR}/ValueListEditorTest.cpp LIBS qtplatform)
