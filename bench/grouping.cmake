# Benchmarks of snp_grouping and snp_distance: pair tests, agglomeration and whole runs.
add_executable(grouping_speed ${CMAKE_CURRENT_LIST_DIR}/grouping_speed.cpp)
target_link_libraries(grouping_speed PRIVATE shared_models snp_grouping_clustering snp_distance_core snp_pair_tests common
                      suite_testing OpenMP::OpenMP_CXX)
target_compile_definitions(grouping_speed PRIVATE SUITE_BIN_DIR="${SUITE_BIN_DIR}")
add_dependencies(grouping_speed snp_grouping snp_distance)
