# The calibrator's tests link the calibrator; the display-sleep test talks to the X server
# and the assignment test runs its own Xorg with two monitors.
set(SUITE_DEPS qor_calSDK X11::X11 X11::Xext lumivane_testsupport_gl)
# The program's device-layer calibrator steps through a simulated display.
list(APPEND SUITE_DEPS lumivane_simdisplay)
# The end-to-end virtual calibration runs the program's measurement window and viewer host
# over the calibrator: that one program also links the viewer.
if(TARGET viewer)
  cmake_language(DEFER CALL target_link_libraries QOR_CalSDK_src_virtualCalibration_display_test PRIVATE viewer)
endif()
# The viewer's calibration run against the program's calibrator links the viewer as well.
if(TARGET viewer)
  cmake_language(DEFER CALL target_link_libraries QOR_CalSDK_src_viewerCalibrationRun_display_test PRIVATE viewer)
endif()
# The calibrator's sensors through colord start a colord of their own.
list(APPEND SUITE_COLORD calibratorColordSensors_test)
