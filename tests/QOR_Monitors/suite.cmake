set(SUITE_DEPS QOR_Monitors x11screens lumivane_simdisplay lumivane_testsupport_gl)
# The simulated monitor-vendor library of the instrument suite (NEC, EIZO).
list(APPEND SUITE_BUILD_DEPENDS simvendors)

# The simulated BenQ DNA library (simsdk/simBenq.*), built before the suite's programs.
lumivane_simulated_sdk(simbenq "${CMAKE_CURRENT_LIST_DIR}/simsdk/simBenq.cpp")
target_include_directories(simbenq PRIVATE "${CMAKE_CURRENT_LIST_DIR}" "${PROJECT_SOURCE_DIR}/tests")
list(APPEND SUITE_BUILD_DEPENDS simbenq)
