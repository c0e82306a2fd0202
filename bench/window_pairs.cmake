# The window with a pair list of 10,000 rows: open, repaint, scroll, edit, and the rewrite of a large
# text by it on the worker.
add_executable(window-pairs-bench ${CMAKE_CURRENT_LIST_DIR}/WindowPairsBench.cpp)
target_link_libraries(window-pairs-bench PRIVATE app)
target_include_directories(window-pairs-bench PRIVATE ${kotobane_bench_root})
