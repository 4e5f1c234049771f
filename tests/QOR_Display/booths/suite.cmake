set(SUITE_DEPS viewBooths QOR_Instruments)
