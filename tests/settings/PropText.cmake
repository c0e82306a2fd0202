kotobane_add_test(test_proptext SOURCES ${CMAKE_CURRENT_LIST_DIR}/PropTextTest.cpp LIBS settings Qt6::Core)
