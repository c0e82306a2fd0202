# The output writer by target kind (file, new name, descriptor, device, pipe, link, folder, long
# names), owner and group, and its temporary files.
kotobane_add_test(test_filetargets SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileTargetsTest.cpp LIBS textutil)
