# The calibration engine and device layer suites: the simulated display reads the
# patches through its ramp, and the headless calibration may run on the Xorg dummy.
set(SUITE_DEPS QOR_CalSDK lumivane_simdisplay lumivane_testsupport_gl)
