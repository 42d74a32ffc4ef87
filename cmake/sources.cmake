# The library's sources, one list per job. Files ending in _avx2.cc also go
# into PIXELPREP_AVX2_SOURCES, the only ones built with -mavx2.
include(${CMAKE_CURRENT_LIST_DIR}/../src/region/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../src/resize/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../src/stats/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../src/extract/sources.cmake)

set(PIXELPREP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../src/dispatch.cc
  ${PIXELPREP_REGION_SOURCES}
  ${PIXELPREP_RESIZE_SOURCES}
  ${PIXELPREP_STATS_SOURCES}
  ${PIXELPREP_EXTRACT_SOURCES})
set(PIXELPREP_AVX2_SOURCES ${PIXELPREP_SOURCES})
list(FILTER PIXELPREP_AVX2_SOURCES INCLUDE REGEX "_avx2\\.cc$")
