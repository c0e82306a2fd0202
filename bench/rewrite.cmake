# The rewrite pass, the tag listing and the pair list's look-ups, beside memcpy over the same bytes;
# and the template generator used by bench/compare_tools.sh.
add_executable(RewriteBench ${CMAKE_CURRENT_LIST_DIR}/RewriteBench.cpp)
target_include_directories(RewriteBench PRIVATE ${kotobane_bench_root} ${kotobane_tests_root})
target_link_libraries(RewriteBench PRIVATE rewrite textutil benchmark::benchmark)

add_executable(rewrite-template ${CMAKE_CURRENT_LIST_DIR}/RewriteTemplate.cpp)
target_include_directories(rewrite-template PRIVATE ${kotobane_bench_root})
target_link_libraries(rewrite-template PRIVATE textutil)
