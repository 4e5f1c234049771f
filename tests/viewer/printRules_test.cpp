// The rules of printing that need no viewer: the paper text read as a size, the page
// fields' bounds, the report's escaping and picture sizes, the page pictures' pixel bound,
// the hidden-channel mask, and the name and type a file downloaded for print must have
// before it is kept and opened.
#include "support/testSupport.h"
#include "viewer/printing/printRules.h"
#include "viewer/printing/qorViewerPrintOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>

using namespace printRules;

TEST(PrintRules, ThePaperTextGivesWidthAndHeightAndLandscapeSwapsThem)
{
    struct Case {
        const char* paper;
        bool portrait;
        float width, height;
    } cases[] = {
        {"210:297", true, 210, 297},
        {"210:297", false, 297, 210},
        {"210", true, 210, 0},
        {"210", false, 0, 210},
        {"", true, 0, 0},
        {"A4", true, 0, 0},
        {"216:x", true, 216, 0},
        {"8.5:11", true, 8.5f, 11},
    };
    for (const Case& c : cases) {
        qorViewerPrintOptions o;
        o.mPaper = c.paper;
        o.mPortrait = c.portrait;
        o.mPaperWidth = o.mPaperHeight = 99; // a previous paper is forgotten
        o.parsePaperSize();
        EXPECT_FLOAT_EQ(o.mPaperWidth, c.width) << c.paper << " portrait " << c.portrait;
        EXPECT_FLOAT_EQ(o.mPaperHeight, c.height) << c.paper << " portrait " << c.portrait;
    }
}

// A paper that did not read as a size asks for no sheet: the browser's own is better than
// one of no width or no height.
TEST(PrintRules, OnlyAPaperReadAsASizeAsksForASheet)
{
    struct Case {
        float width, height;
        const char* rule;
    } cases[] = {
        {216, 279, "@page { size: 216mm 279mm; margin: 15mm 25mm; }"},
        {1682, 1189, "@page { size: 1682mm 1189mm; margin: 15mm 25mm; }"},
        {8.5f, 11, "@page { size: 8.5mm 11mm; margin: 15mm 25mm; }"},
        {0, 297, ""},
        {210, 0, ""},
        {0, 0, ""},
        {-210, 297, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageRule(c.width, c.height), c.rule) << c.width << " x " << c.height;
}

TEST(PrintRules, TheDialogOffersTwentyPapersAndTheDefaultIsAmongThem)
{
    ASSERT_EQ(papers().size(), 20u);
    EXPECT_STREQ(papers().front().data, "1189:1682");
    EXPECT_STREQ(papers()[6].text, "A4 (21.0 x 29.7 cm)");
    bool found = false;
    for (const Paper& p : papers())
        found = found || std::string(p.data) == qorViewerPrintOptions().mPaper;
    EXPECT_TRUE(found);
}

// The size a paper's name shows, in centimetres or inches, is the size it prints at: the
// data's millimetres within half a millimetre.
TEST(PrintRules, EachPapersShownSizeIsItsSize)
{
    for (const Paper& p : papers()) {
        const std::string text = p.text;
        double a = 0, b = 0, w = 0, h = 0;
        char unit[3] = {};
        const size_t open = text.find('(');
        ASSERT_NE(open, std::string::npos) << text;
        ASSERT_EQ(std::sscanf(text.c_str() + open, "(%lf x %lf %2s)", &a, &b, unit), 3) << text;
        ASSERT_EQ(std::sscanf(p.data, "%lf:%lf", &w, &h), 2) << p.data;
        const double mm = std::string(unit) == "cm" ? 10.0 : std::string(unit) == "in" ? 25.4 : 0.0;
        ASSERT_GT(mm, 0) << text;
        EXPECT_NEAR(a * mm, w, 0.5) << text << " against " << p.data;
        EXPECT_NEAR(b * mm, h, 0.5) << text << " against " << p.data;
    }
}

TEST(PrintRules, PageFieldsStayWithinTheImages)
{
    struct Case {
        int32_t page, count, expected;
    } cases[] = {{0, 5, 1}, {-3, 5, 1}, {1, 5, 1}, {2, 5, 2}, {5, 5, 5}, {9, 5, 5}, {4, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(clampPage(c.page, c.count), c.expected) << c.page << " of " << c.count;
}

TEST(PrintRules, ReportTextIsEscaped)
{
    EXPECT_EQ(html("<b>&\"x\"</b>'"), "&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;'");
    EXPECT_EQ(html(""), "");
}

TEST(PrintRules, PicturesAreSizedToTheirPaper)
{
    struct Case {
        int32_t width, height;
        bool scaleToFit;
        const char* expected;
    } cases[] = {
        {100, 50, false, "width=\"100%\""}, // wider than A4's printable area
        {1, 1, false, "width=\"90\""},      // relatively wider than the area, not scaled
        {1, 2, false, "height=\"180\""},    {1, 2, true, "height=\"822\""}, // scaled: the area's full height
        {1, 1, true, "width=\"100%\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureSizeAttribute(c.width, c.height, 210, 297, c.scaleToFit), c.expected)
            << c.width << " x " << c.height;
}

TEST(PrintRules, PagePicturesAreBoundByPaperWidthAndQuality)
{
    EXPECT_EQ(pagePixelBound(216, true), 566);
    EXPECT_EQ(pagePixelBound(216, false), 1700);
    EXPECT_EQ(pagePixelBound(210, true), 551);
    EXPECT_EQ(pagePixelBound(210, false), 1653);
    // No paper, or a size no number of pixels holds, bounds nothing.
    EXPECT_EQ(pagePixelBound(0, true), 0);
    EXPECT_EQ(pagePixelBound(-5, true), 0);
    EXPECT_EQ(pagePixelBound(3e38f, false), INT32_MAX);
}

TEST(PrintRules, HiddenChannelsMakeTheMask)
{
    EXPECT_EQ(hiddenChannelMask({false, true, false, true}), 5);
    EXPECT_EQ(hiddenChannelMask({true, true, true, true}), 0);
    EXPECT_EQ(hiddenChannelMask({}), 0);
}

TEST(PrintRules, ADownloadIsNamedByTheLastPartOfItsAddressAlone)
{
    struct Case {
        const char* address;
        std::optional<std::string> name;
    } cases[] = {
        {"https://srv/files/ok.pdf", "ok.pdf"},
        {"https://srv/files/my%20print%20file.tif?x=1#y", "my print file.tif"},
        {"https://srv/files/../x.tif", "x.tif"}, // only the last part is kept
        {"https://srv/files/..", std::nullopt},
        {"https://srv/files/%2F..%2Fy.jpg", std::nullopt},
        {"https://srv/files/a%5Cb.jpg", std::nullopt},
        {"https://srv/files/a%0Ab.jpg", std::nullopt},
        {"https://srv/files/", std::nullopt},
        {"", std::nullopt},
        {"https://srv/files/.", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(downloadName(c.address), c.name) << c.address;
}

TEST(PrintRules, OnlyPicturesAndPDFsThatAreWhatTheirNameSaysAreOpened)
{
    struct Case {
        const char* name;
        std::string head;
        bool openable;
    } cases[] = {
        {"ok.pdf", "%PDF-1.4\n", true},
        {"p.JPG", "\xFF\xD8\xFF\xE0", true},
        {"p.jpg", "<!DOCTYPE html><html>", false}, // an error page under a picture's name
        {"a.exe", "MZ\x90", false},
        {"x.tif", std::string("II*\0", 4), true},
        {"x.tiff", std::string("MM\0*", 4), true},
        {"x.png", "\x89PNG\r\n\x1A\n", true},
        {"x.png", "\x89PNG", false},
        {"noext", "%PDF-", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(isOpenableContent(c.name, c.head, &why), c.openable) << c.name;
        EXPECT_EQ(why.empty(), c.openable) << c.name << ": " << why;
    }
    lumivane_test::TempDir dir;
    const std::string path = (dir.path() / "ok.pdf").string();
    std::ofstream(path) << "%PDF-1.7 body";
    EXPECT_TRUE(isOpenableDownload(path));
    std::string why;
    EXPECT_FALSE(isOpenableDownload((dir.path() / "gone.pdf").string(), &why));
    EXPECT_FALSE(why.empty());
}
