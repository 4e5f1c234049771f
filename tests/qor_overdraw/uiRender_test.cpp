// The render element base without drawing: hit tests, properties by name, layout, the
// tooltip delay, images under the resources, and the UI objects' visual states.
#include "qor_overdraw/qorLayerMaster.h"
#include "foundation/ApplicationServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_uirender.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A render element whose master is given (the base leaves that to derived classes).
class Element : public qorUIRender {
public:
    // The base gets nullptr and the master is stored directly; tests that need no master pass
    // nullptr here too.
    explicit Element(std::shared_ptr<qorLayerMaster> master) : qorUIRender(nullptr) { mLayerMaster = master; }
};

// Time is a plain number the tests set, so delays elapse without waiting.
int64_t gNow = 0;
int64_t fakeClock() { return gNow; }

struct Shown {
    int x, y;
    std::string text, placement;
};
std::vector<Shown> gShown;
void recordTooltip(qorLayerMaster*, int x, int y, const std::string& text, const std::string& placement)
{
    gShown.push_back({x, y, text, placement});
}

TEST(RenderElement, HalfOpenHitTestsPropertiesAndLayout)
{
    Element e(nullptr);
    // A rect lists top, left, bottom, right, so this box spans x 20 to 60 and y 10 to 30.
    e.mBox.mAbsolute = {10, 20, 30, 60};
    struct Case {
        float x, y;
        bool inside;
    };
    // The left and top edges belong to the element, the right and bottom edges do not: x 59.9 is
    // inside, x 60 is outside.
    const Case cases[] = {{20, 10, true}, {59.9f, 29.9f, true}, {60, 15, false}, {30, 30, false}, {19.9f, 15, false}};
    for (const Case& c : cases)
        EXPECT_EQ(e.contains({c.x, c.y}), c.inside) << c.x << "," << c.y;
    e.mBox.mAbsolute = {10, 20, 10, 60}; // zero height
    EXPECT_FALSE(e.contains({30, 10}));

    // "yes" does not count as true and leaves the element hidden, while "1" shows it and reads
    // back as "true".
    e.setPropertyValue("visible", "yes");
    EXPECT_FALSE(e.isVisible());
    e.setPropertyValue("visible", "1");
    EXPECT_EQ(e.getPropertyValue("visible"), "true");
    e.setPropertyValue("enabled", "false");
    EXPECT_EQ(e.getPropertyValue("enabled"), "false");
    EXPECT_EQ(e.getPropertyValue("colour"), "");

    myXmlDoc doc("<e a='x'/>");
    xmlNodePtr node = xmlDocGetRootElement(doc.mDoc);
    EXPECT_EQ(e.getPropertyValue("a", node), "x");
    EXPECT_EQ(e.getPropertyValue("a", nullptr), "");
    // Floats are written with six significant digits, so 1234567 loses its last digit in the text.
    e.setProperty("b", 1234567.0f, node);
    EXPECT_EQ(e.getPropertyValue("b", node), "1.23457e+06");
    e.setProperty("c", 0.5f, node);
    EXPECT_EQ(e.getPropertyValue("c", node), "0.5");

    Element laid(nullptr);
    laid.mBox.mW = "10";
    qorRect parent{0, 0, 100, 200};
    // Layout is computed once and then kept: the new width 20 reaches the absolute box only when
    // the update is forced, so right stays 10 until then.
    EXPECT_TRUE(laid.updateBox(parent, false));
    laid.mBox.mW = "20";
    EXPECT_FALSE(laid.updateBox(parent, false));
    EXPECT_EQ(laid.mBox.mAbsolute.right, 10);
    EXPECT_TRUE(laid.updateBox(parent, true));
    EXPECT_EQ(laid.mBox.mAbsolute.right, 20);
}

TEST(RenderElement, TooltipAfterRestingAndAgainEveryTenSeconds)
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    Element e(master);
    e.mBox.mAbsolute = {0, 0, 50, 100};
    // Clock and tooltip handler are static, shared by all elements, and therefore have to be put
    // back at the end of the test.
    qorUIRender::sClock = &fakeClock;
    qorUIRender::sShowTooltip = &recordTooltip;
    gShown.clear();
    gNow = 1000;

    EXPECT_FALSE(e.checkTooltipActivation({10, 10})); // no tooltip text
    e.setTooltip("Help", "below");
    struct Step {
        int64_t now;
        qorViewPoint at;
        bool shows;
        int64_t clock;
    };
    // The clock holds the start of the delay, and 0 means it is not running. Small moves inside
    // the element do not restart it. A tooltip needs more than 300 ms: 1300 is too early, 1301
    // shows it. Showing moves the clock 10,000 ms ahead, to 11301, so the next one needs a time
    // past 11601.
    const Step steps[] = {
        {1000, {10.7f, 10.2f}, false, 1000},                                 // starts the delay
        {1300, {11, 10}, false, 1000},       {1301, {12, 10}, true, 11301},  // 301 ms rested
        {11601, {12, 10}, false, 11301},     {11602, {12, 10}, true, 21602}, // shown again 10,301 ms later
        {11603, {100, 10}, false, 0},                                        // left the element: the delay starts anew
        {11700, {12, 10}, false, 11700},
    };
    for (const Step& s : steps) {
        gNow = s.now;
        EXPECT_EQ(e.checkTooltipActivation(s.at), s.shows) << s.now;
        EXPECT_EQ(e.tooltipClock(), s.clock) << s.now;
    }
    ASSERT_EQ(gShown.size(), 2u);
    EXPECT_EQ(gShown[0].x, 12);
    EXPECT_EQ(gShown[0].text, "Help");
    EXPECT_EQ(gShown[0].placement, "below");

    // Nobody to show it: the clock is left, so the next move tries again.
    qorUIRender::sShowTooltip = nullptr;
    // 8,300 ms after the clock's 11700, so the delay is long over and only the absent handler
    // keeps the tooltip from showing.
    gNow = 20000;
    EXPECT_FALSE(e.checkTooltipActivation({12, 10}));
    EXPECT_EQ(e.tooltipClock(), 11700);
    qorUIRender::sClock = &ApplicationServices::millisecondTime;
}

TEST(RenderElement, ImagesByNameOrUnderTheResourcesAssets)
{
    lumivane_test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "assets");
    dir.write("assets/icon.png", "png");
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mResourcesPath = dir.str();
    Element e(master);
    // The marker text reveals whether a failed lookup writes to the output path.
    std::string path = "untouched";
    EXPECT_TRUE(e.getImagePath("icon.png", path));
    EXPECT_EQ(path, (dir.path() / "assets/icon.png").string());
    path = "untouched";
    EXPECT_FALSE(e.getImagePath("missing.png", path));
    // Joined to the assets folder, an empty name would give the folder itself, which exists, yet
    // it must not count as an image.
    EXPECT_FALSE(e.getImagePath("", path));
    EXPECT_EQ(path, "untouched");
    const std::string direct = dir.write("plain.png", "png").string();
    EXPECT_TRUE(e.getImagePath(direct, path));
    EXPECT_EQ(path, direct);
    // Without a master even the path of an existing file is refused.
    Element orphan(nullptr);
    EXPECT_FALSE(orphan.getImagePath(direct, path));
}

TEST(UIObjectStates, PressHoverAndBack)
{
    qorUIObject o(nullptr, nullptr);
    EXPECT_EQ(o.mState, 0); // no event yet
    o.setMouseOverState();
    EXPECT_EQ(o.mState, 3);
    EXPECT_EQ(o.mPreviousState, 0);
    o.setMouseClickState();
    EXPECT_TRUE(o.isMouseClick());
    o.mItemDirty = false;
    // Hovering out of a press records normal (1) as the previous state, so going back does not
    // bring the pressed look back.
    o.setMouseOverState(); // pressed is not remembered
    EXPECT_EQ(o.mPreviousState, 1);
    o.setPreviousState();
    EXPECT_EQ(o.mState, 1);
    EXPECT_TRUE(o.mItemDirty);
    // Cleared by hand, since setPreviousState has just set it; otherwise the check below could not
    // tell whether the release marked the item again.
    o.mItemDirty = false;
    o.setMouseReleaseState(); // already normal: no change
    EXPECT_FALSE(o.mItemDirty);
}

} // namespace
