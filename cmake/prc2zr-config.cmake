# find_package(prc2zr) gives two targets:
#   prc2zr::store        the store and its streams, to link
#   prc2zr::plugin_api   the plug-in's header, for a host that loads it

include(CMakeFindDependencyMacro)
find_dependency(fmt)
find_dependency(PNG)
find_dependency(Threads)

include(${CMAKE_CURRENT_LIST_DIR}/plain_libraries.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prc2zr-targets.cmake)
