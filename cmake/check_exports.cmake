# Compares the defined dynamic symbols of LIBRARY with the global names of the
# version script EXPORT_MAP; any difference fails. NM is the target's nm
# (a cross build's), else the build machine's.
if(NOT NM)
  find_program(NM nm REQUIRED)
endif()
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" nm_lines "${nm_output}")
set(exported)
foreach(line IN LISTS nm_lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  string(REGEX REPLACE "@.*" "" name "${name}")
  list(APPEND exported ${name})
endforeach()
file(READ ${EXPORT_MAP} map_text)
# The version node itself shows up as an absolute symbol.
string(REGEX MATCH "([A-Z_0-9]+)[ \t\n]*{" _ "${map_text}")
list(REMOVE_ITEM exported ${CMAKE_MATCH_1})
list(SORT exported)
string(REGEX MATCH "global:([^}]*)local:" _ "${map_text}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" expected "${CMAKE_MATCH_1}")
list(SORT expected)

message(STATUS "exported: ${exported}")
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ from the export list\n"
                      "  exported: ${exported}\n  expected: ${expected}")
endif()
