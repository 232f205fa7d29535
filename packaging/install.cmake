# Installation: the user programs into bin, the documents (README, CHANGELOG, docs/) into
# share/doc/<name>, the example data into share/<name>/examples; and the Debian package of that
# layout (cpack -G DEB).
# Included by the top-level CMakeLists.txt after every program folder has been added.
include(GNUInstallDirs)

# The one name of the suite on an installed system: the package and its share folders.
# (A Debian package name allows no underscore, hence not the project name.)
set(SUITE_PACKAGE_NAME tetraploid-linkage)
set(SUITE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${SUITE_PACKAGE_NAME})
set(SUITE_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/${SUITE_PACKAGE_NAME}/examples)

# The programs a user runs; tests, benchmarks and fuzz targets are never installed.
set(SUITE_PROGRAMS snp_pairwise snp_grouping snp_distance dosage_grouping dosage_segregation
    qtl_prepare qtl_interval qtl_permutation qtl_models qtl_allele_pair simulate_cross)
# Programs whose folders may not exist yet: installed once their target does.
foreach(program snp_map dosage_import qtl_genome suite_report)
  if(TARGET ${program})
    list(APPEND SUITE_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${SUITE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(SUITE_DOCUMENTS README.md CHANGELOG.md)
foreach(licence LICENSE LICENSE.md LICENSE.txt COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
    list(APPEND SUITE_DOCUMENTS ${licence})
    set(SUITE_LICENCE_FILE ${PROJECT_SOURCE_DIR}/${licence})
  endif()
endforeach()
list(TRANSFORM SUITE_DOCUMENTS PREPEND ${PROJECT_SOURCE_DIR}/)
install(FILES ${SUITE_DOCUMENTS} DESTINATION ${SUITE_DOC_DIR})
# the pages the README links to, beside it so that its links hold
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${SUITE_DOC_DIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/README.md DESTINATION ${SUITE_DOC_DIR}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${SUITE_EXAMPLES_DIR})

# The Debian package: the installed layout under /usr, its runtime dependencies (libc, libstdc++,
# libgomp and any other shared library the programs link) found by dpkg-shlibdeps.
set(SUITE_PACKAGE_CONTACT "Tetraploid linkage suite maintainers"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SUITE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SUITE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Linkage analysis and QTL mapping in autotetraploid full-sib families")
set(CPACK_PACKAGE_DESCRIPTION
    "Console programs for a full-sib family of two autotetraploid parents: pairwise linkage\n\
of SNP dosage markers, linkage groups, marker classes and segregation tests, interval mapping\n\
of QTL with permutation thresholds, and genetic models of the QTL genotype means.")
if(DEFINED SUITE_LICENCE_FILE)
  set(CPACK_RESOURCE_FILE_LICENSE ${SUITE_LICENCE_FILE})
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(BUILD_TESTING)
  add_test(NAME install_layout
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DPREFIX=${CMAKE_BINARY_DIR}/install_layout_check
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_install_layout.cmake)
endif()
