// The value grammar of UI descriptions, colour texts, the UI scale, box geometry,
// action placeholders and the splitter.
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Restores the process-wide scale after each test.
class ScaleGuard : public ::testing::Test {
protected:
    // The scale and the flag are static members shared by the whole process, so a test that
    // changed them and left them so would alter the results of later ones.
    void SetUp() override { saved = uiScaler::mScale, savedHigh = uiScaler::mHighDPI; }
    void TearDown() override { uiScaler::mScale = saved, uiScaler::mHighDPI = savedHigh; }
    void setScale(float s) { uiScaler::mScale = s; }
    float saved = 1;
    bool savedHigh = false;
};

using Readers = ScaleGuard;

TEST_F(Readers, IntegerAndFloatExpressionsAtScaleOne)
{
    setScale(1);
    struct Case {
        const char* text;
        int parent;
        int want;
    };
    // Terms are summed with or without a plus sign, and percentages are taken of the parent: 50%
    // of 300 less 90 is 60. A term with an unknown suffix counts as 0, so "50%+10px" is 150.
    // Reading stops after ten terms, which is why twelve ones give 10. Fractions are cut before
    // the percentage is applied, so "12.5%" of 200 is 12% of it, 24. A result too large for an int
    // is held at the maximum.
    const Case cases[] = {
        {"50%-90", 300, 60},
        {"100%-10", 300, 290},
        {"10px", 300, 0},
        {"-50%", 300, -150},
        {"50%", 301, 150},
        {"10 20", 300, 30},
        {"10+20", 300, 30},
        {"+10 +20", 300, 30},
        {"10-5", 300, 5},
        {"--3", 300, -3},
        {"50%+10px", 300, 150},
        {" ", 300, 0},
        {"1+1+1+1+1+1+1+1+1+1+1+1", 300, 10},
        {"12.9", 300, 12},
        {"12.5%", 200, 24},
        {"abc", 300, 0},
        {"99999999999%", 2000000000, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(intValue(c.text, 7, c.parent), c.want) << c.text;
        // At scale 1 the scaled reader agrees, negative terms included.
        EXPECT_EQ(intValueScaled(c.text, 7, c.parent), c.want) << c.text;
    }
    // Null and empty text give the default, unlike the single space in the table, which is read as
    // an expression worth 0.
    EXPECT_EQ(intValue(nullptr, 7, 300), 7);
    EXPECT_EQ(intValue("", 7, 300), 7);

    // The float reader keeps fractions, so 12.5% of 200 is 25 here and not 24, and it accepts a
    // trailing f.
    EXPECT_FLOAT_EQ(floatValue("12.9", 0, 1), 12.9f);
    EXPECT_FLOAT_EQ(floatValue("2.5f", 0, 1), 2.5f);
    EXPECT_FLOAT_EQ(floatValue("12.5%", 0, 200), 25.0f);
    EXPECT_FLOAT_EQ(floatValue("", 3.5f, 200), 3.5f);
}

TEST_F(Readers, ScaledReadersScaleTermsButNotThePercentage)
{
    // At scale 2, "50%+10" of 300 is 150 + 10 * 2 = 170. The parent's size is taken as already
    // scaled, so scaling the percentage as well would give 320. Defaults are in unscaled units and
    // are doubled too.
    setScale(2);
    EXPECT_EQ(intValueScaled("50%+10", 0, 300), 170);
    EXPECT_EQ(intValueScaled("", 8, 300), 16);
    EXPECT_EQ(intValueScaled(nullptr, 8, 300), 16);
    EXPECT_FLOAT_EQ(floatValueScaled("50%+10", 0, 300), 170.0f);
    EXPECT_FLOAT_EQ(floatValueScaled("", 2.5f, 300), 5.0f);
}

TEST(ParseNumber, ConsumedCountsSkippedCharactersAndStopsAtStrangeOnes)
{
    // Starting at -1, which is no valid count, shows that the parser really writes the value.
    int consumed = -1;
    // The count of 7 is two spaces, the sign and the four characters of 12.7. The fraction is
    // consumed even when it is dropped from the value; otherwise the next term would start at
    // ".7".
    EXPECT_FLOAT_EQ(parseNumber("  -12.7 rest", consumed, false), -12.0f);
    EXPECT_EQ(consumed, 7);
    EXPECT_FLOAT_EQ(parseNumber("  -12.7 rest", consumed, true), -12.7f);
    // A number followed by a character the grammar doesn't know is refused as a whole, with
    // nothing consumed, and not read as 12. A caller that loops over terms has to stop when the
    // count is 0.
    EXPECT_FLOAT_EQ(parseNumber("12*3", consumed, true), 0.0f);
    EXPECT_EQ(consumed, 0);
    EXPECT_FLOAT_EQ(parseNumber(".", consumed, true), 0.0f);
    EXPECT_EQ(consumed, 1);
    EXPECT_FLOAT_EQ(parseNumber("+ ", consumed, true), 0.0f);
    EXPECT_EQ(consumed, 0);
}

TEST(AttributeReaders, AttributeAndContentReaders)
{
    // The unrecognised values are read below with a default of true, so false can only come from
    // the value itself. The default is used when the attribute is absent.
    myXmlDoc doc("<e t1='true' t2='1' f1='True' f2='yes' f3='0' f4='' s='' c='red' n='50%'>"
                 "<name>abc</name><count>42x</count><flag>1</flag><empty/></e>");
    ASSERT_NE(doc.mDoc, nullptr);
    xmlNodePtr e = xmlDocGetRootElement(doc.mDoc);
    EXPECT_TRUE(boolProp(e, "t1", false));
    EXPECT_TRUE(boolProp(e, "t2", false));
    for (const char* name : {"f1", "f2", "f3", "f4"})
        EXPECT_FALSE(boolProp(e, name, true)) << name;
    EXPECT_TRUE(boolProp(e, "absent", true));
    // An empty attribute is a value for the string reader and replaces the default, whereas the
    // integer reader falls back to its default on empty text.
    EXPECT_EQ(stringProp(e, "s", "dflt"), "");
    EXPECT_EQ(stringProp(e, "absent", "dflt"), "dflt");
    EXPECT_EQ(intProp(e, "n", 1, 300), 150);
    EXPECT_FLOAT_EQ(colorProp(e, "c", {}).x, 1.0f);
    EXPECT_FLOAT_EQ(colorProp(e, "absent", {0.1f, 0.2f, 0.3f, 0.4f}).w, 0.4f);

    // These starting values let the checks tell an output that was left alone from one that was
    // written.
    std::string text = "keep";
    int number = -1;
    bool flag = false;
    // The libxml2 element functions skip text nodes, so this walk still finds name, count and flag
    // if white space is put between the elements.
    xmlNodePtr name = xmlFirstElementChild(e);
    xmlNodePtr count = xmlNextElementSibling(name);
    xmlNodePtr flagNode = xmlNextElementSibling(count);
    // A node with another name gives false and leaves the output untouched, so a caller can try
    // one reader after another on the same node.
    EXPECT_FALSE(getStringContent(text, count, "name"));
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(getStringContent(text, name, "name"));
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(getIntContent(number, count, "count"));
    // Element content is read up to the first character that isn't a digit, so "42x" gives 42,
    // while the attribute grammar above turns "10px" into 0.
    EXPECT_EQ(number, 42);
    EXPECT_TRUE(getBoolContent(flag, flagNode, "flag"));
    EXPECT_TRUE(flag);
}

// The readers see an attribute's value as libxml2 gives it, in every form a tree can hold
// it: parsed plain, with references, empty, a DTD default, and built as several pieces.
TEST(AttributeReaders, ValuesAsLibxmlGivesThemInEveryForm)
{
    // The attribute d is declared with a default in the DTD and isn't written on the element, so a
    // reader that looked at the element's own attributes alone would miss it.
    myXmlDoc doc("<!DOCTYPE e [<!ATTLIST e d CDATA 'from the dtd'>]>"
                 "<e plain='12' refs='a &amp; b&#10;c &lt;d&gt;' empty='' spaced=' 7 '/>");
    ASSERT_NE(doc.mDoc, nullptr);
    xmlNodePtr e = xmlDocGetRootElement(doc.mDoc);
    // An attribute made of two texts, and one set through the tree as a single text.
    xmlAttrPtr pieces = xmlNewProp(e, BAD_CAST "pieces", BAD_CAST "3");
    // The added text has to be joined to the first one: "3" and "4" must read as "34". xmlAddChild
    // takes over the new node, so it isn't freed here.
    xmlAddChild(reinterpret_cast<xmlNodePtr>(pieces), xmlNewDocText(doc.mDoc, BAD_CAST "4"));
    xmlSetProp(e, BAD_CAST "built", BAD_CAST "5&amp;6");

    for (const char* name : {"plain", "refs", "empty", "spaced", "d", "pieces", "built", "absent"}) {
        // xmlGetProp serves as the reference. It returns null for an absent attribute and
        // otherwise a copy that the caller owns, hence the xmlFree at the end of each round.
        xmlChar* expected = xmlGetProp(e, BAD_CAST name);
        const std::string want = expected ? reinterpret_cast<const char*>(expected) : "dflt";
        EXPECT_EQ(stringProp(e, name, "dflt"), want) << name;
        // Absent and empty attributes both lead to -9; anything else must match intValue on the
        // same text and parent size.
        EXPECT_EQ(intProp(e, name, -9, 100), expected && *expected ? intValue(want.c_str(), -9, 100) : -9) << name;
        xmlFree(expected);
    }
    EXPECT_EQ(stringProp(e, "pieces", ""), "34");
    EXPECT_EQ(stringProp(e, "d", ""), "from the dtd");
    // A null node or a null name counts as an absent attribute and gives the default.
    EXPECT_EQ(stringProp(nullptr, "plain", "none"), "none");
    EXPECT_EQ(stringProp(e, nullptr, "none"), "none");
}

TEST(Colours, FormsNamesAndUnknownTexts)
{
    struct Case {
        const char* text;
        qorVector4 want;
    };
    // Percentages are divided by 100 and plain numbers by 255, alpha included: 128 becomes about
    // 0.502. Without an alpha the colour is opaque. A space after a comma is accepted.
    const Case good[] = {
        {"rgba(20%,20%,20%,80%)", {0.2f, 0.2f, 0.2f, 0.8f}},
        {"rgb(50%,50%,50%)", {0.5f, 0.5f, 0.5f, 1}},
        {"rgb(255,128,0)", {1, 128 / 255.0f, 0, 1}},
        {"rgb(255, 128, 0)", {1, 128 / 255.0f, 0, 1}},
        {"rgba(255,0,0,128)", {1, 0, 0, 128 / 255.0f}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"light grey", {0.8f, 0.8f, 0.8f, 1}},
        {"orange", {1, 0.5f, 0, 1}},
    };
    for (const Case& c : good) {
        // Output is captured anew for each text, so a warning is charged to the colour that caused
        // it. Known forms must print nothing.
        testing::internal::CaptureStderr();
        const qorVector4 got = uiColor::parseColor4(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
        EXPECT_NEAR(got.x, c.want.x, 1e-5) << c.text;
        EXPECT_NEAR(got.y, c.want.y, 1e-5) << c.text;
        EXPECT_NEAR(got.z, c.want.z, 1e-5) << c.text;
        EXPECT_NEAR(got.w, c.want.w, 1e-5) << c.text;
    }
    // Names are case-sensitive, so "Grey" fails where "grey" is known. A space before a comma, a
    // hash form and an empty text are refused too.
    for (const char* bad : {"rgb(255 ,128,0)", "Grey", "#ff8000", ""}) {
        testing::internal::CaptureStderr();
        const qorVector4 got = uiColor::parseColor4(bad);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Unknown annotation color format, default to black: ") + bad + "\n");
        // The sum takes in alpha, so an unknown text gives a fully transparent colour and not an
        // opaque black.
        EXPECT_EQ(got.x + got.y + got.z + got.w, 0.0f) << bad;
    }
    // Channels are cut, not rounded: 0.999 * 255 is 254.7 and gives 254, and 0.5 gives 127.
    EXPECT_EQ(uiColor::makeColorString({0.999f, 0, 0, 1}), "rgba(254,0,0,255)");
    EXPECT_EQ(uiColor::makeColorString({1, 0.5f, 0, 1}), "rgba(255,127,0,255)");
    const qorVector3 three = uiColor::parseColor3("cyan");
    EXPECT_EQ(three.y, 1.0f);
}

using Scale = ScaleGuard;

TEST_F(Scale, RoundsIntegersAndReverses)
{
    // At 1.5, the integer 3 becomes 4.5 and is brought down to 4, and -3 gives -4 in the same way,
    // while the float version keeps 4.5.
    setScale(1.5f);
    EXPECT_EQ(uiScaler::scaleValue(10), 15);
    EXPECT_EQ(uiScaler::scaleValue(3), 4);
    EXPECT_EQ(uiScaler::reverseScaleValue(15), 10);
    EXPECT_FLOAT_EQ(uiScaler::scaleValue(3.0f), 4.5f);
    // Negative lengths round like positive ones: the scale 1 changes no integer.
    EXPECT_EQ(uiScaler::scaleValue(-3), -4);
    EXPECT_EQ(uiScaler::reverseScaleValue(-15), -10);
    setScale(1);
    for (int v : {-7, -1, 0, 1, 12345})
        EXPECT_EQ(uiScaler::scaleValue(v), v);
}

TEST_F(Scale, ResolutionGivesScaleAndNeverZeroOrNonFinite)
{
    uiScaler::mHighDPI = true;
    uiScaler::applyResolution(150);
    EXPECT_FLOAT_EQ(uiScaler::mScale, 1.5f);
    const float bad[] = {0.0f, -96.0f, std::numeric_limits<float>::infinity(), std::nanf("")};
    for (float dpi : bad) {
        // Starting from 3 shows that the 1 was set by the call. Reversing a scale divides by it,
        // so a zero or non-finite resolution must never get through.
        uiScaler::mScale = 3;
        uiScaler::applyResolution(dpi);
        EXPECT_EQ(uiScaler::mScale, 1.0f) << dpi;
    }
    // With the flag off the resolution is ignored, so even 200 gives a scale of 1.
    uiScaler::mHighDPI = false;
    uiScaler::applyResolution(200);
    EXPECT_EQ(uiScaler::mScale, 1.0f);
    uiScaler::mScale = 2;
    uiScaler::enableDPI(false); // whatever the display answers
    EXPECT_EQ(uiScaler::mScale, 1.0f);
    EXPECT_FALSE(uiScaler::mHighDPI);
}

TEST(Split, PiecesBetweenDelimiters)
{
    // An empty piece between two delimiters is kept, but a trailing delimiter adds none, and empty
    // text gives no pieces at all.
    EXPECT_EQ(split("a,,b,", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(split("", ',').empty());
    EXPECT_EQ(split("abc", ','), (std::vector<std::string>{"abc"}));
}

TEST(Placeholders, GroupAndObjectIdsAndClickParameter)
{
    // The child has neither an id nor a group of its own, so both must be found through its
    // parent.
    auto group = std::make_shared<qorUIGroup>();
    group->mId = "tools";
    auto outer = std::make_shared<qorUIObject>(nullptr, nullptr);
    outer->mId = "panel1";
    outer->mGroup = group;
    auto child = std::make_shared<qorUIObject>(nullptr, outer);

    // The first ?# becomes "tools,panel1" and the first ?* becomes "v"; later ones of either kind
    // stay as they are.
    EXPECT_EQ(qorUIUtils::injectParametersToAction(child, "show(?#,?*,?*,?#)", "v"), "show(tools,panel1,v,?*,?#)");
    outer->mId.clear();
    EXPECT_EQ(qorUIUtils::injectParametersToAction(child, "do(?#)", ""), "do(tools,null)");
    // For outer itself, which has no parent, the placeholder is replaced by nothing, not by nulls.
    EXPECT_EQ(qorUIUtils::injectParametersToAction(outer, "do(?#)", ""), "do()");
    EXPECT_EQ(qorUIUtils::injectParametersToAction(child, "?", "x"), "?");
    outer->mGroup.reset();
    EXPECT_EQ(qorUIUtils::makeGroupAndObjectIdParameters(child), "null,null");
}

using Box = ScaleGuard;

TEST_F(Box, ExpressionsAgainstTheParentRectangle)
{
    setScale(1);
    qorUIObjectBox box;
    // The four values are top, left, bottom and right, so this parent is 200 high and 400 wide. A
    // box without expressions fills it, and update returns true only when the rectangle has
    // changed, as the second call shows.
    box.mParentRect = {10, 20, 210, 420};
    EXPECT_TRUE(box.update(false));
    EXPECT_EQ(box.mAbsolute.top, 10);
    EXPECT_EQ(box.mAbsolute.left, 20);
    EXPECT_EQ(box.mAbsolute.bottom, 210);
    EXPECT_EQ(box.mAbsolute.right, 420);
    EXPECT_FALSE(box.update(false));

    box.mX = "100";
    // A negative width reaches to the left of x: the box ends at 20 + 100 = 120 and starts 50
    // earlier, at 70.
    box.mW = "-50";
    box.update(false);
    EXPECT_EQ(box.mAbsolute.left, 20 + 50);
    EXPECT_EQ(box.mAbsolute.right, 20 + 100);

    setScale(2);
    // Half of the parent's width of 400 is 200 and isn't scaled, while the 10 and the 20 are
    // doubled, so the left edge is 200 and the right edge 240.
    box.mX = "50%-10";
    box.mW = "20";
    box.update(false);
    EXPECT_EQ(box.mAbsolute.left, 20 + 200 - 20);
    EXPECT_EQ(box.mAbsolute.right, 20 + 200 - 20 + 40);

    // The width is given in scaled pixels but stored as unscaled text, so that the next update
    // scales it once and not twice.
    box.setW(41, false);
    EXPECT_EQ(box.mW, "20"); // 41 ÷ 2 + 0.49, truncated
}

TEST_F(Box, OverloadedRectangleIsKeptInsideTheParent)
{
    setScale(1);
    qorUIObjectBox box;
    box.mParentRect = {0, 0, 100, 200};
    // The rectangle is 50 high and 300 wide in a parent 100 by 200. It is moved, not cut: down by
    // 20 to start at 0, and left by 250 so that its right edge lands on 200.
    box.setOverloaded({-20, 150, 30, 450}, false);
    EXPECT_EQ(box.mAbsolute.left, 150);
    EXPECT_TRUE(box.keepOverloadedIn());
    // Wider than the parent: the right edge wins.
    EXPECT_EQ(box.mAbsolute.right, 200);
    EXPECT_EQ(box.mAbsolute.left, -100);
    EXPECT_EQ(box.mAbsolute.top, 0);
    EXPECT_EQ(box.mAbsolute.bottom, 50);

    // A rectangle already inside needs no move, and the result is false.
    box.setOverloaded({10, 10, 20, 20}, false);
    EXPECT_FALSE(box.keepOverloadedIn());

    qorUIObjectBox empty;
    empty.mOverloaded = {0, 0, 10, 10};
    EXPECT_FALSE(empty.keepOverloadedIn());
}

TEST(UIObject, UpdateBoxSkipsAnUnchangedParentAndPropertiesTakeOnlyTrueOrOne)
{
    auto object = std::make_shared<qorUIObject>(nullptr, nullptr);
    qorRect parent{0, 0, 50, 80};
    EXPECT_TRUE(object->updateBox(parent, false));
    EXPECT_FALSE(object->updateBox(parent, false));
    // A changed width goes unnoticed while the parent rectangle is the same, because the
    // comparison is with the parent alone. Code that edits the box's expressions has to pass true
    // to have it laid out again.
    object->mBox.mW = "10";
    EXPECT_FALSE(object->updateBox(parent, false));
    EXPECT_TRUE(object->updateBox(parent, true));

    auto group = std::make_shared<qorUIGroup>();
    object->mGroup = group;
    // "yes" is neither "true" nor "1", so it hides the object. The write also marks the group for
    // a new layout.
    object->setPropertyValue("visible", "yes");
    EXPECT_FALSE(object->isVisible());
    EXPECT_TRUE(group->mLayoutPending);
    EXPECT_EQ(object->getPropertyValue("visible"), "false");
    object->setPropertyValue("enabled", "1");
    EXPECT_EQ(object->getPropertyValue("enabled"), "true");
    EXPECT_EQ(object->getPropertyValue("other"), "");
}

} // namespace
