# Builds the API reference and reads Doxygen's warnings: any warning fails, an undocumented
# public declaration as much as a broken command or reference, each one named.
# The installed headers are all a user has: none may send the reader to a source file.
# Arguments: BUILD_DIR LOG SOURCE_DIR.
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
if(warnings)
  list(REMOVE_DUPLICATES warnings)
  list(LENGTH warnings n)
  list(JOIN warnings "\n" text)
  message(FATAL_ERROR "API reference: ${n} warnings\n${text}")
endif()
message(STATUS "API reference: no warnings")
