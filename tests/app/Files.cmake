kotobane_add_qtest(test_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilesTest.cpp LIBS app)
