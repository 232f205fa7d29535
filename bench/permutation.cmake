# Speed of the permutation test (qtl_permutation).
add_executable(permutation_speed ${CMAKE_CURRENT_LIST_DIR}/permutation_speed.cpp)
target_link_libraries(permutation_speed PRIVATE qtl_permutation_core OpenMP::OpenMP_CXX)
