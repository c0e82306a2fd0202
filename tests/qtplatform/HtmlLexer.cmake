# The HTML lexer is plain C++: built from its source, without the Qt Widgets layer.
kotobane_include_root(qtplatform_root qtplatform)
kotobane_add_test(test_htmllexer SOURCES ${CMAKE_CURRENT_LIST_DIR}/HtmlLexerTest.cpp
                  ${CMAKE_SOURCE_DIR}/qtplatform/HtmlLexer.cpp LIBS textutil)
target_include_directories(test_htmllexer PRIVATE ${qtplatform_root})
