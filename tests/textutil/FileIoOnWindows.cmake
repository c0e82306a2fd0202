# The output writer on Windows: "\" paths through folders with Japanese names (code page 932, which
# Wine takes from the locale), and the temporary files of ended runs.
kotobane_add_test(test_fileioonwindows SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32/FileIoOnWindowsTest.cpp
                  LIBS textutil ENVIRONMENT LC_ALL=ja_JP.UTF-8)
