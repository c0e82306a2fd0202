kotobane_add_test(test_scramble SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScrambleTest.cpp LIBS textutil)
