# The shell's tests link the shell library; the display tests load the page side of the
# bridge (the helper module) from the build tree.
set(SUITE_DEPS app viewer)
if(TARGET lumivane_client_helper)
  set(SUITE_BUILD_DEPENDS lumivane_client_helper)
endif()
