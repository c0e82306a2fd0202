# kotobane-rewrite's parts without a process: file-name patterns, unified diffs.
kotobane_add_test(test_cliparts SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliPartsTest.cpp LIBS kotobane_cli)
