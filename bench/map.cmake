# Speed and memory of snp_map on a marker file (grouped by snp_grouping first), or on a
# simulated family when no file is given.
add_executable(map_speed ${CMAKE_CURRENT_LIST_DIR}/map_speed.cpp)
target_link_libraries(map_speed PRIVATE common suite_testing)
target_compile_definitions(map_speed PRIVATE SUITE_BIN_DIR="${SUITE_BIN_DIR}")
add_dependencies(map_speed snp_map snp_grouping simulate_cross)
