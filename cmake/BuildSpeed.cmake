# What makes a tree cheaper to build, without changing what it builds:
# ccache when it is installed, LLVM's linker when it is there, and batches of
# sources compiled as one (unity builds), so that the heavy headers (Qt, the
# standard library, GoogleTest) are read once a batch instead of once a file.
include(CheckLinkerFlag)

find_program(FENNICK_CCACHE ccache)
if(FENNICK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${FENNICK_CCACHE})
endif()

# lld links the test programs (with their debug information) several times
# faster than the default linker.
option(FENNICK_USE_LLD "Link with lld when it is installed" ON)
if(FENNICK_USE_LLD)
  check_linker_flag(CXX -fuse-ld=lld FENNICK_HAVE_LLD)
  if(FENNICK_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Each target's sources in batches; a source that cannot share a batch (names
# of its own file scope that clash with another's) sets
# SKIP_UNITY_BUILD_INCLUSION.
option(FENNICK_UNITY_BUILD "Compile the sources of a target in batches" ON)
set(FENNICK_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one unity batch")
set(CMAKE_UNITY_BUILD ${FENNICK_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${FENNICK_UNITY_BATCH_SIZE})

# A tree built for the suite needs of the product's debug information only
# the line tables (-g1), for the stack traces of a failing test; full
# information makes its compile about a third dearer.  The test command
# asks for it; a tree for a debugger keeps the full information.
option(FENNICK_LINE_TABLES_ONLY "Keep only the line tables of the debug information" OFF)
if(FENNICK_LINE_TABLES_ONLY)
  add_compile_options(-g1)
endif()
