// A spot proof in the real program: the test proof server's six-channel separation (CMYK and
// the spot inks "Lumi Orange" and "Lumi Green", with their spectral definitions beside the
// tiles) opened from the sample link, once with the renderer the program chooses and once
// with the CPU renderer forced by the marker file "CPU.txt". The solid spot areas, read back
// from a screenshot through the display profile, must match the spot definitions' own Lab
// (the solid relative to the library's paper, as the proof shows paper as the display's
// white) shown through the display profile; the process patches must match Little CMS's
// conversion of their CMYK, as for the CMYK sample.
#include "app/programScreen.h"

#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

// The set-up makes two spectral maps, which on a loaded machine take half a minute each.
constexpr auto kCaseLimit = 240s;

// A solid spot area of the sample and the Lab (D50) the definitions give its ink and their
// paper.
struct SpotArea {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    cmsCIELab solid{}, paper{};
};

// Asks tests/proofserver/sample.py for the spot sample's solid areas and their Lab, so the
// test and the generator share one description.
std::vector<SpotArea> spotAreas()
{
    const std::string out = proofServerPython("import sample; labs = sample.spot_solid_labs();"
                                              "[print(n.replace(' ', '_'), *r, *labs[n][0], *labs[n][1])"
                                              " for n, c, r in sample.spot_patch_rects()]");
    std::vector<SpotArea> areas;
    std::istringstream in(out);
    SpotArea area;
    while (in >> area.name >> area.x >> area.y >> area.width >> area.height >> area.solid.L >> area.solid.a >>
           area.solid.b >> area.paper.L >> area.paper.a >> area.paper.b)
        areas.push_back(area);
    return areas;
}

// The Lab a proof shows for a colour measured on its paper: relative to that paper, which
// becomes the white (D50).
cmsCIELab relativeToPaper(const cmsCIELab& colour, const cmsCIELab& paper)
{
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    cmsCIEXYZ c, p;
    cmsLab2XYZ(d50, &c, &colour);
    cmsLab2XYZ(d50, &p, &paper);
    const cmsCIEXYZ scaled = {c.X * d50->X / p.X, c.Y * d50->Y / p.Y, c.Z * d50->Z / p.Z};
    cmsCIELab out;
    cmsXYZ2Lab(d50, &out, &scaled);
    return out;
}

// Lab to the display's RGB and back, as the display can show it (out-of-gamut colours
// clipped the way Little CMS clips them).
class LabOnDisplay {
public:
    explicit LabOnDisplay(const std::vector<uint8_t>& display)
    {
        mDisplay = cmsOpenProfileFromMem(display.data(), static_cast<cmsUInt32Number>(display.size()));
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        if (mDisplay && lab)
            mToDisplay = cmsCreateTransform(lab, TYPE_Lab_DBL, mDisplay, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
        if (lab)
            cmsCloseProfile(lab);
    }
    ~LabOnDisplay()
    {
        if (mToDisplay)
            cmsDeleteTransform(mToDisplay);
        if (mDisplay)
            cmsCloseProfile(mDisplay);
    }
    LabOnDisplay(const LabOnDisplay&) = delete;
    LabOnDisplay& operator=(const LabOnDisplay&) = delete;
    bool ok() const { return mToDisplay != nullptr; }
    Rgb rgb(const cmsCIELab& lab) const
    {
        uint8_t out[3] = {0, 0, 0};
        cmsDoTransform(mToDisplay, &lab, out, 1);
        return {out[0], out[1], out[2]};
    }

private:
    cmsHPROFILE mDisplay = nullptr;
    cmsHTRANSFORM mToDisplay = nullptr;
};

class SpotProofEndToEnd : public SampleColourCase {
protected:
    SpotProofEndToEnd() : SampleColourCase("spotProof") {}
    void SetUp() override
    {
        // The separation is the proof's first image, the one the viewer opens.
        ASSERT_NO_FATAL_FAILURE(prepareSample(wideGamutStart({}, R"({"list_spot_image": "first"})")));
        spots = spotAreas();
        ASSERT_EQ(spots.size(), 2u) << "tests/proofserver/sample.py did not describe its spot areas";
    }

    std::vector<SpotArea> spots;
};

// A failed case keeps its last screenshot and the program's standard error.
TEST_P(SpotProofEndToEnd, SpotAreasShowTheirDefinedColours)
{
    const CaseClock clock(kCaseLimit);
    ASSERT_NO_FATAL_FAILURE(startViewer(clock));

    Colorimetry colours(session.proofProfilePath(), displayProfile);
    ASSERT_TRUE(colours.ok()) << session.proofProfilePath();
    LabOnDisplay labs(displayProfile);
    ASSERT_TRUE(labs.ok());

    // What each area should show: the spots from their definitions, the process patches
    // from their CMYK.
    std::vector<ExpectedArea> areas;
    for (const SpotArea& spot : spots)
        areas.push_back(
            {spot.name, spot.x, spot.y, spot.width, spot.height, labs.rgb(relativeToPaper(spot.solid, spot.paper))});
    const std::vector<ExpectedArea> patches = samplePatchAreas(sample, colours);
    areas.insert(areas.end(), patches.begin(), patches.end());

    // The spectral maps are made and the tiles drawn over several frames after the set-up:
    // screenshots until every area shows its colour, or the time is up (the last readings
    // are reported).
    std::optional<Screenshot> shot;
    std::optional<Box> image;
    std::vector<AreaReading> readings;
    readSampleAreas(session, sample, colours, areas, shot, image, readings, clock.remaining());
    ASSERT_TRUE(shot) << "xwd gave no screenshot";
    ASSERT_TRUE(image) << "no picture with the sample's black frame on the screen\n" << session.clientErrors();
    expectAreasShown(readings);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SpotProofEndToEnd, ::testing::ValuesIn(kRendererCases), rendererCaseName);

} // namespace
