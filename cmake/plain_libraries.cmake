# Targets for the libraries that come with no CMake package. The installed package reads this too.

foreach(library zstd lz4 xxhash lodepng)
  if(NOT TARGET zr::${library})
    find_library(ZR_${library}_LIBRARY ${library} REQUIRED)
    add_library(zr::${library} UNKNOWN IMPORTED)
    set_target_properties(zr::${library} PROPERTIES IMPORTED_LOCATION ${ZR_${library}_LIBRARY})
  endif()
endforeach()
