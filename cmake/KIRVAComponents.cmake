# The suite's components as other projects and packages see them: which library each one
# is, which components it builds on, what its users must find besides (Qt for the Qt
# backend), which header folders are its own and which development package carries it.
#
# This is the one place of that model. Whatever installs or packages the suite reads it
# from here: the install rules and the CMake package (KIRVAPackage.cmake and the
# KIRVAConfig.cmake it writes, which loads only the components asked for and what they
# build on), the Debian packages (debian/) and the Windows package. A component is one
# kirva_component() line, below the components it builds on.
#
# Every installation has one targets file per component (KIRVA<Name>Targets.cmake), so a
# consumer that asks for Framework, Server and Days loads nothing of Qt, and a development
# package may leave a component out (libkirva-dev carries Framework, Server and Days,
# libkirva-qt-dev the Qt backend).
include_guard(GLOBAL)

# kirva_component(<Name> TARGET <target> HEADERS <folder>... [REQUIRES <component>...]
#                 [FIND_DEPENDENCY <arguments of find_dependency>] [DEV_PACKAGE <name>])
#   TARGET           the library; KIRVA::<Name> is its name in this tree and installed
#   HEADERS          folders under the include folder that belong to this component
#   REQUIRES         components its headers and library build on (declared before it)
#   FIND_DEPENDENCY  what a consumer of this component must find first, as one string
#   DEV_PACKAGE      the Debian development package that carries it
function(kirva_component name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TARGET;FIND_DEPENDENCY;DEV_PACKAGE" "HEADERS;REQUIRES")
  if(NOT ARG_TARGET OR NOT ARG_HEADERS)
    message(FATAL_ERROR "kirva_component(${name}): TARGET and HEADERS are needed")
  endif()
  get_property(known GLOBAL PROPERTY KIRVA_COMPONENTS)
  if(name IN_LIST known)
    message(FATAL_ERROR "kirva_component(${name}): declared twice")
  endif()
  foreach(r IN LISTS ARG_REQUIRES)
    if(NOT r IN_LIST known)
      message(FATAL_ERROR "kirva_component(${name}): ${r} must be declared before it")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KIRVA_COMPONENTS ${name})
  foreach(key TARGET HEADERS REQUIRES FIND_DEPENDENCY DEV_PACKAGE)
    set_property(GLOBAL PROPERTY KIRVA_COMPONENT_${name}_${key} "${ARG_${key}}")
  endforeach()
endfunction()

# kirva_component_get(<out> <Name> <TARGET|HEADERS|REQUIRES|FIND_DEPENDENCY|DEV_PACKAGE>)
function(kirva_component_get out name key)
  get_property(value GLOBAL PROPERTY KIRVA_COMPONENT_${name}_${key})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# kirva_components_closure(<out> <Name>...): the components named and every component they
# build on, in declaration order (a component after the ones it requires).
function(kirva_components_closure out)
  set(wanted ${ARGN})
  set(grown TRUE)
  while(grown)
    set(grown FALSE)
    foreach(c IN LISTS wanted)
      kirva_component_get(req ${c} REQUIRES)
      foreach(r IN LISTS req)
        if(NOT r IN_LIST wanted)
          list(APPEND wanted ${r})
          set(grown TRUE)
        endif()
      endforeach()
    endforeach()
  endwhile()
  get_property(all GLOBAL PROPERTY KIRVA_COMPONENTS)
  set(ordered "")
  foreach(c IN LISTS all)
    if(c IN_LIST wanted)
      list(APPEND ordered ${c})
    endif()
  endforeach()
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()

# kirva_components_built(<out>): the components whose library this build makes.
function(kirva_components_built out)
  get_property(all GLOBAL PROPERTY KIRVA_COMPONENTS)
  set(built "")
  foreach(c IN LISTS all)
    kirva_component_get(target ${c} TARGET)
    if(TARGET ${target})
      list(APPEND built ${c})
    endif()
  endforeach()
  set(${out} ${built} PARENT_SCOPE)
endfunction()

# kirva_write_package_config(<folder> <version> <install destination> <Name>...): writes
# KIRVAConfig.cmake and KIRVAConfigVersion.cmake into <folder> for a package that carries
# the components named; the config file knows each one's requirements and outside
# dependency from this model.
function(kirva_write_package_config folder version destination)
  include(CMakePackageConfigHelpers)
  set(table "set(_kirva_components ${ARGN})\n")
  foreach(c IN LISTS ARGN)
    kirva_component_get(req ${c} REQUIRES)
    kirva_component_get(dep ${c} FIND_DEPENDENCY)
    string(APPEND table "set(_kirva_${c}_requires ${req})\n")
    string(APPEND table "set(_kirva_${c}_dependency ${dep})\n")
  endforeach()
  set(KIRVA_COMPONENT_TABLE "${table}")
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KIRVAConfig.cmake.in
    ${folder}/KIRVAConfig.cmake INSTALL_DESTINATION ${destination})
  # One major version is one ABI: a request for 1.0, 1.1 or 1.2 is met by 1.2, a request
  # for 1.3 (newer than this) or 2.0 is not.
  write_basic_package_version_file(${folder}/KIRVAConfigVersion.cmake
    VERSION ${version} COMPATIBILITY SameMajorVersion)
endfunction()

# ---- the components
kirva_component(Framework TARGET KIRVAFramework HEADERS Framework
  DEV_PACKAGE libkirva-dev)
kirva_component(Server TARGET KIRVAServer_R50 HEADERS KRVAServer REQUIRES Framework
  DEV_PACKAGE libkirva-dev)
kirva_component(Days TARGET KIRVADays_R50 HEADERS KRVADays REQUIRES Server
  DEV_PACKAGE libkirva-dev)
kirva_component(Qt TARGET KIRVAQt HEADERS Qt REQUIRES Framework
  FIND_DEPENDENCY "Qt6 COMPONENTS Widgets PrintSupport"
  DEV_PACKAGE libkirva-qt-dev)
# Built for Windows only (Win32/cross), as a static library.
kirva_component(Win32 TARGET KIRVAWin32 HEADERS Win32 REQUIRES Framework)
