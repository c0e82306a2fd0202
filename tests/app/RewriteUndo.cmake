# The rewrite in the after-editor: one undo step back to the text before, and its changed places marked.
kotobane_add_qtest(test_rewriteundo SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteUndoTest.cpp LIBS app)
