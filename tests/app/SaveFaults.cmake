# The window's Save and close under file-system faults: the old file stays, the window runs on.
kotobane_add_qtest(test_savefaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveFaultsTest.cpp LIBS app)
