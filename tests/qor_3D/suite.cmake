set(SUITE_DEPS qor_3D lumivane_testsupport_gl)
