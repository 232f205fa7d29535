# Formatting speed of the text-record layer.
add_executable(format_bench ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
target_link_libraries(format_bench PRIVATE common)
add_executable(read_bench ${CMAKE_CURRENT_LIST_DIR}/read_bench.cpp)
target_link_libraries(read_bench PRIVATE common)
