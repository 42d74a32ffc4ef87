# The library's sources, one list per job. Each architecture builds the rows
# of its own kernel sets alone (src/dispatch.h names them): x86-64 the job
# lists' _sse2.cc and _avx2.cc files, of which the _avx2.cc ones also go into
# PIXELPREP_AVX2_SOURCES, the only ones built with -mavx2; aarch64 the jobs'
# NEON lists instead.
include(${CMAKE_CURRENT_LIST_DIR}/../src/region/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../src/resize/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../src/stats/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../src/extract/sources.cmake)

# The choice of instruction set, which the pipeline library's filter rows
# also build a copy of.
set(PIXELPREP_DISPATCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../src/dispatch.cc)
set(PIXELPREP_SOURCES
  ${PIXELPREP_REGION_SOURCES}
  ${PIXELPREP_RESIZE_SOURCES}
  ${PIXELPREP_STATS_SOURCES}
  ${PIXELPREP_EXTRACT_SOURCES})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND PIXELPREP_DISPATCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../src/cpu_features_x86.cc)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  list(FILTER PIXELPREP_SOURCES EXCLUDE REGEX "_(sse2|avx2)\\.cc$")
  list(APPEND PIXELPREP_DISPATCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../src/cpu_features_aarch64.cc)
  list(APPEND PIXELPREP_SOURCES
    ${PIXELPREP_REGION_NEON_SOURCES}
    ${PIXELPREP_RESIZE_NEON_SOURCES}
    ${PIXELPREP_STATS_NEON_SOURCES}
    ${PIXELPREP_EXTRACT_NEON_SOURCES})
else()
  message(FATAL_ERROR "pixelprep builds for x86-64 and aarch64, not ${CMAKE_SYSTEM_PROCESSOR}")
endif()
list(APPEND PIXELPREP_SOURCES ${PIXELPREP_DISPATCH_SOURCES})
set(PIXELPREP_AVX2_SOURCES ${PIXELPREP_SOURCES})
list(FILTER PIXELPREP_AVX2_SOURCES INCLUDE REGEX "_avx2\\.cc$")
