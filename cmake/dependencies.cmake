# The libraries that the product links. scripts/packages names their Debian packages.

find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(fmt REQUIRED)
find_package(PNG REQUIRED)
find_package(tsl-ordered-map REQUIRED)
find_path(STB_INCLUDE_DIR stb/stb_image.h REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/plain_libraries.cmake)
