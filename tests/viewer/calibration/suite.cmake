# The calibration user interface is part of the viewer library; its tests use the viewer's
# fixtures (tests/viewer) and the generated default profiles.
set(SUITE_DEPS viewer lumivane_testsupport_gl)
set(SUITE_BUILD_DEPENDS proof_resources)
