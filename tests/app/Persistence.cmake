kotobane_add_qtest(test_persistence SOURCES ${CMAKE_CURRENT_LIST_DIR}/PersistenceTest.cpp LIBS app)
