# The calibration user interface's tests link the viewer; its dialogs paint offscreen with EGL.
set(SUITE_DEPS viewer lumivane_testsupport_gl)
