set(PIXELPREP_RESIZE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/resize.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_plan.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_steps.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_coeffs.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_kernels.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_row_c.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_row_sse2.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_pattern_row_sse2.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_row_avx2.cc
  ${CMAKE_CURRENT_LIST_DIR}/resize_pattern_row_avx2.cc)
# aarch64's rows, which cmake/sources.cmake takes in place of the x86 ones.
set(PIXELPREP_RESIZE_NEON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/resize_row_neon.cc)
