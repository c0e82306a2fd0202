# The rewrite engine, whole-text and streamed, checked against a plain model on random CP932 texts.
kotobane_add_test(test_rewritedifferential
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RewriteDifferential.cpp
  LIBS rewrite textutil)
