kotobane_add_test(test_filenames SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileNamesTest.cpp LIBS textutil)
