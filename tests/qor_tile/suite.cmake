set(SUITE_DEPS qor_tile lumivane_testsupport_gl)
set(SUITE_BUILD_DEPENDS kxs_profile)
