# The calibration user interface's tests link the viewer; its dialogs paint offscreen with
# EGL, and the desktop dialog shows the display-number pictures.
set(SUITE_DEPS viewer lumivane_testsupport_gl)
set(SUITE_BUILD_DEPENDS display_number_pictures)
