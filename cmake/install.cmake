# Installs the headers, the shared libraries with their SONAME links, a
# CMake package (find_package(pixelprep CONFIG) gives pixelprep::pixelprep
# and, where the pipeline library is built, pixelprep::pipeline) and
# pkg-config files.
include(CMakePackageConfigHelpers)

set(PIXELPREP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pixelprep)

install(TARGETS pixelprep EXPORT pixelprepTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/pixelprep.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET pixelprep_pipeline)
  set_target_properties(pixelprep_pipeline PROPERTIES EXPORT_NAME pipeline)
  install(TARGETS pixelprep_pipeline EXPORT pixelprepTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/include/pixelprep/pipeline.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pixelprep)
endif()
install(EXPORT pixelprepTargets NAMESPACE pixelprep::
        DESTINATION ${PIXELPREP_CMAKE_DIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/pixelprepConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pixelprepConfig.cmake
  INSTALL_DESTINATION ${PIXELPREP_CMAKE_DIR})
# A 1.x consumer works with any 1.y library; the major version is the SONAME.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/pixelprepConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pixelprepConfig.cmake
              ${PROJECT_BINARY_DIR}/pixelprepConfigVersion.cmake
        DESTINATION ${PIXELPREP_CMAKE_DIR})

# The .pc file finds its prefix from its own place, so an installed tree
# works wherever it is copied or whatever --prefix cmake --install is given.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(PIXELPREP_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _pixelprep_pc_up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  set(PIXELPREP_PC_PREFIX "\${pcfiledir}/${_pixelprep_pc_up}")
endif()
set(_pixelprep_pc_files pixelprep)
if(TARGET pixelprep_pipeline)
  list(APPEND _pixelprep_pc_files pixelprep-pipeline)
endif()
foreach(pc IN LISTS _pixelprep_pc_files)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
