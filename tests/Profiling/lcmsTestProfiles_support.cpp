// Small profiles for the colour-management layer's tests.
#include "lcmsTestProfiles.h"

#include <lcms2.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Profiling/iccByteOrder.h"
#include "Profiling/monitorProfileLayout.h"
#include "support/colourOracle.h"
#include "support/startupFolders.h"
#include "support/testSupport.h"

#include <cstdlib>

namespace lcms_test {

// Builds small ICC profiles and single tags as byte vectors and pulls tags back out again, so that
// tests can compare files byte for byte. Multi-byte fields go through the icc helpers at fixed
// offsets. A tag made by vcgtTag or textTag can be handed to srgbProfile, which stores it raw
// under the signature given as its map key, and rawTag later finds it through the profile's own
// directory.
Bytes srgbProfile(const std::map<uint32_t, Bytes>& rawTags, const std::string& description)
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    if (!description.empty()) {
        cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(mlu, "en", "US", description.c_str());
        cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
        cmsMLUfree(mlu);
    }
    for (const auto& [sig, bytes] : rawTags)
        cmsWriteRawTag(h, static_cast<cmsTagSignature>(sig), bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    return lumivane_test::profileBytes(h);
}

Bytes vcgtTag(uint16_t (*entry)(int channel, int i))
{
    // An 18-byte header, 3 * 512 = 1536 bytes of entries and two zero bytes that bring 1554 up to
    // 1556, a multiple of four. Entry 0 of channel 1 lies at 18 + 512 = 530.
    Bytes t(18 + 3 * 512 + 2, 0);
    iccPut32(t.data(), iccSig("vcgt"));
    iccPut16(t.data() + 12, 3);
    iccPut16(t.data() + 14, 256);
    iccPut16(t.data() + 16, 2);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            iccPut16(t.data() + 18 + 2 * (256 * c + i), entry(c, i));
    return t;
}

Bytes textTag(const std::string& text)
{
    // Bytes 4 to 7 stay zero, as the reserved field after the type signature.
    Bytes t(8 + text.size(), 0);
    iccPut32(t.data(), iccSig("text"));
    std::copy(text.begin(), text.end(), t.begin() + 8);
    return t;
}

std::string cmykProfilePath() { return "/usr/share/color/icc/ghostscript/default_cmyk.icc"; }

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes rawTag(const Bytes& profile, uint32_t sig)
{
    std::vector<ICCTagEntry> tags;
    // A directory that cannot be read gives the same empty result as an absent tag.
    if (ICC_ReadTagTable(profile.data(), profile.size(), tags) != 0)
        return {};
    const ICCTagEntry* e = ICC_FindTag(tags, sig);
    if (!e)
        return {};
    return Bytes(profile.begin() + e->offset, profile.begin() + e->offset + e->size);
}

} // namespace lcms_test

namespace {

// Every Profiling test program keeps its folders (profiles, logs, per-user data) in a
// temporary root, never in the user's own.
const lumivane_test::StartupFolders gTestRoots({"XDG_DATA_HOME", "XDG_STATE_HOME", "LUMIVANE_SHARED_DIR", "HOME"});

} // namespace
