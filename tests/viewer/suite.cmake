# The viewer's tests link the viewer; the canvas paints offscreen with EGL and reads back.
set(SUITE_DEPS viewer lumivane_testsupport_gl)
# The image items' tests open proof images with the generated default profiles.
set(SUITE_BUILD_DEPENDS proof_resources)
