# A long pair list over a stream, line by line: pieces on one thread or several, long lines, the plan.
kotobane_add_test(test_linepiecerewrite SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinePieceRewriteTest.cpp LIBS kotobane_cli)
