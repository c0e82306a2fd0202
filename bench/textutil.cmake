# Text utilities: the list's text forms and the whole-file text, at sizes from 1 to 64 MB.
add_executable(bench_textutil ${CMAKE_CURRENT_LIST_DIR}/TextUtilBench.cpp)
target_link_libraries(bench_textutil PRIVATE textutil benchmark::benchmark)
