# The image-file tests write their PNG fixtures' chunks with zlib's checksum.
find_package(ZLIB REQUIRED)
set(SUITE_DEPS qor_2D ZLIB::ZLIB)
# The failed allocation's case runs under the sanitizer's allocation limits: the run's
# summary names it, so that it is seen run rather than skipped.
set(SUITE_OWN_ENTRY Bitmap_test:BitmapDeathTest.AFailedAllocationAlertsAndEndsAsAFailure)
