# Build helpers shared by every folder: warnings, sanitizers, libraries by folder,
# test executables by file.

set(LUMIVANE_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

if(LUMIVANE_FUZZ)
  # The fuzz targets need the sanitizers to tell a fault, and every library they link
  # carries the fuzzer's coverage; the test programs of such a build link the sanitizers'
  # runtime, which answers the coverage calls, so one tree serves tests and fuzzing.
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LUMIVANE_FUZZ needs clang")
  endif()
  set(LUMIVANE_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
  list(APPEND LUMIVANE_TEST_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()
# Extra compile options of the test programs. The checked build (scripts/checked-build.sh)
# compiles them at -O0: they build about three times faster, and their run time is
# spent in the libraries, which keep their optimisation.
set(LUMIVANE_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of the test programs")
# Every test program is compiled with -pthread, which some of them get anyway from the
# libraries they link, so that all of them can share one precompiled header.
list(APPEND LUMIVANE_TEST_OPTIONS ${LUMIVANE_TEST_COMPILE_OPTIONS} -pthread)
# GoogleTest's and GoogleMock's headers, with the system headers most tests include, take
# most of the compile time of a test file (even more under the sanitizers): with this option
# they are compiled once, into one header that all test programs reuse (tests/CMakeLists.txt). Off by default, because
# ccache does not cache compilations that use a precompiled header.
option(LUMIVANE_TEST_PCH "Test programs share one precompiled header of GoogleTest and system headers" OFF)
# The libraries' files spend about a third of their compile time parsing the standard
# library's headers again and again: with this option those headers (and a few POSIX ones,
# all without effects on a file that does not use them) are compiled once, into one header
# that every library reuses. Only system headers, so that a library file sees no declaration
# of ours that it did not include. Off by default, for the same reason as the tests' one.
option(LUMIVANE_LIBRARY_PCH "Libraries share one precompiled header of the standard library's headers" OFF)

# The checked build compiles each library's files in batches of eight, each batch one
# compilation (CMake's unity build): the library's own headers, which most of its files
# include, are parsed once a batch, which took about 40% off the libraries' compile time.
# Files whose own names (file-local helpers, constants, macros) would meet another file's
# in one compilation are compiled alone: cmake/LumivaneUnity.cmake lists them.
# Larger batches do not pay: at 12 or 16 files the libraries took as much processor time as
# at 8 (the optimiser's and the sanitizers' work grows with a batch, and eats what the
# fewer parses of the headers save), and the longest single compilation grew by a third.
option(LUMIVANE_UNITY_BUILD "Libraries compile their files in batches, each batch one compilation" OFF)
set(LUMIVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Files in one batch of a library's unity build")
include("${CMAKE_CURRENT_LIST_DIR}/LumivaneUnity.cmake")

if(LUMIVANE_SANITIZE)
  # No vptr check: the program exports its symbols, so JavaScriptCore's own shared_ptr
  # releases run through our instrumented copies of the standard library's templates and
  # are reported as bad types (JavaScriptCore frees its script context from a timer some
  # seconds after the program last ran a script in a page).
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

# Every library is compiled with -pthread (only the _REENTRANT macro at compile time), which
# some of them get anyway from what they link, so that all of them can share one
# precompiled header.
set(LUMIVANE_LIBRARY_OPTIONS ${LUMIVANE_WARNINGS} -pthread)
if(LUMIVANE_LIBRARY_PCH)
  add_library(lumivane_library_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/libraryPch.cpp")
  target_compile_options(lumivane_library_pch PRIVATE ${LUMIVANE_LIBRARY_OPTIONS})
  set_target_properties(lumivane_library_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # No <iostream>: it gives every file that includes it a static initialiser. The fuzz
  # targets precompile the same headers with their own options (fuzz/CMakeLists.txt).
  set(LUMIVANE_LIBRARY_PCH_HEADERS
    <algorithm> <array> <atomic> <cctype> <cerrno> <charconv> <chrono> <climits> <cmath> <cstdint>
    <cstdio> <cstdlib> <cstring> <ctime> <filesystem> <fstream> <functional> <limits> <map> <memory>
    <mutex> <new> <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>
    <fcntl.h> <sys/stat.h> <unistd.h>)
  target_precompile_headers(lumivane_library_pch PRIVATE ${LUMIVANE_LIBRARY_PCH_HEADERS})
endif()

# Static in the checked build too. Shared libraries there linked the test programs and fuzz
# targets in a third of the processor time (the build took about 200 s less of its 2,300 s)
# and left a 3.5 GB tree instead of 17 GB, but the libraries' code ran up to half again as
# long in the tests (a printer-profile suite took 27 s instead of 18 s), and the whole suite
# took about as much more processor time (180 s) as the build saved.

# lumivane_library(<name> [DEPS <targets...>] [SOURCES <files...>])
# Makes a static library from every .cpp/.c file directly in the calling folder (one
# folder, one library: files of another library go into a folder of their own), and the
# SOURCES given besides.
# The source root is the include root: headers are included as "folder/name.h".
# Every library takes its place in the layer table (cmake/LumivaneLayers.cmake).
function(lumivane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  list(APPEND srcs ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY LUMIVANE_LIBRARIES ${name})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_compile_options(${name} PRIVATE ${LUMIVANE_LIBRARY_OPTIONS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(LUMIVANE_LIBRARY_PCH)
    # A library built with other options (without the sanitizers, for WebKit's web process)
    # turns it off again: set_target_properties(<name> PROPERTIES DISABLE_PRECOMPILE_HEADERS ON).
    target_precompile_headers(${name} REUSE_FROM lumivane_library_pch)
  endif()
  if(LUMIVANE_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMIVANE_UNITY_BATCH_SIZE})
    foreach(src ${srcs})
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
      if(rel IN_LIST LUMIVANE_UNITY_ALONE)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# The local test proof server's sample proof is made once per test run and copied by the
# other test processes that ask for it (tests/proofserver/sample.py).
set(LUMIVANE_TEST_ENVIRONMENT "LUMIVANE_SAMPLE_CACHE=${PROJECT_BINARY_DIR}/tests/sample-cache")
# The display test programs start the server many times; they share its TLS keys and
# certificates too (tests/proofserver/certs.py). Only theirs: a list does not survive the
# discovery of the other tests.
set(LUMIVANE_DISPLAY_TEST_ENVIRONMENT ${LUMIVANE_TEST_ENVIRONMENT}
                                      "LUMIVANE_CERTS_CACHE=${PROJECT_BINARY_DIR}/tests/certs-cache")

# lumivane_tests(<folder> DEPS <targets...> [BUILD_DEPENDS <targets...>]
#                [OWN_X_SERVER <test names...>] [OWN_ENTRY <test name>:<Suite.Case>...])
# One GoogleTest executable per tests/<folder>/*_test.cpp, and one CTest test per
# executable. Files named *_display_test.cpp need an X display and carry the CTest label
# "display"; each runs on X servers of its own, alongside the other tests. Those named in
# OWN_X_SERVER (file names without extension) start one for every program they test and
# take one of the run's desktops; the others are run whole on one Xvfb of their own. A case
# named in OWN_ENTRY is a CTest test of its own, named Suite.Case, so that the run's
# summary shows it run (or skipped); its program's test runs the other cases.
function(lumivane_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS;BUILD_DEPENDS;OWN_X_SERVER;OWN_ENTRY" ${ARGN})
  string(REPLACE "/" "_" prefix "${folder}")
  file(GLOB tests CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*_support.cpp")
  # The folder's helpers are compiled once and linked into each of its test programs.
  set(support "")
  if(helpers)
    set(support ${prefix}_test_helpers)
    add_library(${support} OBJECT ${helpers})
    # The helpers do the tests' heavy lifting (reading and scanning whole screenshots many times
    # a case): they keep the libraries' optimisation whatever the test programs are compiled
    # with. Built once per folder, they cost little to compile; at -O0 the program tests spent
    # more processor time in their own screen scans than the program under test took. Another
    # optimisation level than the shared precompiled header's, so they do without it.
    target_compile_options(${support} PRIVATE ${LUMIVANE_WARNINGS} ${LUMIVANE_TEST_OPTIONS} -O2)
    target_include_directories(${support} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${support} PRIVATE ${ARG_DEPS} lumivane_testsupport GTest::gmock GTest::gtest)
    if(ARG_BUILD_DEPENDS)
      add_dependencies(${support} ${ARG_BUILD_DEPENDS})
    endif()
  endif()
  foreach(src ${tests})
    get_filename_component(base "${src}" NAME_WE)
    set(exe "${prefix}_${base}")
    add_executable(${exe} ${src})
    target_compile_options(${exe} PRIVATE ${LUMIVANE_WARNINGS} ${LUMIVANE_TEST_OPTIONS})
    if(LUMIVANE_TEST_PCH)
      target_precompile_headers(${exe} REUSE_FROM lumivane_test_pch)
    endif()
    target_include_directories(${exe} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${exe} PRIVATE ${support} ${ARG_DEPS} lumivane_testsupport GTest::gmock GTest::gtest_main)
    if(TARGET hashling)
      add_dependencies(${exe} hashling)   # run by the digest service and its tests
    endif()
    if(ARG_BUILD_DEPENDS)
      add_dependencies(${exe} ${ARG_BUILD_DEPENDS})
    endif()
    if(base MATCHES "_display_test$")
      # A display test program is one CTest test: its cases share the browser, the
      # page server and the X connection it starts once, which costs more than most
      # cases do. Every display program has X servers of its own (gamma ramps and
      # root-window properties are shared by all of a server's clients), so none waits
      # for another's display.
      # They are the longest tests of a run: started first (a high cost), they run beside
      # the short tests instead of one after another at the end.
      add_test(NAME ${exe} COMMAND ${exe} --gtest_brief=1)
      set_tests_properties(${exe} PROPERTIES LABELS display TIMEOUT 900 COST 1000
                                             ENVIRONMENT "${LUMIVANE_DISPLAY_TEST_ENVIRONMENT}")
      if(NOT base IN_LIST ARG_OWN_X_SERVER)
        target_link_libraries(${exe} PRIVATE lumivane_own_x_server)
      else()
        # Such a test runs a whole desktop of its own (its X server, the program with its
        # browser and software GL, the test proof server), which keeps about one processor
        # busy and two at its peaks. Each takes one of the run's "desktops" (the test
        # command sets how many), so that a run never starts more of them than the machine
        # can draw for in time, while shorter tests use the processor a desktop leaves.
        set_tests_properties(${exe} PROPERTIES RESOURCE_GROUPS desktops:1)
      endif()
    else()
      # GoogleTest runs the program's cases one after another in one process and names each
      # case that fails (the run shows a failing test's output). A process per case paid the
      # program's start for every case (the sanitizers' set-up, the browser library's
      # symbols: about 0.3 s an app or viewer program) and had every program list its cases
      # before the first test could start; on two processors that was most of the unit
      # tests' time. Each case's start is printed, so that a case that crashes the program
      # or hangs is named too.
      set(own_cases "")
      foreach(entry ${ARG_OWN_ENTRY})
        if(entry MATCHES "^${base}:(.+)$")
          set(case "${CMAKE_MATCH_1}")
          list(APPEND own_cases "${case}")
          # Exactly this case ran and passed, or it was skipped: a case renamed or gone
          # fails here instead of passing with nothing run.
          add_test(NAME ${case} COMMAND ${exe} --gtest_filter=${case})
          set_tests_properties(${case} PROPERTIES LABELS "${prefix}" TIMEOUT 300
            ENVIRONMENT "${LUMIVANE_TEST_ENVIRONMENT}"
            PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
            SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] 1 test,"
            FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
        endif()
      endforeach()
      set(filter "")
      if(own_cases)
        list(JOIN own_cases ":" others)
        set(filter "--gtest_filter=-${others}")
      endif()
      add_test(NAME ${exe} COMMAND ${exe} ${filter})
      set_tests_properties(${exe} PROPERTIES LABELS "${prefix}" TIMEOUT 900
                                             ENVIRONMENT "${LUMIVANE_TEST_ENVIRONMENT}")
    endif()
  endforeach()
endfunction()

# lumivane_generator(<target>)
# A program run at build time to write data the program ships is a tool, not the product
# under test: its own code is compiled optimised and without the sanitizers' and the
# fuzzer's instrumentation, which made the spectral profile's writer run for minutes. The
# libraries it links keep theirs, and its link brings their runtime. Its output is the same.
function(lumivane_generator target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options)
    list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options})
  endif()
  target_compile_options(${target} PRIVATE -O2)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/generators")
endfunction()
