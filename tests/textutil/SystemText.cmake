# Switches between the C locale, C.UTF-8 and ja_JP.UTF-8 itself (tools/install-deps.sh generates it).
kotobane_add_test(test_systemtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemTextTest.cpp LIBS textutil)
