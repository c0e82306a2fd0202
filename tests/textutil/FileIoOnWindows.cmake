# The output writer on Windows: "\" paths through folders with Japanese names (code page 932, which
# Wine takes from the locale), and the temporary files of ended runs.
if(WIN32)
  add_executable(test_fileio_windows ${CMAKE_CURRENT_LIST_DIR}/win32/FileIoOnWindowsTest.cpp)
  target_link_libraries(test_fileio_windows PRIVATE textutil GTest::gtest_main)
  set_target_properties(test_fileio_windows PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(test_fileio_windows DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "LC_ALL=ja_JP.UTF-8")
endif()
