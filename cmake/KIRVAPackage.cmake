# cmake --install: the libraries (runtime component), the public headers under
# include/kirva with the folders kept, and the CMake package KIRVA (dev component).
# cpack -G DEB: the two components as the Debian packages libkirva and libkirva-dev.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(KIRVA_LIBRARIES GLOBAL PROPERTY KIRVA_INSTALLED_LIBRARIES)
get_property(KIRVA_COMPONENTS GLOBAL PROPERTY KIRVA_INSTALLED_COMPONENTS)
set(KIRVA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KIRVA)

install(TARGETS ${KIRVA_LIBRARIES} EXPORT KIRVATargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kirva)

set(_kirva_header_dirs Framework KRVAServer KRVADays)
if(TARGET KIRVAQt)
  list(APPEND _kirva_header_dirs Qt)
endif()
foreach(_dir IN LISTS _kirva_header_dirs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${_dir}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kirva COMPONENT dev
    FILES_MATCHING PATTERN "*.h")
endforeach()
# Headers the build writes (the export macros) sit beside the sources' in the same folders.
if(EXISTS ${PROJECT_BINARY_DIR}/include/kirva)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/include/kirva/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kirva COMPONENT dev
    FILES_MATCHING PATTERN "*.h")
endif()

install(EXPORT KIRVATargets NAMESPACE KIRVA:: FILE KIRVATargets.cmake
  DESTINATION ${KIRVA_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KIRVAConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/KIRVAConfig.cmake
  INSTALL_DESTINATION ${KIRVA_CMAKE_DIR})
# One major version is one ABI: 1.3 satisfies a request for 1.2, 2.0 does not.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/KIRVAConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/KIRVAConfig.cmake
              ${PROJECT_BINARY_DIR}/cmake/KIRVAConfigVersion.cmake
  DESTINATION ${KIRVA_CMAKE_DIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libkirva RENAME copyright COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libkirva-dev RENAME copyright COMPONENT dev)

# ---- Debian packages
set(CPACK_PACKAGE_NAME kirva)
set(CPACK_PACKAGE_VENDOR "KIRVA")
set(CPACK_PACKAGE_CONTACT "KIRVA maintainers <kirva@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Appointment scheduling components for desktop applications")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkirva)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "A schedule server that holds appointments in memory and hands persistence to
the application, a day-view grid control, a printing framework that saves
pages as EMF files, and a Qt 6 backend for real windows and printers.")
# The libraries' own dependencies (libstdc++, Qt) come from dpkg-shlibdeps; the suite's
# libraries that need each other are in this same package.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# A shlibs file, so that programs packaged against these libraries depend on this version.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkirva-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "Development files: the headers and the CMake package KIRVA;
find_package(KIRVA CONFIG) gives the targets KIRVA::Framework, KIRVA::Server,
KIRVA::Days and KIRVA::Qt.")
set(_kirva_dev_depends "libkirva (= ${PROJECT_VERSION})")
if(TARGET KIRVAQt)
  string(APPEND _kirva_dev_depends ", qt6-base-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS ${_kirva_dev_depends})

include(CPack)
