include(${CMAKE_CURRENT_LIST_DIR}/ZelPrecompiledHeaders.cmake)

# A target's files compile a few at a time as one unit: much of a file's
# compile time goes to the headers it shares with its neighbours (Qt, the
# interfaces and the show model; GoogleTest and the fakes in tests), and a
# unit reads them once. Each unit also pays a fixed cost of several seconds
# for loading the precompiled header (over 100 MB, much of it paged in anew
# by every compile), so units hold up to sixteen files: nearly every target
# is one unit, and the largest ones still split in two. Names at file scope
# (anonymous namespaces included) must then differ between the files of a
# target. -DZEL_UNITY=OFF compiles each file on its own.
option(ZEL_UNITY "Compile the files of a target in units of several" ON)
function(zel_units target)
  if(ZEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# zel_library(NAME SOURCES... DEPENDS libs...)
# One static library per subsystem folder; include paths are rooted at src/
# so headers are included as "core/windowregistry.h".
function(zel_library name)
  cmake_parse_arguments(ZL "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ZL_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ZL_DEPENDS})
  zel_precompile(${name})
  zel_units(${name})
endfunction()

# zel_unoptimised_test_code(TARGET)
# Test code compiles without optimisation, whatever the build type: it only
# drives the code under test, which keeps the build's optimisation, and the
# optimiser is most of a test file's compile time (over a third of it with
# the sanitizers). Every target of the tests' precompiled header needs it,
# or the header would no longer fit them.
#
# With the sanitizers, test code also goes without the check of each virtual
# call's and cast's dynamic type (vptr), which alone took about two fifths
# of a test file's compile time: the code under test keeps it, and every
# other check stays on the test code too.
function(zel_unoptimised_test_code target)
  target_compile_options(${target} PRIVATE -O0)
  if(ZEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
  endif()
endfunction()


# The tests on the sound servers of scripts/test-servers run in lanes: each
# lane a PulseAudio and a PipeWire of its own (started by scripts/test, one
# set per lane, ZEL_SOUND_LANES of them), its tests one after another (a
# resource lock each), the lanes side by side. A test records what a sink
# plays, which another test playing on it would spoil; on servers of their
# own they do not meet. The JACK server is one for all lanes: JACK clients
# take turns machine-wide anyway (tests/platform/sound/jackturn.h). Lanes
# are given by hand, balanced by the tests' times; the lanes' chains are
# the suite's critical path.
set(ZEL_SOUND_LANES 4)
file(WRITE ${CMAKE_BINARY_DIR}/sound-lanes "${ZEL_SOUND_LANES}\n")
# ctest starts the tests of highest COST first, but knows their times only
# from an earlier run in the same build folder (a first run goes in the order
# the tests were declared, which left the device benchmarks, declared last,
# running one by one at the end with the other cores idle). A cost above any
# test's time in seconds starts the lanes at once and keeps them going, the
# other tests filling the other cores.
set(ZEL_SOUND_SERVERS_COST 1000)

# zel_sound_lane(LANE OUT_LOCK OUT_RUN)
# A lane's resource lock, and what runs a command on the lane's servers: it
# reads the lane's settings (ZEL_TEST_LANES_DIR/lane-N.env, written by
# scripts/test-servers) over those exported for lane 1. Without
# ZEL_TEST_LANES_DIR (by hand, on servers started for one lane or none) the
# command runs on what the environment names. (No semicolon in the script:
# it would split the command in CMake's lists.)
function(zel_sound_lane lane out_lock out_run)
  if(NOT lane MATCHES "^[1-9][0-9]*$" OR lane GREATER ZEL_SOUND_LANES)
    message(FATAL_ERROR "sound lane '${lane}': 1 to ${ZEL_SOUND_LANES}")
  endif()
  set(${out_lock} RESOURCE_LOCK zel_sound_lane_${lane} COST ${ZEL_SOUND_SERVERS_COST} PARENT_SCOPE)
  set(${out_run} sh -c
    "[ -z \"$ZEL_TEST_LANES_DIR\" ] || . \"$ZEL_TEST_LANES_DIR/lane-${lane}.env\" || exit 1 && exec \"$@\""
    lane-${lane} PARENT_SCOPE)
endfunction()

# zel_test(NAME [PLAIN | CORE] [DEVICES LANE n | PRIVATE_SERVERS] [APART filter] SOURCES... DEPENDS libs...)
# A GoogleTest executable whose main() creates an offscreen QApplication.
# Each test case is a ctest test of its own. The binary as a whole, its tests
# shuffled, is one more test, run only with "ctest -C Shuffled -L shuffled"
# (scripts/test does, with the seed in GTEST_RANDOM_SEED): it shows state one
# test leaves behind for another.
# PLAIN: gtest's own main and nothing of the program but DEPENDS, for pure
# logic that needs no application object.
# CORE: ZelTest and the recording fakes on a QCoreApplication, for an
# engine's own tests: no window is made, and the fakes stand in for every
# other room's interface.
# A PLAIN or CORE binary links no Qt Widgets (the configure step fails when
# it does, even through DEPENDS), so a widget call anywhere in the engine it
# tests, or a call into a window library, fails its link.
# DEVICES: the tests talk to the sound servers of scripts/test-servers, those
# of sound lane n (default 1), and take turns with the lane's other tests.
# Every test that opens a JACK client, or starts a JACK server of its own,
# holds the machine's JACK turn (JackTurn): a private JACK server that a test
# stops removes JACK's shared metadata store, which clients starting at that
# moment then race to create again.
# PRIVATE_SERVERS: every test starts the sound servers it talks to itself, on
# folders of their own, and talks to none of scripts/test-servers and to no
# JACK server: nothing shared, so the tests run beside all others. A binary
# that runs a JACK server of its own stays DEVICES: its stop touches the
# metadata store every JACK client shares.
# APART: the tests this GoogleTest filter names run, shuffled, as a test of
# their own (NAME.apart.shuffled) and not in NAME.shuffled: tests long enough
# on a loaded machine to take the rest of the binary past its time limit.
# Their time limit is twice the rest's: on a loaded machine they took up
# to half of the rest's.
# SHARDS n: the rest runs as n tests of their own (NAME.shardK.shuffled,
# GoogleTest's sharding), side by side: a binary of long end-to-end tests
# whose whole run on a loaded two-core machine comes near its time limit.
function(zel_test name)
  cmake_parse_arguments(ZT "PLAIN;CORE;DEVICES;PRIVATE_SERVERS" "LANE;APART;SHARDS" "SOURCES;DEPENDS" ${ARGN})
  if(ZT_DEVICES AND ZT_PRIVATE_SERVERS)
    message(FATAL_ERROR "${name}: DEVICES or PRIVATE_SERVERS, not both")
  endif()
  if(ZT_PLAIN AND ZT_CORE)
    message(FATAL_ERROR "${name}: PLAIN or CORE, not both")
  endif()
  add_executable(${name} ${ZT_SOURCES})
  zel_unoptimised_test_code(${name})
  zel_units(${name})
  if(ZT_PLAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main ${ZT_DEPENDS})
  elseif(ZT_CORE)
    target_link_libraries(${name} PRIVATE zel_testmain_core ${ZT_DEPENDS})
  else()
    target_link_libraries(${name} PRIVATE zel_testsupport ${ZT_DEPENDS})
  endif()
  if(ZT_PLAIN OR ZT_CORE)
    zel_forbid_links(${name} Qt6::Widgets Qt6::PrintSupport)
  endif()
  zel_precompile(${name})
  set(lock "")
  set(lane_run "")
  if(ZT_DEVICES)
    if(NOT ZT_LANE)
      set(ZT_LANE 1)
    endif()
    zel_sound_lane(${ZT_LANE} lock lane_run)
  elseif(ZT_LANE)
    message(FATAL_ERROR "${name}: LANE is for DEVICES")
  endif()
  if(ZT_DEVICES OR ZT_PRIVATE_SERVERS)
    # Where the scripts that run private servers are (scripts/pipewire-server).
    target_compile_definitions(${name} PRIVATE ZEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
  # A hard limit on every test, kept below ctest's TIMEOUT: timeout(1) stops a
  # test that hangs, and kills it when it does not stop (a thread stuck in a
  # library call), which ctest's own timeout was seen not to do.
  set(environment "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  # The environment goes in through the launcher: the discovered tests'
  # ENVIRONMENT property kept only its first entry (the list is flattened on
  # its way through the discovery), so the sanitizers' options never arrived.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env ${environment} ${lane_run} timeout --kill-after=5 110)
  # For a further run of the binary, under other conditions (the program as a user builds it, in tests/app).
  set_property(TARGET ${name} PROPERTY ZEL_TEST_ENVIRONMENT "${environment}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ${lock})
  set(rest "")
  if(ZT_APART)
    set(rest "--gtest_filter=-${ZT_APART}")
    add_test(NAME ${name}.apart.shuffled CONFIGURATIONS Shuffled
      COMMAND ${lane_run} timeout --kill-after=5 1190 $<TARGET_FILE:${name}> --gtest_shuffle "--gtest_filter=${ZT_APART}")
    set_tests_properties(${name}.apart.shuffled PROPERTIES
      LABELS shuffled ENVIRONMENT "${environment}" TIMEOUT 1200 ${lock})
  endif()
  # A binary of device tests waits, besides, for the machine's JACK turn
  # (tests/platform/sound/jackturn.h) for as long as other checkouts' runs
  # beside it hold it: several minutes when three run side by side. The
  # limit is for a hang, not for that wait.
  set(limit 590)
  if(ZT_DEVICES)
    set(limit 1190)
  endif()
  zel_shuffled_shards(${name} "${ZT_SHARDS}" "${environment}" "${lock}" "${lane_run}" ${limit}
    $<TARGET_FILE:${name}> --gtest_shuffle ${rest})
endfunction()

# zel_shuffled_shards(NAME SHARDS ENVIRONMENT LOCK LANE_RUN LIMIT COMMAND...)
# The shuffled run of a test binary: NAME.shuffled, or with SHARDS n > 1
# NAME.shard0.shuffled ... NAME.shard<n-1>.shuffled, each a shard of the
# binary's tests. LIMIT: timeout(1)'s, in seconds; ctest's is ten more.
function(zel_shuffled_shards name shards environment lock lane_run limit)
  math(EXPR ctest_limit "${limit} + 10")
  if(NOT shards OR shards LESS 2)
    add_test(NAME ${name}.shuffled CONFIGURATIONS Shuffled
      COMMAND ${lane_run} timeout --kill-after=5 ${limit} ${ARGN})
    set_tests_properties(${name}.shuffled PROPERTIES
      LABELS shuffled ENVIRONMENT "${environment}" TIMEOUT ${ctest_limit} ${lock})
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(k RANGE 0 ${last})
    add_test(NAME ${name}.shard${k}.shuffled CONFIGURATIONS Shuffled
      COMMAND ${lane_run} timeout --kill-after=5 ${limit} ${ARGN})
    set_tests_properties(${name}.shard${k}.shuffled PROPERTIES
      LABELS shuffled TIMEOUT ${ctest_limit} ${lock}
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${k}")
  endforeach()
endfunction()

# zel_direct_links(TARGET OUT)
# The targets TARGET names in its links ($<LINK_ONLY:x> included).
function(zel_direct_links target out)
  set(links "")
  get_target_property(imported ${target} IMPORTED)
  get_target_property(type ${target} TYPE)
  if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  set(targets "")
  foreach(l IN LISTS links)
    string(REGEX REPLACE "^\\$<[A-Z_]+:([^$<>]+)>$" "\\1" l "${l}")
    if(TARGET ${l})
      list(APPEND targets ${l})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES targets)
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# zel_link_closure(TARGET OUT)
# TARGET and every target it reaches through links.
function(zel_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    zel_direct_links(${t} links)
    list(APPEND queue ${links})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# zel_forbid_links(TARGET libs...)
# Fails the configure step when TARGET links any of the libs, directly or
# through the libraries it links. The check runs once the whole project has
# been read, so links added later or to targets defined later count too.
# An engine library forbids Qt6::Widgets and Qt6::PrintSupport: then no
# header of theirs is on its include path either, and any of its sources
# that includes one, directly or through a header of ours, fails to compile;
# one named through its module folder (<QtWidgets/QWidget>), which Qt's root
# include folder would find, fails the configure step, as does a window
# library's own file among those it reaches (_zel_check_engine_files).
function(zel_forbid_links target)
  string(JOIN " " libs ${ARGN})
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL _zel_check_forbidden_links ${target} ${libs})")
endfunction()

function(_zel_check_forbidden_links target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "zel_forbid_links: no target ${target}")
  endif()
  zel_link_closure(${target} closure)
  foreach(current IN LISTS closure)
    zel_direct_links(${current} deps)
    foreach(dep IN LISTS deps)
      foreach(forbidden IN LISTS ARGN)
        if(dep STREQUAL forbidden OR dep STREQUAL "${forbidden}Private")
          message(FATAL_ERROR "${target} must not link ${forbidden} (through ${current})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if("Qt6::Widgets" IN_LIST ARGN)
    _zel_check_engine_files(${target})
  endif()
endfunction()

# zel_target_files(TARGET OUT)
# The absolute paths of TARGET's listed files (generated lists left out).
function(zel_target_files target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  set(paths "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${sourceDir}" NORMALIZE OUTPUT_VARIABLE path)
    list(APPEND paths "${path}")
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# _zel_window_side(OUT)
# The program's files that belong to the windows: files of src/ listed by a
# target that links Qt Widgets and by none that does not. Worked out once
# per configure.
function(_zel_window_side out)
  get_property(known GLOBAL PROPERTY ZEL_WINDOW_SIDE_KNOWN)
  if(NOT known)
    set(dirs "${PROJECT_SOURCE_DIR}")
    set(widgetFiles "")
    set(plainFiles "")
    while(dirs)
      list(POP_FRONT dirs dir)
      get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
      list(APPEND dirs ${subdirs})
      get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
      foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
          continue()
        endif()
        zel_target_files(${t} files)
        zel_link_closure(${t} closure)
        if("Qt6::Widgets" IN_LIST closure)
          list(APPEND widgetFiles ${files})
        else()
          list(APPEND plainFiles ${files})
        endif()
      endforeach()
    endwhile()
    if(plainFiles)
      list(REMOVE_ITEM widgetFiles ${plainFiles})
    endif()
    list(REMOVE_DUPLICATES widgetFiles)
    set_property(GLOBAL PROPERTY ZEL_WIDGET_LISTED "${widgetFiles}")
    list(FILTER widgetFiles INCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/")
    set_property(GLOBAL PROPERTY ZEL_WINDOW_SIDE "${widgetFiles}")
    set_property(GLOBAL PROPERTY ZEL_WINDOW_SIDE_KNOWN ON)
  endif()
  get_property(files GLOBAL PROPERTY ZEL_WINDOW_SIDE)
  set(${out} ${files} PARENT_SCOPE)
  # Every file a target with widgets lists, tests' included.
  get_property(files GLOBAL PROPERTY ZEL_WIDGET_LISTED)
  set(${out}_listed ${files} PARENT_SCOPE)
endfunction()

# The directives that take a file in, as the compilers read them: besides
# #include, #include_next (the next file of the name on the include path)
# and #import (a file taken in once).
set(_ZEL_INCLUDE_DIRECTIVE "^[ \t]*#[ \t]*(include|include_next|import)")

# _zel_project_includes(FILE OUT)
# The project's files that FILE includes: a quoted name rooted at src/ (as
# every library includes), at tests/ (as the tests also do) or beside FILE,
# and a name in angle brackets rooted at src/ or tests/, the include paths a
# compiler searches for it. OUT_computed holds each include line whose name
# is no literal ("#include NAME" through a macro), which no scan can follow.
function(_zel_project_includes file out)
  file(STRINGS "${file}" lines REGEX "${_ZEL_INCLUDE_DIRECTIVE}([ \t]|[\"<]|$)")
  cmake_path(GET file PARENT_PATH here)
  set(found "")
  set(computed "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${_ZEL_INCLUDE_DIRECTIVE}[ \t]*\"([^\"]+)\"")
      set(bases "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests" "${here}")
    elseif(line MATCHES "${_ZEL_INCLUDE_DIRECTIVE}[ \t]*<([^>]+)>")
      set(bases "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
    else()
      string(STRIP "${line}" line)
      list(APPEND computed "${line}")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    foreach(base IN LISTS bases)
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE path)
      if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
        list(APPEND found "${path}")
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
  set(${out}_computed ${computed} PARENT_SCOPE)
endfunction()

# _zel_check_engine_files(TARGET)
# A library without widgets holds no widget code, whether its files list it
# or not. The files checked are its listed files, every header in the
# folders of these that no window library lists (a header nobody lists is the
# engine's: nothing else would claim it), and every file of the project these
# include, in quotes or in angle brackets, whatever its name, followed to the
# end. None of them
# may be a window library's own file, nor name a Qt Widgets or Qt Print
# Support header through its module folder (Qt's root include folder is on
# every Qt target's path, so that compiles without the link), nor include a
# menu item (QAction is in Qt Gui since Qt 6, so the link does not keep it
# out either), nor include through a macro, whose file the scan cannot know.
# tests/cmake/widgetcheck_test.cmake runs the check on a small project.
function(_zel_check_engine_files target)
  _zel_window_side(windowSide)
  zel_target_files(${target} listed)
  set(folderHeaders "")
  foreach(path IN LISTS listed)
    cmake_path(GET path PARENT_PATH folder)
    file(GLOB headers "${folder}/*.h")
    list(APPEND folderHeaders ${headers})
  endforeach()
  list(REMOVE_DUPLICATES folderHeaders)
  set(queue ${listed})
  foreach(header IN LISTS folderHeaders)
    cmake_path(NORMAL_PATH header)
    if(NOT header IN_LIST windowSide_listed)
      list(APPEND queue "${header}")
    endif()
  endforeach()
  set(seen "")
  set(from_${target} "")
  while(queue)
    list(POP_FRONT queue path)
    if(path IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${path}")
    file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${path}")
    if(path IN_LIST windowSide)
      message(FATAL_ERROR "${target} must not include ${shown}, a file of the windows (included by ${via_${path}}): an engine hands its view what it shows through an interface")
    endif()
    file(STRINGS "${path}" includes REGEX "${_ZEL_INCLUDE_DIRECTIVE}[ \t]*[<\"](QtGui/)?(QAction|qaction\\.h)[>\"]")
    if(includes)
      message(FATAL_ERROR "${target} must not include QAction (${shown}): menu items belong in a views library")
    endif()
    file(STRINGS "${path}" includes REGEX "${_ZEL_INCLUDE_DIRECTIVE}[ \t]*[<\"](QtWidgets|QtPrintSupport)/")
    if(includes)
      message(FATAL_ERROR "${target} must not include a Qt Widgets or Qt Print Support header (${shown}): widgets belong in a views library")
    endif()
    # A listed file is read for includes when it is C++ by its name (a
    # target may list other files, whose "# include" lines mean nothing);
    # a file some other one includes is C++ whatever its name.
    if(path MATCHES "\\.(h|hpp|cpp|cc|cxx)$" OR DEFINED via_${path})
      _zel_project_includes("${path}" next)
      if(next_computed)
        list(GET next_computed 0 line)
        message(FATAL_ERROR "${target} must not include a file through a macro (${shown}: ${line}): the check for widgets follows only a name in quotes or angle brackets, so name the file itself")
      endif()
      foreach(n IN LISTS next)
        if(NOT n IN_LIST seen)
          if(NOT DEFINED via_${n})
            set(via_${n} "${shown}")
          endif()
          list(APPEND queue "${n}")
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()

# Moc only where it has work. A target with AUTOMOC on compiles a generated
# file even when none of its sources declares a Qt meta-object, and with the
# precompiled header that costs seconds a target. When the whole project has
# been read, AUTOMOC is turned off for every target none of whose sources
# (nor the header of the same name beside a source, which moc also reads)
# holds a moc macro.
function(_zel_declares_meta_object file out)
  set(found OFF)
  if(EXISTS "${file}")
    file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA" LIMIT_COUNT 1)
    if(hits)
      set(found ON)
    endif()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_zel_automoc_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(sourceDir ${t} SOURCE_DIR)
    set(needed OFF)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        set(needed ON)   # a generated list: leave moc to decide
        break()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${sourceDir}" OUTPUT_VARIABLE path)
      set(candidates "${path}")
      if(path MATCHES "\\.(cpp|cc|cxx)$")
        cmake_path(REPLACE_EXTENSION path LAST_ONLY ".h" OUTPUT_VARIABLE header)
        list(APPEND candidates "${header}")
      endif()
      foreach(c IN LISTS candidates)
        _zel_declares_meta_object("${c}" hit)
        if(hit)
          set(needed ON)
          break()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_property(TARGET ${t} PROPERTY AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _zel_automoc_where_needed(${sub})
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zel_automoc_where_needed ${PROJECT_SOURCE_DIR})
