kotobane_add_test(test_htmllexer SOURCES ${CMAKE_CURRENT_LIST_DIR}/HtmlLexerTest.cpp LIBS qtplatform_core)
