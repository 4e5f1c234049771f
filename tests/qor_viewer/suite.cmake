# The file-provider tests write their PNG fixtures' chunks with zlib's checksum.
find_package(ZLIB REQUIRED)
set(SUITE_DEPS qor_viewer ZLIB::ZLIB)
# The proof image's tests draw through the generated default profiles.
set(SUITE_BUILD_DEPENDS proof_resources)
