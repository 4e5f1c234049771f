# The file-provider tests write their PNG fixtures' chunks with zlib's checksum.
find_package(ZLIB REQUIRED)
# The image view's suites set GL state in an offscreen context.
set(SUITE_DEPS qor_viewer ZLIB::ZLIB lumivane_testsupport_gl)
# The proof image's tests draw through the generated default profiles.
set(SUITE_BUILD_DEPENDS proof_resources)
