# Installs the header, the shared library with its SONAME links, a CMake
# package (find_package(pixelprep CONFIG) gives pixelprep::pixelprep) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(PIXELPREP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pixelprep)

install(TARGETS pixelprep EXPORT pixelprepTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/pixelprep.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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
configure_file(${CMAKE_CURRENT_LIST_DIR}/pixelprep.pc.in
               ${PROJECT_BINARY_DIR}/pixelprep.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pixelprep.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
