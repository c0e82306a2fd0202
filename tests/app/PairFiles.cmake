if(TARGET app)
  kotobane_add_qtest(test_pairfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/PairFilesTest.cpp LIBS app)
  # The same under a Japanese locale, where the system's reasons in the boxes are Japanese.
  add_test(NAME test_pairfiles_ja COMMAND test_pairfiles)
  set_tests_properties(test_pairfiles_ja PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=ja_JP.UTF-8;LANGUAGE=ja")
  # Both runs use the settings file beside the one program: never at the same time.
  set_tests_properties(test_pairfiles test_pairfiles_ja PROPERTIES RESOURCE_LOCK test_pairfiles)
endif()
