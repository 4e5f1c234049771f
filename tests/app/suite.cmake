# The shell's tests link the shell library; the display tests load the page side of the
# bridge (the helper module) from the build tree.
# XTest drives the program's window in the input test.
set(SUITE_DEPS app viewer X11::Xtst)
if(TARGET lumivane_client_helper)
  set(SUITE_BUILD_DEPENDS lumivane_client_helper)
endif()
# The built-in plug-in test reads the program and the entry linked as it is.
if(TARGET lumivane-client-plugin-list)
  list(APPEND SUITE_BUILD_DEPENDS lumivane-client lumivane-client-plugin-list)
endif()
