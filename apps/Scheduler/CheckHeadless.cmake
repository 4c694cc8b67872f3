# Checks a headless run of the scheduler: cmake -DPROGRAM=… -DOUT=… -DEXPECT="a;b" -P this.
#
# 1. Every file of EXPECT exists in OUT, is not empty and starts like its format.
# 2. A run on a new database seeds it; a run on OUT/demo.db (the database of the run being
#    checked) reuses it without changing it and holds exactly as many appointments as a
#    fresh seed, and removes the pages of an earlier run it did not write again.

foreach(_var PROGRAM OUT EXPECT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "CheckHeadless.cmake needs -D${_var}=…")
  endif()
endforeach()

function(check_signature file offset hex)
  file(READ "${file}" _head OFFSET ${offset} LIMIT 4 HEX)
  if(NOT _head STREQUAL "${hex}")
    message(FATAL_ERROR "${file} does not look like its format (bytes ${_head} at ${offset})")
  endif()
endfunction()

foreach(_name IN LISTS EXPECT)
  set(_file "${OUT}/${_name}")
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "missing: ${_file}")
  endif()
  file(SIZE "${_file}" _size)
  if(_size EQUAL 0)
    message(FATAL_ERROR "empty: ${_file}")
  endif()
  if(_name MATCHES "\\.emf$")
    check_signature("${_file}" 40 "20454d46")  # " EMF" in the header record
  elseif(_name MATCHES "\\.png$")
    check_signature("${_file}" 0 "89504e47")
  elseif(_name MATCHES "\\.pdf$")
    check_signature("${_file}" 0 "25504446")  # %PDF
  endif()
endforeach()

function(run_scheduler out_var db)
  execute_process(
    COMMAND "${PROGRAM}" --headless --out "${OUT}/check" --db "${db}"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "kirva-scheduler --db ${db} failed (${_rc}):\n${_out}\n${_err}")
  endif()
  set(${out_var} "${_out}" PARENT_SCOPE)
endfunction()

function(store_line output out_count out_state)
  if(NOT output MATCHES "Store [^\n]*: ([0-9]+) appointments, (seeded now|reused)")
    message(FATAL_ERROR "no store summary in the output:\n${output}")
  endif()
  set(${out_count} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${out_state} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${OUT}/check")
run_scheduler(_fresh "${OUT}/check/fresh.db")
store_line("${_fresh}" _seed_count _fresh_state)
if(NOT _fresh_state STREQUAL "seeded now" OR _seed_count EQUAL 0)
  message(FATAL_ERROR "a new database was not seeded:\n${_fresh}")
endif()

# A page of an earlier, longer document in the same folder is not left to pass for this one's.
file(WRITE "${OUT}/check/week_99.emf" "stale")
file(SHA256 "${OUT}/demo.db" _db_before)
run_scheduler(_again "${OUT}/demo.db")
file(SHA256 "${OUT}/demo.db" _db_after)
if(NOT _db_before STREQUAL _db_after)
  message(FATAL_ERROR "rendering an existing database changed it: ${OUT}/demo.db")
endif()
if(EXISTS "${OUT}/check/week_99.emf")
  message(FATAL_ERROR "a page of an earlier run was left: ${OUT}/check/week_99.emf")
endif()
file(GLOB _parts "${OUT}/check/.*.part")
if(_parts)
  message(FATAL_ERROR "temporary files were left: ${_parts}")
endif()
store_line("${_again}" _count _state)
if(NOT _state STREQUAL "reused")
  message(FATAL_ERROR "the second run seeded the database again:\n${_again}")
endif()
if(NOT _count EQUAL _seed_count)
  message(FATAL_ERROR "the second run holds ${_count} appointments, a fresh seed ${_seed_count}")
endif()
message(STATUS "files present; database reused with ${_count} appointments")
