set(PIXELPREP_REGION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fill.cc
  ${CMAKE_CURRENT_LIST_DIR}/region_copy.cc
  ${CMAKE_CURRENT_LIST_DIR}/region_kernels.cc
  ${CMAKE_CURRENT_LIST_DIR}/region_row_c.cc
  ${CMAKE_CURRENT_LIST_DIR}/region_row_sse2.cc
  ${CMAKE_CURRENT_LIST_DIR}/region_row_avx2.cc)
