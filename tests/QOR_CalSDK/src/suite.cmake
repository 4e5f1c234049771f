set(SUITE_DEPS qor_calSDK)
