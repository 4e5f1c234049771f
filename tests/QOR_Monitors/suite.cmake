set(SUITE_DEPS QOR_Monitors x11screens)
