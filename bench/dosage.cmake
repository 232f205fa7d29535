# Speed of dosage_grouping and dosage_segregation on generated families.
add_executable(dosage_speed ${CMAKE_CURRENT_LIST_DIR}/dosage_speed.cpp)
target_link_libraries(dosage_speed PRIVATE suite_testing common)
target_compile_definitions(dosage_speed PRIVATE SUITE_BIN_DIR="${SUITE_BIN_DIR}")
add_dependencies(dosage_speed dosage_grouping dosage_segregation)
