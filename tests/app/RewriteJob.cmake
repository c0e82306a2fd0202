# The rewrite's worker: the outcome of the rewrite with its report, cancel, errors.
kotobane_add_qtest(test_rewritejob SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteJobTest.cpp LIBS app kotobane_testsupport_app)
