kotobane_add_qtest(test_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilesTest.cpp LIBS app)
# The same under a Japanese locale, where the system's reasons in the boxes are Japanese.
kotobane_add_ja_run(test_files ENVIRONMENT LANGUAGE=ja)
