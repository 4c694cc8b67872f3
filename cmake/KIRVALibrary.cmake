# What makes one of the suite's shared libraries a library other projects can take in: a
# KIRVA:: name that is the same in this tree (add_subdirectory) and installed
# (find_package), a SONAME with the suite's version, and a place in the installed package.
include_guard(GLOBAL)
include(GNUInstallDirs)

# kirva_library(<target> <name>): <target> becomes KIRVA::<name>.
function(kirva_library target name)
  add_library(KIRVA::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    # The libraries need each other; installed side by side they find each other there.
    INSTALL_RPATH "$ORIGIN")
  set_property(GLOBAL APPEND PROPERTY KIRVA_INSTALLED_LIBRARIES ${target})
  set_property(GLOBAL APPEND PROPERTY KIRVA_INSTALLED_COMPONENTS ${name})
endfunction()
