# The display calibration user interface's tests link the viewer. The EIZO ones drive the
# simulated vendor library (built by the instrument suite); the video-table ones build
# profiles with the colour-science suite's helpers.
set(SUITE_DEPS viewer Profiling_test_helpers)
list(APPEND SUITE_BUILD_DEPENDS simvendors simvendors_noselfcal)
