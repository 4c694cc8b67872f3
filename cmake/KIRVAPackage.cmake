# cmake --install: per component of cmake/KIRVAComponents.cmake, its library (install
# component <Name>) and its headers, development link and targets file KIRVA<Name>Targets
# (install component <Name>-dev); the CMake package's config and version files (install
# component dev); the scheduler with its desktop entry, icons, metainfo and manual page
# (install component scheduler); the API reference where Doxygen is at hand (install
# component doc). The Debian packages (debian/) are made from such an installation.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/KIRVAComponents.cmake)

set(KIRVA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KIRVA)
kirva_components_built(KIRVA_BUILT_COMPONENTS)

foreach(_c IN LISTS KIRVA_BUILT_COMPONENTS)
  kirva_component_get(_target ${_c} TARGET)
  kirva_component_get(_headers ${_c} HEADERS)
  install(TARGETS ${_target} EXPORT KIRVA${_c}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${_c} NAMELINK_COMPONENT ${_c}-dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${_c}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${_c}-dev
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kirva)
  foreach(_dir IN LISTS _headers)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${_dir}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kirva COMPONENT ${_c}-dev
      FILES_MATCHING PATTERN "*.h")
    # Headers the build writes sit beside the sources' in the same folders.
    if(EXISTS ${PROJECT_BINARY_DIR}/include/kirva/${_dir})
      install(DIRECTORY ${PROJECT_BINARY_DIR}/include/kirva/${_dir}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kirva COMPONENT ${_c}-dev
        FILES_MATCHING PATTERN "*.h")
    endif()
  endforeach()
  # The targets of one component reach those of the components it builds on by their
  # KIRVA:: names, which the config file has loaded first.
  install(EXPORT KIRVA${_c}Targets NAMESPACE KIRVA:: FILE KIRVA${_c}Targets.cmake
    DESTINATION ${KIRVA_CMAKE_DIR} COMPONENT ${_c}-dev)
endforeach()

kirva_write_package_config(${PROJECT_BINARY_DIR}/cmake ${PROJECT_VERSION} ${KIRVA_CMAKE_DIR}
  ${KIRVA_BUILT_COMPONENTS})
install(FILES ${PROJECT_BINARY_DIR}/cmake/KIRVAConfig.cmake
              ${PROJECT_BINARY_DIR}/cmake/KIRVAConfigVersion.cmake
  DESTINATION ${KIRVA_CMAKE_DIR} COMPONENT dev)

# ---- the scheduler as a desktop application
if(TARGET kirva-scheduler)
  get_target_property(_type kirva-scheduler TYPE)
endif()
if(TARGET kirva-scheduler AND _type STREQUAL "EXECUTABLE")
  set(_dist ${PROJECT_SOURCE_DIR}/apps/Scheduler/dist)
  # From bin/ it finds the suite's libraries of the same installation, wherever its prefix.
  file(RELATIVE_PATH _to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(kirva-scheduler PROPERTIES INSTALL_RPATH "$ORIGIN/${_to_lib}")
  install(TARGETS kirva-scheduler RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT scheduler)
  install(FILES ${_dist}/org.kirva.scheduler.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT scheduler)
  install(FILES ${_dist}/org.kirva.scheduler.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT scheduler)
  install(FILES ${_dist}/kirva-scheduler.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT scheduler)
  install(FILES ${_dist}/icons/kirva-scheduler.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT scheduler)
  # The translations, where the program looks for them: beside its bin folder.
  if(KIRVA_SCHEDULER_QM)
    install(FILES ${KIRVA_SCHEDULER_QM}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/kirva-scheduler/translations COMPONENT scheduler)
  endif()
  foreach(_size 16 32 48 64 128 256)
    install(FILES ${_dist}/icons/kirva-scheduler-${_size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
      RENAME kirva-scheduler.png COMPONENT scheduler)
  endforeach()
endif()

# ---- documentation: the Qt backend's guide, and the API reference once built (kirva-docs)
if(TARGET KIRVAQt)
  install(FILES ${PROJECT_SOURCE_DIR}/Qt/README.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kirva/Qt COMPONENT Qt-dev)
endif()
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kirva COMPONENT doc OPTIONAL)
