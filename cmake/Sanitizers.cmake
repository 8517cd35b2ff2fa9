# FENNICK_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; the test command runs the suite a second time so.
# That tree is only for the suite, so it is optimised less (-O1, which keeps
# the sanitizers' reports exact and compiles much faster than -O2) and keeps
# only the line tables of its debug information (-g1: enough for the stack
# traces in the reports).
option(FENNICK_SANITIZE "Build with ASan and UBSan" OFF)
if(FENNICK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
