# The calibration engine's and device layer's suites measure a simulated display through
# the virtual instrument; the headless calibration may also run on the Xorg dummy driver.
set(SUITE_DEPS QOR_CalSDK lumivane_simdisplay lumivane_testsupport_gl)
list(APPEND SUITE_BUILD_DEPENDS simcolorimeter) # the simulated colorimeter library of the instrument tests
# The report builders read the calibrator's records.
if(TARGET calibrationReports)
  list(APPEND SUITE_DEPS calibrationReports)
endif()
