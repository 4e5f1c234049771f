// Editing a text element through its FLTK input window on one X screen (Xvfb), with keys
// typed through XTest and the input manager's pass run as the main loop runs it.
#include <gtest/gtest.h>

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIInputField.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uitext.h"
#include "windowTestSupport.h"

#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace window_test;

namespace {

class TextInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        fl_open_display();
        instance = qorViewerInstance::createInstance("textInputTest");
        master = std::make_shared<qorLayerMaster>(instance, nullptr);
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    }
    void TearDown() override
    {
        gFLTKManager.terminate();
        for (auto& text : texts)
            text->term();
        texts.clear();
        master->term();
    }

    std::shared_ptr<qorUITextField> addText(const std::string& attributes)
    {
        auto text = std::make_shared<qorUITextField>(master, nullptr);
        text->mParentRectOverride = {0, 0, 1080, 1920};
        myXmlDoc doc("<textField editable='true' height='24' width='200' editCallback='edit(?*)' " + attributes + "/>");
        text->updateProperties(xmlDocGetRootElement(doc.mDoc));
        texts.push_back(text);
        return text;
    }

    // Presses a point of the element as the mouse routing does.
    static bool click(const std::shared_ptr<qorUITextField>& text)
    {
        const qorRect& r = text->mBox.mAbsolute;
        return text->mousePressed(true, {float(r.left + 5), float(r.top + 5)});
    }

    // One pass of the main loop's FLTK part.
    static void pass() { manageEventOnViewerThreadCallback(); }

    // The window is mapped and its input holds the keyboard focus, for FLTK and for X.
    static bool focusInput(qorUIInputField* field)
    {
        if (!waitMapped(field->window()))
            return false;
        return pumpUntil([&] {
            pass();
            return Fl::focus() == field->input();
        });
    }

    // Opens the element's editor with a click and waits until the editor holds the focus.
    static ::testing::AssertionResult startEditing(const std::shared_ptr<qorUITextField>& text)
    {
        if (!click(text))
            return ::testing::AssertionFailure() << "the click was not taken";
        if (!focusInput(text->mEditField))
            return ::testing::AssertionFailure() << "the editor did not get the focus";
        return ::testing::AssertionSuccess();
    }

    static void type(const char* keysym)
    {
        fakeKey(keysym, true);
        fakeKey(keysym, false);
    }

    std::vector<std::string> actions() { return master->queuedActions(); }
    bool waitActions(size_t n)
    {
        return pumpUntil([&] {
            pass();
            return actions().size() >= n;
        });
    }

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorLayerMaster> master;
    std::vector<std::shared_ptr<qorUITextField>> texts;
};

TEST_F(TextInput, AClickOpensOneBorderlessWindowOverTheTextWithItAndTheFocus)
{
    auto text = addText("x='100' y='60' text='hello'");
    // The laid-out line as a paint leaves it: a click right of the last glyph puts the
    // cursor after it.
    textRenderCell line;
    line.text = "hello";
    line.lineHeight = 14;
    text->mCache.cells = {line};
    ASSERT_TRUE(click(text));
    EXPECT_EQ(text->mCursorPosition, 5);
    qorUIInputField* field = text->mEditField;
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(text->mEditing);
    EXPECT_EQ(gFLTKManager.actives(), std::vector<qorUIInputField*>{field});
    ASSERT_NE(field->window(), nullptr);
    EXPECT_FALSE(field->window()->border());
    // Across the element's drawing rectangle, whose left its text starts from.
    const qorRect& r = text->mBox.mAbsolute;
    const qorRect d = text->getRect();
    EXPECT_EQ(field->window()->x(), int(d.left));
    EXPECT_NEAR(field->window()->y(), int(r.top), 1);
    EXPECT_EQ(field->window()->w(), int(d.right - d.left));
    EXPECT_STREQ(field->input()->value(), "hello");
    EXPECT_EQ(field->input()->position(), text->mCursorPosition);
    EXPECT_TRUE(focusInput(field));
    const auto states = netWmState(field->window());
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());

    // A second click in the same element keeps the one field.
    EXPECT_TRUE(click(text));
    EXPECT_EQ(text->mEditField, field);
    EXPECT_TRUE(field->mFocusRequested);
    EXPECT_EQ(gFLTKManager.actives().size(), 1u);
}

// Inside a view window the field opens over the text where the window shows it: the
// element's place counts from the window's own origin on the desktop.
TEST_F(TextInput, TheFieldOpensAtTheTextsPlaceInItsWindow)
{
    PanelWindow panel(320, 200);
    ASSERT_TRUE(panel.mapped);
    panel.window->moveTo(250, 170);
    master->mOSWindow = reinterpret_cast<int64_t>(static_cast<qorOSWindow*>(panel.window.get()));
    auto text = addText("x='40' y='30' text='hello'");
    ASSERT_TRUE(click(text));
    qorUIInputField* field = text->mEditField;
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->window(), nullptr);
    const qorRect& r = text->mBox.mAbsolute;
    EXPECT_EQ(field->window()->x(), 250 + int(text->getRect().left));
    EXPECT_NEAR(field->window()->y(), 170 + int(r.top), 1);
    EXPECT_TRUE(focusInput(field));
    gFLTKManager.terminate();
    master->mOSWindow = 0;
}

// Every setting of the element that the edit depends on reaches the field through the
// description it is opened with; a name the two sides spell differently falls back to the
// field's default here.
TEST_F(TextInput, TheFieldTakesEverySettingOfTheElement)
{
    auto text = addText("x='40' y='30' text='42' number='true' secret='true' topmost='true' emptyValue='7' "
                        "numberMinValue='-5' numberMaxValue='900' maximumCount='40' fontSize='14' "
                        "color='rgb(0,0,255)' background='true' backgroundColor='rgb(255,0,0)' "
                        "changedCallback='changed(?*)'");
    text->mCursorPosition = 1;
    text->startEditing(0);
    qorUIInputField* field = text->mEditField;
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->mId.empty());
    EXPECT_EQ(field->mInitialText, "42");
    EXPECT_EQ(field->mEmptyValue, "7");
    EXPECT_TRUE(field->mNumber);
    EXPECT_EQ(field->mNumberMin, -5);
    EXPECT_EQ(field->mNumberMax, 900);
    EXPECT_EQ(field->mMaxCharacters, 40);
    EXPECT_EQ(field->mCursorPosition, 1);
    // The element's face: bold, its default weight.
    const qorFont* face = qorFont::addFont(text->mFontSize, true, false);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(field->mFontName, face->mPath);
    EXPECT_EQ(field->mFontSize, text->mFontSize);
    EXPECT_FALSE(field->mMultiline);
    EXPECT_TRUE(field->mSecret);
    EXPECT_TRUE(field->mTopmost);
    EXPECT_TRUE(field->mNative);
    EXPECT_EQ(field->mReturnAction, "edit(?*)");
    EXPECT_EQ(field->mChangedAction, "changed(?*)");
    const struct {
        qorVector4 got, want;
    } colours[] = {{field->mBackgroundColor, {1, 0, 0, 1}},
                   {field->mTextColor, {0, 0, 1, 1}},
                   {field->mSelectionColor, {127.0f / 255, 127.0f / 255, 127.0f / 255, 1}}};
    for (const auto& c : colours) {
        EXPECT_NEAR(c.got.x, c.want.x, 1e-3);
        EXPECT_NEAR(c.got.y, c.want.y, 1e-3);
        EXPECT_NEAR(c.got.z, c.want.z, 1e-3);
    }
    ASSERT_NE(field->window(), nullptr);
    const qorRect d = text->getRect();
    EXPECT_EQ(field->window()->x(), int(d.left));
    EXPECT_EQ(field->window()->w(), int(d.right - d.left));
}

// The window shows its text on the line where the element paints it: a field that paints its
// text at its top (a tall one-line field not centring it, a multi-line field) shows the typed
// line at the window's top, the rest of the window in the field's background; a centring
// one-line field keeps its line in the middle.
TEST_F(TextInput, TheWindowShowsItsLineWhereTheElementPaintsIt)
{
    struct Case {
        const char* what;
        const char* attributes;
        bool atTop;
    } cases[] = {
        {"a tall one-line field painting at its top", "multiline='false' centerVertically='false'", true},
        {"a tall multi-line field painting at its top", "multiline='true' centerVertically='false'", true},
        {"a tall one-line field centring its line", "multiline='false' centerVertically='true'", false},
    };
    const uint32_t background = 0xc8c8c8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As addText makes one, with a tall box.
        auto text = std::make_shared<qorUITextField>(master, nullptr);
        text->mParentRectOverride = {0, 0, 1080, 1920};
        myXmlDoc doc(std::string("<textField editable='true' x='100' y='60' height='50' width='300' "
                                 "text='Colours OK' fontSize='13' weight='normal' color='rgb(0,0,0)' "
                                 "background='true' backgroundColor='rgb(200,200,200)' editCallback='edit(?*)' ") +
                     c.attributes + "/>");
        text->updateProperties(xmlDocGetRootElement(doc.mDoc));
        texts.push_back(text);
        text->mCursorPosition = 0;
        text->startEditing(0);
        qorUIInputField* field = text->mEditField;
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(focusInput(field));
        Fl_Window* window = field->window();
        const int w = window->w(), h = window->h();
        fl_font(field->input()->textfont(), field->input()->textsize());
        const int line = fl_height();
        ASSERT_GT(h, 2 * line + 2);
        // The rows of the window holding ink, once the window has drawn its text.
        int first = -1, last = -1;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(pumpUntil([&] {
            pass();
            first = last = -1;
            if (!windowPixels(window, w, h, pixels))
                return false;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (pixels[size_t(y) * w + x] != background) {
                        if (first < 0)
                            first = y;
                        last = y;
                    }
            return first >= 0;
        }));
        if (c.atTop) {
            EXPECT_LE(last, line) << "ink from row " << first << " to " << last << ", line height " << line;
        } else {
            EXPECT_GT(first, line / 2) << "ink from row " << first << " to " << last << ", line height " << line;
            EXPECT_LT(last, h - line / 2);
        }
        text->endEditing(true);
        ASSERT_TRUE(pumpUntil([&] {
            pass();
            return !gFLTKManager.hasActives();
        }));
    }
}

// Where a line of text stands on the root window: the first column of ink (a pixel at least
// half way from the region's background, its most common colour, to the text colour), the last
// row of ink in that column and the two right of it (the first glyph's foot), and the last
// column of ink (where the line ends); in the region of `pixels` (row by row, `stride` wide)
// whose top-left is (left, top) on the root window.
struct LineInk {
    int column = -1, foot = -1, lastColumn = -1;
};
LineInk lineInk(const std::vector<uint32_t>& pixels, int stride, int width, int height, int left, int top,
                uint32_t text)
{
    std::vector<std::pair<uint32_t, int>> counts;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * stride + x];
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == p; });
            if (it == counts.end())
                counts.push_back({p, 1});
            else
                ++it->second;
        }
    const uint32_t background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first;
    auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xff); };
    // The channel telling text from background the most.
    int shift = 0;
    for (int s : {8, 16})
        if (std::abs(channel(text, s) - channel(background, s)) >
            std::abs(channel(text, shift) - channel(background, shift)))
            shift = s;
    const int from = channel(background, shift), to = channel(text, shift);
    auto ink = [&](int x, int y) {
        return 2 * std::abs(channel(pixels[size_t(y) * stride + x], shift) - from) >= std::abs(to - from);
    };
    LineInk line;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (ink(x, y)) {
                if (line.column < 0)
                    line.column = x;
                line.lastColumn = x;
            }
    if (line.column < 0)
        return line;
    for (int x = line.column; x < std::min(width, line.column + 3); ++x)
        for (int y = 0; y < height; ++y)
            if (ink(x, y))
                line.foot = std::max(line.foot, top + y);
    line.column += left;
    line.lastColumn += left;
    return line;
}

// The window's top-left on the root window.
void rootOrigin(Fl_Window* window, int& x, int& y)
{
    Window child;
    XTranslateCoordinates(fl_display, fl_xid(window), RootWindow(fl_display, DefaultScreen(fl_display)), 0, 0, &x, &y,
                          &child);
}

// The line typed in the input window starts on the screen's column where the element paints
// the same line once committed, its first glyph stands on the same row and its last ink ends
// on the same column within a pixel: the input draws in the element's face, size and weight,
// and the text does not move, widen or change shape when its editing starts or ends. The
// fields as the viewer makes them: the sign-off comments, a note, the thumbnails' search, and
// bold ones (the element's default weight); lines starting with a round glyph and a stem.
TEST_F(TextInput, TheTypedLineStartsStandsAndEndsWhereTheCommittedLineDoes)
{
    struct Case {
        const char* what;
        const char* attributes;
        const char* weight;
        uint32_t textColour;
    } cases[] = {
        {"a tall one-line field painting at its top (the sign-off comments)",
         "y='20' width='315' height='50' multiline='false' centerVertically='false' fontSize='13' "
         "color='rgb(0,0,0)' background='true' backgroundColor='rgb(200,200,200)' borderColor='rgb(255,0,0)'",
         "normal", 0x000000},
        {"a multi-line field (a note's text)",
         "y='20' width='250' height='60' multiline='true' centerVertically='false' fontSize='13' "
         "color='rgb(0,0,0)' background='true' backgroundColor='rgb(255,255,255)'",
         "normal", 0x000000},
        {"a small one-line field centring its line (the thumbnails' search)",
         "y='30' width='156' height='16' multiline='false' fontSize='10' color='rgb(255,255,255)'", "normal", 0xffffff},
        {"a one-line field of the default size", "y='30' width='200' height='24' multiline='false'", "normal",
         0xffffff},
        {"a bold one-line field centring its line half way between two rows (an effect's name)",
         "y='30' width='200' height='22' multiline='false' fontSize='13' color='rgb(255,255,255)'", "bold", 0xffffff},
        {"a bold tall field painting at its top",
         "y='20' width='315' height='50' multiline='true' centerVertically='false' "
         "fontSize='12' color='rgb(255,255,255)' background='true' backgroundColor='rgb(77,77,77)'",
         "bold", 0xffffff},
    };
    const int width = 420, height = 120;
    PanelWindow panel(width, height);
    ASSERT_TRUE(isShown(panel));
    panel.master->mOSWindow = reinterpret_cast<int64_t>(static_cast<qorOSWindow*>(panel.window.get()));
    std::shared_ptr<qorUITextField> text;
    panel.paintEachFrame(
        [&] {
            if (text)
                text->render();
        },
        false);
    int panelX = 0, panelY = 0;
    panel.rootOrigin(panelX, panelY);
    for (const Case& c : cases)
        for (const std::string line : {"Colours OK", "Leave as is"}) {
            SCOPED_TRACE(std::string(c.what) + ": " + line);
            text = std::make_shared<qorUITextField>(panel.master, nullptr);
            text->mParentRectOverride = {0, 0, double(height), double(width)};
            myXmlDoc doc(std::string("<textField editable='true' x='40' text='") + line + "' weight='" + c.weight +
                         "' editCallback='edit(?*)' " + c.attributes + "/>");
            text->updateProperties(xmlDocGetRootElement(doc.mDoc));
            texts.push_back(text);

            // The committed text as the element paints it.
            auto painted = [&](LineInk& ink) {
                const int paints = panel.paints;
                text->setDirty(true);
                panel.window->makeDirty();
                return pumpUntil([&] {
                    if (panel.paints <= paints || !panel.grab())
                        return false;
                    const qorRect d = text->getRect();
                    const int left = int(d.left), top = int(d.top);
                    const int w = int(d.right - d.left), h = int(d.bottom - d.top);
                    ink = lineInk(
                        std::vector<uint32_t>(panel.pixels.begin() + size_t(top) * width + left, panel.pixels.end()),
                        width, w, h, panelX + left, panelY + top, c.textColour);
                    return ink.column >= 0;
                });
            };
            LineInk committed;
            ASSERT_TRUE(painted(committed));

            // The same line typed in the input window, the cursor after it.
            text->mCursorPosition = int(line.size());
            text->startEditing(0);
            qorUIInputField* field = text->mEditField;
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(focusInput(field));
            // The cursor after the line is drawn in the background: only the glyphs' ink counts.
            field->input()->cursor_color(field->input()->color());
            field->input()->redraw();
            Fl::flush();
            XSync(fl_display, False);
            Fl_Window* window = field->window();
            int windowX = 0, windowY = 0;
            rootOrigin(window, windowX, windowY);
            LineInk typed;
            std::vector<uint32_t> pixels;
            ASSERT_TRUE(pumpUntil([&] {
                pass();
                if (!windowPixels(window, window->w(), window->h(), pixels))
                    return false;
                typed = lineInk(pixels, window->w(), window->w(), window->h(), windowX, windowY, c.textColour);
                return typed.column >= 0;
            }));
            EXPECT_EQ(typed.column, committed.column);
            EXPECT_EQ(typed.foot, committed.foot);
            EXPECT_NEAR(typed.lastColumn, committed.lastColumn, 1);

            text->endEditing(false);
            ASSERT_TRUE(pumpUntil([&] {
                pass();
                return !gFLTKManager.hasActives();
            }));
            LineInk after;
            ASSERT_TRUE(painted(after));
            EXPECT_EQ(after.column, committed.column);
            EXPECT_EQ(after.foot, committed.foot);
            EXPECT_EQ(after.lastColumn, committed.lastColumn);
        }
    text.reset();
    panel.master->mOSWindow = 0;
}

// A layout that moves an element while its input window is open (a bar laid out again once an
// image is set up, a list scrolled) takes the window along, on the X server too: it stands
// over the element's drawing rectangle as a window opened there stands, with its text and
// the keyboard focus kept. A layout that leaves the element in place leaves the window alone.
TEST_F(TextInput, AnOpenWindowFollowsItsElementWhenALayoutMovesIt)
{
    PanelWindow panel(320, 200);
    ASSERT_TRUE(panel.mapped);
    panel.window->moveTo(250, 170);
    master->mOSWindow = reinterpret_cast<int64_t>(static_cast<qorOSWindow*>(panel.window.get()));
    auto text = addText("x='40' y='30' text='hello'");
    ASSERT_TRUE(startEditing(text));
    qorUIInputField* field = text->mEditField;
    Fl_Window* window = field->window();
    const std::string typed = field->input()->value();
    const struct {
        const char* what;
        qorRect parent; // top, left, bottom, right
        bool moves;
    } layouts[] = {
        {"across, as the bar laid out again", {0, -13, 1080, 1907}, true},
        {"down, as a list scrolled back", {24, -13, 1104, 1907}, true},
        {"the same place again", {24, -13, 1104, 1907}, false},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        qorRect parent = layout.parent;
        EXPECT_EQ(text->updateBox(parent, false), layout.moves);
        const int x = 250 + int(text->getRect().left), y = 170 + int(text->mBox.mAbsolute.top);
        EXPECT_EQ(window->x(), x);
        EXPECT_NEAR(window->y(), y, 1);
        int rootX = 0, rootY = 0;
        EXPECT_TRUE(pumpUntil([&] {
            pass();
            XSync(fl_display, False);
            rootOrigin(window, rootX, rootY);
            return rootX == window->x() && rootY == window->y();
        })) << "the server has the window at "
            << rootX << "," << rootY << ", FLTK at " << window->x() << "," << window->y();
        EXPECT_EQ(text->mEditField, field);
        EXPECT_EQ(field->input()->value(), typed);
        EXPECT_EQ(Fl::focus(), field->input());
    }
    gFLTKManager.terminate();
    master->mOSWindow = 0;
}

// An element sized from its parent (a width or height in percent) grows or shrinks when a
// layout gives the parent another size, as a window resized while the field is open does:
// the open window takes the element's new size on the X server too, with its input laid out
// across it again, and keeps the typed text and the focus.
TEST_F(TextInput, AnOpenWindowTakesItsElementsSizeWhenALayoutResizesIt)
{
    PanelWindow panel(320, 200);
    ASSERT_TRUE(panel.mapped);
    panel.window->moveTo(250, 170);
    master->mOSWindow = reinterpret_cast<int64_t>(static_cast<qorOSWindow*>(panel.window.get()));
    auto text = std::make_shared<qorUITextField>(master, nullptr);
    text->mParentRectOverride = {0, 0, 1080, 1920};
    myXmlDoc doc("<textField editable='true' x='40' y='30' width='100%-1720' height='100%-1056' text='hello' "
                 "editCallback='edit(?*)'/>");
    text->updateProperties(xmlDocGetRootElement(doc.mDoc));
    texts.push_back(text);
    ASSERT_TRUE(startEditing(text));
    qorUIInputField* field = text->mEditField;
    Fl_Window* window = field->window();
    const std::string typed = field->input()->value();
    const int startWidth = int(text->getRect().right - text->getRect().left);
    ASSERT_EQ(window->w(), startWidth);
    const int startHeight = window->h();
    const struct {
        const char* what;
        qorRect parent; // top, left, bottom, right
        int widthChange, heightChange;
    } layouts[] = {
        {"narrower", {0, 0, 1080, 1860}, -60, 0},
        {"wider and taller", {0, 0, 1096, 2000}, 80, 16},
        {"back as it opened", {0, 0, 1080, 1920}, 0, 0},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        qorRect parent = layout.parent;
        EXPECT_TRUE(text->updateBox(parent, false));
        const int width = int(text->getRect().right - text->getRect().left);
        ASSERT_EQ(width, startWidth + layout.widthChange);
        EXPECT_EQ(window->w(), width);
        EXPECT_EQ(window->h(), startHeight + layout.heightChange);
        // The input spans the window (from a pixel left of it) and stands inside its height.
        EXPECT_EQ(field->input()->w(), window->w() + 1);
        EXPECT_LE(field->input()->y() + field->input()->h(), window->h() + 1);
        XWindowAttributes shown{};
        EXPECT_TRUE(pumpUntil([&] {
            pass();
            XSync(fl_display, False);
            XGetWindowAttributes(fl_display, fl_xid(window), &shown);
            return shown.width == window->w() && shown.height == window->h();
        })) << "the server has the window at "
            << shown.width << "x" << shown.height << ", FLTK at " << window->w() << "x" << window->h();
        EXPECT_EQ(text->mEditField, field);
        EXPECT_EQ(field->input()->value(), typed);
        EXPECT_EQ(Fl::focus(), field->input());
    }
    gFLTKManager.terminate();
    master->mOSWindow = 0;
}

TEST_F(TextInput, TypingQueuesEachChangeAndEnterCommitsOnceAndCloses)
{
    auto text = addText("x='100' y='60' text='' changedCallback='typed(?*)'");
    ASSERT_TRUE(startEditing(text));
    type("a");
    ASSERT_TRUE(waitActions(1));
    type("b");
    ASSERT_TRUE(waitActions(2));
    type("Return");
    ASSERT_TRUE(waitActions(3));
    ASSERT_TRUE(pumpUntil([&] {
        pass();
        return !gFLTKManager.hasActives();
    }));
    const std::vector<std::string> expected = {"typed(" + Base64::encode("a") + ")",
                                               "typed(" + Base64::encode("ab") + ")",
                                               "edit(" + Base64::encode("ab") + ")"};
    EXPECT_EQ(actions(), expected);
    EXPECT_EQ(text->text(), "ab");
    EXPECT_FALSE(text->mEditing);
    EXPECT_EQ(text->mEditField, nullptr);
}

TEST_F(TextInput, AClickInAnotherElementCommitsTheFirstAndDeletesItInTheSamePass)
{
    auto first = addText("x='100' y='60' text='one'");
    auto second = addText("x='100' y='200' text='two'");
    ASSERT_TRUE(startEditing(first));
    qorUIInputField* field = first->mEditField;
    ASSERT_TRUE(click(second));
    ASSERT_NE(second->mEditField, nullptr);
    EXPECT_EQ(gFLTKManager.pendingDeletions(), std::vector<qorUIInputField*>{field});
    pass();
    EXPECT_EQ(gFLTKManager.actives(), std::vector<qorUIInputField*>{second->mEditField});
    EXPECT_TRUE(gFLTKManager.pendingDeletions().empty());
    EXPECT_EQ(first->mEditField, nullptr);
    EXPECT_EQ(actions(), std::vector<std::string>{"edit(" + Base64::encode("one") + ")"});
}

TEST_F(TextInput, ANumberFieldLimitsItsValueAndDropsLetters)
{
    auto text = addText("x='100' y='60' text='' number='true' numberMinValue='0' numberMaxValue='100'");
    ASSERT_TRUE(startEditing(text));
    qorUIInputField* field = text->mEditField;
    type("x");
    type("1");
    ASSERT_TRUE(waitActions(2));
    EXPECT_STREQ(field->input()->value(), "1");
    type("5");
    type("0");
    ASSERT_TRUE(waitActions(4));
    EXPECT_STREQ(field->input()->value(), "100");
    const std::vector<std::string> expected = {"edit()", "edit(" + Base64::encode("1") + ")",
                                               "edit(" + Base64::encode("15") + ")",
                                               "edit(" + Base64::encode("100") + ")"};
    EXPECT_EQ(actions(), expected);
    EXPECT_EQ(text->text(), "100");
}

TEST_F(TextInput, AMultiLineFieldSendsOnlyWhenItsEditEnds)
{
    auto text = addText("x='100' y='60' height='80' text='' multiline='true' changedCallback='typed(?*)'");
    ASSERT_TRUE(startEditing(text));
    qorUIInputField* field = text->mEditField;
    type("a");
    ASSERT_TRUE(pumpUntil([&] { return std::string(field->input()->value()) == "a"; }));
    pass();
    EXPECT_TRUE(actions().empty());
    text->endEditing(false);
    EXPECT_EQ(actions(), std::vector<std::string>{"edit(" + Base64::encode("a") + ")"});
    EXPECT_EQ(text->text(), "a");
}

TEST_F(TextInput, AnEmptyCommitWritesTheEmptyValue)
{
    auto text = addText("x='100' y='60' text='' emptyValue='none'");
    ASSERT_TRUE(startEditing(text));
    type("Return");
    ASSERT_TRUE(waitActions(1));
    EXPECT_EQ(text->text(), "none");
    // The action carries the text as typed.
    EXPECT_EQ(actions(), std::vector<std::string>{"edit()"});
}

TEST_F(TextInput, EachFieldKeepsItsOwnColoursAndLeavesThePaletteAlone)
{
    const Fl_Color before[] = {Fl::get_color(FL_FOREGROUND_COLOR), Fl::get_color(FL_BACKGROUND2_COLOR),
                               Fl::get_color(FL_SELECTION_COLOR)};
    auto text = addText("x='100' y='60' text='x' color='rgb(255,0,0)'");
    ASSERT_TRUE(click(text));
    qorUIInputField* field = text->mEditField;
    EXPECT_EQ(field->input()->textcolor(), fl_rgb_color(255, 0, 0));
    EXPECT_EQ(Fl::get_color(FL_FOREGROUND_COLOR), before[0]);
    EXPECT_EQ(Fl::get_color(FL_BACKGROUND2_COLOR), before[1]);
    EXPECT_EQ(Fl::get_color(FL_SELECTION_COLOR), before[2]);
    text->setTextColor({0, 0, 1, 1});
    EXPECT_EQ(field->input()->textcolor(), fl_rgb_color(0, 0, 255));
}

// With an input focused and no X event coming, the pass returns and an action queued by
// a worker is delivered on it.
TEST_F(TextInput, AWorkersActionIsDeliveredWhileAnInputHoldsTheFocus)
{
    std::vector<std::string> delivered;
    master->setPlainActionCallback([&](const std::string& action, void*) { delivered.push_back(action); }, nullptr);
    auto text = addText("x='100' y='60' text=''");
    ASSERT_TRUE(startEditing(text));
    std::thread worker([&] { master->addDelayedAction("fromWorker()"); });
    worker.join();
    XSync(fl_display, False);
    while (Fl::ready())
        Fl::check();
    pass();
    master->performDelayedActionsMainThread();
    EXPECT_EQ(delivered, std::vector<std::string>{"fromWorker()"});
}

} // namespace
