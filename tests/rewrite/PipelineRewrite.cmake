# The rewrite on two threads against one stream over the whole list, and faults on either thread.
kotobane_add_test(test_pipelinerewrite
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PipelineRewriteTest.cpp
  LIBS rewrite textutil)
