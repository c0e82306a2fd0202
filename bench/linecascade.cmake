# The pair list run line by line beside the cascade.
add_executable(LineCascadeBench ${CMAKE_CURRENT_LIST_DIR}/LineCascadeBench.cpp)
target_include_directories(LineCascadeBench PRIVATE ${kotobane_bench_root})
target_link_libraries(LineCascadeBench PRIVATE kotobane_cli rewrite textutil benchmark::benchmark)
