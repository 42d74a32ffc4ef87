# Installs the build tree BUILD_DIR into a fresh prefix under WORK_DIR, then
# builds and runs the consumer against it twice: through the CMake package
# and through pkg-config. Variables: BUILD_DIR, WORK_DIR, SOURCE_DIR (this
# directory), README (whose C example is built the second way too), LIBDIR,
# VERSION, VERSION_MAJOR, CC, CXX and SANITIZER_FLAGS (of the build, if any).
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../run_checked.cmake)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The header, the library under its full version with the SONAME link and
# the development link, and both package descriptions.
set(libdir ${prefix}/${LIBDIR})
foreach(path IN ITEMS
        ${prefix}/include/pixelprep.h
        ${prefix}/include/pixelprep/pipeline.h
        ${libdir}/libpixelprep.so.${VERSION}
        ${libdir}/libpixelprep_pipeline.so.${VERSION}
        ${libdir}/pkgconfig/pixelprep-pipeline.pc
        ${libdir}/cmake/pixelprep/pixelprepConfig.cmake
        ${libdir}/cmake/pixelprep/pixelprepConfigVersion.cmake
        ${libdir}/pkgconfig/pixelprep.pc)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# libpixelprep.so -> libpixelprep.so.MAJOR -> libpixelprep.so.VERSION
# and the same for the pipeline library.
find_program(READELF readelf REQUIRED)
foreach(library IN ITEMS libpixelprep libpixelprep_pipeline)
  foreach(pair IN ITEMS "so:so.${VERSION_MAJOR}" "so.${VERSION_MAJOR}:so.${VERSION}")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(NOT IS_SYMLINK ${libdir}/${library}.${from})
      message(FATAL_ERROR "${library}.${from} is not a symbolic link")
    endif()
    file(READ_SYMLINK ${libdir}/${library}.${from} points_to)
    if(NOT points_to STREQUAL "${library}.${to}")
      message(FATAL_ERROR "${library}.${from} points to ${points_to}")
    endif()
  endforeach()
  run(${READELF} -d ${libdir}/${library}.so.${VERSION})
  if(NOT run_output MATCHES "SONAME[^\n]*\\[${library}\\.so\\.${VERSION_MAJOR}\\]")
    message(FATAL_ERROR "SONAME is not ${library}.so.${VERSION_MAJOR}:\n${run_output}")
  endif()
endforeach()

# Through the CMake package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_C_FLAGS=${SANITIZER_FLAGS} -DCMAKE_CXX_FLAGS=${SANITIZER_FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${SANITIZER_FLAGS})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/consumer)
message(STATUS "CMake package: ${run_output}")
run(${WORK_DIR}/cmake-build/pipeline_consumer)
message(STATUS "CMake package: ${run_output}")

# Through pkg-config, as a Makefile would use it.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
run(${PKG_CONFIG} --cflags --libs pixelprep)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${SANITIZER_FLAGS}")
run(${CXX} ${extra_flags} ${SOURCE_DIR}/consumer.cc ${pc_flags}
    -o ${WORK_DIR}/consumer-pkg-config)
set(ENV{LD_LIBRARY_PATH} ${libdir})
run(${WORK_DIR}/consumer-pkg-config)
message(STATUS "pkg-config: ${run_output}")
run(${PKG_CONFIG} --cflags --libs pixelprep-pipeline)
string(STRIP "${run_output}" pipeline_flags)
separate_arguments(pipeline_flags UNIX_COMMAND "${pipeline_flags}")
run(${CC} ${extra_flags} ${SOURCE_DIR}/pipeline_consumer.c ${pipeline_flags}
    -o ${WORK_DIR}/pipeline-consumer-pkg-config)
run(${WORK_DIR}/pipeline-consumer-pkg-config)
message(STATUS "pkg-config: ${run_output}")

# The README's C example, as a user pastes it.
file(READ ${README} readme)
string(REGEX MATCH "```c\n(.*)\n```\n\n## From Python" _ "${readme}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no C example found in ${README}")
endif()
file(WRITE ${WORK_DIR}/readme_example.c "${CMAKE_MATCH_1}\n")
run(${CC} ${extra_flags} ${WORK_DIR}/readme_example.c ${pc_flags}
    -o ${WORK_DIR}/readme-example)
run(${WORK_DIR}/readme-example)
message(STATUS "README's C example: ${run_output}")
