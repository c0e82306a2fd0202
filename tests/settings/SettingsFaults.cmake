# The settings file under faults: truncated at every byte, read-only, unwritable folder, full disk.
kotobane_add_test(test_settingsfaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsFaultsTest.cpp LIBS settings Qt6::Core)
