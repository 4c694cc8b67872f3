# Every class a library's headers define at namespace scope carries that library's export
# macro (Framework/KIRVAExport.h): the libraries are built with hidden visibility, so a
# class without it is invisible to the programs that link the library.
# Argument: SOURCE_DIR.
cmake_minimum_required(VERSION 3.25)

set(_libs
  "Framework;KIRVA_FRAMEWORK_API" "Framework/Headless;KIRVA_FRAMEWORK_API"
  "KRVAServer;KIRVA_SERVER_API" "KRVADays;KIRVA_DAYS_API" "KRVADays/SprsMtrx;KIRVA_DAYS_API"
  "Qt;KIRVA_QT_API" "Win32;KIRVA_WIN32_API")
set(_missing "")
set(_i 0)
list(LENGTH _libs _n)
while(_i LESS _n)
  list(GET _libs ${_i} _dir)
  math(EXPR _j "${_i} + 1")
  list(GET _libs ${_j} _macro)
  math(EXPR _i "${_i} + 2")
  file(GLOB _headers ${SOURCE_DIR}/${_dir}/*.h)
  foreach(_h ${_headers})
    if(_h MATCHES "KIRVAExport\\.h$")
      continue()
    endif()
    file(STRINGS ${_h} _lines REGEX "^(class|struct|template)[ \t<]")
    set(_after_template FALSE)
    foreach(_l IN LISTS _lines)
      if(_l MATCHES "^template")
        set(_after_template TRUE)  # templates are instantiated where they are used
        continue()
      endif()
      if(_after_template OR _l MATCHES ";[ \t]*(//.*)?$" OR _l MATCHES "^(class|struct)[ \t]+[A-Za-z_0-9]+::")
        set(_after_template FALSE)
        continue()  # a template, a declaration, or a nested class defined out of line
      endif()
      if(NOT _l MATCHES "^(class|struct)[ \t]+${_macro}[ \t]")
        file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_h})
        list(APPEND _missing "${_rel}: ${_l}  (needs ${_macro})")
      endif()
    endforeach()
  endforeach()
endwhile()
if(_missing)
  list(JOIN _missing "\n  " _text)
  message(FATAL_ERROR "classes without their library's export macro:\n  ${_text}")
endif()
message(STATUS "every class of the libraries' headers is exported")
