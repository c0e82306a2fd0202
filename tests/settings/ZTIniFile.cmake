kotobane_add_test(test_ztinifile SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZTIniFileTest.cpp LIBS settings Qt6::Core)
