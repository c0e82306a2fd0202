# The rewrite on the window's worker: the same result and report, its bar with Cancel, the commands it
# locks, a close during it, its errors, a pair list of 10,000 rows.
kotobane_add_qtest(test_rewriterun SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteRunTest.cpp LIBS app kotobane_testsupport_app)
kotobane_add_ja_run(test_rewriterun)
