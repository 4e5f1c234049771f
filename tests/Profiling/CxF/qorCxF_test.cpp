// CxF3 reading: colour objects, spot-ink characterisations and their resolution, the
// clean-up of files with broken tag collections, wavelength grids and display swatches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Profiling/CxF/CxF.h"
#include "Profiling/CxF/qorCxF.h"
#include "qor_2D/PixelAccess.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;
using testing::HasSubstr;

namespace {

// A smooth reflectance factor (0..1) as a function of wavelength.
double reflectance(double nm) { return 0.45 + 0.35 * std::sin((nm - 380.0) / 90.0); }

// One value per grid step, separated by blanks, so the value at index i belongs to start + i *
// increment. With (400, 10, 31, 0.5) the text covers 400 to 700 nm at half the reflectance. The
// tests recompute reflectance() for the same wavelengths and compare.
std::string spectrumText(int start, int increment, int count, double scale = 1.0)
{
    std::ostringstream out;
    // Ten digits keep the text within about 5e-11 of the computed value. The stream's default of
    // six would be off by up to 5e-7 and fail the comparisons that allow 1e-9.
    out.precision(10);
    for (int i = 0; i < count; ++i)
        out << (i ? " " : "") << reflectance(start + i * increment) * scale;
    return out.str();
}

// The stream keeps its default of six digits here, enough for the short decimals passed in, such
// as 0.125, which therefore come back exactly.
std::string flatText(int count, double value)
{
    std::ostringstream out;
    for (int i = 0; i < count; ++i)
        out << (i ? " " : "") << value;
    return out.str();
}

// A CxF3 document in the core namespace with the cc prefix, built from the schema's structure:
// objects, one colour specification, and optional custom resources.
std::string cxfDocument(const std::string& objects, const std::string& customResources = "",
                        const std::string& wavelengthRange = R"(<cc:WavelengthRange StartWL="380" Increment="10"/>)")
{
    // The pieces are joined as they stand, without escaping, so each argument has to be
    // well-formed XML unless a test wants a broken file. The spectra carry no increment of their
    // own: it comes from the wavelength range in cs1, as does the start when a spectrum has no
    // StartWL. Custom resources follow the Resources element as its sibling, directly under the
    // root.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<cc:CxF xmlns:cc="http://colorexchangeformat.com/CxF3-core">
  <cc:FileInformation>
    <cc:Creator>test</cc:Creator>
    <cc:CreationDate>2024-01-01T00:00:00Z</cc:CreationDate>
  </cc:FileInformation>
  <cc:Resources>
    <cc:ObjectCollection>
)" + objects +
           R"(    </cc:ObjectCollection>
    <cc:ColorSpecificationCollection>
      <cc:ColorSpecification Id="cs1">
        <cc:TristimulusSpec><cc:Illuminant>D50</cc:Illuminant><cc:Observer>2_Degree</cc:Observer></cc:TristimulusSpec>
        <cc:MeasurementSpec>
          <cc:MeasurementType>Spectrum_Reflectance</cc:MeasurementType>
          <cc:GeometryChoice><cc:SingleAngle><cc:IlluminationAngle>45</cc:IlluminationAngle><cc:MeasurementAngle>0</cc:MeasurementAngle></cc:SingleAngle></cc:GeometryChoice>
          )" +
           wavelengthRange + R"(
        </cc:MeasurementSpec>
      </cc:ColorSpecification>
    </cc:ColorSpecificationCollection>
  </cc:Resources>
)" + customResources +
           "</cc:CxF>\n";
}

// The id is what a Measurement's ObjectRef points to, so it has to be unique within a document.
// The extra text lands after the colour values, still inside the object; quantities and tag
// collections go in there.
std::string object(const std::string& id, const std::string& name, const std::string& colorValues,
                   const std::string& extra = "")
{
    return "      <cc:Object ObjectType=\"Standard\" Name=\"" + name + "\" Id=\"" + id +
           "\">\n        <cc:CreationDate>2024-01-01T00:00:00Z</cc:CreationDate>\n" + colorValues + extra +
           "      </cc:Object>\n";
}

// The start attribute is glued straight onto the attribute before it, so it has to begin with a
// blank, as in " StartWL=\"400\"". Left empty, the spectrum depends on the start given in cs1.
std::string reflectanceValues(const std::string& values, const std::string& startAttribute = "")
{
    return "        <cc:ColorValues><cc:ReflectanceSpectrum ColorSpecification=\"cs1\"" + startAttribute + ">" +
           values + "</cc:ReflectanceSpectrum></cc:ColorValues>\n";
}

// The spot-ink characterisation of the main fixture: one ink over the substrate, over a
// "Black" background and over process black, plus a nested one without a name of its own.
const char* kCharacterisation = R"(  <cc:CustomResources>
    <sic:SpotInkCharacterisation xmlns:sic="http://colorexchangeformat.com/CxF3-SpotInkCharacterisation"
        SpotInkName="Spot Red" SubstrateName="Gloss" PrintProcess="Offset">
      <sic:MeasurementSet Background="Substrate">
        <sic:Measurement TintLevel="0" ObjectRef="paper"/>
        <sic:Measurement TintLevel="37.9" ObjectRef="t38"/>
        <sic:Measurement TintLevel="100" ObjectRef="empty"/>
        <sic:Measurement ObjectRef="t38"/>
        <sic:Measurement TintLevel="50" ObjectRef="nowhere"/>
      </sic:MeasurementSet>
      <sic:MeasurementSet Background="Black">
        <sic:Measurement TintLevel="50" ObjectRef="t38"/>
      </sic:MeasurementSet>
      <sic:MeasurementSet Background="process_black">
        <sic:Measurement TintLevel="50" ObjectRef="both"/>
      </sic:MeasurementSet>
      <sic:MeasurementSet>
        <sic:Measurement TintLevel="10" ObjectRef="paper"/>
      </sic:MeasurementSet>
    </sic:SpotInkCharacterisation>
    <sic:SpotInkCharacterisation xmlns:sic="http://colorexchangeformat.com/CxF3-SpotInkCharacterisation">
      <sic:SpotInkCharacterisation SpotInkName="">
        <sic:MeasurementSet Background="process_grey">
          <sic:Measurement TintLevel="100" ObjectRef="t38"/>
        </sic:MeasurementSet>
      </sic:SpotInkCharacterisation>
    </sic:SpotInkCharacterisation>
  </cc:CustomResources>
)";

// The order of the six objects is part of the fixture: tests address the measurements by index, 0
// paper, 1 t38, 2 both, 3 lab, 4 empty, 5 density. A new object belongs at the end, and the
// expected count of 6 changes with it.
std::string mainFixture()
{
    const std::string objects =
        object("paper", "Paper", reflectanceValues(spectrumText(380, 10, 36))) +
        object("t38", "Red 38", reflectanceValues(spectrumText(400, 10, 31, 0.5), " StartWL=\"400\"")) +
        object("both", "Both",
               "        <cc:ColorValues>\n"
               "          <cc:ReflectanceSpectrum ColorSpecification=\"cs1\">" +
                   flatText(36, 0.2) +
                   "</cc:ReflectanceSpectrum>\n"
                   "          <cc:EmissiveSpectrum ColorSpecification=\"cs1\" StartWL=\"390\">" +
                   flatText(5, 0.9) +
                   "</cc:EmissiveSpectrum>\n"
                   "        </cc:ColorValues>\n") +
        object("lab", "Lab only",
               "        <cc:ColorValues><cc:ColorCIELab ColorSpecification=\"cs1\"><cc:L>52.5</cc:L><cc:A>61</cc:A>"
               "<cc:B>-3.25</cc:B></cc:ColorCIELab></cc:ColorValues>\n",
               "        <cc:PhysicalAttributes><cc:Quantity Units=\"TINT PERCENT\">30.8</cc:Quantity>"
               "</cc:PhysicalAttributes>\n") +
        object("empty", "No colour", "") +
        object("density", "Density only",
               "        <cc:ColorValues><cc:ColorDensity ColorSpecification=\"cs1\"><cc:Density>1.42</cc:Density>"
               "<cc:Status>T</cc:Status><cc:Filter>Visual</cc:Filter></cc:ColorDensity></cc:ColorValues>\n");
    return cxfDocument(objects, kCharacterisation);
}

// Gives the first set whose background matches exactly, case included, or nullptr. The pointer
// leads into inkSet.mSets, so it holds only while that ink set lives and its vector is not
// resized.
const cxfMeasSet* setWithBackground(const cxfInkSet& inkSet, const std::string& background)
{
    for (const cxfMeasSet& set : inkSet.mSets)
        if (set.mBackground == background)
            return &set;
    return nullptr;
}

// A CxF text written as the file `name` in a folder of its own and read, with what the reader
// writes to stderr kept.
struct ReadCxF {
    // The file is written in the initialiser list, before the body runs, so it exists when read()
    // opens it.
    ReadCxF(const std::string& name, const std::string& text, bool inverted = false) : path(dir.write(name, text))
    {
        // The capture surrounds read() alone. Google Test allows one stderr capture at a time, so
        // it is ended here and the text kept, leaving a test free to start another.
        testing::internal::CaptureStderr();
        result = cxf.read(path.string(), inverted);
        messages = testing::internal::GetCapturedStderr();
    }

    // Has to stay declared before path: members are initialised in declaration order, and path is
    // made by calling dir.write().
    TempDir dir;
    std::filesystem::path path;
    qorCxF cxf;
    // Neither 0 nor 1, the two results the tests expect from read(), so a value that was never
    // assigned shows up as a failure.
    int result = -1;
    std::string messages;
};

} // namespace

// Every object gives one measurement, even one without a usable colour, so index n in
// mMeasurements is the nth object of the file. The ink sets' references are checked against these
// same entries further down.
TEST(CxFRead, ColourObjectsBecomeMeasurementsInFileOrder)
{
    const ReadCxF read("Spot Red.cxf", mainFixture());
    ASSERT_EQ(read.result, 0);
    const qorCxF& cxf = read.cxf;
    const std::string& messages = read.messages;
    // An assertion that stops the test, because the lines below index up to entry 5.
    ASSERT_EQ(cxf.mMeasurements.size(), 6u);

    // A reflectance spectrum without StartWL takes the colour specification's start.
    const cxfMeas& paper = cxf.mMeasurements[0];
    EXPECT_EQ(paper.mId, "paper");
    EXPECT_EQ(paper.mName, "Paper");
    EXPECT_EQ(paper.mInkName, "Paper");
    // Without a tint quantity the object counts as a full tint, hence 100; the prefix PAPER goes
    // with the background "Substrate".
    EXPECT_EQ(paper.mControl, "PAPER_100");
    EXPECT_EQ(paper.mStart, 380);
    EXPECT_EQ(paper.mInterval, 10);
    // The end is the wavelength of the last value, not one step past it: 380 + 35 * 10 = 730 for
    // 36 values.
    EXPECT_EQ(paper.mEnd, 730);
    ASSERT_EQ(paper.mValues.size(), 36u);
    EXPECT_NEAR(paper.mValues[10], reflectance(480), 1e-9);
    EXPECT_EQ(paper.mBackground, "Substrate");
    EXPECT_FALSE(paper.mIsColourValue);

    // The spectrum's own StartWL of 400 takes precedence over the 380 in cs1; 31 values then end
    // at 400 + 30 * 10 = 700.
    EXPECT_EQ(cxf.mMeasurements[1].mStart, 400);
    EXPECT_EQ(cxf.mMeasurements[1].mEnd, 700);

    // Emissive wins over reflectance.
    const cxfMeas& both = cxf.mMeasurements[2];
    // The start of 390 and the five values of 0.9 belong to the emissive spectrum, ending at 390 +
    // 4 * 10 = 430. The reflectance spectrum would have given 380, 730 and 0.2.
    EXPECT_EQ(both.mStart, 390);
    EXPECT_EQ(both.mEnd, 430);
    EXPECT_THAT(both.mValues, testing::Each(0.9));

    // Three colour values, with the tint quantity in the control text.
    const cxfMeas& lab = cxf.mMeasurements[3];
    EXPECT_TRUE(lab.mIsColourValue);
    EXPECT_DOUBLE_EQ(lab.mColour[0], 52.5);
    EXPECT_DOUBLE_EQ(lab.mColour[1], 61.0);
    EXPECT_DOUBLE_EQ(lab.mColour[2], -3.25);
    EXPECT_TRUE(lab.mValues.empty());
    // The quantity 30.8 is cut to 30, not rounded to 31.
    EXPECT_EQ(lab.mControl, "PAPER_30");

    // The object without ColorValues still takes up its place but loses its id, and gets the ink
    // name "out". That is why the reference to "empty" finds nothing when the ink sets are
    // resolved.
    EXPECT_EQ(cxf.mMeasurements[4].mInkName, "out");
    EXPECT_TRUE(cxf.mMeasurements[4].mId.empty());
    // One density value is not a colour: the object keeps its defaults.
    EXPECT_TRUE(cxf.mMeasurements[5].mInkName.empty());
    EXPECT_TRUE(cxf.mMeasurements[5].mControl.empty());
    EXPECT_THAT(messages, HasSubstr("neither emission or reflectance spectrum found, looking for color value\n"));
    EXPECT_THAT(messages, HasSubstr("not a color value\n"));
}

// Same fixture as before, read with the inverted flag, which turns a tint into 100 minus the tint.
// The missing quantity counts as 100 and becomes 0. For 30.8 the cut to 30 comes first and gives
// 70; subtracting first would leave 69.2 and so 69.
TEST(CxFRead, InvertedTintsCountFromTheSolid)
{
    const ReadCxF read("ink.cxf", mainFixture(), true);
    ASSERT_EQ(read.result, 0);
    const qorCxF& cxf = read.cxf;
    EXPECT_EQ(cxf.mMeasurements[0].mControl, "PAPER_0");
    EXPECT_EQ(cxf.mMeasurements[3].mControl, "PAPER_70");
}

TEST(CxFRead, InkSetsResolveTheirReferences)
{
    // The file name matters here: its stem is the fallback name for the ink set whose SpotInkName
    // is empty.
    const ReadCxF read("Library Ink.cxf", mainFixture());
    ASSERT_EQ(read.result, 0);
    const qorCxF& cxf = read.cxf;
    // The fixture holds three characterisation elements. The outer one of the nested pair has
    // neither a name nor measurement sets and adds no ink set of its own; only the one inside it
    // does.
    ASSERT_EQ(cxf.mInkSets.size(), 2u);

    const cxfInkSet& red = cxf.mInkSets[0];
    EXPECT_EQ(red.mInkName, "Spot Red");
    EXPECT_EQ(red.mSubstrateName, "Gloss");
    // The fixture gives no SubstrateType, so the default "None" remains, while the name and print
    // process come from the attributes.
    EXPECT_EQ(red.mSubstrateType, "None");
    EXPECT_EQ(red.mPrintProcess, "Offset");
    // The set without a background is left out.
    ASSERT_EQ(red.mSets.size(), 3u);

    const cxfMeasSet* substrate = setWithBackground(red, "Substrate");
    ASSERT_NE(substrate, nullptr);
    // The reference without TintLevel is left out; the one to a missing object stays a
    // reference but resolves nothing, as does the one to the object without colour values.
    ASSERT_EQ(substrate->mRefs.size(), 4u);
    // A tint is cut to a whole number as soon as the reference is read, 37.9 to 37, and the
    // control text is built from that whole number.
    EXPECT_FLOAT_EQ(substrate->mRefs[1].mTint, 37.0f);
    // Of the four references, paper and t38 resolve. The ones to "empty" and "nowhere" drop out
    // here but stay in mRefs, so the two vectors must not be walked with a common index.
    ASSERT_EQ(substrate->mMeasurements.size(), 2u);
    EXPECT_EQ(substrate->mMeasurements[0].mControl, "PAPER_0");
    const cxfMeas& tint37 = substrate->mMeasurements[1];
    EXPECT_EQ(tint37.mControl, "PAPER_37");
    EXPECT_FLOAT_EQ(tint37.mTint, 37.0f);
    // The ink name and background now come from the ink set, while the name, id and values still
    // come from the colour object. In mMeasurements the same object carries what was read from the
    // object alone.
    EXPECT_EQ(tint37.mInkName, "Spot Red");
    EXPECT_EQ(tint37.mName, "Red 38");
    EXPECT_EQ(tint37.mBackground, "Substrate");
    EXPECT_EQ(tint37.mValues, cxf.mMeasurements[1].mValues);

    // Tint 100 was listed in the set, but its object has no colour values, so there is no
    // measurement to find.
    EXPECT_EQ(red.find("PAPER_100"), nullptr);
    ASSERT_NE(red.find("PAPER_37"), nullptr);
    EXPECT_EQ(red.find("PAPER_37")->mId, "t38");
    // The lookup by control text is case-sensitive.
    EXPECT_EQ(red.find("paper_37"), nullptr);

    // A background other than the three known ones gives the doubled underscore.
    const cxfMeasSet* black = setWithBackground(red, "Black");
    ASSERT_NE(black, nullptr);
    ASSERT_EQ(black->mMeasurements.size(), 1u);
    EXPECT_EQ(black->mMeasurements[0].mControl, "PAPER__50");
    EXPECT_EQ(black->mMeasurements[0].mBackground, "Black");
    // Two sets hold a tint of 50 over something black. Only "process_black" gives the BLACK
    // prefix, and the id "both" shows that the search did not land on the t38 measurement of the
    // "Black" set.
    ASSERT_NE(red.find("BLACK_50"), nullptr);
    EXPECT_EQ(red.find("BLACK_50")->mId, "both");

    // The nested characterisation with an empty name takes the file's name.
    const cxfInkSet& nested = cxf.mInkSets[1];
    // The background "process_grey" gives the prefix GREY, as "process_black" gives BLACK.
    ASSERT_NE(nested.find("GREY_100"), nullptr);
    EXPECT_EQ(nested.find("GREY_100")->mInkName, "Library Ink");
}

TEST(CxFRead, FilesThatAreNotCxFAreRefused)
{
    TempDir dir;
    // The last case has the right root element but is cut off before any object, so a recognised
    // root alone does not make a file acceptable.
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"other root", "<?xml version=\"1.0\"?><Palette><Colour/></Palette>"},
        {"not XML", "CGATS.17\nBEGIN_DATA\n1 2 3\nEND_DATA\n"},
        {"empty file", ""},
        {"no objects, broken", "<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\"><cc:Resources>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.write("bad.cxf", c.bytes);
        qorCxF cxf;
        // Old entries are put in first, so the check for an empty vector proves that a refused
        // file clears them and does not merely leave a new reader empty.
        cxf.mMeasurements.resize(3);
        testing::internal::CaptureStderr();
        EXPECT_EQ(cxf.read(path.string(), false), 1);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("This is not a CxF file, ignoring it...\n"));
        EXPECT_TRUE(cxf.mMeasurements.empty());
        EXPECT_TRUE(cxf.mInkSets.empty());
    }
    qorCxF cxf;
    testing::internal::CaptureStderr();
    // A file that does not exist gives the same result, 1, as one with the wrong contents.
    EXPECT_EQ(cxf.read((dir.path() / "missing.cxf").string(), false), 1);
    // The text is dropped, but the call is needed to end the capture; a later CaptureStderr()
    // would abort while one is still open.
    testing::internal::GetCapturedStderr();
}

// A tag collection whose end tag does not match breaks the parse; the reader writes a copy
// without the collections beside the file and reads that. A collection written on one line is
// dropped alone, never together with the objects that follow it.
TEST(CxFRead, MismatchedTagCollectionIsCleanedIntoACopy)
{
    // Three shapes of tag collection: complete on one line, spread over lines with the mismatched
    // end tag, and self-closing. A clean-up that looked for a closing tag after the first or third
    // shape could swallow the objects behind it.
    const std::string objects =
        object("a", "First", reflectanceValues(flatText(36, 0.5)),
               "        <cc:TagCollection Name=\"inline\"><cc:Tag Name=\"k\" Value=\"v\"/></cc:TagCollection>\n") +
        object("b", "Second", reflectanceValues(flatText(36, 0.25)),
               "        <cc:TagCollection Name=\"broken\">\n"
               "          <cc:Tag Name=\"k\" Value=\"v\"></cc:Tagg>\n"
               "        </cc:TagCollection>\n") +
        object("c", "Third", reflectanceValues(flatText(36, 0.125)), "        <cc:TagCollection/>\n");
    const ReadCxF read("tags.cxf", cxfDocument(objects));
    ASSERT_EQ(read.result, 0);
    const qorCxF& cxf = read.cxf;
    const std::string& messages = read.messages;
    const std::filesystem::path& path = read.path;
    // No message about errors means the parse of the cleaned copy succeeded. Had the reader gone
    // on with the recovered first parse, it would have printed "We found some errors but we are
    // proceeding...".
    EXPECT_THAT(messages, testing::Not(HasSubstr("errors")));

    // The suffix is added to the whole name, extension included: tags.cxf becomes
    // tags.cxfchanged.cxf.
    const std::filesystem::path copy = path.string() + "changed.cxf";
    ASSERT_TRUE(std::filesystem::exists(copy));
    const std::string cleaned = lumivane_test::readFile(copy);
    EXPECT_THAT(cleaned, testing::Not(HasSubstr("TagCollection")));
    // The mismatched tag sat inside the collection, so it has to vanish with it, or the copy would
    // break in the same place.
    EXPECT_THAT(cleaned, testing::Not(HasSubstr("cc:Tagg")));
    ASSERT_EQ(cxf.mMeasurements.size(), 3u);
    EXPECT_EQ(cxf.mMeasurements[0].mId, "a");
    EXPECT_EQ(cxf.mMeasurements[1].mId, "b");
    EXPECT_EQ(cxf.mMeasurements[2].mId, "c");
    EXPECT_DOUBLE_EQ(cxf.mMeasurements[2].mValues[0], 0.125);
}

TEST(CxFRead, OtherParseErrorsKeepWhatWasRead)
{
    // Cut off inside the second object: the first is still read.
    std::string text = cxfDocument(object("a", "First", reflectanceValues(flatText(36, 0.5))) +
                                   object("b", "Second", reflectanceValues(flatText(36, 0.25))));
    // Forty characters from "Second" end the text in the middle of the CreationDate start tag,
    // before the second object's colour values. The first object is complete by then.
    text.resize(text.find("Second") + 40);
    const ReadCxF read("cut.cxf", text);
    EXPECT_EQ(read.result, 0);
    const qorCxF& cxf = read.cxf;
    const std::filesystem::path& path = read.path;
    EXPECT_THAT(read.messages, HasSubstr("We found some errors but we are proceeding...\n"));
    // At least one, not exactly one: the test leaves open whether the half-read second object
    // counts as a measurement.
    ASSERT_GE(cxf.mMeasurements.size(), 1u);
    EXPECT_EQ(cxf.mMeasurements[0].mId, "a");
    // The clean-up is meant for broken tag collections. This damage has nothing to do with them,
    // so no copy may appear.
    EXPECT_FALSE(std::filesystem::exists(path.string() + "changed.cxf"));
}

// Spectra at the file's increment come out on the 10 nm grid, never longer than a SPECTRUM.
TEST(CxFRead, SpectraFollowTheFilesIncrementOntoTheTenNanometreGrid)
{
    // The expected end is where the file's samples stop, unless the limit of 120 values comes
    // first. For 5 nm, 380 + 80 * 5 = 780 and (780 - 380) / 10 + 1 = 41 values; for 20 nm, 380 +
    // 18 * 20 = 740 and 37 values. The 200 values at 10 nm are cut to 120, ending at 1570.
    struct Case {
        const char* what;
        int increment;
        int count;
        size_t expectedValues;
        int expectedEnd;
    } const cases[] = {
        {"1 nm, 401 values", 1, 401, 41, 780},
        {"5 nm", 5, 81, 41, 780},
        {"20 nm", 20, 19, 37, 740},
        {"10 nm, longer than a record", 10, 200, 120, 380 + 119 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string range =
            "<cc:WavelengthRange StartWL=\"380\" Increment=\"" + std::to_string(c.increment) + "\"/>";
        const std::string text =
            cxfDocument(object("s", "S", reflectanceValues(spectrumText(380, c.increment, c.count))), "", range);
        TempDir dir;
        const auto path = dir.write("grid.cxf", text);
        qorCxF cxf;
        ASSERT_EQ(cxf.read(path.string(), false), 0);
        ASSERT_EQ(cxf.mMeasurements.size(), 1u);
        const cxfMeas& meas = cxf.mMeasurements[0];
        // The interval describes the converted values, so it is 10 whatever increment the file
        // declares.
        EXPECT_EQ(meas.mInterval, 10);
        EXPECT_EQ(meas.mStart, 380);
        EXPECT_EQ(meas.mEnd, c.expectedEnd);
        ASSERT_EQ(meas.mValues.size(), c.expectedValues);
        // Linear interpolation of a smooth curve sampled at 20 nm stays within a few thousandths.
        const double tolerance = c.increment == 20 ? 5e-3 : 1e-9;
        // At 1 and 5 nm each grid point is one of the file's own samples, hence the tight
        // tolerance. At 20 nm the odd k fall midway between two samples, where linear
        // interpolation is off by at most about 20 * 20 / 8 * 0.35 / 8100, or 0.0022.
        for (size_t k = 0; k < meas.mValues.size(); ++k)
            EXPECT_NEAR(meas.mValues[k], reflectance(380.0 + 10.0 * double(k)), tolerance) << "k=" << k;
    }
}

TEST(CxFBinding, ColourValuesByKind)
{
    // The order of these nine elements sets the entry numbers used in the cases below. The Adobe
    // RGB entry carries the edge cases: 70000 is over the 16-bit range and is limited to 65535,
    // 3.7 is cut to 3, and the optional alpha follows as a fourth value with its fraction intact.
    const std::string values = R"(        <cc:ColorValues>
          <cc:ColorSRGB ColorSpecification="cs1"><cc:R>10</cc:R><cc:G>20</cc:G><cc:B>30</cc:B></cc:ColorSRGB>
          <cc:ColorAdobeRGB ColorSpecification="cs1"><cc:R>70000</cc:R><cc:G>2</cc:G><cc:B>3.7</cc:B><cc:Alpha>0.5</cc:Alpha></cc:ColorAdobeRGB>
          <cc:ColorCIELCh ColorSpecification="cs1"><cc:L>50</cc:L><cc:C>20</cc:C><cc:H>270</cc:H></cc:ColorCIELCh>
          <cc:ColorCIExyY ColorSpecification="cs1"><cc:x>0.3</cc:x><cc:y>0.4</cc:y><cc:Y>18</cc:Y></cc:ColorCIExyY>
          <cc:ColorCIELuv ColorSpecification="cs1"><cc:L>40</cc:L><cc:U>1</cc:U><cc:V>2</cc:V></cc:ColorCIELuv>
          <cc:ColorDensity ColorSpecification="cs1"><cc:Density>1.5</cc:Density></cc:ColorDensity>
          <cc:CustomSpectrum ColorSpecification="cs1"><cc:SpectralPoint Wavelength="400">0.1</cc:SpectralPoint><cc:SpectralPoint Wavelength="500">0.2</cc:SpectralPoint></cc:CustomSpectrum>
          <cc:TransmittanceSpectrum ColorSpecification="cs1" StartWL="380">0.5 0.6</cc:TransmittanceSpectrum>
          <cc:PrivateSpectrum ColorSpecification="cs1">1 2 3</cc:PrivateSpectrum>
        </cc:ColorValues>
)";
    const std::string text = cxfDocument(object("o", "O", values) + object("p", "P", ""));
    cc::CxF cxf;
    ASSERT_EQ(cxf.loadMemory(text.data(), text.size()), cc::kCxFNoError);
    ASSERT_EQ(cxf.get_SizeOfObject(), 2u);
    // Counts the ColorValues elements of an object, not the colours in them: 1 here, although it
    // holds nine entries. An object without the element, or an index past the last object, gives
    // 0.
    EXPECT_EQ(cxf.get_ColorValues_count(0), 1);
    EXPECT_EQ(cxf.get_ColorValues_count(1), 0);
    EXPECT_EQ(cxf.get_ColorValues_count(7), 0);
    EXPECT_EQ(cxf.get_ColorValues(0).entries.size(), 9u);

    struct Case {
        size_t entry;
        cc::ColorValueKind kind;
        std::vector<double> values;
    } const cases[] = {
        {0, cc::ColorValueKind::ColorSRGB, {10, 20, 30}},
        {1, cc::ColorValueKind::ColorAdobeRGB, {65535, 2, 3, 0.5}},
        {2, cc::ColorValueKind::ColorCIELCh, {50, 20, 270}},
        {3, cc::ColorValueKind::ColorCIExyY, {0.3, 0.4, 18}},
        {4, cc::ColorValueKind::ColorCIELuv, {40, 1, 2}},
        {5, cc::ColorValueKind::ColorDensity, {1.5}},
        {6, cc::ColorValueKind::CustomSpectrum, {0.1, 0.2}},
        {7, cc::ColorValueKind::TransmittanceSpectrum, {0.5, 0.6}},
        {8, cc::ColorValueKind::Other, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Starts as a kind that none of the cases expects, so a call that failed to set it could
        // not pass.
        cc::ColorValueKind kind = cc::ColorValueKind::ReflectanceSpectrum;
        EXPECT_EQ(cxf.colorValuesToVector(0, c.entry, &kind), c.values);
        EXPECT_EQ(kind, c.kind);
        // The inverse lookup gives the entry number back because each kind occurs once in this
        // object. A kind that is not there gives -1.
        EXPECT_EQ(cxf.indexOfColorSpace(0, c.kind), int(c.entry));
    }
    EXPECT_EQ(cxf.indexOfColorSpace(0, cc::ColorValueKind::ColorCIELab), -1);
    // Requests outside the data give empty results instead of failing: entry 9 is one past the
    // last, object 1 has no colour values, object 0 has no reflectance spectrum, and object 3 does
    // not exist.
    EXPECT_TRUE(cxf.colorValuesToVector(0, 9).empty());
    EXPECT_TRUE(cxf.colorValuesToVector(1, 0).empty());
    EXPECT_TRUE(cxf.get_ReflectanceSpectrum(0).values.empty());
    EXPECT_TRUE(cxf.get_EmissiveSpectrum(3).values.empty());
    ASSERT_EQ(cxf.colorSpecifications().size(), 1u);
    EXPECT_EQ(cxf.colorSpecifications()[0].StartWL, 380);
    EXPECT_EQ(cxf.colorSpecifications()[0].Increment, 10);
}

// Outside input never reaches the network or the file system through entities, and entity
// definitions are never expanded into values: a file that declares entities is refused.
TEST(CxFBinding, EntitiesAreNeitherLoadedNorExpanded)
{
    TempDir dir;
    // The file really exists and can be read, so a parser that did load external entities would
    // have something to bring in.
    const auto secret = dir.write("secret.txt", "SECRET-CONTENT");
    std::string laughs = "<!ENTITY l0 \"ha\">";
    // Each level repeats the one below it four times, so l11 would expand to 4 to the power of 11,
    // or 4194304, copies of "ha", about 8 MB from a few hundred bytes.
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) +
                  ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";\">";
    // The entities are used in three places: an id attribute, the text of a spectrum and the name
    // of an ink.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE cc:CxF [" + laughs + "<!ENTITY ext SYSTEM \"file://" + secret.string() +
        "\">]>\n<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\"><cc:Resources><cc:ObjectCollection>"
        "<cc:Object ObjectType=\"Standard\" Id=\"x&l11;\" Name=\"n\"><cc:ColorValues>"
        "<cc:ReflectanceSpectrum ColorSpecification=\"cs1\" StartWL=\"380\">0.5 &ext; &l11; "
        "0.5</cc:ReflectanceSpectrum>"
        "</cc:ColorValues></cc:Object></cc:ObjectCollection></cc:Resources>"
        "<cc:CustomResources><SpotInkCharacterisation SpotInkName=\"&ext;&l11;\"/></cc:CustomResources></cc:CxF>";
    cc::CxF cxf;
    // The return value is not looked at; what counts is that no object comes out.
    cxf.loadMemory(text.data(), text.size());
    EXPECT_EQ(cxf.get_SizeOfObject(), 0u);

    const auto path = dir.write("entities.cxf", text);
    std::vector<cxfInkSet> inkSets;
    // The ink-set reader takes the path and is called separately, so the refusal has to hold for
    // it as well.
    parseSpotInkCharacterisationSets(path.string(), inkSets);
    EXPECT_TRUE(inkSets.empty());
}

TEST(CxFInkSet, ClearRestoresTheDefaults)
{
    // Every field is first moved off its default. The ink name goes back to empty, while the three
    // descriptive fields go back to the text "None".
    cxfInkSet inkSet;
    inkSet.mInkName = "x";
    inkSet.mSubstrateName = inkSet.mSubstrateType = inkSet.mPrintProcess = "y";
    inkSet.mSets.resize(2);
    inkSet.clear();
    EXPECT_TRUE(inkSet.mInkName.empty());
    EXPECT_EQ(inkSet.mSubstrateName, "None");
    EXPECT_EQ(inkSet.mSubstrateType, "None");
    EXPECT_EQ(inkSet.mPrintProcess, "None");
    EXPECT_TRUE(inkSet.mSets.empty());
}

namespace {

// A display look-up image: one row of `width` pixels, four 16-bit samples, each channel rising
// linearly from 0 to 65535 across the row.
void linearLookup(Bitmap& bitmap, int width)
{
    // The fill below writes four 16-bit samples per pixel, which has to match the 4 and 16 given
    // here.
    bitmap.setData(width, 1, 4, 16, nullptr, true);
    auto* samples = reinterpret_cast<uint16_t*>(bitmap.getData());
    // The division by width - 1 makes the last pixel exactly 65535, so width has to be at least 2.
    // At a width of 256 the step is exactly 257.
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c)
            samples[x * 4 + c] = static_cast<uint16_t>(std::lround(65535.0 * x / (width - 1)));
}

} // namespace

TEST(CxFSwatch, PerfectWhiteThroughIdentityMatrixReadsTheLastPixel)
{
    Bitmap bitmap;
    linearLookup(bitmap, 2048);
    PixelAccessNearestNeighbor lookup(bitmap, 0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    cxfMeas white;
    white.mStart = 380;
    white.mInterval = 10;
    white.mEnd = 730;
    // The 36 values have to fit the grid set above: 380 + 35 * 10 = 730.
    white.mValues.assign(36, 1.0);
    white.makeRGBSwatch(nullptr, lookup, identity);
    // Y is 1 for a perfect white, so the green channel reads the very end of the ramp. Reading one
    // pixel past the end would find nothing, which is the edge this test guards.
    EXPECT_EQ(white.mSwatch[1], 255);
    // D50 white: X 0.9642 and Z 0.8249 land inside the ramp.
    EXPECT_NEAR(white.mSwatch[0], 0.9642 * 255, 1.5);
    EXPECT_NEAR(white.mSwatch[2], 0.8249 * 255, 1.5);

    // The copy brings the white swatch along, so the zeros prove that the swatch was written anew.
    cxfMeas black = white;
    black.mValues.assign(36, 0.0);
    black.makeRGBSwatch(nullptr, lookup, identity);
    EXPECT_THAT(black.mSwatch, testing::ElementsAre(0, 0, 0));

    // A matrix column picks where each channel reads: Y alone drives all three here.
    const float fromY[9] = {0, 0, 0, 0.5f, 0.25f, 2.0f, 0, 0, 0};
    white.makeRGBSwatch(nullptr, lookup, fromY);
    EXPECT_NEAR(white.mSwatch[0], 127, 1);
    EXPECT_NEAR(white.mSwatch[1], 63, 1);
    EXPECT_EQ(white.mSwatch[2], 255);
}

TEST(CxFSwatch, RecordsWithoutAUsableSpectrumStayBlackAndNeverOverrun)
{
    Bitmap bitmap;
    linearLookup(bitmap, 256);
    PixelAccessNearestNeighbor lookup(bitmap, 0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    cxfMeas colour;
    colour.mIsColourValue = true;
    // A leftover value, to show that a record without a spectrum is set to black and not just
    // skipped.
    colour.mSwatch[0] = 9;
    colour.makeRGBSwatch(nullptr, lookup, identity);
    EXPECT_THAT(colour.mSwatch, testing::ElementsAre(0, 0, 0));

    // More values than a SPECTRUM holds: the first 120 are used.
    cxfMeas longOne;
    longOne.mStart = 380;
    longOne.mInterval = 10;
    longOne.mValues.assign(401, 1.0);
    longOne.makeRGBSwatch(nullptr, lookup, identity);
    // Copied from the long record and cut to 120 values, so the two differ only in what lies
    // beyond the limit.
    cxfMeas fitting = longOne;
    fitting.mValues.resize(120);
    fitting.makeRGBSwatch(nullptr, lookup, identity);
    EXPECT_EQ(std::vector<int>(longOne.mSwatch, longOne.mSwatch + 3),
              std::vector<int>(fitting.mSwatch, fitting.mSwatch + 3));
    // Without this, two black swatches would satisfy the comparison above.
    EXPECT_GT(longOne.mSwatch[1], 0);

    // An empty look-up image reads nothing.
    Bitmap empty;
    empty.setData(0, 0, 4, 16, nullptr, true);
    PixelAccessNearestNeighbor none(empty, 0);
    // longOne still has a swatch that is not black from the call before, so the zeros show that a
    // failed lookup also overwrites it.
    longOne.makeRGBSwatch(nullptr, none, identity);
    EXPECT_THAT(longOne.mSwatch, testing::ElementsAre(0, 0, 0));
}

TEST(PixelAccess, NearestNeighbourRoundsAndScalesSamples)
{
    Bitmap bitmap;
    bitmap.setData(3, 2, 3, 8, nullptr, true);
    // Each byte holds its own index, so a value read back tells which sample it came from. Pixel
    // (x, y) starts at byte (y * 3 + x) * 3.
    for (size_t i = 0; i < bitmap.getByteCount(); ++i)
        bitmap.getData()[i] = static_cast<uint8_t>(i);
    PixelAccessNearestNeighbor access(bitmap, 0);
    EXPECT_EQ(access.width(), 3);

    FloatPixel pixel(4);
    // The coordinates round to the nearest pixel, 1.6 to 2 and 0.4 to 0, which is bytes 6 to 8.
    // The factor 257 stretches 8-bit samples to 16 bits: 255 * 257 = 65535.
    ASSERT_TRUE(access.getPixelAt(1.6f, 0.4f, pixel)); // pixel (2, 0)
    EXPECT_FLOAT_EQ(pixel.values[0], 6 * 257.0f);
    EXPECT_FLOAT_EQ(pixel.values[2], 8 * 257.0f);
    ASSERT_TRUE(access.getPixelAt(0.0f, 0.6f, pixel)); // pixel (0, 1)
    EXPECT_FLOAT_EQ(pixel.values[0], 9 * 257.0f);

    // A marker that no sample can have. The failed reads below have to leave it alone, so callers
    // may rely on the pixel being unchanged when the result is false.
    pixel.values[0] = -1.0f;
    // The limit applies after rounding: 2.5 becomes 3, one past the last column, and 1.5 becomes
    // 2, one past the last row. A NaN coordinate is refused too.
    EXPECT_FALSE(access.getPixelAt(2.5f, 0.0f, pixel));
    EXPECT_FALSE(access.getPixelAt(0.0f, 1.5f, pixel));
    EXPECT_FALSE(access.getPixelAt(-1.6f, 0.0f, pixel));
    EXPECT_FALSE(access.getPixelAt(std::nanf(""), 0.0f, pixel));
    EXPECT_FLOAT_EQ(pixel.values[0], -1.0f);

    Bitmap floats;
    floats.setData(1, 1, 1, 32, nullptr, true);
    const float value = 0.25f;
    // Copied bytewise because the buffer is handed out as bytes; 32-bit samples are read as floats
    // and, unlike the integer ones, not scaled.
    std::memcpy(floats.getData(), &value, sizeof value);
    PixelAccessNearestNeighbor floatAccess(floats, 0);
    ASSERT_TRUE(floatAccess.getPixelAt(0.0f, 0.0f, pixel));
    EXPECT_FLOAT_EQ(pixel.values[0], 0.25f);
}

TEST(CxFInkSet, CharacterisationReaderOnItsOwn)
{
    // One entry is there beforehand, to show that the reader appends to the vector and does not
    // clear it when the file cannot be read.
    std::vector<cxfInkSet> inkSets(1);
    parseSpotInkCharacterisationSets("/nonexistent/folder/file.cxf", inkSets);
    EXPECT_EQ(inkSets.size(), 1u); // an unreadable file adds nothing

    // No namespaces here, and the element name ending in Set is accepted as well. That variant is
    // not searched for nested characterisations, and one below a foreign element such as Other is
    // not found, so only "A" and "out" remain.
    const std::string text = R"(<CxF><CustomResources>
  <SpotInkCharacterisationSet SpotInkName="A" SubstrateType="Coated">
    <MeasurementSet Background="Substrate"><Measurement TintLevel="-12.7" ObjectRef="x"/></MeasurementSet>
  </SpotInkCharacterisationSet>
  <SpotInkCharacterisationSet><SpotInkCharacterisation SpotInkName="never searched"/></SpotInkCharacterisationSet>
  <Other><SpotInkCharacterisation SpotInkName="not a child"/></Other>
  <SpotInkCharacterisation SpotInkName="out"/>
</CustomResources></CxF>)";
    inkSets.clear();
    parseSpotInkCharacterisationSetsFromMemory(text.data(), text.size(), inkSets);
    ASSERT_EQ(inkSets.size(), 2u);
    EXPECT_EQ(inkSets[0].mInkName, "A");
    EXPECT_EQ(inkSets[0].mSubstrateType, "Coated");
    ASSERT_EQ(inkSets[0].mSets.size(), 1u);
    ASSERT_EQ(inkSets[0].mSets[0].mRefs.size(), 1u);
    // The cut goes towards zero, also below it: -12.7 gives -12, not -13.
    EXPECT_FLOAT_EQ(inkSets[0].mSets[0].mRefs[0].mTint, -12.0f);
    EXPECT_EQ(inkSets[1].mInkName, "out");
}

// An ink named "out" is never resolved against the colour objects.
TEST(CxFRead, InkSetNamedOutIsPassedOver)
{
    // The reference points to an object that exists and has a spectrum, so the name "out" is the
    // only reason left for it not to resolve.
    const std::string custom = R"(  <cc:CustomResources><x:SpotInkCharacterisation xmlns:x="urn:x" SpotInkName="out">
    <x:MeasurementSet Background="Substrate"><x:Measurement TintLevel="100" ObjectRef="a"/></x:MeasurementSet>
  </x:SpotInkCharacterisation></cc:CustomResources>
)";
    const ReadCxF read("o.cxf", cxfDocument(object("a", "A", reflectanceValues(flatText(36, 0.5))), custom));
    ASSERT_EQ(read.result, 0);
    const qorCxF& cxf = read.cxf;
    ASSERT_EQ(cxf.mInkSets.size(), 1u);
    ASSERT_EQ(cxf.mInkSets[0].mSets.size(), 1u);
    // The reference itself is still read and kept; only the step that turns it into a measurement
    // is passed over.
    EXPECT_EQ(cxf.mInkSets[0].mSets[0].mRefs.size(), 1u);
    EXPECT_TRUE(cxf.mInkSets[0].mSets[0].mMeasurements.empty());
    EXPECT_EQ(cxf.mInkSets[0].find("PAPER_100"), nullptr);
}

// When the cleaned copy cannot be written, what the first parse recovered is kept.
TEST(CxFRead, UnwritableCleanCopyKeepsTheRecoveredObjects)
{
    // The broken collection comes after the colour values, so the first parse has the whole
    // spectrum before it meets the error.
    const std::string objects =
        object("a", "First", reflectanceValues(flatText(36, 0.5)),
               "        <cc:TagCollection>\n          <cc:Tag Name=\"k\"></cc:Tagg>\n        </cc:TagCollection>\n");
    TempDir dir;
    const auto path = dir.write("locked.cxf", cxfDocument(objects));
    // A folder of that name makes opening the copy for writing fail, whatever rights the test runs
    // with.
    std::filesystem::create_directory(path.string() + "changed.cxf"); // the copy's name is taken
    qorCxF cxf;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cxf.read(path.string(), false), 0);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("We found some errors but we are proceeding...\n"));
    ASSERT_EQ(cxf.mMeasurements.size(), 1u);
    EXPECT_EQ(cxf.mMeasurements[0].mId, "a");
}

// The measured colours of a channel keep 31 values from 400 nm in 10 nm steps, whatever
// grid the file measured on: values below 400 nm are skipped, a 5 nm grid gives every
// second value, a short spectrum is filled with 1.0 and a long one cut.
TEST(CxFSpectrum, MeasuredColoursTakeThirtyOneValuesFrom400nm)
{
    // In the first case 400 nm is the fifth value, and every second one from there reaches 400 +
    // 30 * 10 = 700. A start above 400 nm is not filled up at the front: 410 stays first and the
    // 30th is 710. An interval of 0 means no thinning, so 40 values are simply cut after 31.
    const struct {
        const char* what;
        int32_t start, interval;
        size_t count;
        double first, last; // the wavelengths of the 0th and 30th values kept; 0: filled with 1.0
    } cases[] = {
        {"380 nm in 5 nm steps", 380, 5, 81, 400, 700},
        {"380 nm in 10 nm steps", 380, 10, 36, 400, 700},
        {"400 nm in 10 nm steps, 21 values", 400, 10, 21, 400, 0},
        {"410 nm: nothing is skipped above 399 nm", 410, 10, 31, 410, 710},
        {"no interval: taken as they come", 400, 0, 40, 400, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cxfMeas meas;
        meas.mStart = c.start;
        meas.mInterval = c.interval;
        // Each value is its own wavelength, so the kept ones show where they came from.
        const int32_t step = c.interval > 0 ? c.interval : 10;
        for (size_t k = 0; k < c.count; ++k)
            meas.mValues.push_back(c.start + static_cast<double>(k) * step);
        const std::vector<float> spectrum = spectrumFrom400nm(meas);
        ASSERT_EQ(spectrum.size(), 31u);
        EXPECT_FLOAT_EQ(spectrum[0], static_cast<float>(c.first));
        if (c.last > 0) {
            EXPECT_FLOAT_EQ(spectrum[30], static_cast<float>(c.last));
            // Neighbouring values lie 10 nm apart, which would be 5 if the 5 nm grid were not
            // thinned.
            EXPECT_FLOAT_EQ(spectrum[1] - spectrum[0], 10.0f);
        } else {
            // The 21 measured values run from 400 to 600 nm, so index 20 is the last real one and
            // the ten after it are fill.
            EXPECT_FLOAT_EQ(spectrum[20], 600.0f);
            for (size_t k = 21; k < 31; ++k)
                EXPECT_FLOAT_EQ(spectrum[k], 1.0f) << k;
        }
    }
    // A default record has no values, so all 31 are fill; the length does not depend on the input.
    EXPECT_EQ(spectrumFrom400nm(cxfMeas{}), std::vector<float>(31, 1.0f)) << "no values at all";
}
