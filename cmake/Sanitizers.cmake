# FENNICK_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; the test command runs the suite a second time so.
option(FENNICK_SANITIZE "Build with ASan and UBSan" OFF)
if(FENNICK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
