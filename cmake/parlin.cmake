# Helpers shared by every CMakeLists.txt of the project.

find_package(Python3 COMPONENTS Interpreter REQUIRED)

# Every program of a build lands in <build>/bin (the tests find them there).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

# parlin_sources(<var> <dir>): the .cpp files of a folder that belong to this
# build. Name rules: *_win32.cpp only in Windows builds, *_native.cpp only in
# native builds, everything else is portable and built everywhere.
function(parlin_sources var dir)
  file(GLOB all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(out)
  foreach(f IN LISTS all)
    get_filename_component(n "${f}" NAME_WE)
    if(n MATCHES "_win32$")
      if(WIN32)
        list(APPEND out "${f}")
      endif()
    elseif(n MATCHES "_native$")
      if(NOT WIN32)
        list(APPEND out "${f}")
      endif()
    elseif(NOT n MATCHES "(_test|_wintest|_fuzz|_main)$")
      list(APPEND out "${f}")
    endif()
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# parlin_add_program(<name> DESCRIPTION <text> ICON <ico> [EXECUTION_LEVEL <level>] SOURCES ... LIBS ...)
# A Windows GUI program, statically linked, with version resource, icon and a
# manifest (res/program.manifest.in): Common Controls 6 and the execution
# level that user account control gives it, asInvoker unless EXECUTION_LEVEL
# names another (highestAvailable: elevated when the user is an administrator).
function(parlin_add_program name)
  cmake_parse_arguments(P "" "DESCRIPTION;ICON;EXECUTION_LEVEL" "SOURCES;LIBS" ${ARGN})
  set(PROG_NAME "${name}")
  set(PROG_DESCRIPTION "${P_DESCRIPTION}")
  set(PROG_ICON "${P_ICON}")
  set(PROG_EXECUTION_LEVEL asInvoker)
  if(P_EXECUTION_LEVEL)
    set(PROG_EXECUTION_LEVEL "${P_EXECUTION_LEVEL}")
  endif()
  set(PROG_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest")
  configure_file("${CMAKE_SOURCE_DIR}/res/program.manifest.in" "${PROG_MANIFEST}" @ONLY)
  set(PROG_VERSION_COMMA "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(PROG_VERSION "${PROJECT_VERSION}")
  configure_file("${CMAKE_SOURCE_DIR}/res/program.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/${name}_program.rc" @ONLY)
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_program.rc" PROPERTIES
    OBJECT_DEPENDS "${PROG_MANIFEST};${PROG_ICON}")
  add_executable(${name} WIN32 ${P_SOURCES} "${CMAKE_CURRENT_BINARY_DIR}/${name}_program.rc")
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  parlin_split_debug_info(${name})
endfunction()

# parlin_split_debug_info(<target>): the program file ships without symbols
# and debug information; both stay beside it in the build tree as
# <file>.debug, which the program names in its .gnu_debuglink section, so a
# debugger or a crash dump of the shipped file finds them again.
function(parlin_split_debug_info target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy not found: the shipped programs cannot be stripped")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:${target}>" "$<TARGET_FILE:${target}>.debug"
    COMMAND "${CMAKE_OBJCOPY}" --strip-all "--add-gnu-debuglink=$<TARGET_FILE:${target}>.debug"
            "$<TARGET_FILE:${target}>"
    VERBATIM)
endfunction()

# parlin_emulation_timeout(<var>): the i686 tree's programs run under the
# 32-bit Wine, on a machine without 32-bit code under qemu-user: about five
# times slower, so its tests get twice the time-out.
macro(parlin_emulation_timeout var)
  if(PARLIN_ARCH STREQUAL "i686")
    math(EXPR ${var} "${${var}} * 2")
  endif()
endmacro()

# parlin_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [LOCK res...])
# A googletest program. Native builds run it directly; Windows builds run it
# under Wine through the toolchain's emulator (tests/wine/wine-run.sh).
function(parlin_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
  if(WIN32)
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  # A test program takes seconds under Wine (up to 15 s), and up to a minute
  # on a machine whose every core is busy; one that runs three minutes has
  # stalled and fails.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  parlin_emulation_timeout(T_TIMEOUT)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if(T_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCK}")
  endif()
endfunction()

# parlin_add_pytest(<name> SCRIPT <file.py> [TIMEOUT s] [LOCK res...])
# An end-to-end test written in Python that drives the Windows programs under
# Wine (tests/wine/winetest.py). Windows builds only. The time-out is 600 s
# (the setup scripts take up to 45 s here, 5 minutes with every core busy),
# or the number a script names in a line "# ctest time-out: <s>".
function(parlin_add_pytest name)
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "LOCK" ${ARGN})
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${T_SCRIPT})
  if(NOT T_TIMEOUT)
    file(STRINGS "${T_SCRIPT}" own REGEX "^# ctest time-out: [0-9]+$" LIMIT_COUNT 1)
    string(REGEX REPLACE "^# ctest time-out: " "" T_TIMEOUT "${own}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  parlin_emulation_timeout(T_TIMEOUT)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "PARLIN_BIN=${CMAKE_BINARY_DIR}/bin;PARLIN_BUILD=${CMAKE_BINARY_DIR};PARLIN_ARCH=${PARLIN_ARCH};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/wine"
    LABELS wine)
  if(T_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCK}")
  endif()
endfunction()

# parlin_slow_under_emulation(<test>...): the i686 tree's tests run under 32-bit
# Wine, whose Linux side qemu-user emulates on a machine that runs no 32-bit
# code (about five times slower, GUI programs more). Tests named here drive
# windows step by step through many program starts and would take many minutes
# there; they carry the label emulation-slow in the i686 tree, and
# scripts/test.sh names them instead of running them under emulation. Their
# x86_64 twins run in the win64 tree.
function(parlin_slow_under_emulation)
  if(PARLIN_ARCH STREQUAL "i686")
    set_property(TEST ${ARGN} APPEND PROPERTY LABELS emulation-slow)
  endif()
endfunction()

# parlin_folder_tests(<lib>): the tests of one folder of tests/, named after it:
#   *_test.cpp     portable unit tests, one program <folder>_tests (native, and
#                  under Wine in the Windows build)
#   *_wintest.cpp  Windows-only tests, one program <folder>_wintests, under Wine
#   *_e2e.py       end-to-end tests that start the real programs under Wine
function(parlin_folder_tests lib)
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  file(GLOB unit CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(unit)
    parlin_add_gtest(${folder}_tests SOURCES ${unit} LIBS ${lib})
  endif()
  if(NOT WIN32)
    return()
  endif()
  file(GLOB wintests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_wintest.cpp")
  if(wintests)
    parlin_add_gtest(${folder}_wintests SOURCES ${wintests} LIBS ${lib} parlin_windriver LOCK display)
  endif()
  file(GLOB e2e CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_e2e.py")
  foreach(script IN LISTS e2e)
    get_filename_component(n "${script}" NAME_WE)
    parlin_add_pytest(${folder}_${n} SCRIPT "${script}" LOCK "chatport;display")
  endforeach()
endfunction()

# parlin_folder_library(<name>): a static library of a program's folder: every
# source but the program's main file, portable files natively too, so that the
# logic gets native unit tests.
function(parlin_folder_library name)
  parlin_sources(src "${CMAKE_CURRENT_SOURCE_DIR}")
  add_library(${name} STATIC ${src})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC parlin_common)
endfunction()
