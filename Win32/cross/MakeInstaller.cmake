# Stages what the example's installer holds (the program with the runtime DLLs, the licence,
# the icon), writes the lists of its files for the installer and its uninstaller, and runs
# makensis. Arguments: BUILD SOURCE STAGE MAKENSIS VERSION OUT WIN64.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${STAGE})
foreach(_component Framework Server Days Win32 runtime example)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component ${_component} --prefix ${STAGE}
                  RESULT_VARIABLE _rc OUTPUT_QUIET)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "staging the ${_component} files failed")
  endif()
endforeach()
file(COPY ${SOURCE}/LICENSE ${SOURCE}/examples/win32/kirva-dayview.ico DESTINATION ${STAGE})
file(GLOB _files RELATIVE ${STAGE}/bin ${STAGE}/bin/*)
list(SORT _files)
set(_install "")
set(_uninstall "")
foreach(_f ${_files})
  string(APPEND _install "File \"${STAGE}/bin/${_f}\"\n")
  string(APPEND _uninstall "Delete \"$INSTDIR\\${_f}\"\n")
endforeach()
file(WRITE ${STAGE}/files.nsh "${_install}")
file(WRITE ${STAGE}/unfiles.nsh "${_uninstall}")
set(_defines -DVERSION=${VERSION} -DSTAGE=${STAGE} -DFILES=${STAGE}/files.nsh -DUNFILES=${STAGE}/unfiles.nsh
             -DOUTFILE=${OUT})
if(WIN64)
  list(APPEND _defines -DWIN64)
endif()
execute_process(COMMAND ${MAKENSIS} -V2 -NOCD ${_defines} ${SOURCE}/examples/win32/installer.nsi
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "makensis failed:\n${_out}")
endif()
