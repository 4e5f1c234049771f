set(SUITE_DEPS QOR_Monitors x11screens lumivane_simdisplay lumivane_testsupport_gl)
# The simulated monitor-vendor library of the instrument suite (NEC, EIZO).
list(APPEND SUITE_BUILD_DEPENDS simvendors)
