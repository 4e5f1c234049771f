# The shipped effects database, opened as the build wrote it, with EGL for its cube maps.
set(SUITE_DEPS qor_3D lumivane_testsupport_gl)
set(SUITE_BUILD_DEPENDS effects_database)
