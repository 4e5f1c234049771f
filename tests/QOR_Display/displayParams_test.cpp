// The display parameter database: reading (repeated brands, models, booths and lamps),
// converting products with their defaults, matching display names, the booth selection,
// and merging definitions into a database file.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "platform/x11screens/x11Screens.h"
#include "support/testSupport.h"

#include <filesystem>

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// The entries give the reading rules a case to work on. EIZO occurs twice; its first CG279X holds
// two products of one name but different sizes, and the second EIZO adds a third. The parameter
// texts mix plain values with padding, a trailing unit and a non-number, which
// ConvertsParametersWithTheirDefaults checks. Other tests rely on the order and sizes of these
// products, so a change here shifts their expected counts and widths.
const char* const kDatabase = R"(<?xml version="1.0" encoding="UTF-8"?>
<displays>
  <brand name="EIZO">
    <model filter="CG279X">
      <product type="lcd" uiname="ColorEdge CG279X">
        <parameter name="ddc">70000</parameter>
        <parameter name="gains"> 1 </parameter>
        <parameter name="lum_lut">yes</parameter>
        <parameter name="rgb_lut">TRUE</parameter>
        <parameter name="delay">20ms</parameter>
        <parameter name="ddc_delay">30</parameter>
        <parameter name="delay_between_blocks">-5</parameter>
        <parameter name="brightness_max">400</parameter>
        <parameter name="gain_start">  12 </parameter>
        <parameter name="gain_end">x</parameter>
        <parameter name="resolution_width">2560</parameter>
        <parameter name="resolution_height">1440</parameter>
        <parameter name="ppi">108.75</parameter>
        <parameter name="sensor_position_landscape"> center </parameter>
        <parameter name="sensor_position_portrait">top</parameter>
        <parameter name="calibration_mode">2</parameter>
        <viewbooth name="JUST LED Lighting" shortname="JUST/LED" code="3">
          <lamp type="D50" code="1"><xyY_x>0.3457</xyY_x><xyY_y>0.3585</xyY_y><xyY_x>0.9</xyY_x></lamp>
          <lamp type="D65"><xyY_x>0.3127</xyY_x></lamp>
        </viewbooth>
      </product>
      <product uiname="ColorEdge CG279X">
        <parameter name="resolution_width">1920</parameter>
        <parameter name="resolution_height">1080</parameter>
      </product>
    </model>
    <model filter="CG*">
      <product/>
    </model>
  </brand>
  <brand name="EIZO">
    <model filter="CG279X">
      <product uiname="Second CG279X">
        <parameter name="resolution_width">3840</parameter>
        <parameter name="resolution_height">2160</parameter>
      </product>
    </model>
    <model filter="CS2740"><product uiname="Never"/></model>
  </brand>
  <brand name="NEC">
    <model filter="PA271W">
      <product uiname="MultiSync PA271W">
        <viewbooth name="JUST LED Lighting" shortname="other" code="9"><lamp type="D50"/><lamp type="TL84"/></viewbooth>
        <viewbooth><lamp type="Lost"/></viewbooth>
        <viewbooth name="Viewmark"><lamp><xyY_x>1</xyY_x></lamp></viewbooth>
      </product>
    </model>
  </brand>
</displays>
)";

// Gives a test its own database file and a fixed pair of screens. The loaded tree, the booth
// selection, the screen source and the resources path live outside the fixture object, so SetUp
// and TearDown both reset them; what one test selects or loads would otherwise show up in the
// next.
class DisplayDatabase : public ::testing::Test {
protected:
    // The order counts. Loading the database also names the online displays, so the screen source
    // has to be in place first, and so has the file. Unloading comes before the load because a
    // database that is already loaded is not read again, and an old tree would then answer instead
    // of the new file.
    void SetUp() override
    {
        // Two displays the database knows, without an X server.
        DisplayServices::setSource([] {
            std::vector<x11screens::ScreenInfo> screens(2);
            screens[0].outputId = 70;
            screens[0].name = "CG279X";
            screens[0].width = 2560;
            screens[0].height = 1440;
            screens[0].primary = true;
            screens[1].outputId = 71;
            screens[1].name = "Dell U2720Q";
            // The second screen starts where the first one's width ends. Its name has no entry in
            // kDatabase, so it stands for a display that keeps its own name.
            screens[1].x = 2560;
            screens[1].width = 1920;
            screens[1].height = 1080;
            return screens;
        });
        fs::create_directories(tmp.path() / "Support");
        file = tmp.write("Support/DisplayParams.xml", kDatabase).string();
        unloadDDCParams();
        displayParamsSelectViewBooth("", "");
        ASSERT_TRUE(ExtendedDisplayServices::initializeGlobalResources(tmp.str(), true));
    }
    // An empty screen list is left behind instead of the two fake screens, so that code running
    // later in the same process does not find displays belonging to a finished test.
    void TearDown() override
    {
        unloadDDCParams();
        displayParamsSelectViewBooth("", "");
        DisplayServices::resourcesPath.clear();
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
    }
    TempDir tmp;
    std::string file;
};

// Compares the filter text as it is written in the file and does no wildcard matching: "CG*" finds
// the wildcard model itself, while "CS2740" gives null although another filter might look similar.
// The first match in tree order is returned. The pointer leads into the loaded tree, so it has to
// be fetched again after unloadDDCParams.
xmlReader::element* model(const std::string& filter)
{
    std::vector<xmlReader::element*> models;
    displayParamsTree().getElementsByName("model", models, kDisplayParamsSearchLimit);
    for (auto* m : models)
        if (m->attributeOr("filter", "") == filter)
            return m;
    return nullptr;
}

// Keeps the order of the tree, which the tests index into: for CG279X, 0 is the 2560 x 1440
// product, 1 the 1920 x 1080 one and 2 the one joined from the later EIZO brand. The model is
// dereferenced without a check, so callers test it for null first.
std::vector<xmlReader::element*> products(xmlReader::element* m)
{
    std::vector<xmlReader::element*> out;
    m->getElementsByName("product", out, kDisplayParamsSearchLimit);
    return out;
}

} // namespace

TEST_F(DisplayDatabase, ReadsRepeatedBrandsModelsBoothsAndLamps)
{
    std::vector<xmlReader::element*> brands;
    displayParamsTree().getElementsByName("brand", brands, kDisplayParamsSearchLimit);
    // The file has three brand elements, two of them EIZO, which leaves EIZO and NEC.
    ASSERT_EQ(brands.size(), 2u) << "a repeated brand adds to the first of its name";
    xmlReader::element* cg = model("CG279X");
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->brand, "EIZO");
    ASSERT_EQ(products(cg).size(), 3u) << "the later brand's model of the same filter contributes its product";
    EXPECT_EQ(products(cg)[2]->attributeOr("uiname", ""), "Second CG279X");
    EXPECT_EQ(model("CS2740"), nullptr) << "a new model of a repeated brand contributes nothing";

    // Every booth once, with the first occurrence's short name and code, lamps from all.
    EXPECT_EQ(displayParamsViewBooths(), (std::vector<std::string>{"JUST LED Lighting", "Viewmark"}));
    // D50 and D65 come from the EIZO booth, TL84 from the NEC booth of the same name; the D50
    // listed again under NEC adds no second entry. The booth without a name is left out of the
    // list above, and its lamp "Lost" turns up nowhere.
    EXPECT_EQ(displayParamsLamps("JUST LED Lighting"), (std::vector<std::string>{"D50", "D65", "TL84"}));
    EXPECT_TRUE(displayParamsLamps("Viewmark").empty()) << "a lamp without a type is skipped";
    EXPECT_TRUE(displayParamsLamps("Nothing").empty());
    EXPECT_TRUE(displayParamsLamps("").empty());
    displayParamsSelectViewBooth("JUST LED Lighting", "D50");
    EXPECT_EQ(displayParamsSelectedViewBoothShortName(), "JUST/LED");
    // The booth part is the short name passed through the display name filter, which turns the
    // slash into a hyphen; a dot and the lamp name follow.
    EXPECT_EQ(displayParamsSelectedViewBoothAndLampFilteredName(), "JUST-LED.D50")
        << "the display services hand the selection to the display objects";

    // A second load reads nothing until the database is unloaded.
    fs::remove(file);
    // With the file gone, a true result can come from the loaded data alone, and the false after
    // unloading shows that a real attempt to read was made.
    EXPECT_TRUE(parseDDCParamFile(file));
    unloadDDCParams();
    EXPECT_FALSE(parseDDCParamFile(file));
    EXPECT_TRUE(displayParamsViewBooths().empty());
}

TEST_F(DisplayDatabase, ConvertsParametersWithTheirDefaults)
{
    xmlReader::element* cg = model("CG279X");
    ASSERT_NE(cg, nullptr);
    ddcParams p;
    convert2ddcParams(cg, products(cg)[0], p);
    EXPECT_EQ(p.filter, "CG279X");
    EXPECT_FALSE(p.isWildcard);
    EXPECT_EQ(p.brand, "EIZO");
    EXPECT_EQ(p.uiName, "ColorEdge CG279X");
    // 70000 does not fit: 70000 - 65536 leaves 4464 in the field.
    EXPECT_EQ(p.ddc, static_cast<int16_t>(70000)) << "kept to 16 bits";
    // The text is " 1 " with its blanks and so does not count as set, while "yes" and "TRUE" below
    // do. Numbers are more lenient: gain_start is "  12 " and still reads as 12.
    EXPECT_EQ(p.gainsInMonitor, 0) << "flag texts are not trimmed";
    EXPECT_EQ(p.luminanceLUTInMonitor, 1);
    EXPECT_EQ(p.rgbLUTsInMonitor, 1);
    // "delay" and "ddc_delay" fill the same field. In the file "ddc_delay" comes second, so its 30
    // replaces what "delay" gave.
    EXPECT_EQ(p.ddcDelay, 30) << "the last of both names wins";
    EXPECT_EQ(p.ddcDelayBetweenBlocks, -5);
    EXPECT_EQ(p.brightnessMax, 400);
    EXPECT_EQ(p.gainStart, 12);
    // A parameter that is present but unreadable gives 0, not the default: a product without
    // gain_end gets 100, as the wildcard model shows further down.
    EXPECT_EQ(p.gainEnd, 0) << "no leading integer";
    EXPECT_EQ(p.resolutionWidth, 2560);
    EXPECT_FLOAT_EQ(p.ppi, 108.75f);
    // Position texts are stored as written, blanks included, so a comparison with a bare "center"
    // would fail here.
    EXPECT_EQ(p.sensorPositionLandscape, " center ");
    EXPECT_EQ(p.calibrationMode, 2);
    ASSERT_EQ(p.viewBooths.size(), 1u);
    ASSERT_EQ(p.viewBooths[0].lamps.size(), 2u);
    EXPECT_EQ(p.viewBooths[0].shortName, "JUST/LED");
    EXPECT_EQ(p.viewBooths[0].lamps[0].code, 1);
    EXPECT_FLOAT_EQ(p.viewBooths[0].lamps[0].x, 0.3457f) << "the first xyY_x counts";
    EXPECT_FLOAT_EQ(p.viewBooths[0].lamps[1].y, 0.0f) << "no xyY_y";

    // Converting a wildcard model without parameters into the same record leaves
    // nothing of the first.
    xmlReader::element* wild = model("CG*");
    // p still holds the CG279X values, which makes the checks below proof of a reset as well as of
    // the defaults. The filter loses its star, which rawFilter keeps, and a product without a UI
    // name gets "*" as its name. Delays and the calibration mode fall back to -1, the brightness
    // maximum and gains to 100.
    convert2ddcParams(wild, products(wild)[0], p);
    EXPECT_EQ(p.filter, "CG");
    EXPECT_EQ(p.rawFilter, "CG*");
    EXPECT_TRUE(p.isWildcard);
    EXPECT_EQ(p.uiName, "*");
    EXPECT_EQ(p.uiNameFilter, "CG");
    EXPECT_EQ(p.ddc, 0);
    EXPECT_EQ(p.ddcDelay, -1);
    EXPECT_EQ(p.ddcDelayBetweenBlocks, -1);
    EXPECT_EQ(p.brightnessMax, 100);
    EXPECT_EQ(p.gainStart, 100);
    EXPECT_EQ(p.gainEnd, 100);
    EXPECT_EQ(p.resolutionWidth, 0);
    EXPECT_EQ(p.ppi, 0.0f);
    EXPECT_EQ(p.calibrationMode, -1);
    EXPECT_TRUE(p.sensorPositionLandscape.empty());
    EXPECT_TRUE(p.viewBooths.empty());
    // The way back matters too: the wildcard flag of the previous conversion has to be cleared for
    // a plain filter.
    convert2ddcParams(model("CG279X"), products(model("CG279X"))[0], p);
    EXPECT_FALSE(p.isWildcard);
}

TEST_F(DisplayDatabase, MatchesNamesAndSizes)
{
    // A size of 0 x 0 leaves the choice to the name. CG279X offers 2560 x 1440, 1920 x 1080 and
    // 3840 x 2160: a request for 2160 x 3840 fits the third with its sides swapped, and 1000 x
    // 1000 fits none, so the last one is taken. "CG279X:ab" first becomes "CG279X-ab", which is
    // longer than the plain filter, and so falls to "CG*". "PA271W2" is too long as well, but NEC
    // has no wildcard to catch it.
    const struct {
        const char* name;
        int width, height;
        const char* uiName; // null: no entry
        int resolutionWidth;
    } cases[] = {
        {"CG279X", 0, 0, "ColorEdge CG279X", 2560},       // the first compatible product
        {"CG279X", 1920, 1080, "ColorEdge CG279X", 1920}, // by size
        {"CG279X", 2160, 3840, "Second CG279X", 3840},    // rotated
        {"CG279X", 1000, 1000, "Second CG279X", 3840},    // no size: the last compatible
        {"CG279X 2", 0, 0, "ColorEdge CG279X 2", 2560},   // the number is kept, perfect
        {"CG319X", 0, 0, "CG319X", 0},                    // the wildcard, "*" is the name
        {"CG319X 3", 0, 0, "CG319X 3", 0},                // with its number
        {"MultiSync PA271W", 0, 0, "", 0},                // by the UI name
        {"PA271W2", 0, 0, nullptr, 0},                    // longer than a plain filter
        {"Dell U2720Q", 0, 0, nullptr, 0},
        {"CG279X:ab", 0, 0, "CG279X-ab", 0}, // filtered, then the wildcard
    };
    for (const auto& c : cases) {
        unloadDDCParams(); // no cache between cases
        // Both the name shown and the width are compared, because the first two CG279X products
        // share their UI name and just the width tells which of them was chosen.
        const ddcParams* p = findDDCParams(c.name, c.width, c.height);
        if (!c.uiName) {
            EXPECT_EQ(p, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->displayUIName, c.uiName) << c.name;
        EXPECT_EQ(p->resolutionWidth, c.resolutionWidth) << c.name;
    }

    // Once found, a name is answered from the cache, by name alone when no cached size
    // fits. (Loading the database names the online displays too, and so adds their names.)
    unloadDDCParams();
    ASSERT_NE(findDDCParams("CG279X 3", 1920, 1080), nullptr);
    // 1234 x 5678 fits no cached size, so the name decides and returns the 1920 x 1080 entry found
    // just before.
    const ddcParams* cached = findQuickDDCParamsMatch("CG279X 3", 1234, 5678);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->resolutionWidth, 1920);
    EXPECT_NE(findQuickDDCParamsMatch("ColorEdge CG279X 3", 1080, 1920), nullptr) << "by UI name, rotated";
    // The beginning of a cached name is not a match; the whole name has to agree.
    EXPECT_EQ(findQuickDDCParamsMatch("CG279", 0, 0), nullptr);
}

TEST_F(DisplayDatabase, NamesOnlineDisplaysThroughTheDatabase)
{
    // The indexed name is the shown name, a blank and the position counted from 1. The number runs
    // over the whole list, so the Dell gets 2 although it is the first display of its name.
    const std::vector<displayNameStruct> displays = DisplayServices::getNamedDisplays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].name, "ColorEdge CG279X");
    EXPECT_EQ(displays[0].indexedName, "ColorEdge CG279X 1");
    EXPECT_EQ(displays[1].name, "Dell U2720Q") << "unknown to the database: its own name";
    EXPECT_EQ(displays[1].indexedName, "Dell U2720Q 2");
    std::string ui;
    const ddcParams* p = findDDCParamsByIndex(0, &ui, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->resolutionWidth, 2560) << "matched with the display's size";
    EXPECT_EQ(ui, "ColorEdge CG279X");
    // A single digit is written: 12 lies beyond 9 and becomes 0, as it does for the tenth display
    // of a list. The index text is read back together with its blank, and without that blank a
    // final digit counts as part of the name, as in "CS2740".
    EXPECT_EQ(ddcParams::displayNameAddIndexString("X", 12), "X 0");
    EXPECT_EQ(ddcParams::displayNameIndexString("X 7"), " 7");
    EXPECT_EQ(ddcParams::displayNameIndexString("X7"), "");
}

TEST_F(DisplayDatabase, BoothSelectionSetsTheLampWhite)
{
    // The white is held in ten-thousandths, so 0.3457 becomes 3457. An empty lamp name gives the
    // values of D50, the booth's first lamp. D65 has no xyY_y in the file, hence the 0. It stands
    // between the two D50 rows so that the last row has to change the white back.
    const struct {
        const char* booth;
        const char* lamp;
        int x, y;
    } cases[] = {{"JUST LED Lighting", "", 3457, 3585},
                 {"JUST LED Lighting", "D65", 3127, 0},
                 {"JUST LED Lighting", "D50", 3457, 3585}};
    for (const auto& c : cases) {
        displayParamsSelectViewBooth(c.booth, c.lamp);
        // Nothing is unloaded between the rows, so the lookup has to apply the current selection
        // even to an entry that was found before.
        const ddcParams* p = findDDCParams("CG279X", 2560, 1440);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->boothWhiteX, c.x) << c.booth << " " << c.lamp;
        EXPECT_EQ(p->boothWhiteY, c.y) << c.booth << " " << c.lamp;
    }
    // A booth the entry does not list leaves the white as it was.
    displayParamsSelectViewBooth("Viewmark", "");
    const ddcParams* p = findDDCParams("CG279X", 2560, 1440);
    ASSERT_NE(p, nullptr);
    // The 3457 is left from the D50 row that ended the table above; reordering those rows would
    // change the value expected here.
    EXPECT_EQ(p->boothWhiteX, 3457);
    // The dot stays when a booth is selected without a lamp, whereas no selection at all gives an
    // empty text and not a lone dot.
    EXPECT_EQ(displayParamsSelectedViewBoothAndLampFilteredName(), "Viewmark.");

    displayParamsSelectViewBooth("", "");
    EXPECT_EQ(displayParamsSelectedViewBoothAndLampFilteredName(), "");
    // The 25 separators between the letters become one hyphen apiece, so the length stays the same
    // and the letters are untouched.
    EXPECT_EQ(filterDisplayName("a/b\\c\"d?e'f;g:h[i]j{k}l|m+n=o*p&q^r%s$t!u`v~w>x<y,z"),
              "a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v-w-x-y-z");

    // The comparison is case-sensitive, and a booth without a code gets its own name back, as
    // "viewmark" shows. "JUST LED Lighting D65" also contains "LED Lighting" but must come out as
    // D65_JLD, not JLD.
    const struct {
        const char* booth;
        const char* code;
    } codes[] = {{"GTI SOFV-1ex", "GTI"},        {"Florescent Lighting", "JCC"},
                 {"LED Lighting", "JLD"},        {"JUST LED Lighting D65", "D65_JLD"},
                 {"Viewmark", "D50_VM"},         {"QOR Color Viewmark", "D50_VM"},
                 {"Other Booth", "Other Booth"}, {"viewmark", "viewmark"}};
    for (const auto& c : codes)
        EXPECT_EQ(displayParamsGetViewboothCode(c.booth), c.code) << c.booth;
}

TEST_F(DisplayDatabase, OldTextDatabaseNameAndMissingFiles)
{
    unloadDDCParams();
    // No DDCParams.txt exists in the folder; SetUp wrote just the XML file, so success means that
    // the XML file was read in its place.
    EXPECT_TRUE(parseDDCParamFile(tmp.str() + "/Support/DDCParams.txt")) << "the XML file beside it is read";
    unloadDDCParams();
    EXPECT_FALSE(parseDDCParamFile("/Support/DisplayParams.xml")) << "no resources folder";
    EXPECT_FALSE(ExtendedDisplayServices::initializeGlobalResources(tmp.str() + "/none", true));
    // The path is taken over even though loading failed. The lookup below therefore searches the
    // new folder and finds nothing, instead of going back to the database the fixture wrote.
    EXPECT_EQ(DisplayServices::resourcesPath, tmp.str() + "/none");
    EXPECT_EQ(findDDCParams("CG279X", 0, 0), nullptr);
}

TEST_F(DisplayDatabase, HostileOrDamagedFilesAreReadSafely)
{
    // Entities of its own are refused; a damaged file is read as far as it goes.
    const std::string bomb = R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;">]>
<displays><brand name="&b;"><model filter="X"><product uiname="Y"/></model></brand></displays>)";
    // SetUp left the database loaded, and parseDDCParamFile would report success without opening
    // the new text.
    unloadDDCParams();
    tmp.write("Support/DisplayParams.xml", bomb);
    // Expanded, the brand name would be three times ten characters. The file is refused as a whole
    // and nothing stays loaded, which is why the next parse needs no unloading first.
    EXPECT_FALSE(parseDDCParamFile(file));
    tmp.write("Support/DisplayParams.xml",
              R"(<displays><brand name="B"><model filter="M1"><product uiname="P"/></model><model filter="M2")");
    // The text breaks off inside the second model. M1 was complete by then and remains usable, and
    // the result is still true.
    EXPECT_TRUE(parseDDCParamFile(file));
    EXPECT_NE(model("M1"), nullptr);
}

// ---- the merge

namespace {

// The starting file of both merge tests. The gains parameter, the lamp D50 and the booth B2 are
// absent from the definition that later replaces product A, so finding them afterwards shows that
// the merge completed the definition from the file.
const char* const kFile = R"(<adjustments><brand name="EIZO"><model filter="CG279X">
<product uiname="A"><parameter name="resolution_width">2560</parameter><parameter name="resolution_height">1440</parameter>
<parameter name="ppi">108</parameter><parameter name="gains">0</parameter>
<viewbooth name="B1"><lamp type="D50"><xyY_x>0.34</xyY_x></lamp></viewbooth><viewbooth name="B2"/></product>
</model></brand></adjustments>)";

// Builds the smallest definition the merge accepts. Its root is "d" while the file's is
// "adjustments", so the root names need not agree. The texts go in without escaping, so they must
// already be valid inside XML.
std::string brandXml(const std::string& brand, const std::string& model, const std::string& product)
{
    return "<d><brand name=\"" + brand + "\"><model filter=\"" + model + "\">" + product + "</model></brand></d>";
}

} // namespace

TEST_F(DisplayDatabase, MergeAddsReplacesWithCompletionAndRemoves)
{
    const std::string path = tmp.write("Support/update4DisplayParams.xml", kFile).string();
    const std::string productA = R"(<product uiname="A"><parameter name="resolution_width">2560</parameter>
<parameter name="resolution_height">1440</parameter><parameter name="ppi">110</parameter>
<viewbooth name="B1"><lamp type="D65"/></viewbooth></product>)";
    // The merges build on one another, as they work on the same path. The third argument chooses
    // between adding (false) and removing (true).
    EXPECT_TRUE(updateDisplayParamsXml(path, brandXml("NEC", "PA271W", "<product uiname=\"N\"/>"), false, true));
    EXPECT_TRUE(updateDisplayParamsXml(path, brandXml("EIZO", "CS2740", "<product uiname=\"C\"/>"), false, true));
    // The name A is already in the file, but with 2560 x 1440. Size is part of a product's
    // identity, so this 1920 x 1080 one is added beside it.
    EXPECT_TRUE(
        updateDisplayParamsXml(path,
                               brandXml("EIZO", "CG279X",
                                        "<product uiname=\"A\"><parameter name=\"resolution_width\">1920</parameter>"
                                        "<parameter name=\"resolution_height\">1080</parameter></product>"),
                               false, true));
    // Here name and size both agree with the file's product, so it is replaced at its old
    // position, index 0, while the 1920 x 1080 one stays second.
    EXPECT_TRUE(updateDisplayParamsXml(path, brandXml("EIZO", "CG279X", productA), false, true));

    unloadDDCParams();
    ASSERT_TRUE(parseDDCParamFile(path));
    ASSERT_NE(model("PA271W"), nullptr) << "added brand";
    ASSERT_NE(model("CS2740"), nullptr) << "added model";
    xmlReader::element* cg = model("CG279X");
    ASSERT_NE(cg, nullptr);
    ASSERT_EQ(products(cg).size(), 2u) << "added product of another size, the other replaced in place";
    ddcParams p;
    convert2ddcParams(cg, products(cg)[0], p);
    EXPECT_EQ(p.resolutionWidth, 2560);
    EXPECT_FLOAT_EQ(p.ppi, 110.0f) << "the definition's value";
    EXPECT_EQ(p.gainsInMonitor, 0);
    ASSERT_EQ(p.viewBooths.size(), 2u) << "the file's booth B2 is kept";
    ASSERT_EQ(p.viewBooths[0].lamps.size(), 2u) << "the file's lamp D50 joins the definition's D65";
    // The definition's own lamps come first and those it lacks are appended from the file, so D65
    // is at 0 and D50 at 1.
    EXPECT_EQ(p.viewBooths[0].lamps[0].name, "D65");
    EXPECT_FLOAT_EQ(p.viewBooths[0].lamps[1].x, 0.34f);
    // Searches the elements themselves, since a converted value could not show whether it came
    // from the file or from a default.
    bool keptGains = false;
    for (const auto& c : products(cg)[0]->children)
        keptGains = keptGains || c->attributeOr("name", "") == "gains";
    EXPECT_TRUE(keptGains) << "a parameter the definition lacks is taken from the file";

    // Removing: the product goes; an emptied model and brand go with it.
    EXPECT_TRUE(updateDisplayParamsXml(path, brandXml("NEC", "PA271W", "<product uiname=\"N\"/>"), true, true));
    // The match is again by name and size: the 2560 x 1440 product goes and the 1920 x 1080 one
    // remains, which keeps the model. NEC had one model with one product, so removing that emptied
    // the whole brand.
    EXPECT_TRUE(updateDisplayParamsXml(path, brandXml("EIZO", "CG279X", productA), true, true));
    unloadDDCParams();
    ASSERT_TRUE(parseDDCParamFile(path));
    EXPECT_EQ(model("PA271W"), nullptr);
    std::vector<xmlReader::element*> brands;
    displayParamsTree().getElementsByName("brand", brands, kDisplayParamsSearchLimit);
    EXPECT_EQ(brands.size(), 1u) << "the emptied brand is pruned";
    ASSERT_NE(model("CG279X"), nullptr) << "a model with a product left stays";
    EXPECT_EQ(products(model("CG279X")).size(), 1u);
}

TEST_F(DisplayDatabase, MergeRefusesBadInputAndReportsAFailedSave)
{
    const std::string path = tmp.write("Support/update4DisplayParams.xml", kFile).string();
    const std::string before = lumivane_test::readFile(path);
    const std::string good = brandXml("NEC", "PA271W", "<product uiname=\"N\"/>");
    const std::string entities = R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "x">]><d><brand name="&a;"/></d>)";
    // Broken text, empty text and a definition with entities of its own must fail before anything
    // is written; the comparison of the file's content below would show even a mere reformatting.
    for (const std::string& bad : {std::string("<d><brand"), std::string(""), entities})
        EXPECT_FALSE(updateDisplayParamsXml(path, bad, false, true)) << bad;
    EXPECT_EQ(lumivane_test::readFile(path), before) << "the file is untouched";

    // Differs from the fixture's DisplayParams.xml in the case of its first letter, so where file
    // names are case-sensitive it does not exist yet. The last argument then decides: false leaves
    // it missing and fails, true creates it with an "adjustments" root.
    const std::string missing = (tmp.path() / "Support/displayParams.xml").string();
    EXPECT_FALSE(updateDisplayParamsXml(missing, good, false, false));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(updateDisplayParamsXml(missing, good, false, true));
    EXPECT_NE(lumivane_test::readFile(missing).find("<adjustments>"), std::string::npos);

    // A file that cannot be saved: the merge says so.
    EXPECT_FALSE(updateDisplayParamsXml((tmp.path() / "no/such/folder.xml").string(), good, false, true));
    // A folder in the place of the file makes saving fail whatever permissions the test runs with.
    // It must still be a folder afterwards, so the failed save may not remove or replace what it
    // found.
    const fs::path asFolder = tmp.path() / "Support/taken.xml";
    fs::create_directories(asFolder);
    EXPECT_FALSE(updateDisplayParamsXml(asFolder.string(), good, false, true));
    EXPECT_TRUE(fs::is_directory(asFolder));
}
