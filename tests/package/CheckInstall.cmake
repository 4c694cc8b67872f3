# cmake --install into a fresh staging prefix, then the examples configured, built and run
# against that prefix only: the Qt one, and the Qt-free one with Qt's CMake packages hidden
# from the search. Arguments: BUILD_DIR SOURCE_DIR EXAMPLE HEADLESS_EXAMPLE WORK GENERATOR
# VERSION LIBDIR CXX.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "${cmd} failed (${rc}):\n${out}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
endfunction()

function(expect cond what)
  if(NOT ${cond})
    message(FATAL_ERROR "${what}")
  endif()
endfunction()

set(STAGE ${WORK}/stage)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE})

string(REGEX MATCH "^[0-9]+" MAJOR "${VERSION}")
foreach(f
    include/kirva/Framework/Classes.h
    include/kirva/Framework/Headless/HeadlessWindows.h
    include/kirva/KRVAServer/KRVAServer.h
    include/kirva/KRVADays/KRVADays.h
    include/kirva/KRVADays/SprsMtrx/SprsMtrx.h
    include/kirva/Qt/KIRVAQt.h
    ${LIBDIR}/cmake/KIRVA/KIRVAConfig.cmake
    ${LIBDIR}/cmake/KIRVA/KIRVAConfigVersion.cmake
    ${LIBDIR}/cmake/KIRVA/KIRVAFrameworkTargets.cmake
    ${LIBDIR}/cmake/KIRVA/KIRVAServerTargets.cmake
    ${LIBDIR}/cmake/KIRVA/KIRVADaysTargets.cmake
    ${LIBDIR}/cmake/KIRVA/KIRVAQtTargets.cmake
    share/doc/kirva/Qt/README.md
    bin/kirva-scheduler
    share/applications/org.kirva.scheduler.desktop
    share/metainfo/org.kirva.scheduler.metainfo.xml
    share/man/man1/kirva-scheduler.1
    share/icons/hicolor/scalable/apps/kirva-scheduler.svg
    share/icons/hicolor/48x48/apps/kirva-scheduler.png
    share/icons/hicolor/256x256/apps/kirva-scheduler.png
    share/kirva-scheduler/translations/kirva-scheduler_de.qm)
  expect("EXISTS;${STAGE}/${f}" "not installed: ${f}")
endforeach()
# No build file lands among the headers.
file(GLOB_RECURSE _not_headers LIST_DIRECTORIES false ${STAGE}/include/*)
list(FILTER _not_headers EXCLUDE REGEX "\\.h$")
if(_not_headers)
  message(FATAL_ERROR "not a header under include/: ${_not_headers}")
endif()

# Each library: the real file carries the full version, its SONAME the major one.
foreach(lib KIRVAFramework KIRVAServer_R50 KIRVADays_R50 KIRVAQt)
  set(real ${STAGE}/${LIBDIR}/lib${lib}.so.${VERSION})
  expect("EXISTS;${real}" "not installed: ${LIBDIR}/lib${lib}.so.${VERSION}")
  expect("IS_SYMLINK;${STAGE}/${LIBDIR}/lib${lib}.so.${MAJOR}" "lib${lib}.so.${MAJOR} is not a link")
  expect("IS_SYMLINK;${STAGE}/${LIBDIR}/lib${lib}.so" "lib${lib}.so is not a link")
  run(readelf -d ${real})
  string(FIND "${OUT}" "Library soname: [lib${lib}.so.${MAJOR}]" at)
  expect("at;GREATER;-1" "lib${lib}: SONAME is not lib${lib}.so.${MAJOR}:\n${OUT}")
endforeach()

# The package knows nothing of this tree.
file(GLOB _cmake_files ${STAGE}/${LIBDIR}/cmake/KIRVA/*.cmake)
foreach(f ${_cmake_files})
  file(READ ${f} text)
  foreach(tree ${SOURCE_DIR} ${BUILD_DIR})
    string(FIND "${text}" "${tree}" at)
    expect("at;EQUAL;-1" "${f} names ${tree}")
  endforeach()
endforeach()
file(READ ${STAGE}/${LIBDIR}/cmake/KIRVA/KIRVAFrameworkTargets.cmake targets)
string(FIND "${targets}" "cxx_std_20" at)
expect("at;GREATER;-1" "the exported targets do not ask for C++20")

# The example against the staging prefix: no user package registry, no system prefix.
run(${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${STAGE} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
file(STRINGS ${WORK}/build/CMakeCache.txt kirva_dir REGEX "^KIRVA_DIR:")
expect("kirva_dir;STREQUAL;KIRVA_DIR:PATH=${STAGE}/${LIBDIR}/cmake/KIRVA"
       "the example found another KIRVA: ${kirva_dir}")
run(${CMAKE_COMMAND} --build ${WORK}/build)
# Every include path is the staging prefix's, the system's or the example's own.
file(READ ${WORK}/build/compile_commands.json commands)
string(REGEX MATCHALL "(-I|-isystem )[^ \"]+" includes "${commands}")
foreach(inc ${includes})
  string(REGEX REPLACE "^(-I|-isystem )" "" dir "${inc}")
  if(NOT dir MATCHES "^(${STAGE}/|/usr/|${WORK}/build)")
    message(FATAL_ERROR "the example was compiled against ${dir}, outside the installation")
  endif()
endforeach()
string(FIND "${commands}" "${STAGE}/include/kirva" at)
expect("at;GREATER;-1" "the example does not use the installed headers:\n${commands}")

set(exe ${WORK}/build/kirva-dayview)
run(ldd ${exe})
foreach(lib KIRVAFramework KIRVAServer_R50 KIRVADays_R50 KIRVAQt)
  string(REGEX MATCH "lib${lib}\\.so\\.${MAJOR} => [^ ]+" line "${OUT}")
  expect("line;STREQUAL;lib${lib}.so.${MAJOR} => ${STAGE}/${LIBDIR}/lib${lib}.so.${MAJOR}"
         "the example loads lib${lib} from elsewhere: ${line}")
endforeach()

file(MAKE_DIRECTORY ${WORK}/out)
set(ENV{QT_QPA_PLATFORM} offscreen)
run(${exe} --headless --out ${WORK}/out)
foreach(f dayview.png dayview.pdf dayview_1.emf)
  file(SIZE ${WORK}/out/${f} size)
  expect("size;GREATER;0" "the example wrote an empty ${f}")
endforeach()

# The installed scheduler runs from the prefix and finds the prefix's libraries.
run(${STAGE}/bin/kirva-scheduler --version)
expect("OUT;STREQUAL;kirva-scheduler ${VERSION}\n" "kirva-scheduler --version says: ${OUT}")
run(ldd ${STAGE}/bin/kirva-scheduler)
string(REGEX MATCH "libKIRVADays_R50\\.so\\.${MAJOR} => ([^ ]+)" line "${OUT}")
get_filename_component(loaded "${CMAKE_MATCH_1}" REALPATH)
get_filename_component(wanted "${STAGE}/${LIBDIR}/libKIRVADays_R50.so.${MAJOR}" REALPATH)
expect("loaded;STREQUAL;${wanted}" "the installed scheduler loads the day view from elsewhere: ${line}")

# A program of Framework, Server and Days configures, builds and runs where CMake finds no
# Qt; the same search asking for the Qt backend fails on Qt, so Qt is truly out of sight.
set(_qt_dirs "")
foreach(pattern /usr/lib/*/cmake/Qt6* /lib/*/cmake/Qt6* /usr/lib/cmake/Qt6* /usr/share/cmake/Qt6*
                /usr/local/lib/cmake/Qt6* /usr/local/lib/*/cmake/Qt6*)
  file(GLOB _found LIST_DIRECTORIES true ${pattern})
  list(APPEND _qt_dirs ${_found})
endforeach()
list(JOIN _qt_dirs "\;" _hidden)
set(_no_qt -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${STAGE}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DCMAKE_IGNORE_PATH=${_hidden}")
run(${CMAKE_COMMAND} -S ${HEADLESS_EXAMPLE} -B ${WORK}/headless ${_no_qt})
run(${CMAKE_COMMAND} --build ${WORK}/headless)
file(MAKE_DIRECTORY ${WORK}/headless-out)
run(${WORK}/headless/kirva-headless-day ${WORK}/headless-out)
file(SIZE ${WORK}/headless-out/day_1.emf size)
expect("size;GREATER;0" "the Qt-free example wrote an empty day_1.emf")
file(WRITE ${WORK}/asks-qt/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)\nproject(AsksQt LANGUAGES CXX)\n"
  "find_package(KIRVA CONFIG REQUIRED COMPONENTS Qt)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/asks-qt -B ${WORK}/asks-qt/build ${_no_qt}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0 OR NOT out MATCHES "Qt6Config.cmake")
  message(FATAL_ERROR "with Qt hidden, asking for KIRVA's Qt component did not fail on Qt:\n${out}")
endif()
message(STATUS "examples built and run against ${STAGE}")
