# The UTF-8 rewrite, find and tag listing, checked against a plain model on random UTF-8 texts.
kotobane_add_test(test_utf8rewrite
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Utf8RewriteTest.cpp
  LIBS rewrite textutil)
