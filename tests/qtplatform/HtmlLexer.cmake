kotobane_add_test(test_htmllexer SOURCES ${CMAKE_CURRENT_LIST_DIR}/HtmlLexerTest.cpp
                  ${CMAKE_SOURCE_DIR}/qtplatform/HtmlLexer.cpp LIBS textutil)
