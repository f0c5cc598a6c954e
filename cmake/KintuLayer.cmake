# A layer is one folder of the tree and one static library. Its headers are
# included as "folder/name.h"; the include root a layer exposes holds only
# its own folder (a link into the source tree), so a file sees the headers of
# the layers it names in DEPENDS and no others: an include that runs upward,
# or to a layer not listed, fails the build.
#
#   kintu_layer(target FOLDER folder [SOURCES ...] [DEPENDS target ...])
#
# SOURCES defaults to the folder's *.cpp without the programs' *_main.cpp.
# DEPENDS are PRIVATE: a layer's users name the layers below it themselves.
function(kintu_include_root folder out)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  if(NOT EXISTS ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(kintu_layer target)
  cmake_parse_arguments(LAYER "" "FOLDER" "SOURCES;DEPENDS" ${ARGN})
  if(NOT LAYER_SOURCES)
    file(GLOB LAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER LAYER_SOURCES EXCLUDE REGEX "_main\\.cpp$")
  endif()
  kintu_include_root(${LAYER_FOLDER} root)
  add_library(${target} STATIC ${LAYER_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PRIVATE ${LAYER_DEPENDS})
  set_property(TARGET ${target} PROPERTY KINTU_LAYER_SOURCES ${LAYER_SOURCES})
  set_property(TARGET ${target} PROPERTY KINTU_LAYER_ROOT ${root})
endfunction()
