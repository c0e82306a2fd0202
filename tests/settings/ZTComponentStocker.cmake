kotobane_add_test(test_ztcomponentstocker SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZTComponentStockerTest.cpp LIBS settings Qt6::Core)
