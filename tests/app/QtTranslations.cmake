# Qt's own dialogs and menus in Japanese, under the C locale and under ja_JP.UTF-8.
kotobane_add_qtest(test_qttranslations SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTranslationsTest.cpp LIBS app)
add_test(NAME test_qttranslations_ja COMMAND test_qttranslations)
set_tests_properties(test_qttranslations_ja PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=ja_JP.UTF-8;LANGUAGE=ja")
# Both runs use the settings file beside the one program: never at the same time.
set_tests_properties(test_qttranslations test_qttranslations_ja PROPERTIES RESOURCE_LOCK test_qttranslations)
