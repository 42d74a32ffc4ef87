set(PIXELPREP_STATS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/square_steps.cc
  ${CMAKE_CURRENT_LIST_DIR}/stats.cc
  ${CMAKE_CURRENT_LIST_DIR}/stats_api.cc
  ${CMAKE_CURRENT_LIST_DIR}/stats_kernels.cc
  ${CMAKE_CURRENT_LIST_DIR}/stats_row_c.cc
  ${CMAKE_CURRENT_LIST_DIR}/stats_row_sse2.cc
  ${CMAKE_CURRENT_LIST_DIR}/stats_row_avx2.cc)
