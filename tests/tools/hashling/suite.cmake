set(SUITE_DEPS hashlingcore)
