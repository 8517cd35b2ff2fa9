# Warnings are on for every target of ours and must stay clean.
add_library(fennick_warnings INTERFACE)
target_compile_options(fennick_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
option(FENNICK_WERROR "Treat warnings as errors" ON)
if(FENNICK_WERROR)
  target_compile_options(fennick_warnings INTERFACE -Werror)
endif()
