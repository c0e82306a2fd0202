kotobane_add_test(test_lightstr SOURCES ${CMAKE_CURRENT_LIST_DIR}/LightStrTest.cpp LIBS textutil)
