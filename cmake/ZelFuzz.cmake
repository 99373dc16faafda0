# libFuzzer targets (ZEL_BUILD_FUZZ, clang).
#
# zel_fuzz_target(NAME ENTRY LIB) builds NAME from the object library ENTRY
# (the entry point, which the target's plain driver links too), linked with
# LIB and libFuzzer's main. Coverage (-fsanitize=fuzzer-no-link) goes on the
# program's libraries a fuzz target reaches, and on nothing else: the same
# build serves the tests, whose own code needs none, and every other library
# compiles without the instrumentation and its cost. The fuzz targets and
# those libraries also get ZEL_FUZZ_CXX_FLAGS, for a build whose other code
# is compiled for a quick build rather than a quick run: how much ground a
# fuzz target covers in its time depends on how fast the code it reaches
# runs. (The target's own file counts too: the linker keeps one copy of each
# inline function, and the first it meets is the target's.)
set(ZEL_FUZZ_CXX_FLAGS "" CACHE STRING "Further compile options of the libraries the fuzz targets reach")

function(zel_fuzz_target name entry lib)
  add_executable(${name} $<TARGET_OBJECTS:${entry}>)
  target_compile_options(${entry} PRIVATE -fsanitize=fuzzer-no-link ${ZEL_FUZZ_CXX_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${lib})
  set_property(GLOBAL APPEND PROPERTY ZEL_FUZZ_TARGETS ${name})
endfunction()

function(_zel_instrument_fuzzed_libraries)
  get_property(fuzzers GLOBAL PROPERTY ZEL_FUZZ_TARGETS)
  set(libraries "")
  foreach(f IN LISTS fuzzers)
    zel_link_closure(${f} closure)
    foreach(t IN LISTS closure)
      get_target_property(imported ${t} IMPORTED)
      get_target_property(type ${t} TYPE)
      if(NOT imported AND type MATCHES "^(STATIC|OBJECT|SHARED)_LIBRARY$")
        list(APPEND libraries ${t})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  foreach(t IN LISTS libraries)
    target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link ${ZEL_FUZZ_CXX_FLAGS})
  endforeach()
endfunction()

# Before the precompiled headers are assigned (registered later), which
# group targets by their compile options.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zel_instrument_fuzzed_libraries)
