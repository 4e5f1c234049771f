// Combo boxes and dropdowns: the label box above the list, fitting the label, opening one
// combo of a group at a time, names of unnamed combos, the busy state and the disabled
// look (painted into an offscreen EGL context and read back).
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

using panel_test::object64;

// A combo at (x, 10), 160 wide with a list box 120 high, a label element and three rows.
std::string comboXml(int x, const std::string& header = "", const std::string& children = "", bool openButton = true,
                     const std::string& colours = "color='rgb(128,128,128)' borderColor='rgb(128,128,128)'")
{
    return "<root><HBox x='" + std::to_string(x) + "' y='10' width='160' height='120' cornerSize='0' " + colours + " " +
           std::string(openButton ? "openComboIcon='toolbar/colorMarkRed.png' "
                                    "openComboIconDown='toolbar/colorMarkBlue.png' "
                                  : "") +
           header +
           "/><textField x='4' y='0' height='20' color='white' fontSize='12' weight='normal' text='Pick one'/>"
           "<listItem text='Alpha' data='a' textColor='white'/><listItem text='Beta' data='b' textColor='white'/>"
           "<listItem text='Gamma' data='c' textColor='white'/>" +
           children + "</root>";
}

class Combo : public panel_test::OffscreenPanel {
protected:
    Combo()
        : OffscreenPanel(400, 240, panel_test::kQueueActions | panel_test::kBuiltResources | panel_test::kObjectsLayer)
    {}
    static void SetUpTestSuite() { qorFont::sKXClient = true; }
    // A group over the whole context holding the objects.
    std::shared_ptr<qorUIGroup> group(const std::string& objects)
    {
        return layer->createGroup(panel_test::stripGroup("panel", panel_test::opaqueBox("rgb(0,0,0)"), objects), true,
                                  nullptr, nullptr);
    }
    static std::shared_ptr<qorUIObjectComboBox> combo(const std::shared_ptr<qorUIGroup>& g, const char* id)
    {
        return std::dynamic_pointer_cast<qorUIObjectComboBox>(g->findUIObject(id));
    }
    // On opaque black.
    void paint(const std::shared_ptr<qorUIObject>& object) { OffscreenPanel::paint(object, 1); }
    qorTransformVector point(double x, double y) { return qorTransformVector(float(x), float(y), false, true, master); }
    static qorTransformVector middle(const qorRect& r, const std::shared_ptr<qorLayerMaster>& m)
    {
        return qorTransformVector(float(r.left + r.right) / 2, float(r.top + r.bottom) / 2, false, true, m);
    }
    // The brightest red value in the rectangle as painted.
    int brightest(const qorRect& r)
    {
        int best = 0;
        for (int y = int(r.top) + 1; y < int(r.bottom) - 1; ++y)
            for (int x = int(r.left) + 1; x < int(r.right) - 1; ++x)
                best = std::max(best, int(at(x, y).r));
        return best;
    }
};

TEST_F(Combo, LabelBoxSitsAboveTheList)
{
    struct Case {
        const char* type;
        const char* header;
        int labelBox;
        bool drawsLabelBox;
    } cases[] = {
        {"comboBox", "", 24, true},
        {"comboBox", "labelBoxHeight='30'", 30, true},
        {"dropDown", "", 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.header);
        auto g = group(object64("one", c.type, comboXml(20, c.header)));
        ASSERT_TRUE(g);
        auto box = combo(g, "one");
        ASSERT_TRUE(box);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<qorUIObjectDropdown>(box)), !c.drawsLabelBox);
        EXPECT_EQ(box->mDrawLabelBox, c.drawsLabelBox);
        const qorRect own = box->mBox.mAbsolute;
        const qorRect label = box->getLabelBoxRect();
        EXPECT_EQ(label.top, own.top);
        EXPECT_EQ(label.bottom - label.top, c.labelBox);
        EXPECT_EQ(label.left, own.left);
        EXPECT_EQ(label.right, own.right);
        // Closed, the combo is its label box; open, its list starts one pixel below it.
        EXPECT_FALSE(box->isOpen());
        EXPECT_EQ(box->getRect(false).top, label.top);
        EXPECT_EQ(box->getRect(false).bottom, label.bottom);
        box->setOpen();
        EXPECT_EQ(box->getRect(false).top, own.top + c.labelBox + 1);
        EXPECT_GT(box->getRect(false).bottom, box->getRect(false).top);
    }
}

TEST_F(Combo, LabelFitting)
{
    const std::string sixty(60, 'x');
    // "aaaaaa" then the two bytes of "é" at 6 and 7, then twelve "b".
    const std::string accented = "aaaaaa\xc3\xa9" + std::string(12, 'b');
    struct Case {
        const char* what;
        std::string text;
        float advance;
        double width;
        std::string shown;
    } cases[] = {
        {"60 characters in 100 px: k = 60 / (460 / 80) - 4", sixty, 400, 100, "xxxxxx..."},
        {"fits with room to spare", "Short", 30, 100, "Short"},
        {"fits exactly (advance + bytes = room)", "Exact", 75, 100, "Exact"},
        {"a negative share keeps the whole text", "0123456789", 200, 100, "0123456789..."},
        {"a box narrower than its margin keeps the whole text", "Profile", 40, 10, "Profile..."},
        {"the cut would fall inside a character: it goes before it", accented, 120, 100, "aaaaaa..."},
        {"a cut after a whole character keeps it", accented, 100, 100,
         "aaaaaa\xc3\xa9"
         "b..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qorUIObjectComboBox::fitLabel(c.text, c.advance, c.width), c.shown) << c.what;
}

TEST_F(Combo, LabelIsTrimmedFittedAndCapitalised)
{
    auto g = group(object64("plain", "comboBox", comboXml(20)) +
                   object64("caps", "comboBox", comboXml(200, "capitalizeLabel='true'")));
    ASSERT_TRUE(g);
    auto plain = combo(g, "plain"), caps = combo(g, "caps");
    ASSERT_TRUE(plain && caps);
    // The label element's own text is the first label.
    EXPECT_EQ(plain->getLabel(false), "Pick one");
    struct Case {
        std::shared_ptr<qorUIObjectComboBox> box;
        std::string text, raw, shown;
    } cases[] = {
        {plain, "   ", "", ""},
        {plain, "  Profile A  ", "Profile A", "Profile A"},
        {plain, "\tTabbed ", "\tTabbed", "\tTabbed"},
        {caps, "Profile a", "Profile a", "PROFILE A"},
    };
    for (const Case& c : cases) {
        c.box->setLabel(c.text);
        EXPECT_EQ(c.box->getLabel(false), c.shown) << "[" << c.text << "]";
        EXPECT_EQ(c.box->mRawLabel, c.raw) << "[" << c.text << "]";
        EXPECT_EQ(c.box->getLabel(true), c.raw.empty() ? c.shown : c.raw) << "[" << c.text << "]";
    }
    // With the real font a long label is cut to a prefix that ends in "...".
    const std::string longLabel = "Coated FOGRA39 (ISO 12647-2:2004) with a long description";
    plain->setLabel(longLabel);
    const std::string shown = plain->getLabel(false);
    ASSERT_TRUE(shown.size() > 3 && shown.ends_with("...")) << shown;
    EXPECT_LT(shown.size(), longLabel.size());
    EXPECT_EQ(longLabel.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;
    EXPECT_EQ(plain->getLabel(true), longLabel);
}

TEST_F(Combo, OneOpenComboPerGroup)
{
    auto g = group(object64("first", "comboBox", comboXml(20)) + object64("second", "comboBox", comboXml(200)));
    ASSERT_TRUE(g);
    auto first = combo(g, "first"), second = combo(g, "second");
    ASSERT_TRUE(first && second);
    first->setOpen();
    EXPECT_TRUE(first->isOpen());
    second->setOpen();
    EXPECT_FALSE(first->isOpen());
    EXPECT_TRUE(second->isOpen());
    // Opening the open combo again leaves it open.
    second->setOpen();
    EXPECT_TRUE(second->isOpen());
    second->setClose();
    first->setOpen();
    EXPECT_TRUE(first->isOpen());
    EXPECT_FALSE(second->isOpen());
}

TEST_F(Combo, PressesOpenChooseAndClose)
{
    auto g = group(object64("box", "comboBox", comboXml(20, "changedSelectionAction='chosen'")) +
                   object64("bare", "comboBox", comboXml(200, "", "", false)));
    ASSERT_TRUE(g);
    auto box = combo(g, "box"), bare = combo(g, "bare");
    ASSERT_TRUE(box && bare);
    ASSERT_TRUE(box->mOpenButton);
    EXPECT_FALSE(bare->mOpenButton);
    const qorRect label = box->getLabelBoxRect();
    const qorTransformVector onLabel = middle(label, master);
    const qorTransformVector outside = point(380, 200);
    paint(box);

    struct Step {
        const char* what;
        bool right;
        qorTransformVector where;
        bool openAfter;
    } steps[] = {
        {"a press on the label box opens", false, onLabel, true},
        {"a press on the label box of the open combo closes it", false, onLabel, false},
        {"open again", false, onLabel, true},
        {"a press outside the label box and list closes it", false, outside, false},
        {"a press outside a closed combo leaves it closed", false, outside, false},
        {"open once more", false, onLabel, true},
        {"a right press on the label box closes it", true, onLabel, false},
    };
    for (const Step& s : steps) {
        if (s.right) {
            EXPECT_TRUE(box->mouseRightPressed(true, s.where)) << s.what;
            box->mouseRightPressed(false, s.where);
        } else {
            box->mousePressed(true, s.where);
            box->mousePressed(false, s.where);
        }
        EXPECT_EQ(box->isOpen(), s.openAfter) << s.what;
    }

    // Choosing a row in the open list selects it, closes the list and shows it as the label.
    box->mousePressed(true, onLabel);
    box->mousePressed(false, onLabel);
    ASSERT_TRUE(box->isOpen());
    paint(box);
    auto row = box->getItem(2);
    ASSERT_TRUE(row);
    const qorTransformVector onRow = middle(row->getRect(false), master);
    box->mousePressed(true, onRow);
    box->mousePressed(false, onRow);
    EXPECT_FALSE(box->isOpen());
    EXPECT_EQ(box->getSelectedIndex(), 2);
    paint(box);
    EXPECT_EQ(box->getLabel(false), "Gamma");
    const auto queued = master->queuedActions();
    EXPECT_NE(std::find(queued.begin(), queued.end(), "chosen(c)"), queued.end());

    // Without an open button the label box does not open the list.
    const qorTransformVector onBare = middle(bare->getLabelBoxRect(), master);
    bare->mousePressed(true, onBare);
    bare->mousePressed(false, onBare);
    EXPECT_FALSE(bare->isOpen());
}

// A press on a branch header of the open list opens or closes that branch once and leaves
// the list open to choose from; a press on a row of the opened branch chooses it. The rows
// given as a description and the rows kept as records answer alike. The headers carry data
// of their own, as the papers combo's library headings do (Base64 as all its entries).
TEST_F(Combo, APressOnABranchHeaderTogglesItOnceAndKeepsTheListOpen)
{
    const std::string heading = Base64::encode("[]");
    const auto byDescription = [&](qorUIObjectComboBox& box) {
        box.setData("<root><listItem text='[Lib A]' branch='true' textColor='cyan' data='" + heading +
                    "'/><listItem text='a1' parentBranch='[Lib A]' data='a1'/>"
                    "<listItem text='a2' parentBranch='[Lib A]' data='a2'/>"
                    "<listItem text='[Lib B]' branch='true' textColor='cyan' data='" +
                    heading + "'/><listItem text='b1' parentBranch='[Lib B]' data='b1'/></root>");
    };
    const auto asRecords = [&](qorUIObjectComboBox& box) {
        qorListRecords rows;
        rows.add("[Lib A]", heading, {}, "cyan").branch = true;
        rows.add("a1", "a1").parent = 0;
        rows.add("a2", "a2").parent = 0;
        rows.add("[Lib B]", heading, {}, "cyan").branch = true;
        rows.add("b1", "b1").parent = 3;
        box.setRecords(std::move(rows), qorUIObjectListView::entryRowShape(qorListItemEntry{}), "dark grey");
    };
    const struct {
        const char* what;
        std::function<void(qorUIObjectComboBox&)> fill;
    } fills[] = {{"rows of a description", byDescription}, {"rows kept as records", asRecords}};
    for (const auto& fill : fills) {
        SCOPED_TRACE(fill.what);
        auto g = group(object64("box", "comboBox", comboXml(20, "changedSelectionAction='chosen'")));
        ASSERT_TRUE(g);
        auto box = combo(g, "box");
        ASSERT_TRUE(box);
        fill.fill(*box);
        box->setCollapseBranch("[Lib A]", true);
        box->setCollapseBranch("[Lib B]", true);
        const qorTransformVector onLabel = middle(box->getLabelBoxRect(), master);
        const auto press = [&](const qorTransformVector& where) {
            box->mousePressed(true, where);
            box->mousePressed(false, where);
            paint(box); // the rows shown change on the next paint
        };
        const auto shown = [&] {
            std::vector<std::string> texts;
            for (int i = 0; i < box->shownItemCount(); ++i)
                texts.push_back(box->getItem(i) ? box->getItem(i)->getText() : "?");
            return texts;
        };
        press(onLabel);
        ASSERT_TRUE(box->isOpen());
        ASSERT_EQ(shown(), (std::vector<std::string>{"[Lib A]", "[Lib B]"}));
        const qorTransformVector onFirstHeader = middle(box->getItem(0)->getRect(false), master);

        master->clearDelayedActions();
        press(onFirstHeader);
        EXPECT_TRUE(box->isOpen()) << "the list closed on the header";
        EXPECT_EQ(shown(), (std::vector<std::string>{"[Lib A]", "a1", "a2", "[Lib B]"}));
        EXPECT_TRUE(master->queuedActions().empty()) << "a header is no choice";

        press(onFirstHeader);
        EXPECT_TRUE(box->isOpen());
        EXPECT_EQ(shown(), (std::vector<std::string>{"[Lib A]", "[Lib B]"}));

        // Opened again, its second row is chosen: the list closes and reports it.
        press(onFirstHeader);
        ASSERT_EQ(shown().size(), 4u);
        master->clearDelayedActions();
        press(middle(box->getItem(2)->getRect(false), master));
        EXPECT_FALSE(box->isOpen());
        EXPECT_EQ(box->getLabel(false), "a2");
        const auto queued = master->queuedActions();
        EXPECT_NE(std::find(queued.begin(), queued.end(), "chosen(a2)"), queued.end());
    }
}

TEST_F(Combo, LabelBoxColours)
{
    const float grey = 128 / 255.0f, dark = 40 / 255.0f;
    // Without "borderColor" the border takes the fill colour.
    const std::string grey128 = "color='rgb(128,128,128)'";
    struct Case {
        const char* what;
        std::string colours, header;
        int state; // 0 normal, 2 pressed, 3 hovered
        bool enabled;
        qorVector4 body, border;
    } cases[] = {
        {"fill and border from the description", grey128, "", 0, true, {grey, grey, grey, 1}, {grey, grey, grey, 1}},
        {"a border of its own",
         grey128 + " borderColor='rgb(255,0,0)'",
         "",
         0,
         true,
         {grey, grey, grey, 1},
         {1, 0, 0, 1}},
        {"hover colour equal to the fill: the fill darkened",
         grey128,
         "",
         3,
         true,
         {grey * .8f, grey * .8f, grey * .8f, 1},
         {grey, grey, grey, 1}},
        {"a hover colour of its own",
         grey128,
         "overHighlight='rgb(0,0,255)'",
         3,
         true,
         {0, 0, 1, 1},
         {grey, grey, grey, 1}},
        {"pressed", grey128, "clickHighlight='rgb(0,255,0)'", 2, true, {0, 1, 0, 1}, {grey, grey, grey, 1}},
        {"disabled: light colours dimmed",
         grey128,
         "",
         0,
         false,
         {grey * .7f, grey * .7f, grey * .7f, 1},
         {grey * .7f, grey * .7f, grey * .7f, 1}},
        {"disabled: dark colours lightened",
         "color='rgb(40,40,40)'",
         "",
         0,
         false,
         {dark * 1.5f, dark * 1.5f, dark * 1.5f, 1},
         {dark * 1.5f, dark * 1.5f, dark * 1.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = group(object64("tint", "comboBox", comboXml(20, c.header, "", true, c.colours)));
        ASSERT_TRUE(g);
        auto box = combo(g, "tint");
        ASSERT_TRUE(box);
        box->setEnable(c.enabled);
        box->mState = c.state;
        box->mMouseOver = c.state == 3;
        qorLayerMaster::sLastMousePosition = middle(box->getLabelBoxRect(), master);
        qorVector4 body, border;
        box->selectBackgroundColor(body, border);
        for (auto [got, want] : {std::pair{body, c.body}, std::pair{border, c.border}}) {
            EXPECT_NEAR(got.x, want.x, 1e-4);
            EXPECT_NEAR(got.y, want.y, 1e-4);
            EXPECT_NEAR(got.z, want.z, 1e-4);
            EXPECT_NEAR(got.w, want.w, 1e-4);
        }
    }
}

TEST_F(Combo, LabelFollowsTheChosenRowAndHoverShowsTheWholeLabel)
{
    auto g = group(object64("pick", "comboBox", comboXml(20)));
    ASSERT_TRUE(g);
    auto box = combo(g, "pick");
    ASSERT_TRUE(box);
    box->selectItem(1, false);
    paint(box);
    EXPECT_EQ(box->getLabel(false), "Beta");
    // The row that stands for no choice shows the panel's prompt instead.
    box->mPlaceholderItemText = "Gamma";
    box->mPlaceholderLabel = "Select Certification Set...";
    box->selectItem(2, false);
    paint(box);
    EXPECT_EQ(box->getLabel(false), "Select Certification Set...");

    // Hovering the closed label box makes the tooltip of the whole label; leaving drops it.
    box->setLabel("  Profile A  ");
    const qorTransformVector over = middle(box->getLabelBoxRect(), master);
    qorLayerMaster::sLastMousePosition = over;
    EXPECT_FALSE(box->mouseMoved(over));
    ASSERT_TRUE(box->mToolTip);
    EXPECT_TRUE(box->isMouseOver());
    const qorTransformVector away = point(380, 220);
    qorLayerMaster::sLastMousePosition = away;
    box->mouseMoved(away);
    EXPECT_FALSE(box->mToolTip);
    EXPECT_FALSE(box->mMouseOver);
}

// Runs first among the tests that open combos without an id: the counter is process-wide.
TEST_F(Combo, UnnamedCombosAreNamedWhenOpened)
{
    auto g = group(object64("", "comboBox", comboXml(20)) + object64("", "comboBox", comboXml(200)));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->objects().size(), 2u);
    auto first = std::dynamic_pointer_cast<qorUIObjectComboBox>(g->objects()[0]);
    auto second = std::dynamic_pointer_cast<qorUIObjectComboBox>(g->objects()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->mId, "");
    first->setOpen();
    EXPECT_EQ(first->mId, "namedCombo100");
    second->setOpen();
    EXPECT_EQ(second->mId, "namedCombo101");
    // The group knows the name: opening the second closed the first.
    EXPECT_FALSE(first->isOpen());
    first->setOpen();
    EXPECT_EQ(first->mId, "namedCombo100");
    EXPECT_FALSE(second->isOpen());
}

TEST_F(Combo, BusyComboShowsOnlyItsProgressBar)
{
    auto g = group(object64("busy", "comboBox",
                            comboXml(20, "",
                                     "<progressBar x='0' y='0' width='100%' height='40' color='rgb(0,255,0)' "
                                     "background='rgb(0,0,255)' value='50' visible='true'/>")));
    ASSERT_TRUE(g);
    auto box = combo(g, "busy");
    ASSERT_TRUE(box && box->mProgressBar);
    const qorRect label = box->getLabelBoxRect();
    const qorTransformVector onLabel = middle(label, master);
    // Clicks still open and close it.
    box->mousePressed(true, onLabel);
    box->mousePressed(false, onLabel);
    EXPECT_TRUE(box->isOpen());
    paint(box);
    // The bar is 40 high: it grows the label box by 8 above and below.
    const qorRect bar = box->mProgressBar->box()->mAbsolute;
    EXPECT_EQ(bar.top, label.top - 8);
    EXPECT_EQ(bar.bottom, label.bottom + 8);
    // Nothing of the open list is drawn under the bar.
    const qorRect list = box->qorUIObjectListView::getRect(false);
    EXPECT_EQ(brightest({bar.bottom + 4, list.left, list.bottom, list.right}), 0);

    // Not busy, the open list paints its rows.
    box->mProgressBar->setVisible(false);
    paint(box);
    EXPECT_GT(brightest({bar.bottom + 4, list.left, list.bottom, list.right}), 0);
    box->mousePressed(true, onLabel);
    box->mousePressed(false, onLabel);
    EXPECT_FALSE(box->isOpen());
}

TEST_F(Combo, DisabledComboShowsItsTextUnfittedAndDimmed)
{
    auto g = group(object64("off", "comboBox", comboXml(20)));
    ASSERT_TRUE(g);
    auto box = combo(g, "off");
    ASSERT_TRUE(box && box->mLabelField);
    const std::string longText = "No certification set is available for this printing condition";
    box->setSelectionTextOnDisabled(longText);
    const qorRect label = box->getLabelBoxRect();
    const qorRect text = {label.top, label.left, label.bottom, label.right - 40};

    paint(box);
    EXPECT_NE(box->getLabel(false), longText);
    const int enabledInk = brightest(text);
    const int enabledFill = at(int(label.left) + 2, int(label.top) + 2).r;
    EXPECT_GE(enabledInk, 250);
    EXPECT_NEAR(enabledFill, 128, 2);

    box->setEnable(false);
    paint(box);
    EXPECT_EQ(box->getLabel(false), longText);
    EXPECT_NEAR(brightest(text), 0.7 * 255, 3);
    EXPECT_NEAR(at(int(label.left) + 2, int(label.top) + 2).r, 0.7 * 128, 2);
    // Disabled, clicks do nothing.
    const qorTransformVector onLabel = middle(label, master);
    EXPECT_FALSE(box->mousePressed(true, onLabel));
    EXPECT_FALSE(box->isOpen());

    // Enabled again, the label is the fitted one once more.
    box->setEnable(true);
    box->setLabel(longText);
    EXPECT_NE(box->getLabel(false), longText);
    EXPECT_TRUE(box->getLabel(false).ends_with("..."));
}

} // namespace

// Combos made by the builder name these pictures for their open button; without them the
// button is missing and the combo cannot be opened from its label box.
TEST_F(Combo, TheBuildersOpenButtonPicturesAreInTheResources)
{
    for (const char* name : {"toolbar/arrow_down_small.png", "toolbar/arrow_down_small_lit.png"}) {
        SCOPED_TRACE(name);
        auto g = group(object64(
            "one", "comboBox",
            comboXml(20, std::string("openComboIcon='") + name + "' openComboIconDown='" + name + "'", "", false)));
        auto c = combo(g, "one");
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->mOpenButton);
        EXPECT_TRUE(std::filesystem::is_regular_file(master->mResourcesPath + "/assets/" + name));
    }
}
