# The pair list run line by line, against the plain models and the report's pass.
kotobane_add_test(test_linecascade
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LineCascadeTest.cpp
  LIBS rewrite textutil)
