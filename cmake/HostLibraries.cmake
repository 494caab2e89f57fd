# One library per host folder. Each compiles against its own folder (its private include root)
# and the public include roots of the libraries it depends on, so an include that runs up or across
# the layers fails to build. A public root holds links to the folder's headers but its private ones.
#
#   livro_host_library(NAME DEPENDS lib… PRIVATE_HEADERS folder/x.h… SOURCES folder/x.cpp…)
#
# The libraries are object libraries: the host shared library is made of all of them.
set(LIVRO_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)
# Included from the top folder: every folder's CMakeLists.txt sees LIVRO_INCLUDE_ROOTS.

function(livro_host_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPENDS;PRIVATE_HEADERS;SOURCES")
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  set(public_root ${LIVRO_INCLUDE_ROOTS}/public/${name})
  set(private_root ${LIVRO_INCLUDE_ROOTS}/private/${name})

  # The private root is the whole folder; the public root links each header but the private ones.
  file(REMOVE_RECURSE ${public_root} ${private_root})
  file(MAKE_DIRECTORY ${public_root}/host ${private_root}/host)
  file(CREATE_LINK ${folder} ${private_root}/host/${name} SYMBOLIC)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${name}/*.h)
  foreach(header IN LISTS ARG_PRIVATE_HEADERS)
    if(NOT header IN_LIST headers)
      message(FATAL_ERROR "host library ${name}: private header ${header} does not exist")
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    if(NOT header IN_LIST ARG_PRIVATE_HEADERS)
      get_filename_component(dir ${public_root}/host/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public_root}/host/${header} SYMBOLIC)
    endif()
  endforeach()

  add_library(host_${name} OBJECT ${ARG_SOURCES})
  target_include_directories(host_${name} BEFORE PRIVATE ${private_root})
  target_include_directories(host_${name} INTERFACE ${public_root})
  target_link_libraries(host_${name} PUBLIC project_options fmt::fmt)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(host_${name} PUBLIC host_${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY LIVRO_HOST_LIBRARIES host_${name})
endfunction()

# An include root above the host for TARGET, holding links to the given top folders of the tree
# only (the module sees module/ and report/, the application app/), so that neither reaches a
# host library's private headers through the tree's own root.
function(livro_upper_include_root target)
  if(NOT IS_ABSOLUTE "${LIVRO_INCLUDE_ROOTS}")
    message(FATAL_ERROR "include(HostLibraries) from the top CMakeLists.txt")
  endif()
  set(root ${LIVRO_INCLUDE_ROOTS}/upper/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${root})
endfunction()
