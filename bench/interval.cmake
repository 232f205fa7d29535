# Speed of qtl_interval on a simulated family (needs the family simulator and qtl_prepare).
add_executable(interval_speed ${CMAKE_CURRENT_LIST_DIR}/interval_speed.cpp)
target_link_libraries(interval_speed PRIVATE qtl_interval_core common suite_testing)
target_compile_definitions(interval_speed PRIVATE SUITE_BIN_DIR="${SUITE_BIN_DIR}")
add_dependencies(interval_speed qtl_interval qtl_prepare simulate_cross)
