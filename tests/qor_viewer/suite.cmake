# The file-provider tests write their PNG fixtures' chunks with zlib's checksum; the
# desktop views' window tests run a private Xorg.
find_package(ZLIB REQUIRED)
# The image view's suites set GL state in an offscreen context.
set(SUITE_DEPS qor_viewer ZLIB::ZLIB lumivane_testsupport_gl)
# The proof image's tests draw through the generated default profiles.
set(SUITE_BUILD_DEPENDS proof_resources)
# The hostile headers' cases run under the sanitizer's allocation limits: the run's summary
# names them, so that they are seen run rather than skipped.
set(SUITE_OWN_ENTRY fileProviders_test:ProviderLimitsDeathTest.HostileHeadersAreRefusedBeforeAnythingIsSized
                    tileFolder_test:TileFolderDeathTest.HostileDescriptionsAreRefusedWithoutALargeAllocation)
