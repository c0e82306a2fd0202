# How much longer a pair list can make a text: lists built to chain, random lists, real results.
kotobane_add_test(test_resultgrowthbound SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResultGrowthBoundTest.cpp LIBS kotobane_cli)
