# The calibrator's tests link the calibrator; the display-sleep test talks to the X server.
set(SUITE_DEPS qor_calSDK X11::X11 X11::Xext)
