# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order,
# except those named in the arguments.
function(zrb_add_subfolders)
  file(GLOB _dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _dirs)
  foreach(d ${_dirs})
    get_filename_component(_n ${d} NAME)
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt AND NOT _n IN_LIST ARGN)
      add_subdirectory(${_n})
    endif()
  endforeach()
endfunction()
