# Benchmarks of snp_pairwise: a generator of random dosage families and the timing of whole runs.
add_library(pairwise_family STATIC ${CMAKE_CURRENT_LIST_DIR}/pairwise_family.cpp)
target_include_directories(pairwise_family PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(pairwise_make_family ${CMAKE_CURRENT_LIST_DIR}/pairwise_make_family.cpp)
target_link_libraries(pairwise_make_family PRIVATE pairwise_family common)

add_executable(pairwise_speed ${CMAKE_CURRENT_LIST_DIR}/pairwise_speed.cpp)
target_link_libraries(pairwise_speed PRIVATE pairwise_family snp_pairwise_core common)
add_dependencies(pairwise_speed snp_pairwise)

add_executable(pairwise_em_speed ${CMAKE_CURRENT_LIST_DIR}/pairwise_em_speed.cpp)
target_link_libraries(pairwise_em_speed PRIVATE pairwise_family snp_pairwise_core common)
