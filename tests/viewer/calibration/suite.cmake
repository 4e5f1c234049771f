# The calibration user interface's tests link the viewer; its dialogs paint offscreen with
# EGL, and the calibration run's tests use the viewer's fixtures and the generated default
# profiles.
set(SUITE_DEPS viewer lumivane_testsupport_gl)
set(SUITE_BUILD_DEPENDS proof_resources)
