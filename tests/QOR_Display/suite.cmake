set(SUITE_DEPS QOR_Display lumivane_testsupport_gl X11::Xrandr)
