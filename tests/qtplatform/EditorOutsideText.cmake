kotobane_add_qtest(test_editor_outsidetext SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorOutsideTextTest.cpp
                   LIBS qtplatform)
