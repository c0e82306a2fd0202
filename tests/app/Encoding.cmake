kotobane_add_qtest(test_encoding SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodingTest.cpp LIBS app)
# The same under a Japanese locale.
kotobane_add_ja_run(test_encoding)
