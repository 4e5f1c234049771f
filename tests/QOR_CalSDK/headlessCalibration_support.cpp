// The headless calibration shared by its in-memory and Xorg forms.
#include "headlessCalibration.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "QOR_Instruments/measurementsSet.h"
#include "profileAccuracy.h"

namespace devlayer_test {

using lumivane_test::SimulatedDisplay;
using profile_accuracy::chromaticity;
using profile_accuracy::nativeColorant;


// A fatal assertion returns from this function only, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void calibrateHeadless(OpenedCalibrator& cal, UUPluginMonitor& monitor)
{
    ASSERT_TRUE(cal.params.opened);
    // The engine holds a plain pointer, so the monitor has to outlive its use by the calibrator.
    // It is set before the feature check and the initialisation, which then work with this
    // plug-in.
    cal->fEngine->fPlugin = &monitor;
    cal->fEngine->mCheckPluginFeatures();
    ASSERT_EQ(cal->DoCalInitialize("Headless.icc", "Headless", "SN1", kHeadlessWhite[0], kHeadlessWhite[1], 3, 3, 2.2f,
                                   false, 120.0, true, 0.0f, 0, false, false, false, false, false, false, false),
              0);
    ASSERT_EQ(runPatchSequence(*cal, false), 0) << cal->fErrorText;
}

void calibrateBuildAndValidate(SimulatedDisplay& display, UUPluginMonitor& monitor,
                               const std::function<x11screens::GammaRamp()>& finalRamp, const std::string& folderPath)
{
    // File names are appended to the folder by plain concatenation, so it needs its closing slash.
    const std::string folder = folderPath + "/";

    OpenedCalibrator cal;
    ASSERT_NO_FATAL_FAILURE(calibrateHeadless(cal, monitor));
    // Taken straight after the patch sequence, so the "vcgt" comparison below uses the table
    // calibration ended with, whatever building the profile does to the ramp.
    const x11screens::GammaRamp lastRamp = finalRamp();
    ASSERT_FALSE(lastRamp.red.empty()) << "the calibration never loaded a video table";

    ASSERT_EQ(cal->DoBuildProfile(false, true, folder, false), 0);
    const std::string path = folder + "Headless.icc";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(folder + "GamutCheck.icc"));
    // Working files must be gone once the build has succeeded; only the two final profiles stay.
    EXPECT_FALSE(std::filesystem::exists(folder + "TmpProfile.icc"));
    EXPECT_FALSE(std::filesystem::exists(folder + "TmpGamutCheck.icc"));

    // The profile as Little CMS sees it.
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
    // Signatures are exactly four characters, hence the trailing space in "pMC ".
    for (uint32_t tag : {sig("rXYZ"), sig("gXYZ"), sig("bXYZ"), sig("rTRC"), sig("gTRC"), sig("bTRC"), sig("wtpt"),
                         sig("vcgt"), sig("pMC "), sig("pQOR")})
        EXPECT_TRUE(cmsIsTag(profile, cmsTagSignature(tag))) << std::hex << tag;
    // Primaries within 0.01 of the display's, the white within 0.005 of the target.
    const auto& p = display.params();
    const struct {
        cmsTagSignature tag;
        const float* xy;
    } primaries[] = {{cmsSigRedColorantTag, p.red}, {cmsSigGreenColorantTag, p.green}, {cmsSigBlueColorantTag, p.blue}};
    for (const auto& c : primaries) {
        // The profile stores colorants adapted to D50, while the display's primaries are native xy
        // values; undoing the adaptation makes the two comparable.
        const xyColor got = nativeColorant(profile, c.tag);
        EXPECT_NEAR(got.x, c.xy[0], 0.01) << std::hex << c.tag;
        EXPECT_NEAR(got.y, c.xy[1], 0.01) << std::hex << c.tag;
    }
    const float white[3] = {255, 255, 255};
    // Full white is read through the ramp still loaded, so this checks the calibrated white and
    // not the panel's native one.
    const XYZCol measuredWhite = display.measure(white);
    const xyColor whitexy = chromaticity(measuredWhite.X, measuredWhite.Y, measuredWhite.Z);
    EXPECT_NEAR(whitexy.x, kHeadlessWhite[0], 0.005);
    EXPECT_NEAR(whitexy.y, kHeadlessWhite[1], 0.005);
    EXPECT_NEAR(measuredWhite.Y, 120.0, 3.0);
    // "vcgt" is the ramp the display ended with.
    Bytes vcgt(4096);
    const cmsUInt32Number size = cmsReadRawTag(profile, cmsTagSignature(sig("vcgt")), vcgt.data(), 4096);
    // 18 bytes of header and shape plus 3 x 256 x 2 bytes of entries make 1554, which also fits
    // the 4096-byte buffer. Fatal, because the loop below indexes that far.
    ASSERT_GE(size, 18u + 3 * 256 * 2);
    // The shape is three big-endian 16-bit numbers at offsets 12, 14 and 16: channels, entries per
    // channel and bytes per entry.
    EXPECT_EQ((vcgt[12] << 8) | vcgt[13], 3);
    EXPECT_EQ((vcgt[14] << 8) | vcgt[15], 256);
    EXPECT_EQ((vcgt[16] << 8) | vcgt[17], 2);
    // Guards the indexing of the ramp below, which assumes 256 entries.
    ASSERT_EQ(lastRamp.red.size(), 256u);
    const std::vector<uint16_t>* channels[3] = {&lastRamp.red, &lastRamp.green, &lastRamp.blue};
    int mismatches = 0;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            // Channels lie one after the other: green entry 100 is at 18 + 2 * (256 + 100) = 730.
            const size_t at = 18 + 2 * (size_t(c) * 256 + size_t(i));
            const int value = (vcgt[at] << 8) | vcgt[at + 1];
            // A difference of one 16-bit step is accepted. Counting the mismatches gives a single
            // failure for a wrong table instead of up to 768.
            mismatches += std::abs(value - int((*channels[c])[size_t(i)])) > 1;
        }
    EXPECT_EQ(mismatches, 0);
    cmsCloseProfile(profile);

    // Validation against the profile just built.
    cal->fCustomProfilePath = path;
    cal->fProofMode = false;
    // Selects the validation patches, which the same patch loop then measures with its validate
    // flag set.
    ASSERT_EQ(cal->DoSetProof_Validate(), 0);
    ASSERT_EQ(runPatchSequence(*cal, true), 0) << cal->fErrorText;
    auto proof = makeResults();
    EXPECT_EQ(cal->DoCollectProofStats(proof.get()), 0);
    EXPECT_GT(proof->countedPatches, 5);
    // The simulated display without noise: well inside a visual match.
    EXPECT_LT(proof->averageDeltaE, 1.5);
    EXPECT_LT(proof->maximumDeltaE, 3.0);

    // A small target set in Lab, with a white control after every three patches.
    const std::string target = folder + "target.txt";
    {
        // The inner scope closes the stream, so the whole file is on disk before the calibrator
        // reads it.
        std::ofstream out(target);
        out << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
               "NUMBER_OF_SETS 6\nBEGIN_DATA\n1 90 0 0\n2 70 0 0\n3 50 20 -10\n4 40 0 0\n5 60 -20 30\n6 30 5 5\n"
               "END_DATA\n";
    }
    cal->fProofMode = false;
    // With an interval of three, the six samples leave room for at least one white control, which
    // is counted apart from them: count stays 6.
    QOR_SetWhiteMeasureRepeatEvaluation(3);
    ASSERT_EQ(cal->DoSetProfile_Evaluate(target, path, kHeadlessWhite[0], kHeadlessWhite[1]), 0);
    ASSERT_EQ(runPatchSequence(*cal, true), 0) << cal->fErrorText;
    auto targets = makeResults();
    ASSERT_EQ(cal->DoCollectTargetStats(targets.get()), 0);
    EXPECT_EQ(targets->count, 6);
    EXPECT_GE(targets->controlCount, 1);
    for (int k = 0; k < targets->count; ++k)
        EXPECT_LT(targets->patches[k].deltaE, 3.0) << k;
    // The interval is set through a global function, not on this calibrator, so it is raised again
    // for whatever runs next.
    QOR_SetWhiteMeasureRepeatEvaluation(99);
}

} // namespace devlayer_test
