// The UU profile, colour world, illuminant and sound objects over profiles made with
// Little CMS in a temporary folder.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/UniversalUtilities/color/UUColorWorld.h"
#include "foundation/UniversalUtilities/color/UUIlluminant.h"
#include "foundation/UniversalUtilities/color/UUProfile.h"
#include "foundation/UniversalUtilities/UUSound.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::readFile;
using lumivane_test::TempDir;

namespace {

// Saves a Little CMS profile to dir/name, with an optional raw private tag.
std::string saveProfile(cmsHPROFILE h, const TempDir& dir, const char* name, uint32_t rawSig = 0,
                        const std::string& raw = "")
{
    // The helper takes over the handle and closes it after the save, so a caller must not use or
    // close it again. The raw tag has to go in before the save to reach the file; a rawSig of 0
    // means no extra tag.
    if (rawSig)
        cmsWriteRawTag(h, static_cast<cmsTagSignature>(rawSig), raw.data(), static_cast<cmsUInt32Number>(raw.size()));
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(cmsSaveProfileToFile(h, path.c_str()));
    cmsCloseProfile(h);
    return path;
}

std::string srgbProfile(const TempDir& dir, const char* name = "sRGB.icc")
{
    return saveProfile(cmsCreate_sRGBProfile(), dir, name);
}

// A version-2 Lab profile, which is why the colour world test below expects 65280 and not 65535
// for L 100.
std::string labProfile(const TempDir& dir) { return saveProfile(cmsCreateLab2Profile(nullptr), dir, "Lab.icc"); }

} // namespace

TEST(UUProfile, OpensAProfileAndReadsItsHeaderAndWhitePoint)
{
    TempDir tmp;
    UUProfile profile;
    ASSERT_EQ(profile.mOpenFile(srgbProfile(tmp).c_str()), 0);
    EXPECT_TRUE(profile.mIsOpen());
    EXPECT_EQ(profile.mGetDataColorSpace(), UUSig("RGB "));
    EXPECT_EQ(profile.mGetConnectionSpace(), UUSig("XYZ "));
    EXPECT_EQ(profile.mGetDeviceClass(), UUSig("mntr"));
    EXPECT_STRNE(profile.mGetInternalName(), "");
    EXPECT_NE(profile.mGetProfileRef(), nullptr);

    UTXYZCol white{};
    EXPECT_EQ(profile.mGetWhitePoint(&white), 0);
    // The white point is D50 on a scale where Y is 1. UUIlluminant reports the same white with Y
    // at 100, so the two cannot be mixed without scaling.
    EXPECT_NEAR(white.X, 0.9642, 1e-3);
    EXPECT_NEAR(white.Y, 1.0, 1e-3);
    EXPECT_NEAR(white.Z, 0.8249, 1e-3);

    Ptr block = nullptr;
    long size = 0;
    // The tag data comes back in a block that the caller owns and frees with DisposePtr. Passing
    // nullptr for the block, as in the lookup of "none" below, asks without receiving any data.
    EXPECT_EQ(profile.mGetTagData(UUSig("wtpt"), &block, &size), 0);
    ASSERT_NE(block, nullptr);
    // An XYZ tag with one colour takes 20 bytes: 4 for the type, 4 reserved and three numbers of 4
    // bytes each.
    EXPECT_EQ(size, 20);
    uint32_t type = 0;
    // Profiles are stored big-endian, so on a little-endian machine this comparison holds only if
    // the type has been swapped to native order. memcpy reads it without assuming that the block
    // is aligned.
    std::memcpy(&type, block, 4);
    EXPECT_EQ(type, UUSig("XYZ ")) << "the tag form in native order";
    DisposePtr(block);
    size = 0;
    EXPECT_EQ(profile.mGetTagData(UUSig("none"), nullptr, &size), kUUERR_notFound);

    EXPECT_EQ(profile.mClose(), 0);
    EXPECT_FALSE(profile.mIsOpen());
    EXPECT_STREQ(profile.mGetInternalName(), "");
    // white still holds the D50 values read earlier, so the zero checked next shows that a failed
    // call clears its output.
    EXPECT_EQ(profile.mGetWhitePoint(&white), kUUERR_invalidProfile);
    EXPECT_EQ(white.X, 0);
}

TEST(UUProfile, RefusesWhatItCannotOpen)
{
    TempDir tmp;
    UUProfile profile;
    EXPECT_EQ(profile.mOpenFile((tmp.str() + "/missing.icc").c_str()), 1);

    // An empty file reaches the open step with no bytes: nothing opens, no error.
    EXPECT_EQ(profile.mOpenFile(tmp.write("empty.icc", "").c_str()), 0);
    // A result of 0 from mOpenFile does not prove that a profile is open; callers have to ask
    // mIsOpen as well.
    EXPECT_FALSE(profile.mIsOpen());
    EXPECT_EQ(profile.mGetInfo(), kUUERR_invalidProfile);

    // A device link is not a profile this library works with.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    // The link is a profile of its own, so the transform and the sRGB profile can be released
    // before it is saved. 4.3 is the profile version to write.
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    // This has to stop the test on null, because saveProfile would go on to save and close the
    // handle.
    ASSERT_NE(link, nullptr);
    const std::string linkPath = saveProfile(link, tmp, "link.icc");
    EXPECT_EQ(profile.mOpenFile(linkPath.c_str()), kUUERR_invalidProfile);
    EXPECT_FALSE(profile.mIsOpen());

    // No default profile ships on this platform.
    EXPECT_EQ(profile.mOpenDefaultProfile(0), kUUERR_invalidProfile);
    EXPECT_FALSE(profile.mIsDefault());
}

TEST(UUProfile, SaveReplacesTheFileWholeAndNeverDeletesFirst)
{
    TempDir tmp;
    UUProfile profile;
    const std::string path = tmp.write("out.icc", "old contents").string();
    // The new contents are shorter than the old ones, so the exact match on "new" also shows that
    // no tail of "old contents" remains.
    EXPECT_EQ(profile.mSaveToFile(path.c_str(), "new", 3), 0);
    EXPECT_EQ(readFile(path), "new");

    // A missing folder: failure, and the neighbour files are untouched.
    EXPECT_EQ(profile.mSaveToFile((tmp.str() + "/no/such/folder/p.icc").c_str(), "x", 1), 1);
    EXPECT_EQ(readFile(path), "new");
    // The target is a folder: the write fails and the folder stays.
    fs::create_directory(tmp.path() / "dir.icc");
    EXPECT_EQ(profile.mSaveToFile((tmp.str() + "/dir.icc").c_str(), "x", 1), 1);
    EXPECT_TRUE(fs::is_directory(tmp.path() / "dir.icc"));
    // Only regular files count, so dir.icc is left out and out.icc gives the 1. A temporary file
    // left by either failed save into this folder would make it 2.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST(UUProfile, ChannelNamesComeFromTheInkNamesOfThePrivateTag)
{
    TempDir tmp;
    // A tag starts with its 4-byte type and 4 reserved zero bytes, and the text follows at offset
    // 8. The zeros are built with a count because a string made from a literal would end at the
    // first zero.
    const std::string body = std::string("Pmtr") + std::string(4, '\0') +
                             "Channels = 3\nInkName = \"Cyan\"\nInkName = \"Spot Orange\"\nInkName = \"Black\"\n";
    const std::string path = saveProfile(cmsCreate_sRGBProfile(), tmp, "inks.icc", UUSig("Pmtr"), body);
    UUProfile profile;
    ASSERT_EQ(profile.mOpenFile(path.c_str()), 0);
    ASSERT_EQ(profile.mTagExists(UUSig("Pmtr")), 1);

    char names[3][kUUInkNameSize];
    long count = -1;
    // The last argument limits how many names are written. Three inks against a limit of 2 give a
    // count of 2 and no error, so a caller cannot tell from the result that a name was left out.
    EXPECT_EQ(profile.mGetChannelNamesFromTag(names, &count, 2), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(names[0], "Cyan");
    EXPECT_STREQ(names[1], "Spot Orange");
    EXPECT_EQ(profile.mGetChannelNamesFromTag(names, &count, 3), 0);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(names[2], "Black");

    UUProfile plain;
    ASSERT_EQ(plain.mOpenFile(srgbProfile(tmp, "plain.icc").c_str()), 0);
    // Without the tag the count is set to 0, replacing the 3 left by the previous call, so a stale
    // count cannot be taken for valid names.
    EXPECT_EQ(plain.mGetChannelNamesFromTag(names, &count, 3), kUUERR_notFound);
    EXPECT_EQ(count, 0);
}

TEST(UUColorWorld, ChainsProfilesAndConvertsColours)
{
    TempDir tmp;
    UUProfile rgb, lab;
    ASSERT_EQ(rgb.mOpenFile(srgbProfile(tmp).c_str()), 0);
    ASSERT_EQ(lab.mOpenFile(labProfile(tmp).c_str()), 0);

    UUColorWorld world;
    // A world is built in a fixed order: mBegin, one mAddProfile for each profile from source to
    // destination, then mEnd, after which mIsReady holds.
    EXPECT_EQ(world.mBegin(kUUQualityUnchanged), 0);
    // A world never ended leaves colours alone (and the filter drops the code).
    UTColor c{};
    c.w[0] = 1234;
    EXPECT_EQ(world.mMatchColors(&c, 1), 0);
    EXPECT_EQ(c.w[0], 1234);

    EXPECT_EQ(world.mAddProfile(&rgb, 0), 0);
    EXPECT_EQ(world.mAddProfile(&lab, 0), 0);
    EXPECT_EQ(world.mAddProfile(nullptr, 0), 0);
    // The null profile was accepted with 0 but not counted, so only the two real ones form the
    // chain.
    EXPECT_EQ(world.mGetProfileCount(), 2);
    EXPECT_EQ(world.mEnd(), 0);
    ASSERT_TRUE(world.mIsReady());

    const uint8_t white[3] = {255, 255, 255};
    EXPECT_EQ(world.mMatch1Color(UUSig("RGB "), white, &c), 0);
    EXPECT_NEAR(c.w[0], 65280, 300); // L 100 in the version-2 encoding
    // 32768 stands for a neutral a or b. One unit of a or b is 256 steps in this encoding, so the
    // tolerance of 300 allows little more than one unit.
    EXPECT_NEAR(c.w[1], 32768, 300);
    EXPECT_NEAR(c.w[2], 32768, 300);

    EXPECT_EQ(world.mReset(), 0);
    EXPECT_FALSE(world.mIsReady());
    // The reset ends the ready state, yet the quality still reads as the value given to mBegin.
    EXPECT_EQ(world.mGetQuality(), kUUQualityUnchanged);
}

TEST(UUColorWorld, HoldsAtMostSixteenProfiles)
{
    TempDir tmp;
    UUProfile rgb;
    ASSERT_EQ(rgb.mOpenFile(srgbProfile(tmp).c_str()), 0);
    UUColorWorld world;
    world.mBegin(1);
    // The same profile may be added repeatedly, and each addition takes a place of its own.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(world.mAddProfile(&rgb, 1), 0);
    EXPECT_EQ(world.mAddProfile(&rgb, 1), 0); // refused; the filter drops 7010
    // Since the refused call also returned 0, the count is the only sign that the seventeenth
    // profile was not taken.
    EXPECT_EQ(world.mGetProfileCount(), 16);
}

TEST(UUColorWorld, PreviewWithoutAWorldAndLabEncoding)
{
    UUColorWorld world;
    UTColor c{};
    const uint8_t cmyk[4] = {0, 0, 0, 0};
    // With no mBegin or mEnd, mMatch1Color still gives a preview colour: no ink at all becomes
    // full white.
    world.mMatch1Color(UUSig("CMYK"), cmyk, &c);
    EXPECT_EQ(c.w[0], 65535);
    EXPECT_EQ(c.w[1], 65535);
    EXPECT_EQ(c.w[2], 65535);
    const uint8_t rgb[3] = {255, 128, 0};
    world.mMatch1Color(UUSig("RGB "), rgb, &c);
    EXPECT_EQ(c.w[0], 65535);
    // Bytes widen to 16 bits by a factor of 257, which maps 255 to exactly 65535 and 128 to 32896.
    EXPECT_EQ(c.w[1], 128 * 257);
    EXPECT_EQ(c.w[2], 0);
    const uint8_t multi[8] = {0, 255, 1, 2, 3, 4, 5, 6};
    world.mMatch1Color(UUSig("MCH6"), multi, &c);
    // The six-channel result is checked through the bytes b, not the words w: inputs 0 and 255
    // come out as 255 and 0.
    EXPECT_EQ(c.b[0], 255);
    EXPECT_EQ(c.b[1], 0);

    const struct {
        float L, a, b;
        uint16_t L16, a16, b16;
    } cases[] = {
        {100, 0, 0, 65535, 32768, 32768},
        {0, -128, -1, 0, 0, 32512},
        {50, 127.99609375f, 1, 32767, 65535, 33024},
    };
    // L runs from 0 to 100 over the full 16 bits and is cut, not rounded: 50 gives 32767.5 and so
    // 32767. For a and b the code is (value + 128) * 256, so -1 gives 127 * 256 = 32512, and
    // 127.99609375 is the largest value that fits, at 65535.
    for (const auto& k : cases) {
        UTColor out{};
        UULabToUTColor({k.L, k.a, k.b}, &out);
        EXPECT_EQ(out.w[0], k.L16) << k.L;
        EXPECT_EQ(out.w[1], k.a16) << k.a;
        EXPECT_EQ(out.w[2], k.b16) << k.b;
    }
}

TEST(UUIlluminant, NamesTablesAndWhitePoints)
{
    UUIlluminant ill;
    EXPECT_EQ(ill.mGetIlluminant("D65"), 6);
    // Names are matched with their case, and 12 is the answer for a name that is not known.
    EXPECT_EQ(ill.mGetIlluminant("d65"), 12);
    EXPECT_EQ(ill.mGetIlluminant("X"), 12);
    EXPECT_EQ(ill.mGetIlluminant("SE"), 0);

    char name[kUUIlluminantNameSize];
    EXPECT_EQ(ill.mGetName(name), 0);
    EXPECT_STREQ(name, "D65");

    EXPECT_EQ(ill.mUse(4, 0), 0);
    UTXYZCol w{};
    ill.mGetWhitePoint(&w);
    EXPECT_NEAR(w.X, 96.4, 0.1);
    EXPECT_EQ(w.Y, 100);
    EXPECT_NEAR(w.Z, 82.5, 0.2);
    UTxyYCol xyY{};
    ill.mGetWhitePoint(&xyY);
    // The overload for UTxyYCol divides by the sum: 96.4 / (96.4 + 100 + 82.5) is about 0.3457,
    // and 100 over the same sum about 0.3585.
    EXPECT_NEAR(xyY.x, 0.3457, 1e-3);
    EXPECT_NEAR(xyY.y, 0.3585, 1e-3);

    UTColor c{};
    // The illuminant's own white must come out as L 100 with a and b at 0, in the same encoding
    // that UULabToUTColor uses.
    EXPECT_EQ(ill.mGetLab(&w, nullptr, &c), 0);
    EXPECT_EQ(c.w[0], 65535);
    EXPECT_EQ(c.w[1], 32768);
    EXPECT_EQ(c.w[2], 32768);
    UTLABCol lab{};
    UTXYZCol back{};
    const UTXYZCol grey{20, 21, 18};
    ill.mXYZ2Lab(&grey, &lab);
    ill.mLab2XYZ(&lab, &back);
    EXPECT_NEAR(back.X, 20, 0.01);
    EXPECT_NEAR(back.Z, 18, 0.01);

    UTSpectrum spectrum{};
    EXPECT_EQ(ill.mGetSpectrum(&spectrum, name), 0);
    EXPECT_STREQ(name, "D50");
    EXPECT_EQ(spectrum.start, 300);
    EXPECT_GT(spectrum.values[40], 0);

    // No illuminant (10) and a bad index (11) both leave none; the filter drops the code.
    for (long index : {10L, 11L, -1L}) {
        EXPECT_EQ(ill.mUse(index, 0), 0);
        EXPECT_FALSE(ill.mHasIlluminant()) << index;
        // The name and the white point are filled with other values first, so the checks prove
        // that both are cleared and not merely left alone.
        std::strcpy(name, "x");
        EXPECT_EQ(ill.mGetName(name), 0);
        EXPECT_STREQ(name, "") << index;
        UTXYZCol none{1, 1, 1};
        ill.mGetWhitePoint(&none);
        EXPECT_EQ(none.Y, 0) << index;
    }
    // Index 6 is the one found for "D65", but with 2 as the second argument no illuminant is
    // selected, so a good index alone is not enough.
    EXPECT_EQ(ill.mUse(6, 2), 0);
    EXPECT_FALSE(ill.mHasIlluminant());
}

TEST(UUSound, NothingPlaysAndNothingFails)
{
    UUSound sound;
    EXPECT_STREQ(sound.mGetClassName(), "UUSound");
    EXPECT_EQ(sound.mPlayFile("/usr/share/sounds/none.wav", 1), 0);
    EXPECT_FALSE(sound.mPlayed());
    EXPECT_EQ(sound.mPlayNote(440, 0.1), 0);
    EXPECT_FALSE(sound.mPlayed());
    UUSound_Common portable;
    EXPECT_EQ(portable.mPlayNote(440, 0.1), 0); // 7001, dropped by the filter
}
