set(SUITE_DEPS QOR_Instruments lumivane_simdisplay)

# The simulated colorimeter libraries the instrument tests load in place of the vendors':
# a whole one and one with some routines left out.
if(NOT TARGET lumivane_simcolorimeter)
  foreach(variant simcolorimeter simcolorimeter_partial)
    add_library(lumivane_${variant} SHARED "${PROJECT_SOURCE_DIR}/tests/support/simulatedColorimeter.cpp")
    target_include_directories(lumivane_${variant} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_compile_options(lumivane_${variant} PRIVATE ${LUMIVANE_WARNINGS})
    set_target_properties(lumivane_${variant} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin" CXX_VISIBILITY_PRESET hidden)
  endforeach()
  target_compile_definitions(lumivane_simcolorimeter_partial PRIVATE SIM_COLORIMETER_PARTIAL)
endif()
set(SUITE_BUILD_DEPENDS lumivane_simcolorimeter lumivane_simcolorimeter_partial)
