# The shell's tests link the shell library; the display tests load the page side of the
# bridge (the helper module) from the build tree.
# XTest drives the program's window in the input test.
set(SUITE_DEPS app viewer X11::Xtst)
# The measurement panel's run reads the screen through the simulated display and colorimeter.
if(TARGET lumivane_simdisplay)
  list(APPEND SUITE_DEPS lumivane_simdisplay)
endif()
if(TARGET lumivane_client_helper)
  set(SUITE_BUILD_DEPENDS lumivane_client_helper)
endif()
list(APPEND SUITE_BUILD_DEPENDS simcolorimeter)
# The built-in plug-in test reads the program and the entry linked as it is.
if(TARGET lumivane-client-plugin-list)
  list(APPEND SUITE_BUILD_DEPENDS lumivane-client lumivane-client-plugin-list)
endif()
# The end-to-end program tests start an Xvfb of their own for each program they run
# (support/privateXvfb.h) and take one of the run's desktops each. The other display programs
# here run whole on an Xvfb of their own (support/ownXServer.cpp).
set(SUITE_OWN_X_SERVER
  infoPanel_display_test
  noteMarkups_display_test
  notesPanel_display_test
  proofProfiles_display_test
  proofViewer_display_test
  serverFailures_display_test
  spotProof_display_test
  viewerDrawing_display_test
  viewerInput_display_test
  channelsPanel_display_test
  channelPanes_display_test
  measPanel_display_test
  spotLibraries_display_test
  toolBar_display_test
  spotAdaptation_display_test
  imageCommands_display_test
  fxPreview_display_test
  fxNotes_display_test
  print_display_test
  userDay_display_test
  calibrationDialog_display_test
  viewerAlerts_display_test
  bestFit_display_test
  colordInstrument_display_test)
# The calibration from the monitor status dialog registers its profile with a colord of its
# own; the program over colord's dummy sensor starts one too.
list(APPEND SUITE_COLORD userDay_display_test colordInstrument_display_test)
