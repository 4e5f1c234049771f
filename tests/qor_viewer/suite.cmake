set(SUITE_DEPS qor_viewer)
