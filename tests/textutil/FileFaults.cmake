# Saving under file-system faults: the old file stays as it was and the reason comes back.
kotobane_add_test(test_filefaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileFaultsTest.cpp LIBS textutil)
