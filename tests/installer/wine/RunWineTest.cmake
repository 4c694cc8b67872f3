# Runs the installer DLL's test driver under Wine in a private 32-bit prefix, then reads the
# registration back with Wine's own "reg" tool. Called by CTest with -DWINE, -DWINESERVER,
# -DPREFIX, -DDRIVER and -DDLL.
foreach(_var WINE WINESERVER PREFIX DRIVER DLL)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "RunWineTest.cmake needs -D${_var}")
  endif()
endforeach()

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEARCH} "win32")
set(ENV{WINEDEBUG} "-all")
# No Mono or Gecko: the driver needs neither, and installing them would want a network.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})

if(NOT EXISTS "${PREFIX}/system.reg")
  message(STATUS "Creating the Wine prefix ${PREFIX}")
  file(REMOVE_RECURSE "${PREFIX}")
  execute_process(COMMAND "${WINE}" wineboot -i RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  execute_process(COMMAND "${WINESERVER}" -w)
  if(NOT _rc EQUAL 0 OR NOT EXISTS "${PREFIX}/system.reg")
    message(FATAL_ERROR "wineboot failed (${_rc}):\n${_out}")
  endif()
endif()

# Directories the driver fills; the registry it resets itself.
foreach(_dir IDE IDE3 IDE4 kirva-test)
  file(REMOVE_RECURSE "${PREFIX}/drive_c/${_dir}")
endforeach()

get_filename_component(_dll_dir "${DLL}" DIRECTORY)
execute_process(COMMAND "${WINE}" "${DRIVER}" KIRVAInstallExt.dll
  WORKING_DIRECTORY "${_dll_dir}"
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
message("${_out}")
if(NOT _rc EQUAL 0)
  execute_process(COMMAND "${WINESERVER}" -w)
  message(FATAL_ERROR "the installer test driver failed (${_rc}) ${_err}")
endif()

# What the DLL registered, seen by Wine's reg.exe rather than by our own code.
function(reg_query Key Value Expect)
  execute_process(COMMAND "${WINE}" reg query "${Key}" /v "${Value}"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  string(REPLACE "\r" "" _out "${_out}")
  message("reg query ${Key} /v ${Value}:\n${_out}")
  string(FIND "${_out}" "${Expect}" _at)
  if(NOT _rc EQUAL 0 OR _at EQUAL -1)
    execute_process(COMMAND "${WINESERVER}" -w)
    message(FATAL_ERROR "expected [${Expect}] (reg exit code ${_rc}) ${_err}")
  endif()
endfunction()

reg_query("HKCU\\Software\\Borland\\Delphi\\5.0\\Known Packages" "C:\\Comp\\Lib\\kirvaserver_d50.bpl"
  "REG_SZ    KIRVA Server")
reg_query("HKCU\\Software\\Borland\\Delphi\\5.0\\Known Packages" "C:\\Comp\\Lib\\kirvadays_d50.bpl"
  "REG_SZ    KIRVA Days")
reg_query("HKCU\\Software\\Borland\\Delphi\\5.0\\Library" "Search Path"
  "REG_SZ    C:\\IDE\\Lib;C:\\IDE\\Bin;C:\\Comp\\Lib")

# And the help index in the prefix, byte for byte where the new lines go.
file(READ "${PREFIX}/drive_c/IDE4/Help/delphi4.cnt" _cnt HEX)
string(HEX ":Index VCL Reference=vcl4.hlp\r\n; The following line was inserted by the KIRVA installer:\r\n:Index KIRVA Server=krvaserver.hlp\r\n" _want)
string(FIND "${_cnt}" "${_want}" _at)
if(_at EQUAL -1)
  file(READ "${PREFIX}/drive_c/IDE4/Help/delphi4.cnt" _text)
  execute_process(COMMAND "${WINESERVER}" -w)
  message(FATAL_ERROR "delphi4.cnt in the prefix lacks the index lines:\n${_text}")
endif()
message("delphi4.cnt in the prefix holds the new index lines after the index block")

# A disk that fills up during a rewrite: the driver again, its files limited to 512 bytes
# (the shell's ulimit -f counts 512-byte blocks). The wineserver is started first, outside
# the limit (it could not keep its own files under it), and lingers a few seconds after its
# last client. Last, as the driver resets the IDE's registry keys the checks above read.
execute_process(COMMAND sh -c
    "\"$0\" -p5 </dev/null >/dev/null 2>&1; trap '' XFSZ; ulimit -f 1; exec \"$1\" \"$2\" KIRVAInstallExt.dll --disk-full"
    "${WINESERVER}" "${WINE}" "${DRIVER}"
  WORKING_DIRECTORY "${_dll_dir}"
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
message("${_out}")
if(NOT _rc EQUAL 0)
  execute_process(COMMAND "${WINESERVER}" -w)
  message(FATAL_ERROR "the installer test driver failed on a full disk (${_rc}) ${_err}")
endif()

execute_process(COMMAND "${WINESERVER}" -w)
