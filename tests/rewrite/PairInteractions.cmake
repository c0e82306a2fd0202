# The runs of pairs the rewrite takes in one pass, on constructed lists.
kotobane_add_test(test_pairinteractions SOURCES ${CMAKE_CURRENT_LIST_DIR}/PairInteractionsTest.cpp LIBS rewrite textutil)
