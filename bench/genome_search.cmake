# Speed of the multiple-QTL search (qtl_genome).
add_executable(genome_search_speed ${CMAKE_CURRENT_LIST_DIR}/genome_search_speed.cpp)
target_link_libraries(genome_search_speed PRIVATE qtl_genome_core OpenMP::OpenMP_CXX)
