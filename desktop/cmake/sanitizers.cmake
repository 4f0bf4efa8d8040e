# Checked builds, each in a build folder of its own (scripts/sanitize and
# scripts/fuzz make them):
#   LARKSPIN_SANITIZE=address,undefined  every target with ASan and UBSan;
#   LARKSPIN_SANITIZE=thread             every target with TSan;
#   LARKSPIN_FUZZ=ON                     the fuzz targets (clang), every
#                                        library with ASan, UBSan and coverage.
# A report of any kind ends the program: UBSan's checks abort, except the
# dynamic-type check, which must consult the suppressions (JavaScriptCore has
# no type information) and ends the program through halt_on_error instead.

set(LARKSPIN_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined or thread")
option(LARKSPIN_FUZZ "Build the fuzz targets (needs clang)" OFF)

if(LARKSPIN_SANITIZE AND LARKSPIN_FUZZ)
  message(FATAL_ERROR "LARKSPIN_FUZZ brings its own sanitizers: leave LARKSPIN_SANITIZE empty")
endif()

if(LARKSPIN_SANITIZE)
  # Frame pointers keep the fast unwinder's stacks whole in our own code.
  add_compile_options(-fsanitize=${LARKSPIN_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${LARKSPIN_SANITIZE})
  if(LARKSPIN_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=all -fsanitize-recover=vptr)
  endif()
endif()

if(LARKSPIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (libFuzzer): configure with CXX=clang++-14")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# larkspin_sanitizer_options(<executable>): the options the shell's own
# process runs with under ASan, apart from its web process.
function(larkspin_sanitizer_options target)
  if(LARKSPIN_SANITIZE MATCHES "address")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/desktop/tests/sanitizers/shell_options.cpp)
  endif()
endfunction()
