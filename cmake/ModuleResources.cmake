# orvanta_add_module_resources(<target> <set-name> <NAME> <file> [<NAME> <file> ...])
#
# Carries each file inside <target> as the module resource <NAME> (found by
# win::FindResource, platform/system/Resources.h).  The bytes are stored
# uncompressed, so that they are read in place from the loaded image.
function(orvanta_add_module_resources target set_name)
  set(pairs ${ARGN})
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
  qt_add_resources(${target} ${set_name} PREFIX "/module" FILES ${files} OPTIONS --no-compress)
endfunction()
