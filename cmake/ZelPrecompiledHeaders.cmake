# Precompiled headers, shared by targets that compile with the same flags.
#
# zel_library() and zel_test() register their targets (zel_precompile() for
# others). When the whole project has been read, targets are grouped by what
# sets their compile flags: the imported libraries they reach through their
# links (Qt modules, GoogleTest, pkg-config packages) and the options and
# definitions of their own. In each group the first target compiles one PCH
# and the others reuse it (REUSE_FROM). The headers follow the group: the Qt
# modules it reaches, GoogleTest and GoogleMock, Google Benchmark. Groups
# without Qt or with too few sources to repay a PCH go without.
#
# A PCH the compiler finds unusable is reported (-Winvalid-pch) instead of
# being passed over in silence. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds
# without them.

# GCC's PCH files are large (over 100 MB for these) and every compile reads
# the whole file, so a PCH pays only for the few heavy headers nearly every
# file includes. Measured per file with the sanitizers: Qt's QWidget takes a
# fifth off the libraries' compile time, GoogleTest and GoogleMock a little
# off the tests'; a broad set of Qt and standard headers made the build slower.
set(ZEL_PCH_CORE <QtCore/QObject>)
set(ZEL_PCH_WIDGETS <QtWidgets/QWidget>)
set(ZEL_PCH_TEST <gmock/gmock.h> <gtest/gtest.h>)
# Qt Test defines these to each test target's own folders, for QFINDTESTDATA,
# which no test uses; with them a PCH would fit the targets of one folder only.
set(ZEL_PCH_TEST_OPTIONS -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
set(ZEL_PCH_BENCH <benchmark/benchmark.h>)
# Fewer compiled units than this in a group (a unity unit of several files
# counts once): compiling the PCH costs more than it saves. Loading it costs
# a few seconds a unit too, so it pays only where it replaces the parse of
# the Qt (and GoogleTest) headers in several units.
set(ZEL_PCH_MIN_UNITS 3)

function(zel_precompile target)
  set_property(GLOBAL APPEND PROPERTY ZEL_PCH_TARGETS ${target})
endfunction()

function(_zel_pch_signature target out_signature out_headers out_options)
  zel_link_closure(${target} closure)
  set(signature "")
  foreach(t IN LISTS closure)
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      list(APPEND signature ${t})
    endif()
    if(t STREQUAL target)
      set(props COMPILE_DEFINITIONS COMPILE_OPTIONS)
      set(prefix "")
    else()
      set(props INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      set(prefix "${t}:")
    endif()
    foreach(p IN LISTS props)
      get_target_property(v ${t} ${p})
      if(v)
        list(APPEND signature "${prefix}${p}=${v}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES signature)
  list(SORT signature)
  string(SHA1 signature "${signature}")

  set(headers "")
  set(options -Winvalid-pch)
  if(TARGET Qt6::Core AND Qt6::Core IN_LIST closure)
    list(APPEND headers ${ZEL_PCH_CORE})
    if(Qt6::Widgets IN_LIST closure)
      list(APPEND headers ${ZEL_PCH_WIDGETS})
    endif()
    if(GTest::gmock IN_LIST closure AND Qt6::Test IN_LIST closure)
      list(APPEND headers ${ZEL_PCH_TEST})
      list(APPEND options ${ZEL_PCH_TEST_OPTIONS})
    endif()
    if(benchmark::benchmark IN_LIST closure)
      list(APPEND headers ${ZEL_PCH_BENCH})
    endif()
  endif()
  set(${out_signature} ${signature} PARENT_SCOPE)
  set(${out_headers} ${headers} PARENT_SCOPE)
  set(${out_options} ${options} PARENT_SCOPE)
endfunction()

function(_zel_assign_precompiled_headers)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ZEL_PCH_TARGETS)
  set(groups "")
  foreach(t IN LISTS targets)
    _zel_pch_signature(${t} signature headers options)
    if(NOT headers)
      continue()
    endif()
    if(NOT signature IN_LIST groups)
      list(APPEND groups ${signature})
      set(members_${signature} "")
      set(units_${signature} 0)
      set(headers_${signature} ${headers})
      set(options_${signature} ${options})
    endif()
    list(APPEND members_${signature} ${t})
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources n)
    get_target_property(unity ${t} UNITY_BUILD)
    get_target_property(batch ${t} UNITY_BUILD_BATCH_SIZE)
    if(unity AND batch GREATER 0)
      math(EXPR n "(${n} + ${batch} - 1) / ${batch}")
    elseif(unity AND n GREATER 0)
      set(n 1)
    endif()
    math(EXPR units_${signature} "${units_${signature}} + ${n}")
  endforeach()

  foreach(g IN LISTS groups)
    if(units_${g} LESS ZEL_PCH_MIN_UNITS)
      continue()
    endif()
    list(POP_FRONT members_${g} owner)
    set_property(TARGET ${owner} PROPERTY PRECOMPILE_HEADERS ${headers_${g}})
    foreach(t IN LISTS members_${g})
      set_property(TARGET ${t} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${owner})
    endforeach()
    foreach(t IN LISTS members_${g} ITEMS ${owner})
      set_property(TARGET ${t} APPEND PROPERTY COMPILE_OPTIONS ${options_${g}})
    endforeach()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zel_assign_precompiled_headers)
