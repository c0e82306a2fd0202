# The changed places of a rewrite: constructed cases and a byte-by-byte model on random texts.
kotobane_add_test(test_rewritechanges SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteChangesTest.cpp LIBS rewrite textutil)
