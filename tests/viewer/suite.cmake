# The viewer's tests link the viewer; the canvas paints offscreen with EGL and reads back.
set(SUITE_DEPS viewer lumivane_testsupport_gl)
