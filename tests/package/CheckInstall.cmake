# cmake --install into a fresh staging prefix, then the example configured, built and run
# against that prefix only. Arguments: BUILD_DIR SOURCE_DIR EXAMPLE WORK GENERATOR VERSION.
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
    lib/cmake/KIRVA/KIRVAConfig.cmake
    lib/cmake/KIRVA/KIRVAConfigVersion.cmake
    lib/cmake/KIRVA/KIRVATargets.cmake)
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
  set(real ${STAGE}/lib/lib${lib}.so.${VERSION})
  expect("EXISTS;${real}" "not installed: lib${lib}.so.${VERSION}")
  expect("IS_SYMLINK;${STAGE}/lib/lib${lib}.so.${MAJOR}" "lib${lib}.so.${MAJOR} is not a link")
  expect("IS_SYMLINK;${STAGE}/lib/lib${lib}.so" "lib${lib}.so is not a link")
  run(readelf -d ${real})
  string(FIND "${OUT}" "Library soname: [lib${lib}.so.${MAJOR}]" at)
  expect("at;GREATER;-1" "lib${lib}: SONAME is not lib${lib}.so.${MAJOR}:\n${OUT}")
endforeach()

# The package knows nothing of this tree.
file(GLOB _cmake_files ${STAGE}/lib/cmake/KIRVA/*.cmake)
foreach(f ${_cmake_files})
  file(READ ${f} text)
  foreach(tree ${SOURCE_DIR} ${BUILD_DIR})
    string(FIND "${text}" "${tree}" at)
    expect("at;EQUAL;-1" "${f} names ${tree}")
  endforeach()
endforeach()
file(READ ${STAGE}/lib/cmake/KIRVA/KIRVATargets.cmake targets)
string(FIND "${targets}" "cxx_std_20" at)
expect("at;GREATER;-1" "the exported targets do not ask for C++20")

# The example against the staging prefix: no user package registry, no system prefix.
run(${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${STAGE} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
file(STRINGS ${WORK}/build/CMakeCache.txt kirva_dir REGEX "^KIRVA_DIR:")
expect("kirva_dir;STREQUAL;KIRVA_DIR:PATH=${STAGE}/lib/cmake/KIRVA"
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
  expect("line;STREQUAL;lib${lib}.so.${MAJOR} => ${STAGE}/lib/lib${lib}.so.${MAJOR}"
         "the example loads lib${lib} from elsewhere: ${line}")
endforeach()

file(MAKE_DIRECTORY ${WORK}/out)
set(ENV{QT_QPA_PLATFORM} offscreen)
run(${exe} --headless --out ${WORK}/out)
foreach(f dayview.png dayview.pdf dayview_1.emf)
  file(SIZE ${WORK}/out/${f} size)
  expect("size;GREATER;0" "the example wrote an empty ${f}")
endforeach()
message(STATUS "example built and run against ${STAGE}")
