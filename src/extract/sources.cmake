set(PIXELPREP_EXTRACT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/extract_params.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_gray.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_color.cc
  ${CMAKE_CURRENT_LIST_DIR}/color_lanes.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_kernels.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_row_c.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_row_sse2.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_row_avx2.cc)
# aarch64's rows, which cmake/sources.cmake takes in place of the x86 ones.
set(PIXELPREP_EXTRACT_NEON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/extract_row_neon.cc)
