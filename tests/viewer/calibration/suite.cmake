# The display calibration user interface is part of the viewer library; its tests use the
# viewer's fixtures (tests/viewer) and the generated default profiles. The EIZO ones drive
# the simulated vendor library (built by the instrument suite); the video-table ones build
# profiles with the colour-science suite's helpers.
set(SUITE_DEPS viewer lumivane_testsupport_gl Profiling_test_helpers)
set(SUITE_BUILD_DEPENDS proof_resources)
list(APPEND SUITE_BUILD_DEPENDS simvendors)
