# The viewer's tests link the viewer; the canvas paints offscreen with EGL and reads back.
set(SUITE_DEPS viewer lumivane_testsupport_gl)
# The image items' tests open proof images with the generated default profiles; the 3-D view's
# tests load the shipped effects database and write spot labels over the spectral profile; the
# splash logo's test shows a display's number picture.
set(SUITE_BUILD_DEPENDS proof_resources effects_database kxs_profile default_display_profile display_number_pictures)
# The managed window states run on an Xvfb of their own with a window manager on it.
set(SUITE_OWN_X_SERVER windowStatesManaged_display_test)
