# kotobane-rewrite's messages under the C locale, C.UTF-8 and ja_JP.UTF-8 (each run sets its own).
kotobane_add_test(test_climessages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliMessagesTest.cpp
  LIBS textutil)
target_compile_definitions(test_climessages PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_climessages kotobane-rewrite)
