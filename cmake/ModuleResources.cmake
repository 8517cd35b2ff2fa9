# orvanta_add_module_resources(<target> <set-name> [BIG_RESOURCES] <NAME> <file> [<NAME> <file> ...])
#
# Carries each file inside <target> as the module resource <NAME> (found by
# win::FindResource, platform/system/Resources.h).  The bytes are stored
# uncompressed, so that they are read in place from the loaded image.
# BIG_RESOURCES puts the bytes straight into an object file instead of a
# generated source, for payloads of megabytes.
function(orvanta_add_module_resources target set_name)
  cmake_parse_arguments(ARG "BIG_RESOURCES" "" "" ${ARGN})
  set(pairs ${ARG_UNPARSED_ARGUMENTS})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "orvanta_add_module_resources: give pairs of NAME and file")
  endif()
  set(files)
  while(pairs)
    list(POP_FRONT pairs name file)
    get_filename_component(file "${file}" ABSOLUTE)
    set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${name}")
    list(APPEND files "${file}")
  endwhile()
  set(big)
  if(ARG_BIG_RESOURCES)
    set(big BIG_RESOURCES)
  endif()
  qt_add_resources(${target} ${set_name} PREFIX "/module" ${big} FILES ${files}
    OPTIONS --no-compress)
endfunction()
