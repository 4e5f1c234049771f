# The measurement panel's tests link the viewer and measure with the instrument drivers over
# the simulated colorimeter library (built by the instrument suite, whose helpers find it).
set(SUITE_DEPS viewer lumivane_testsupport_gl QOR_Instruments_test_helpers)
set(SUITE_BUILD_DEPENDS proof_resources kxs_profile simcolorimeter)
