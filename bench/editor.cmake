# The editor control with a 64 MB CP932 text: SetText, GetText, the first paint and a jump to the end,
# typing in the middle; and with a 10 MB text on one line: opening, the first paint, Home and End, idling.
add_executable(EditorBench ${CMAKE_CURRENT_LIST_DIR}/EditorBench.cpp)
target_link_libraries(EditorBench PRIVATE qtplatform benchmark::benchmark)
