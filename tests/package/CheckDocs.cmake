# Builds the API reference and reads Doxygen's warnings: none may name a header outside
# UNFINISHED (the headers whose documentation is not complete yet, listed in
# docs/CMakeLists.txt), and every header still listed there must have warnings left, so
# that a header documented in full leaves the list. Any other kind of warning fails too.
# The installed headers are all a user has: none may send the reader to a source file.
# Arguments: BUILD_DIR LOG SOURCE_DIR UNFINISHED.
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE headers ${SOURCE_DIR}/Framework/*.h ${SOURCE_DIR}/KRVAServer/*.h
  ${SOURCE_DIR}/KRVADays/*.h ${SOURCE_DIR}/Qt/*.h)
foreach(h IN LISTS headers)
  file(STRINGS ${h} refs REGEX "[A-Za-z0-9_]+\\.cpp")
  if(refs)
    message(FATAL_ERROR "${h} points to source files that are not installed:\n${refs}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target kirva-docs
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building kirva-docs failed:\n${out}")
endif()
file(STRINGS ${LOG} warnings)
set(bad "")
set(left "")
foreach(w IN LISTS warnings)
  if(NOT w MATCHES "^${SOURCE_DIR}/([^:]+):[0-9]+: warning: (.*)$")
    list(APPEND bad "${w}")
    continue()
  endif()
  set(file ${CMAKE_MATCH_1})
  if(NOT CMAKE_MATCH_2 MATCHES "is not documented\\.$" OR NOT file IN_LIST UNFINISHED)
    list(APPEND bad "${w}")
  else()
    if(NOT DEFINED _n_${file})
      set(_n_${file} 0)
    endif()
    math(EXPR _n_${file} "${_n_${file}} + 1")
    list(APPEND left ${file})
  endif()
endforeach()
foreach(f IN LISTS UNFINISHED)
  if(NOT f IN_LIST left)
    list(APPEND bad "${f} is documented in full now: take it off KIRVA_DOCS_UNFINISHED")
  else()
    message(STATUS "not documented yet: ${_n_${f}} declarations in ${f}")
  endif()
endforeach()
if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "API reference:\n${text}")
endif()
