# orvanta_add_module_resources(<target> <set-name> [BIG_RESOURCES] <NAME> <file> [<NAME> <file> ...])
#
# Carries each file inside <target> as the module resource <NAME> (found by
# win::FindResource, platform/system/Resources.h).  The bytes are stored
# uncompressed, so that they are read in place from the loaded image.
# BIG_RESOURCES puts the bytes straight into an object file instead of a
# generated source, for payloads of megabytes: compiling them as a C++ array
# costs the compiler tens of seconds in every tree.
function(orvanta_add_module_resources target set_name)
  cmake_parse_arguments(ARG "BIG_RESOURCES" "" "" ${ARGN})
  set(pairs ${ARG_UNPARSED_ARGUMENTS})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "orvanta_add_module_resources: give pairs of NAME and file")
  endif()
  if(ARG_BIG_RESOURCES)
    orvanta_add_big_module_resources(${target} ${set_name} ${pairs})
    return()
  endif()
  set(files)
  while(pairs)
    list(POP_FRONT pairs name file)
    get_filename_component(file "${file}" ABSOLUTE)
    set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${name}")
    list(APPEND files "${file}")
  endwhile()
  qt_add_resources(${target} ${set_name} PREFIX "/module" FILES ${files}
    OPTIONS --no-compress)
endfunction()

# Qt 6.4's qt_add_resources(<target> ...) knows no BIG_RESOURCES, so the big
# sets go through a resource file of their own and rcc's two passes: the
# first compiles a placeholder, the second writes the bytes into its object.
function(orvanta_add_big_module_resources target set_name)
  set(pairs ${ARGN})
  set(entries "")
  while(pairs)
    list(POP_FRONT pairs name file)
    get_filename_component(file "${file}" ABSOLUTE)
    string(APPEND entries "    <file alias=\"${name}\">${file}</file>\n")
  endwhile()
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${set_name}.qrc)
  set(content "<RCC>\n  <qresource prefix=\"/module\">\n${entries}  </qresource>\n</RCC>\n")
  # Written only when it changes, so that a new configure does not rebuild
  # the payload.
  if(EXISTS ${qrc})
    file(READ ${qrc} previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE ${qrc} "${content}")
  endif()
  qt_add_big_resources(objects ${qrc} OPTIONS --no-compress)
  target_sources(${target} PRIVATE ${objects})
endfunction()
