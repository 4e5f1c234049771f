# The calibration user interface's tests link the viewer; its dialogs paint offscreen with
# EGL, and the calibration run's tests use the viewer's fixtures and the generated default
# profiles. The EIZO ones drive the simulated vendor library (built by the instrument
# suite); the video-table ones build profiles with the colour-science suite's helpers.
set(SUITE_DEPS viewer lumivane_testsupport_gl Profiling_test_helpers)
set(SUITE_BUILD_DEPENDS proof_resources)
list(APPEND SUITE_BUILD_DEPENDS simvendors simvendors_noselfcal)
