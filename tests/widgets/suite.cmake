# The floating widgets' tests link the widgets; the window's update is checked in an
# offscreen EGL context, its placement in real windows on the test's X server.
set(SUITE_DEPS widgets lumivane_testsupport_gl)
