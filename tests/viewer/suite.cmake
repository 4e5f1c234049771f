set(SUITE_DEPS viewer lumivane_testsupport_gl)
