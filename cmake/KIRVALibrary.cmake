# What makes one of the suite's shared libraries a library other projects can take in: a
# KIRVA:: name that is the same in this tree (add_subdirectory) and installed
# (find_package), a SONAME with the suite's version, an exported surface of its own, and a
# place in the installed package.
include_guard(GLOBAL)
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
  set_property(GLOBAL APPEND PROPERTY KIRVA_INSTALLED_LIBRARIES ${target})
  set_property(GLOBAL APPEND PROPERTY KIRVA_INSTALLED_COMPONENTS ${name})
endfunction()
