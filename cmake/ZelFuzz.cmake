# libFuzzer targets (ZEL_BUILD_FUZZ, clang).
#
# zel_fuzz_target(NAME ENTRY LIB) builds NAME from the object library ENTRY
# (the entry point, which the target's plain driver links too), linked with
# LIB and libFuzzer's main. Coverage (-fsanitize=fuzzer-no-link) goes on the
# entry and on LIB, the library whose reader it feeds, and on nothing else:
# the same build serves the tests, whose own code needs none, and the readers
# run no code of the other libraries LIB links (a run of each target with
# -print_coverage=1 finds every covered function in its own library).
# ZEL_FUZZ_CXX_FLAGS, for a build whose other code is compiled for a quick
# build rather than a quick run, go on the fuzz targets and on everything
# they link: how much ground a fuzz target covers in its time depends on how
# fast the code it reaches runs (the target's own file counts too: the
# linker keeps one copy of each inline function, and the first it meets is
# the target's), and what they link is the platform services, whose sound
# and MIDI threads must keep time in the tests under the sanitizers.
set(ZEL_FUZZ_CXX_FLAGS "" CACHE STRING "Further compile options of the libraries the fuzz targets reach")

function(zel_fuzz_target name entry lib)
  add_executable(${name} $<TARGET_OBJECTS:${entry}>)
  target_compile_options(${entry} PRIVATE -fsanitize=fuzzer-no-link ${ZEL_FUZZ_CXX_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${lib})
  set_property(GLOBAL APPEND PROPERTY ZEL_FUZZ_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY ZEL_FUZZED_LIBRARIES ${lib})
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
  get_property(fuzzed GLOBAL PROPERTY ZEL_FUZZED_LIBRARIES)
  foreach(t IN LISTS libraries)
    target_compile_options(${t} PRIVATE ${ZEL_FUZZ_CXX_FLAGS})
    if(t IN_LIST fuzzed)
      target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()

# Before the precompiled headers are assigned (registered later), which
# group targets by their compile options.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zel_instrument_fuzzed_libraries)
