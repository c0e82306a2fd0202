# kotobane-rewrite on CP932 and UTF-8 texts: --encoding, detection, the pair list converted.
kotobane_add_test(test_cliencoding SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliEncodingTest.cpp LIBS rewrite textutil)
target_compile_definitions(test_cliencoding PRIVATE KOTOBANE_REWRITE_EXE="$<TARGET_FILE:kotobane-rewrite>")
add_dependencies(test_cliencoding kotobane-rewrite)
