# The foundation and the desktop's services of foundation/desktop (its
# tests cover both, and the X screens they are built on).
set(SUITE_DEPS foundation desktopServices x11screens)
