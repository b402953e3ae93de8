# rootlite_dictionary(OUTPUT HEADER <header> [WORKING_DIRECTORY <dir>] [CLASSES <name>...]
#                     [INCLUDE_DIRS <dir>...])
# Generates OUTPUT, the dictionary of the classes of HEADER, at build time with
# rootlite-dictgen. HEADER is given relative to WORKING_DIRECTORY (default: the
# current source folder) and recorded as written, as the classes' declaring
# header. The output is regenerated when the header or anything it includes changes.
function(rootlite_dictionary output)
  cmake_parse_arguments(D "" "HEADER;WORKING_DIRECTORY" "CLASSES;INCLUDE_DIRS" ${ARGN})
  if(NOT D_HEADER)
    message(FATAL_ERROR "rootlite_dictionary: HEADER is required")
  endif()
  if(NOT D_WORKING_DIRECTORY)
    set(D_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(args)
  foreach(dir ${D_INCLUDE_DIRS})
    list(APPEND args -I ${dir})
  endforeach()
  foreach(cl ${D_CLASSES})
    list(APPEND args --class ${cl})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND rootlite-dictgen ${D_HEADER} -o ${output} -MF ${output}.d ${args}
    WORKING_DIRECTORY ${D_WORKING_DIRECTORY}
    DEPENDS rootlite-dictgen ${D_WORKING_DIRECTORY}/${D_HEADER}
    DEPFILE ${output}.d
    COMMENT "Generating dictionary of ${D_HEADER}"
    VERBATIM)
  set_source_files_properties(${output} PROPERTIES GENERATED TRUE)
endfunction()
