# A long pair list over a stream, line by line: pieces on one thread or several, long lines, the plan.
kotobane_add_test(test_linepieces SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinePiecesTest.cpp LIBS kotobane_cli)
