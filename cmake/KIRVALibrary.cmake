# What makes one of the suite's shared libraries a library other projects can take in: a
# KIRVA:: name that is the same in this tree (add_subdirectory) and installed
# (find_package), a SONAME with the suite's version, an exported surface of its own, and a
# place in the installed package.
include_guard(GLOBAL)
# Libraries go to the multiarch folder of the platform (lib/x86_64-linux-gnu on Debian)
# under any prefix, as the distribution's own do; GNUInstallDirs picks it only for /usr.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_CROSSCOMPILING)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)

# kirva_library(<target> <name>): <target> becomes KIRVA::<name>. Built with hidden
# visibility: only what its headers mark with KIRVA_<NAME>_API (Framework/KIRVAExport.h) is
# exported, so applications see the library's public surface and nothing else.
function(kirva_library target name)
  add_library(KIRVA::${name} ALIAS ${target})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${target} PRIVATE KIRVA_BUILDING_${upper})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    # The libraries need each other; installed side by side they find each other there.
    INSTALL_RPATH "$ORIGIN")
endfunction()
