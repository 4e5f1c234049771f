set(SUITE_DEPS hashlingcore)
# The case with a file larger than the memory left runs under the sanitizer's limits: the
# run's summary names it, so that it is seen run rather than skipped.
set(SUITE_OWN_ENTRY hashling_test:Hashling.FileLargerThanAddressSpaceLimitStillDigests)
