# The calibration engine's suites measure a simulated display through the virtual instrument.
set(SUITE_DEPS QOR_CalSDK lumivane_simdisplay)
