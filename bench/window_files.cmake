# The window's file commands on a large file: Open, Rewrite and Save timed one after the other, with
# the peak memory of each. bench/window_files.sh makes the file and runs it beside `cat`.
add_executable(window-files-bench ${CMAKE_CURRENT_LIST_DIR}/WindowFilesBench.cpp)
target_link_libraries(window-files-bench PRIVATE app)
