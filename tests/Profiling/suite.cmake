# The colour-science suites read the shipped data generated into the build tree.
set(SUITE_DEPS Profiling)
set(SUITE_BUILD_DEPENDS spot_reference_table kxs_profile)
# The display's profile and colord start a colord of their own.
list(APPEND SUITE_COLORD lcmsColord_display_test)
