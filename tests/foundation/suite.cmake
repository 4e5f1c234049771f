# The foundation folder holds two libraries: the core and the desktop's services (its
# tests cover both, and the X screens they are built on).
set(SUITE_DEPS foundation desktopServices x11screens)
