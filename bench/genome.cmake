# Speed of the genome-wide scan and permutation test (qtl_genome).
add_executable(genome_speed ${CMAKE_CURRENT_LIST_DIR}/genome_speed.cpp)
target_link_libraries(genome_speed PRIVATE qtl_genome_core OpenMP::OpenMP_CXX)
