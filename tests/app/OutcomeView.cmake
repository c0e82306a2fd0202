# The view of a rewrite's outcome made on the worker: the result for the after-editor, its change marks,
# the left-over tag list's entries.
kotobane_add_qtest(test_outcomeview SOURCES ${CMAKE_CURRENT_LIST_DIR}/OutcomeViewTest.cpp LIBS app)
kotobane_add_ja_run(test_outcomeview)
