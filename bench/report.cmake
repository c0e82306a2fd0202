# The rewrite with its report beside the plain rewrite.
add_executable(ReportBench ${CMAKE_CURRENT_LIST_DIR}/ReportBench.cpp)
target_include_directories(ReportBench PRIVATE ${kotobane_bench_root})
target_link_libraries(ReportBench PRIVATE rewrite textutil benchmark::benchmark)
