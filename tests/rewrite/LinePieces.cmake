# A long list run line by line in pieces on two threads: against the pass over the whole text.
kotobane_add_test(test_linepieces SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinePiecesTest.cpp LIBS rewrite textutil)
