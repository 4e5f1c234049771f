# The test support libraries: files, folders and processes (lumivane_testsupport), and the
# offscreen EGL context with pixel read-back and the private Xorg (lumivane_testsupport_gl).
# The tests include this; so does a benchmark build without the tests, whose programs use
# the same helpers.
include_guard(GLOBAL)
find_package(GTest REQUIRED)
set(support_dir "${PROJECT_SOURCE_DIR}/tests/support")

add_library(lumivane_testsupport STATIC ${support_dir}/testSupport.cpp ${support_dir}/privateXvfb.cpp
                                        ${support_dir}/xServerProcess.cpp
                                        ${support_dir}/colordService.cpp)
target_include_directories(lumivane_testsupport PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(lumivane_testsupport PUBLIC GTest::gtest)
target_compile_options(lumivane_testsupport PRIVATE ${LUMIVANE_TEST_OPTIONS})
target_compile_definitions(lumivane_testsupport PRIVATE
  LUMIVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
  LUMIVANE_BIN_DIR="${PROJECT_BINARY_DIR}/bin"
  LUMIVANE_COLORD_DUMMY_SHIM="$<TARGET_FILE:lumivane_quick_colord_dummy>")

# Loaded into the colord that a test starts, which carries no sanitizer runtime: built
# without the sanitizers even in a sanitizer build (colordService.h, dummyReading).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMIVANE_QUICK_COLORD_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_library(lumivane_quick_colord_dummy MODULE ${support_dir}/quickColordDummy.c)
target_link_libraries(lumivane_quick_colord_dummy PRIVATE PkgConfig::LUMIVANE_QUICK_COLORD_GLIB ${CMAKE_DL_LIBS})
set_target_properties(lumivane_quick_colord_dummy PROPERTIES DISABLE_PRECOMPILE_HEADERS ON UNITY_BUILD OFF)
if(LUMIVANE_SANITIZE)
  target_compile_options(lumivane_quick_colord_dummy PRIVATE -fno-sanitize=all)
  target_link_options(lumivane_quick_colord_dummy PRIVATE -fno-sanitize=all)
endif()
add_dependencies(lumivane_testsupport lumivane_quick_colord_dummy)

# A display test program without X servers of its own for what it runs is run whole on an
# Xvfb of its own (ownXServer.cpp); an object library, so that its test environment is
# registered in every program it is linked into.
add_library(lumivane_own_x_server OBJECT ${support_dir}/ownXServer.cpp)
target_link_libraries(lumivane_own_x_server PRIVATE lumivane_testsupport GTest::gtest)
target_compile_options(lumivane_own_x_server PRIVATE ${LUMIVANE_TEST_OPTIONS})

# OpenGL and window suites: an offscreen EGL context with pixel read-back, and a private
# Xorg on the dummy driver for tests that need several monitors. Suites link it through
# their suite.cmake.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(X11 REQUIRED)
add_library(lumivane_testsupport_gl STATIC ${support_dir}/glTestSupport.cpp ${support_dir}/xorgDummy.cpp)
target_include_directories(lumivane_testsupport_gl PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(lumivane_testsupport_gl PUBLIC lumivane_testsupport GTest::gtest OpenGL::OpenGL OpenGL::EGL
                      X11::X11 X11::Xtst X11::Xrandr)
