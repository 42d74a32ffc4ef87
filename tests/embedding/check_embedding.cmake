# Builds the project of this directory, which embeds pixelprep with
# add_subdirectory, in WORK_DIR and checks it: pixelprep's sources are
# compiled with its determinism flags after the project's -ffast-math and
# without pixelprep's warnings, the project's program gets none of
# pixelprep's flags, the golden cases give the committed digests, and
# installing the project installs nothing of pixelprep. Variables:
# SOURCE_DIR (pixelprep), WORK_DIR, GENERATOR, CC, CXX, BUILD_TYPE.
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../run_checked.cmake)

set(build ${WORK_DIR}/build)
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DPIXELPREP_SOURCE_DIR=${SOURCE_DIR})
run(${CMAKE_COMMAND} --build ${build})

file(READ ${build}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(library_sources 0)
set(program_sources 0)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  string(FIND "${command}" " -ffast-math" fast)
  string(FIND "${command}" " -fno-fast-math" exact REVERSE)
  string(FIND "${command}" " -ffp-contract=off" no_contraction)
  string(FIND "${command}" " -Wall" warnings)
  if(file MATCHES "^${SOURCE_DIR}/src/")
    math(EXPR library_sources "${library_sources} + 1")
    if(fast EQUAL -1 OR exact LESS fast OR no_contraction EQUAL -1 OR NOT warnings EQUAL -1)
      message(FATAL_ERROR "pixelprep's source is compiled with the wrong flags "
                          "(want the project's -ffast-math, then -fno-fast-math "
                          "-ffp-contract=off, and no -Wall):\n${command}")
    endif()
  elseif(file MATCHES "/embedded_golden\\.cc$")
    math(EXPR program_sources "${program_sources} + 1")
    if(fast EQUAL -1 OR NOT exact EQUAL -1 OR NOT no_contraction EQUAL -1)
      message(FATAL_ERROR "pixelprep's flags reached the project's program:\n${command}")
    endif()
  endif()
endforeach()
if(library_sources EQUAL 0 OR NOT program_sources EQUAL 1)
  message(FATAL_ERROR "compile_commands.json lacks the library's sources or the program")
endif()
message(STATUS "flags: ${library_sources} library sources and the program as expected")

run(${build}/embedded_golden)
message(STATUS "${run_output}")

run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/prefix)
file(GLOB_RECURSE installed ${WORK_DIR}/prefix/*)
if(installed)
  message(FATAL_ERROR "installing the embedding project installed ${installed}")
endif()
