# A whole text through a stream made once: against the models and the same stream fed in pieces.
kotobane_add_test(test_streamrewrite
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StreamRewriteTest.cpp
  LIBS rewrite textutil)
