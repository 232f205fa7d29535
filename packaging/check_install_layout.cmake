# Installs a built tree into a scratch prefix and checks the layout: every user program in bin
# (also those of the newer program folders, whose install rule is conditional) and nothing else,
# the documents, and every file of the example data.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -P check_install_layout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected snp_pairwise snp_grouping snp_distance dosage_grouping dosage_segregation qtl_prepare
    qtl_interval qtl_permutation qtl_models qtl_allele_pair simulate_cross)
foreach(program snp_map dosage_import qtl_genome suite_report)
  if(EXISTS ${SOURCE_DIR}/${program}/CMakeLists.txt)
    list(APPEND expected ${program})
  endif()
endforeach()
file(GLOB installed RELATIVE ${PREFIX}/bin ${PREFIX}/bin/*)
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "programs in bin: ${installed}\nexpected: ${expected}")
endif()

set(missing "")
foreach(document README.md CHANGELOG.md)
  if(NOT EXISTS ${PREFIX}/share/doc/tetraploid-linkage/${document})
    list(APPEND missing share/doc/tetraploid-linkage/${document})
  endif()
endforeach()
file(GLOB examples RELATIVE ${SOURCE_DIR}/examples ${SOURCE_DIR}/examples/*)
foreach(example ${examples})
  if(NOT EXISTS ${PREFIX}/share/tetraploid-linkage/examples/${example})
    list(APPEND missing share/tetraploid-linkage/examples/${example})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()
file(REMOVE_RECURSE ${PREFIX})
