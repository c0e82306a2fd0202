# How much longer a long pair list can make a text, beside the bound by rounds; the interactions.
add_executable(GrowthBench ${CMAKE_CURRENT_LIST_DIR}/GrowthBench.cpp)
target_include_directories(GrowthBench PRIVATE ${kotobane_bench_root} ${kotobane_tests_root})
target_link_libraries(GrowthBench PRIVATE kotobane_cli rewrite textutil benchmark::benchmark)
