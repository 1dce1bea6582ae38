# Lets `target` and those that link it include the folder `source` as `spelling`, and nothing
# that lies beside it. This is what keeps includes pointing one way.
function(zr_expose target source spelling)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  cmake_path(GET spelling PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${source} ${root}/${spelling} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# Sets `result` to the C++ sources under `folder`.
function(zr_sources result folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# Makes the static library zr_<name> of src/<name>, over the layers that follow the name.
function(zr_layer name)
  zr_sources(sources src/${name})
  add_library(zr_${name} STATIC ${sources})
  zr_expose(zr_${name} src/${name} ${name})
  list(TRANSFORM ARGN PREPEND zr_)
  target_link_libraries(zr_${name} PUBLIC ${ARGN})
endfunction()
