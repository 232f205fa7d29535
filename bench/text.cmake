# Formatting speed of the text-record layer.
add_executable(format_bench ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
target_link_libraries(format_bench PRIVATE common)
