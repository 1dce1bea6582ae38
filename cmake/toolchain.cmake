# Language, warnings and code generation for every target of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The static layers end up inside the plug-in, which shows none of their symbols.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
# Programs find the libraries relative to themselves, so that a copy of bin/ and lib/ runs where
# the build folder can't be reached, as the tests do for a user other than root.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

find_program(ZR_CCACHE ccache)
if(ZR_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZR_CCACHE})
endif()

# Designated initialisers leave fields at their defaults on purpose, so that warning is off.
add_compile_options(-Wall -Wextra -Wconversion -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-Wno-sign-conversion) # part of -Wconversion for clang only
endif()
if(ZR_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

# The bytes written depend on the order of floating-point operations.
add_compile_options(-ffp-contract=off)

# The link-time optimiser builds its partitions in parallel through $MAKE, or else make, which
# scripts/packages installs. Without one it builds them one after another and warns of that; a
# single partition takes as long, unannounced.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  if(DEFINED ENV{MAKE})
    set(ltrans_make "$ENV{MAKE}")
  else()
    set(ltrans_make make)
  endif()
  find_program(ZR_LTRANS_MAKE NAMES ${ltrans_make})
  if(NOT ZR_LTRANS_MAKE)
    add_link_options(-flto-partition=one)
  endif()
endif()

if(ZR_SANITIZERS)
  add_compile_options(-fsanitize=${ZR_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${ZR_SANITIZERS})
endif()
