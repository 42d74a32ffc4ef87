# Every object compiled with -mavx2 may define, as global or weak symbols,
# only its _AVX2 rows. Any other external definition (an inline helper, a
# template instantiated from a shared header) could be the copy the linker
# keeps for every caller, and would then run AVX2 code on a processor
# without it.
#   OBJECTS: the library's object files, separated by "|"
#   EXPECTED: how many of them are built from _avx2.cc sources
find_program(NM nm REQUIRED)
string(REPLACE "|" ";" objects "${OBJECTS}")
list(FILTER objects INCLUDE REGEX "_avx2\\.cc\\.o(bj)?$")
list(LENGTH objects found)
if(NOT found EQUAL EXPECTED)
  message(FATAL_ERROR "found ${found} AVX2 objects, expected ${EXPECTED}: ${objects}")
endif()
set(failures "")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} --defined-only --extern-only --format=posix ${object}
                  OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]+" nm_lines "${nm_output}")
  set(rows 0)
  foreach(line IN LISTS nm_lines)
    string(REGEX REPLACE " .*" "" name "${line}")
    if(name MATCHES "_AVX2")
      math(EXPR rows "${rows} + 1")
    elseif(line MATCHES "^DW\\.ref\\.[^ ]+ [Vv] ")
      # clang's weak data word holding the address of the C++ runtime's
      # exception personality routine, for this object's unwind tables: no
      # code, so nothing compiled for AVX2 can be reached through it.
    else()
      string(APPEND failures "\n  ${object}: ${line}")
    endif()
  endforeach()
  message(STATUS "${object}: ${rows} _AVX2 symbols")
endforeach()
if(failures)
  message(FATAL_ERROR "objects built for AVX2 define other external symbols:${failures}")
endif()
