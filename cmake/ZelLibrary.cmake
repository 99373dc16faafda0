# zel_library(NAME SOURCES... DEPENDS libs...)
# One static library per subsystem folder; include paths are rooted at src/
# so headers are included as "core/windowregistry.h".
function(zel_library name)
  cmake_parse_arguments(ZL "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ZL_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ZL_DEPENDS})
endfunction()

# zel_test(NAME [PLAIN] SOURCES... DEPENDS libs...)
# A GoogleTest executable whose main() creates an offscreen QApplication.
# PLAIN: gtest's own main and nothing of the program but DEPENDS, for pure
# logic that needs no application object.
function(zel_test name)
  cmake_parse_arguments(ZT "PLAIN" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  if(ZT_PLAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main ${ZT_DEPENDS})
  else()
    target_link_libraries(${name} PRIVATE zel_testsupport ${ZT_DEPENDS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
               TIMEOUT 120)
endfunction()

# zel_forbid_links(TARGET libs...)
# Fails the configure step when TARGET links any of the libs, directly or
# through the libraries it links. Call it after the target's dependencies
# are defined.
function(zel_forbid_links target)
  set(queue ${target})
  set(seen "")
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      get_target_property(deps ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${current} LINK_LIBRARIES)
    endif()
    foreach(dep IN LISTS deps)
      foreach(forbidden IN LISTS ARGN)
        if(dep STREQUAL forbidden OR dep STREQUAL "${forbidden}Private")
          message(FATAL_ERROR "${target} must not link ${forbidden} (through ${current})")
        endif()
      endforeach()
      if(dep MATCHES "^Qt6::|^zel_")
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
endfunction()

# zel_forbid_widgets(TARGET)
# An engine library holds no widget: fails the configure step when TARGET
# links Qt6::Widgets itself, or one of its sources includes a header of Qt
# Widgets or QAction (a menu item, in Qt Gui since Qt 6). The core and
# platform libraries below it still link Qt Widgets for the registry's
# windows and the dialogs; an engine uses them without a widget of its own.
function(zel_forbid_widgets target)
  get_target_property(deps ${target} LINK_LIBRARIES)
  if("Qt6::Widgets" IN_LIST deps)
    message(FATAL_ERROR "${target} must not link Qt6::Widgets: its widgets belong in a views library")
  endif()
  get_target_property(dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(forbidden QAction qaction.h)
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "QtWidgets/?$" AND IS_DIRECTORY "${dir}")
      file(GLOB headers RELATIVE "${dir}" "${dir}/Q*" "${dir}/q*.h")
      list(APPEND forbidden ${headers})
    endif()
  endforeach()
  list(LENGTH forbidden count)
  if(count LESS 10)
    message(FATAL_ERROR "zel_forbid_widgets: the headers of Qt Widgets were not found")
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    file(STRINGS "${sourceDir}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" match "${line}")
      set(header "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "^QtWidgets/" "" bare "${header}")
      if(header MATCHES "^QtWidgets/" OR bare IN_LIST forbidden)
        message(FATAL_ERROR "${target} must not include ${header} (${source}): its widgets belong in a views library")
      endif()
    endforeach()
  endforeach()
endfunction()
