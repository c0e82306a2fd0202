# Qt's own dialogs and menus in Japanese, under the C locale and under ja_JP.UTF-8.
kotobane_add_qtest(test_qttranslations SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTranslationsTest.cpp LIBS app)
kotobane_add_ja_run(test_qttranslations ENVIRONMENT LANGUAGE=ja)
