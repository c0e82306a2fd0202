kotobane_add_test(test_taggedtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/TaggedTextTest.cpp LIBS textutil)
