set(SUITE_DEPS QOR_Instruments lumivane_simdisplay)

# Simulated vendor libraries: shared libraries the tests point the vendor-library layers
# at, scripted per case (simsdk/simScript.h). Each lands in the programs' folder as
# lib<name>.so and is built before the suite's programs.
function(lumivane_simulated_sdk name)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} SHARED ${ARGN})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/QOR_Instruments" "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${LUMIVANE_WARNINGS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin"
    CXX_VISIBILITY_PRESET hidden)
endfunction()

lumivane_simulated_sdk(simxrite "${CMAKE_CURRENT_LIST_DIR}/simsdk/simXrite.cpp")
list(APPEND SUITE_BUILD_DEPENDS simxrite)

# The simulated colorimeter library (i1Display Pro and the Datacolor Spyders), whole and
# with some routines left out.
lumivane_simulated_sdk(simcolorimeter "${CMAKE_CURRENT_LIST_DIR}/simsdk/simColorimeter.cpp")
lumivane_simulated_sdk(simcolorimeter_partial "${CMAKE_CURRENT_LIST_DIR}/simsdk/simColorimeter.cpp")
if(NOT SIM_COLORIMETER_PARTIAL_SET)
  target_compile_definitions(simcolorimeter_partial PRIVATE SIM_COLORIMETER_PARTIAL)
  set(SIM_COLORIMETER_PARTIAL_SET ON)
endif()
# Loaded by the program itself, the colorimeter can read the screen (X11) through the
# output's gamma ramp (XRandR).
if(NOT SIM_COLORIMETER_X11_SET)
  target_link_libraries(simcolorimeter PRIVATE X11::X11 X11::Xrandr)
  target_link_libraries(simcolorimeter_partial PRIVATE X11::X11 X11::Xrandr)
  set(SIM_COLORIMETER_X11_SET ON)
endif()
list(APPEND SUITE_BUILD_DEPENDS simcolorimeter simcolorimeter_partial)
# The monitor-vendor libraries (DISCUS, NEC, EIZO) in one simulated library; the monitor
# tests use it too.
lumivane_simulated_sdk(simvendors "${CMAKE_CURRENT_LIST_DIR}/simsdk/simVendors.cpp")
target_include_directories(simvendors PRIVATE "${PROJECT_SOURCE_DIR}")
list(APPEND SUITE_BUILD_DEPENDS simvendors)
# The same without the EIZO self-calibration routines, as an older EIZO library.
lumivane_simulated_sdk(simvendors_noselfcal "${CMAKE_CURRENT_LIST_DIR}/simsdk/simVendors.cpp")
if(NOT SIM_VENDORS_NOSELFCAL_SET)
  target_include_directories(simvendors_noselfcal PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(simvendors_noselfcal PRIVATE SIM_VENDORS_WITHOUT_SELF_CALIBRATION)
  set(SIM_VENDORS_NOSELFCAL_SET ON)
endif()
list(APPEND SUITE_BUILD_DEPENDS simvendors_noselfcal)
# The instruments through colord start a colord of their own.
list(APPEND SUITE_COLORD colordInstruments_test)
