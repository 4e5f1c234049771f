// Fonts, the text element's layout and line counts, and drawing through a cached texture,
// on an offscreen EGL context.
#include "qor_overdraw/qorLayerMaster.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorBaseGL.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace lumivane_test;

namespace {

const auto* gFolders = ::testing::AddGlobalTestEnvironment(new panel_test::ResourceFolders);

std::string fontLog() { return readFile(std::filesystem::path(ApplicationServices::sharedLogsFolder()) / "font.log"); }

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class GLTest : public panel_test::OffscreenPanel {
protected:
    GLTest() : OffscreenPanel(320, 160, panel_test::kClearedTransparent) {}

    // A text element laid out in the rectangle (view pixels) from a description.
    std::shared_ptr<qorUITextField> field(const std::string& attributes, qorRect parent)
    {
        auto f = std::make_shared<qorUITextField>(master, nullptr);
        f->mParentRectOverride = parent;
        myXmlDoc doc("<textField " + attributes + "/>");
        f->updateProperties(xmlDocGetRootElement(doc.mDoc));
        return f;
    }

    static std::vector<std::string> lines(const qorUITextField& f)
    {
        std::vector<std::string> out;
        for (const auto& cell : f.renderCache().cells)
            out.push_back(cell.text);
        return out;
    }
};

using Fonts = GLTest;

TEST_F(Fonts, OneLoadPerKeyLineHeightAndArialMetrics)
{
    qorFont::mCurrentFont = nullptr; // as at program start
    EXPECT_EQ(qorFont::currentFontLineHeight(), 14);
    const size_t before = qorFont::mFonts.size();
    const size_t setups = count(fontLog(), "qorFont::setup");
    FTPixmapFont* bold = qorFont::selectFont(12, true, false);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(qorFont::selectFont(12, true, false), bold);
    EXPECT_EQ(qorFont::mFonts.size(), before + 1);
    EXPECT_EQ(count(fontLog(), "qorFont::setup"), setups + 1);
    EXPECT_EQ(qorFont::currentFontLineHeight(), 15);
    EXPECT_NE(qorFont::mCurrentFont->mPath.find("LiberationSans-Bold"), std::string::npos);

    // Unicode fonts have no bold form: both weights share one.
    FTPixmapFont* unicode = qorFont::selectFont(12, true, true);
    EXPECT_EQ(qorFont::selectFont(12, false, true), unicode);
    EXPECT_NE(qorFont::mCurrentFont->mPath.find("DejaVuSans"), std::string::npos);

    // A size is the em in pixels: Arial's advance at 12 pixels, and its glyphs, ascender to
    // descender, within the line height of size + 3 that the layouts step by.
    FTPixmapFont* regular = qorFont::selectFont(12, false, false);
    ASSERT_NE(regular, nullptr);
    EXPECT_NEAR(getStringLengthW(regular, "Hello World", false), 62.0, 0.6);
    EXPECT_LE(regular->Ascender() - regular->Descender(), float(qorFont::currentFontLineHeight()));
    EXPECT_EQ(getStringLengthW(nullptr, "Hello World", false), 0.0f);
}

TEST_F(Fonts, ResourcesWinAndAMissingFaceIsLoggedAndRetried)
{
    const auto resources = std::filesystem::path(commonFolders::customViewerResourcesPath);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", resources / "arialbd.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(findPath4Font("arialbd.ttf"), (resources / "arialbd.ttf").string());
    std::filesystem::remove(resources / "arialbd.ttf");
    EXPECT_NE(findPath4Font("arialbd.ttf").find("LiberationSans-Bold"), std::string::npos);

    const auto folders = qorFont::sSystemFontFolders;
    qorFont::sSystemFontFolders.clear();
    const std::string before = fontLog();
    EXPECT_EQ(qorFont::selectFont(17, false, false), nullptr);
    EXPECT_EQ(qorFont::mCurrentFont, nullptr);
    EXPECT_EQ(qorFont::currentFontLineHeight(), 14);
    const std::string after = fontLog().substr(before.size());
    EXPECT_EQ(count(after, "qorFont::setup"), 1u);
    EXPECT_EQ(count(after, "FONT LOAD:\n"), 1u);
    EXPECT_EQ(count(after, "*******************Failed to open font \n"), 1u);
    EXPECT_EQ(qorFont::selectFont(17, false, false), nullptr);
    EXPECT_EQ(count(fontLog().substr(before.size()), "qorFont::setup"), 2u); // tried again
    qorFont::sSystemFontFolders = folders;
    EXPECT_NE(qorFont::selectFont(17, false, false), nullptr);
}

TEST_F(Fonts, FaceByClientAndBoldAsNormalFlags)
{
    struct Case {
        bool client, boldAsNormal;
        int size;
        bool bold, unicode;
        const char* face;
    };
    const Case cases[] = {
        {false, false, 21, true, false, "DejaVuSans.ttf"},        // not the client: the Unicode face
        {true, false, 22, true, true, "DejaVuSans.ttf"},          // non-ASCII text
        {true, true, 23, false, true, "LiberationSans-Bold.ttf"}, // bold as normal wins
        {true, false, 24, false, false, "LiberationSans-Regular.ttf"},
    };
    for (const Case& c : cases) {
        qorFont::sKXClient = c.client;
        qorUITextField::sBoldAsNormal4Unicode = c.boldAsNormal;
        ASSERT_NE(qorFont::selectFont(c.size, c.bold, c.unicode), nullptr) << c.size;
        const std::string& path = qorFont::mCurrentFont->mPath;
        EXPECT_EQ(path.substr(path.rfind('/') + 1), c.face) << c.size;
    }
    qorFont::sKXClient = true;
    qorUITextField::sBoldAsNormal4Unicode = false;
}

using TextLayout = GLTest;

TEST_F(TextLayout, AlignmentsWrapAndMasking)
{
    FTPixmapFont* font = qorFont::selectFont(12, true, false);
    ASSERT_NE(font, nullptr);
    auto width = [&](const std::string& t) { return getStringLengthW(font, t, false); };
    const float spacing = 2;
    // Element widths chosen from the font: the box is the width plus its margin.
    auto fieldFor = [&](const std::string& text, const std::string& align, float room, const std::string& extra = "") {
        const int w = static_cast<int>(room + 2 * spacing) + 2; // the box is 2 (spacing) narrower
        return field("text='" + text + "' align='" + align + "' x='0' y='0' width='" + std::to_string(w) +
                         "' height='140' backgroundMargin='0' centerVertically='false' " + extra,
                     {0, 0, 160, 320});
    };

    struct Case {
        const char* name;
        std::string text, align;
        float room;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"wrap at blanks", "Hello World", "left", width("Hello") + 1, {"Hello", "World"}},
        {"fits on one line", "Hello World", "left", width("Hello World") + 40, {"Hello World"}},
        {"newlines", "ab&#10;cd", "left", 200, {"ab", "cd"}},
        {"long word broken", "Abcdefghij", "left", width("Abcd") + 0.5f, {"Abcde", "fghij"}},
        {"right shows the end", "0123456789", "right", width("6789") + 0.5f, {"6789"}},
        {"right fits", "0123", "right", 200, {"0123"}},
        {"centre", "Hi", "center", 200, {"Hi"}},
        {"centre falls back to wrapping", "Hello World", "center", width("Hello") + 1, {"Hello", "World"}},
        {"separator once",
         "A" + ADAPT_SEPARATOR + "B" + ADAPT_SEPARATOR + "C",
         "left",
         300,
         {"A @ B" + ADAPT_SEPARATOR + "C"}},
        {"unknown align draws nothing", "Hi", "middle", 200, {}},
    };
    for (const Case& c : cases) {
        auto f = fieldFor(c.text, c.align, c.room);
        f->renderBase();
        EXPECT_EQ(lines(*f), c.want) << c.name;
    }

    // Right alignment puts the end of the text on the right edge less the spacing.
    auto right = fieldFor("0123", "right", 200);
    right->renderBase();
    const auto& cell = right->renderCache().cells.at(0);
    EXPECT_NEAR(cell.penX + width("0123"), right->getRect().right - spacing, 0.01);
    // Centred text sits in the middle of the room.
    auto centre = fieldFor("Hi", "center", 200);
    centre->renderBase();
    const qorRect d = centre->getRect();
    EXPECT_NEAR(centre->renderCache().cells.at(0).penX, d.left + ((d.right - d.left - 2 * spacing) - width("Hi")) / 2,
                0.01);

    // centerBoth sits lower or higher than center by half of (height - line height + descender).
    auto centred = fieldFor("Hi", "center", 200);
    auto both = fieldFor("Hi", "centerBoth", 200);
    centred->renderBase();
    both->renderBase();
    const float h = static_cast<float>(both->getRect().bottom - both->getRect().top);
    EXPECT_NEAR(both->renderCache().cells.at(0).penY - centred->renderCache().cells.at(0).penY,
                ((h - qorFont::currentFontLineHeight()) + font->Descender()) * 0.5f, 0.01);

    // Lines stop where the next one no longer fits; the first is drawn even so.
    auto shallow = field("text='one&#10;two&#10;three' x='0' y='0' width='300' height='36' backgroundMargin='0' "
                         "centerVertically='false'",
                         {0, 0, 160, 320});
    shallow->renderBase();
    EXPECT_EQ(lines(*shallow), (std::vector<std::string>{"one", "two"})); // 32 + 15 > 32 stops the third
    auto flat = field("text='one&#10;two' x='0' y='0' width='300' height='6' backgroundMargin='0' "
                      "centerVertically='false'",
                      {0, 0, 160, 320});
    flat->renderBase();
    EXPECT_EQ(lines(*flat), (std::vector<std::string>{"one"}));

    // Secret: printable ASCII masked, the bytes of a non-ASCII character kept.
    auto secret = fieldFor("ab 1\xc3\xa9", "left", 300, "secret='true'");
    secret->renderBase();
    EXPECT_EQ(lines(*secret), (std::vector<std::string>{"****\xc3\xa9"}));
}

TEST_F(TextLayout, LineCountsAndCleanSetText)
{
    FTPixmapFont* font = qorFont::selectFont(12, true, false);
    ASSERT_NE(font, nullptr);
    auto f = field("text='abc' x='0' y='0' width='300' height='100'", {0, 0, 160, 320});
    struct Case {
        std::string text;
        int want;
    };
    const Case cases[] = {{"", 1}, {"abc\n", 1}, {"a\n\nb", 3}, {"\n", 1}, {"a\nb\n", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(f->getLinesCount(c.text), c.want) << c.text;
    // A text twice as wide as the room takes (at least) two lines.
    const std::string longText(40, 'W');
    EXPECT_GE(f->getLinesCount(longText), static_cast<int>(getStringLengthW(font, longText, false) / 296));

    // Narrower than twice its spacing: no room at all, one line per segment.
    auto narrow = field("text='abc' x='0' y='0' width='3' height='100' spacing='4'", {0, 0, 160, 320});
    EXPECT_EQ(narrow->getLinesCount("abc\ndef"), 2);
    EXPECT_EQ(narrow->getLinesCount("abcdef"), 1);
    auto noRoom = field("text='abc' x='0' y='0' width='12' height='100' spacing='4'", {0, 0, 160, 320});
    ASSERT_EQ(noRoom->mBox.mAbsolute.right - noRoom->mBox.mAbsolute.left, 8); // exactly twice the spacing
    EXPECT_EQ(noRoom->getLinesCount("abc\ndef\n\nx"), 4);

    f->renderBase();
    f->setDirty(false);
    f->setText("abc");
    EXPECT_FALSE(f->isDirty());
    f->setText("new text");
    EXPECT_EQ(f->text(), "new text");
    EXPECT_TRUE(f->isDirty());
    EXPECT_TRUE(f->renderCache().cells.empty());
    f->setText("\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(f->mWeight, "normal");
    f->setText("plain");
    EXPECT_EQ(f->mWeight, "normal"); // for good
}

TEST_F(TextLayout, BackgroundIsFilledEvenWithoutText)
{
    auto f = field("text='' background='true' backgroundColor='rgb(0,0,255)' x='20' y='20' width='100' height='40'",
                   {0, 0, 160, 320});
    f->renderBase();
    const qorRect d = f->getRect();
    // In the middle of the drawing rectangle (GL rows count from the bottom), and not
    // well outside it.
    const int midX = int((d.left + d.right) / 2), midY = ctx.height() - int((d.top + d.bottom) / 2);
    EXPECT_TRUE(pixelNear(readPixel(midX, midY), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(pixelNear(readPixel(int(d.right) + 20, midY), {0, 0, 0, 0}, 0));
}

// The text is painted from the box's left less its margin, where an input window opens: with
// the window up the field paints its background only, so nothing of its line in its own font
// shows beside the window.
TEST_F(TextLayout, TextUnderAnOpenInputWindowIsLeftToTheWindow)
{
    auto f = field("text='Colours' background='true' backgroundColor='rgb(0,0,255)' color='rgb(255,255,255)' "
                   "weight='normal' fontSize='13' x='20' y='20' width='200' height='40' centerVertically='false' "
                   "editable='true'",
                   {0, 0, 160, 320});
    const qorRect box = f->mBox.mAbsolute, d = f->getRect();
    // Pixels of the field's drawing rectangle that are not its background: left of the box
    // (where no window covers them) and in all of it.
    auto ink = [&](bool leftOfBoxOnly) {
        int n = 0;
        const int right = leftOfBoxOnly ? int(box.left) : int(d.right);
        for (int x = int(d.left); x < right; ++x)
            for (int y = int(d.top) + 1; y < int(d.bottom) - 1; ++y)
                n += !pixelNear(readPixel(x, ctx.height() - 1 - y), {0, 0, 255, 255}, 8);
        return n;
    };
    auto paint = [&] {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        f->setDirty(true);
        f->renderBase();
        glFinish();
    };
    paint();
    ASSERT_GT(ink(false), 0);
    EXPECT_GT(ink(true), 0) << "the first glyph starts left of the box";

    // The input window is up (it is created on a later pass; the field only refers to it).
    auto* input = new qorUIInputField(master, f);
    f->mEditField = input;
    f->mEditing = true;
    paint();
    EXPECT_EQ(ink(false), 0);
    EXPECT_TRUE(f->mEditing);

    // The window gone, the text is painted again.
    f->mEditField = nullptr;
    f->mEditing = false;
    delete input;
    paint();
    EXPECT_GT(ink(true), 0);
}

// Lines are painted from textures of their glyphs; the oracle is the font drawing the same
// lines glyph by glyph, pixel copies at the cells' raster positions.
class TextImages : public GLTest {
protected:
    // What the element's cells look like drawn by the font itself.
    static void drawGlyphByGlyph(const qorUITextField& f, const qorVector4& colour, float alpha)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(colour.x, colour.y, colour.z, alpha);
        for (const auto& cell : f.renderCache().cells) {
            glRasterPos2f(cell.rasterX, cell.rasterY);
            glPixelZoom(1, 1);
            cell.font->Render(cell.text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
        }
    }
    // What the window shows: the colour channels. (Where two glyphs' pixels overlap, the
    // frame buffer's own alpha differs: each glyph blended its coverage into it on its own.)
    std::vector<Rgba8> screen() const
    {
        auto pixels = readPixelsTopDown(0, 0, ctx.width(), ctx.height());
        for (auto& p : pixels)
            p.a = p.r || p.g || p.b ? 255 : 0;
        return pixels;
    }
    static size_t ink(const std::vector<Rgba8>& pixels)
    {
        size_t n = 0;
        for (const auto& p : pixels)
            n += p.a > 0;
        return n;
    }
    void clear()
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(TextImages, LinesFromTexturesMatchTheFontsOwnDrawing)
{
    struct Case {
        const char* name;
        std::string attributes;
        qorRect viewport; // the overlay's viewport, view pixels
        int opacity = 255;
        bool scissor = false; // a scissor box over the left 60 columns
        bool drawn = true;
    };
    const qorRect window{0, 0, 160, 320};
    const std::string box = "x='10' y='10' width='150' height='90' ";
    const std::vector<Case> cases = {
        {"wrapped lines", "text='Hello World, wrapped text' " + box, window},
        {"coloured, half faded", "text='Faded proof colour' color='rgb(255,220,120)' " + box, window, 128},
        {"right aligned", "text='0123456789' align='right' " + box, window},
        // Four widths: the centred line starts on whole and on half pixels of both parities.
        {"centred, 100 wide", "text='Hi there' align='center' x='10' y='10' width='100' height='40'", window},
        {"centred, 101 wide", "text='Hi there' align='center' x='10' y='10' width='101' height='40'", window},
        {"centred, 102 wide", "text='Hi there' align='center' x='11' y='11' width='102' height='41'", window},
        {"centred, 103 wide", "text='Hi there' align='center' x='11' y='11' width='103' height='41'", window},
        {"descenders and accents", "text='gjpqy \xc3\x85\xc3\xa9\xc3\xbc' fontSize='17' " + box, window},
        {"a viewport away from the origin",
         "text='Offset view' x='40' y='30' width='150' height='40'",
         {20, 30, 150, 300}},
        // A line that starts inside a narrow viewport runs on past its edge, as pixel copies do.
        {"past the viewport's edge",
         "text='Runs past the edge' x='120' y='10' width='190' height='40'",
         {0, 0, 160, 200}},
        {"starting outside the viewport",
         "text='Not drawn' x='250' y='10' width='60' height='40'",
         {0, 0, 160, 200},
         255,
         false,
         false},
        {"under a scissor box", "text='Cut by the scissor' " + box, window, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        master->mOwnViewport.mViewport = c.viewport;
        auto f = field(c.attributes, window);
        f->setOpacity(c.opacity);
        const auto prepare = [&] {
            clear();
            if (c.scissor) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(0, 0, 60, ctx.height());
            }
        };
        prepare();
        f->render(); // lays the lines out and makes their textures
        const auto first = screen();
        prepare();
        f->render(); // from the kept textures
        const auto again = screen();
        ASSERT_FALSE(f->renderCache().cells.empty());

        prepare();
        qorApplyViewport(master->mOwnViewport);
        drawGlyphByGlyph(*f, f->mColor, c.opacity / 255.0f);
        const auto want = screen();
        EXPECT_EQ(ink(want) > 20, c.drawn);
        EXPECT_TRUE(pixelsNear(first, want, 1));
        EXPECT_TRUE(pixelsNear(again, want, 1));
    }
    master->mOwnViewport.mViewport = window;
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(TextImages, KeptWhileTheLineMovesByWholePixelsAndDeletedOnceUnused)
{
    auto f = field("text='Hello' x='10' y='10' width='100' height='40'", {0, 0, 160, 320});
    f->render();
    const auto texture = [&] { return f->renderCache().cells.at(0).image.texture; };
    const unsigned first = texture();
    ASSERT_NE(first, qorTextImage::kNone);
    EXPECT_TRUE(glIsTexture(first));

    // Moved by whole pixels: laid out anew, drawn from the same texture, in its new place.
    qorRect parent{3, 7, 163, 327};
    f->updateBox(parent, true);
    clear();
    f->render();
    EXPECT_EQ(texture(), first);
    const auto moved = screen();
    clear();
    qorApplyViewport(master->mOwnViewport);
    drawGlyphByGlyph(*f, f->mColor, 1);
    EXPECT_TRUE(pixelsNear(moved, screen(), 1));

    // Moved by half a pixel: the glyphs round to other pixels, a new texture replaces the old.
    parent = {3.5, 7.5, 163.5, 327.5};
    f->updateBox(parent, true);
    f->render();
    const unsigned half = texture();
    EXPECT_NE(half, qorTextImage::kNone);
    EXPECT_FALSE(glIsTexture(first));

    // New text: the old line's texture goes with the paint that no longer needs it.
    f->setText("Other");
    f->render();
    EXPECT_FALSE(glIsTexture(half));
    const unsigned other = texture();
    EXPECT_TRUE(glIsTexture(other));

    // Made dirty and terminated before the next paint: nothing is left behind.
    f->setDirty(true);
    f->term();
    EXPECT_FALSE(glIsTexture(other));
}

// A viewport in the lower part of its view (an image's cell under the strip): the line is
// drawn where its box is in the view, inside the viewport, not as far above it as the
// viewport's top lies below the view's.
TEST_F(TextImages, DrawnInAViewportBelowTheTopOfTheView)
{
    master->mOwnViewport.mViewport = {60, 0, 160, 320};
    auto f = field("text='Hello' x='10' y='2' width='100' height='30'", {60, 0, 160, 320});
    clear();
    f->render();
    const auto shown = screen();
    const auto inkIn = [&](int top, int bottom) {
        size_t n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < ctx.width(); ++x)
                n += shown[size_t(y) * size_t(ctx.width()) + size_t(x)].a > 0;
        return n;
    };
    EXPECT_GT(inkIn(60, 95), 20u);
    EXPECT_EQ(inkIn(0, 58), 0u);
}

TEST(LayerMasterPasses, NextLoopRepaintComesOnePassLater)
{
    struct View : qorViewerObject {
        int repaints = 0;
        void setNeedsDisplayOS() override { ++repaints; }
    };
    auto view = std::make_shared<View>();
    auto master = std::make_shared<qorLayerMaster>(nullptr, view);
    master->setNeedsDisplayNextLoop();
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 0);
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 1);
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 1);
    master->setNeedsDisplay();
    master->setNeedsDisplayNextLoop();
    master->manageNeedsDisplay();
    master->manageNeedsDisplay();
    EXPECT_EQ(view->repaints, 3);
}

using RenderToTexture = GLTest;

TEST_F(RenderToTexture, TextureDrawingMatchesDirectDrawing)
{
    const std::string description =
        "text='Hello World, wrapped text' color='rgb(255,220,120)' x='10' y='10' width='150' height='90'";
    auto direct = field(description, {0, 0, 160, 320});
    direct->setEnableRender2Texture(false);
    direct->render();
    const auto want = readPixelsTopDown(0, 0, ctx.width(), ctx.height());
    size_t ink = 0;
    for (const auto& p : want)
        ink += p.r > 0;
    ASSERT_GT(ink, 100u);

    glClear(GL_COLOR_BUFFER_BIT);
    auto cached = field(description, {0, 0, 160, 320});
    cached->setEnableRender2Texture(true);
    cached->setDirty(true);
    cached->render();
    EXPECT_FALSE(cached->isDirty());
    EXPECT_NE(cached->textureName(), qorUIRender::kNoName);
    EXPECT_TRUE(master->needsDisplayNextLoop());
    EXPECT_TRUE(pixelsNear(readPixelsTopDown(0, 0, ctx.width(), ctx.height()), want, 1));

    // Drawn again from the texture without rendering it anew.
    glClear(GL_COLOR_BUFFER_BIT);
    cached->render();
    EXPECT_TRUE(pixelsNear(readPixelsTopDown(0, 0, ctx.width(), ctx.height()), want, 1));

    // Invisible: nothing, texture or not.
    glClear(GL_COLOR_BUFFER_BIT);
    cached->setVisible(false);
    cached->render();
    EXPECT_TRUE(pixelNear(readPixel(60, 80), {0, 0, 0, 0}, 0));
}

TEST_F(RenderToTexture, EmptyElementIncompleteFrameBufferAndKeptTextures)
{
    auto empty = std::make_shared<qorUITextField>(master, nullptr);
    empty->setText("x");
    empty->mBox.mAbsolute = {0, 10, 50, 10}; // 0 × 50
    empty->setEnableRender2Texture(true);
    empty->setDirty(true);
    empty->render();
    EXPECT_EQ(empty->textureName(), qorUIRender::kNoName);
    EXPECT_FALSE(empty->isDirty());
    EXPECT_TRUE(empty->isRender2TextureEnabled());

    // Wider than any texture can be: the frame buffer is incomplete and the element is
    // drawn directly from then on.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    auto huge = field("text='Hello' x='0' y='0' width='" + std::to_string(maxSize * 2) + "' height='40'",
                      {0, 0, 160, static_cast<double>(maxSize) * 3});
    huge->setEnableRender2Texture(true);
    huge->setDirty(true);
    testing::internal::CaptureStderr();
    huge->render();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("***vvv*** ERROR2 = "), std::string::npos);
    EXPECT_FALSE(huge->isRender2TextureEnabled());
    EXPECT_EQ(huge->textureName(), qorUIRender::kNoName);
    while (glGetError() != GL_NO_ERROR) {}
    glClear(GL_COLOR_BUFFER_BIT);
    huge->render();
    size_t ink = 0;
    for (const auto& p : readPixelsTopDown(0, 0, ctx.width(), ctx.height()))
        ink += p.a > 0;
    EXPECT_GT(ink, 20u);

    // Keep-textures state: the name is forgotten, the GL texture stays.
    auto kept = field("text='Keep' x='0' y='0' width='100' height='40'", {0, 0, 160, 320});
    kept->setEnableRender2Texture(true);
    kept->setDirty(true);
    kept->render();
    const unsigned name = kept->textureName();
    ASSERT_NE(name, qorUIRender::kNoName);
    qorViewerInstance::setSpecialRenderFlags4Print();
    ASSERT_TRUE(qorViewerInstance::dontDeleteTexturesFlagSet());
    kept->term();
    qorViewerInstance::restoreSpecialRenderFlags();
    EXPECT_EQ(kept->textureName(), qorUIRender::kNoName);
    EXPECT_TRUE(glIsTexture(name));

    auto deleted = field("text='Gone' x='0' y='0' width='100' height='40'", {0, 0, 160, 320});
    deleted->setEnableRender2Texture(true);
    deleted->setDirty(true);
    deleted->render();
    const unsigned gone = deleted->textureName();
    deleted->term();
    EXPECT_FALSE(glIsTexture(gone));
}

TEST_F(RenderToTexture, QueuedOnTheLayerMasterAndServedByItsPass)
{
    qorUIRender::mOutsideLoopRender2Texture = true;
    qorUITextField::sDefault2Texture = true;
    auto f = field("text='Queued' x='0' y='0' width='100' height='40'", {0, 0, 160, 320});
    EXPECT_TRUE(f->isRender2TextureEnabled());
    f->render();
    EXPECT_EQ(f->textureName(), qorUIRender::kNoName); // nothing drawn in this paint
    ASSERT_EQ(master->render2TextureList().size(), 1u);
    EXPECT_TRUE(master->performRender2Textures());
    EXPECT_FALSE(f->isDirty());
    EXPECT_NE(f->textureName(), qorUIRender::kNoName);
    EXPECT_FALSE(master->performRender2Textures()); // list emptied

    // A terminated element leaves a null entry that the pass skips.
    f->setDirty(true);
    f->render();
    f->term();
    EXPECT_EQ(master->render2TextureList(), std::vector<qorRender2TextureTarget*>{nullptr});
    EXPECT_FALSE(master->performRender2Textures());
    qorUIRender::mOutsideLoopRender2Texture = false;
    qorUITextField::sDefault2Texture = false;
}

} // namespace

// Button labels as the descriptions lay them out (a label as wide as its button, centred):
// each shows whole on one line within its box in the size the box is made for.
TEST_F(TextLayout, ButtonLabelsShowWholeInTheirBoxes)
{
    struct Case {
        std::string text;
        int width, fontSize;
        bool bold;
    };
    const Case cases[] = {
        {"Reply", 30, 11, true},      // a note row's reply button
        {"DONE", 40, 11, true},       // a note row's done button
        {"CALIBRATE", 95, 13, false}, // the monitor status buttons
        {"VALIDATE", 95, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto f = field("text='" + c.text + "' align='center' x='0' y='0' width='" + std::to_string(c.width) +
                           "' height='20' fontSize='" + std::to_string(c.fontSize) + "' weight='" +
                           (c.bold ? "bold" : "normal") + "'",
                       {0, 0, 100, 200});
        f->renderBase();
        EXPECT_EQ(lines(*f), std::vector<std::string>{c.text});
        const auto& cells = f->renderCache().cells;
        ASSERT_EQ(cells.size(), 1u);
        ASSERT_TRUE(cells.front().font);
        EXPECT_GE(cells.front().penX, 0.0f);
        EXPECT_LE(cells.front().penX + getStringLengthW(cells.front().font, c.text, false), float(c.width) + 0.5f);
    }
}
