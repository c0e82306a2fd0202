kotobane_add_qtest(test_editoroutsidetext SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorOutsideTextTest.cpp
                   LIBS qtplatform)
