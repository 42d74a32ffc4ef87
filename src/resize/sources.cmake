set(PIXELPREP_RESIZE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/resize.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_coeffs.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_kernels.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_row_c.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_row_sse2.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_row_avx2.cc)
