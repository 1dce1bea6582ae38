# Installs the plug-in, the store library, their public headers and a CMake package.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

add_library(store INTERFACE)
target_link_libraries(store INTERFACE zr_stream)
target_compile_features(store INTERFACE cxx_std_20)
add_library(plugin_api INTERFACE)

install(TARGETS prc2zr LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS store plugin_api zr_stream zr_store zr_base EXPORT prc2zr-targets
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ TYPE INCLUDE)

set(package ${CMAKE_INSTALL_LIBDIR}/cmake/prc2zr)
write_basic_package_version_file(prc2zr-config-version.cmake COMPATIBILITY SameMajorVersion)
install(EXPORT prc2zr-targets NAMESPACE prc2zr:: DESTINATION ${package})
install(FILES cmake/prc2zr-config.cmake cmake/plain_libraries.cmake
              ${PROJECT_BINARY_DIR}/prc2zr-config-version.cmake
        DESTINATION ${package})
