# Checks the calendar commands as a user's script meets them:
#   cmake -DPROGRAM=… -DFILES=… -DOUT=… -P this.
#
# An import of Thunderbird's file, the agenda of three days exactly (in New York's zone and
# in UTC), searches, a refused import that leaves the store's file as it was (exit 1), an export,
# and bad arguments (exit 2 with a message).

foreach(_var PROGRAM FILES OUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "CheckCalendar.cmake needs -D${_var}=…")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(_db "${OUT}/calendar.db")

function(run expect_code out_var)
  execute_process(COMMAND "${PROGRAM}" --db "${_db}" ${ARGN}
                  RESULT_VARIABLE _code OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _code STREQUAL "${expect_code}")
    message(FATAL_ERROR "kirva-scheduler ${ARGN}: exit ${_code}, not ${expect_code}\n${_out}\n${_err}")
  endif()
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
endfunction()

run(0 _out --import "${FILES}/thunderbird.ics" --resource "Room A")
if(NOT _out MATCHES "2 added, 0 updated, 0 unchanged")
  message(FATAL_ERROR "unexpected import report: ${_out}")
endif()

set(_tab "\t")
run(0 _out --agenda 2024-01-15 2024-01-17 --tz America/New_York)
set(_want "2024-01-16 09:00-09:15${_tab}Room A${_tab}Standup\n2024-01-17 10:00-10:15${_tab}Room A${_tab}Standup (moved)\n")
if(NOT _out STREQUAL _want)
  message(FATAL_ERROR "agenda in New York:\n${_out}\nwanted:\n${_want}")
endif()
run(0 _out --agenda 2024-01-16 2024-01-16 --tz UTC)
if(NOT _out STREQUAL "2024-01-16 14:00-14:15${_tab}Room A${_tab}Standup\n")
  message(FATAL_ERROR "agenda in UTC:\n${_out}")
endif()

# The search: by date, the series once at its next occurrence from today (a weekday at
# 09:00 New York, which is 13:00 or 14:00 in UTC), its changed occurrence not again unless
# only it matches.
run(0 _out --search "STAND" --tz UTC)
if(NOT _out MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] 1[34]:00-1[34]:15${_tab}Room A${_tab}Standup\n$")
  message(FATAL_ERROR "search of a series:\n${_out}")
endif()
run(0 _out --search "Móved" --tz America/New_York)
if(NOT _out STREQUAL "2024-01-17 10:00-10:15${_tab}Room A${_tab}Standup (moved)\n")
  message(FATAL_ERROR "search of a changed occurrence:\n${_out}")
endif()
run(0 _out --search "room" --tz UTC)
if(NOT _out MATCHES "^2023-12-15 17:00-22:00${_tab}Room A${_tab}Year-end party\n[0-9-]+ 1[34]:00-1[34]:15${_tab}Room A${_tab}Standup\n$")
  message(FATAL_ERROR "search by resource:\n${_out}")
endif()
run(0 _out --search "nothing like it")
if(NOT _out STREQUAL "")
  message(FATAL_ERROR "a search without matches printed:\n${_out}")
endif()

file(SHA256 "${_db}" _before)
file(WRITE "${OUT}/broken.ics" "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:2024\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
run(1 _out --import "${OUT}/broken.ics" --resource "Room A")
if(NOT _out MATCHES "line 4: DTSTART \"2024\" is not a date-time; nothing was imported")
  message(FATAL_ERROR "unexpected refusal: ${_out}")
endif()
file(SHA256 "${_db}" _after)
if(NOT _before STREQUAL _after)
  message(FATAL_ERROR "a refused import changed the store")
endif()

run(0 _out --export "${OUT}/out.ics" --from 2024-01-01 --to 2024-01-31)
file(READ "${OUT}/out.ics" _ics)
string(FIND "${_ics}" "BEGIN:VCALENDAR" _begin)
string(FIND "${_ics}" "SUMMARY:Standup (moved)" _moved)
if(NOT _begin EQUAL 0 OR _moved LESS 0)
  message(FATAL_ERROR "unexpected export:\n${_ics}")
endif()

foreach(_bad "--agenda;2024-01-02;2024-01-01" "--agenda;2024-01-01" "--agenda;tomorrow;2024-01-01"
             "--tz;Nowhere/Land;--agenda;2024-01-01;2024-01-02" "--search;--;" "--search"
             "--search;x;--agenda;2024-01-01;2024-01-02")
  run(2 _out ${_bad})
  if(NOT _out MATCHES "^kirva-scheduler: ")
    message(FATAL_ERROR "no message for ${_bad}: ${_out}")
  endif()
endforeach()
