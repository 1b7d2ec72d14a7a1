# AddressSanitizer + UndefinedBehaviorSanitizer for the whole tree.
# The block-caching pools hide misuse from ASan, so this build also makes
# them pass every request straight through to new/delete.
option(TESSALY_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(TESSALY_SANITIZE)
  include(CheckCXXSourceCompiles)
  set(_san_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=address,undefined")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=address,undefined")
  check_cxx_source_compiles("int main() { return 0; }" TESSALY_HAVE_SANITIZERS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT TESSALY_HAVE_SANITIZERS)
    message(FATAL_ERROR "TESSALY_SANITIZE is on but the compiler cannot build with -fsanitize=address,undefined")
  endif()
  add_compile_options(${_san_flags})
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QUORVEX_POOL_PASSTHROUGH=1)
endif()

# libFuzzer build of the library's harness (clang only): every object gets
# coverage instrumentation and the sanitizers.
option(TESSALY_FUZZ "Build the libFuzzer harness (needs clang)" OFF)
if(TESSALY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSALY_FUZZ needs clang++ as the C++ compiler")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QUORVEX_POOL_PASSTHROUGH=1)
endif()
