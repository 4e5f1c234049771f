// The canvas's input routing: the overlay first, then every image item; linked images
// follow the last one that reacted; the panels' mouse-moved callback; keys to the selected
// image's view.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_tile/liveLABs.h"
#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "support/glTestSupport.h"
#include "viewer/layoutGridSupport.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorViewerConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace gridtest;

namespace {

// A canvas that records the viewer hooks the routing calls.
struct InputLayout : qorImagesLayout {
    using qorImagesLayout::qorImagesLayout;
    qorViewerConfig* getConfig() override { return &config; }
    void cancelLayoutSelection() override { calls.push_back("cancelLayoutSelection"); }
    void closeEditingNoteIfNecessary() override { calls.push_back("closeEditingNoteIfNecessary"); }
    void saveImagePosition(std::shared_ptr<qorImg> img) override { saved.push_back(img.get()); }
    void setNeedsDisplay() override
    {
        ++repaints;
        qorImagesLayout::setNeedsDisplay();
    }
    qorViewerConfig config;
    std::vector<std::string> calls;
    std::vector<qorImg*> saved;
    int repaints = 0;
};

// An image that reacts to the pointer as it is told, and records what it was given.
struct ReactingImg : qorImg {
    using qorImg::qorImg;
    bool mouseEvent(int type, int x, int y, int a, int b) override
    {
        events.push_back({type, x, y, a, b});
        return reacts;
    }
    bool reacts = false;
    std::vector<std::array<int, 5>> events;
};

struct Moved {
    qorUIGroup* group;
    qorImg* img;
    int x, y;
    int callback;
};
std::vector<Moved> gMoved;
void movedFirst(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y)
{
    gMoved.push_back({group.get(), img.get(), x, y, 1});
}
void movedSecond(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y)
{
    gMoved.push_back({group.get(), img.get(), x, y, 2});
}

// A panel's read-out of the screen under the pointer, asked for as the panels ask.
liveLABs gReadOut;
void readUnderPointer(std::shared_ptr<qorUIGroup>, std::shared_ptr<qorImg> img, int x, int y)
{
    if (auto layout = img ? img->getParentLayout() : nullptr)
        layout->restartReadOut(gReadOut, x, y, 0, "layoutInputReadOut");
}

class LayoutInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.ok()) << context.error();
        qorLayerMaster::installInHost();
        instance = qorViewerInstance::createInstance("layoutInput");
        layout = std::make_shared<InputLayout>(instance);
        layout->mViewRect = {0, 0, 480, 640};
        layout->setHandle(1);
        layout->enableOverdraw();
        master = layout->layerMaster();
        ASSERT_TRUE(master);
        qorViewport& view = layout->viewport();
        view.mViewport = view.mContainer = {0, 0, 480, 640};
        master->mContainerRect = view.mContainer;
        // The rectangle inside which the overlay takes presses comes from the canvas's own
        // paint, as in the window.
        layout->paintOverdraw();
        gMoved.clear();
    }
    void TearDown() override
    {
        dropImages();
        if (layout)
            layout->term();
        layout.reset();
    }
    // The images borrow the canvas's overlay: they let go of it before they end, so that
    // their end leaves the canvas's callbacks alone.
    void dropImages()
    {
        for (auto& img : images) {
            img->mLayerMaster.reset();
            img->term();
        }
        images.clear();
        if (layout) {
            layout->mImages.clear();
            layout->mSelectedImg.reset();
        }
    }

    // Images in one row, 200 wide and 240 high each, with the canvas's overlay; image i is
    // `widths[i]` pixels wide and shown at zoom `zooms[i]` in a 200 × 240 view.
    void row(const std::vector<int32_t>& widths, const std::vector<float>& zooms)
    {
        dropImages();
        for (size_t i = 0; i < widths.size(); ++i) {
            auto img = std::make_shared<ReactingImg>(layout);
            img->mSrc = "proof/" + std::to_string(i);
            img->mPosition.mListIndex = static_cast<int32_t>(i);
            img->mPosition.setCoords(0, static_cast<int32_t>(i));
            img->mRect = {0, 200.0 * i, 240, 200.0 * (i + 1)};
            img->mLayerMaster = master;
            auto view = std::make_shared<SizedView>(200, 240, widths[i], widths[i] / 2);
            view->mZoom = zooms[i];
            img->mView = view;
            layout->mImages.push_back(img);
            images.push_back(img);
        }
        layout->completeGridWithEmptyImgs();
    }
    SizedView& view(size_t i) { return static_cast<SizedView&>(*images.at(i)->mView); }

    lumivane_test::EglOffscreenContext context{640, 480};
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<InputLayout> layout;
    std::shared_ptr<qorLayerMaster> master;
    std::vector<std::shared_ptr<ReactingImg>> images;
};

const std::vector<std::string> kPressHooks{"cancelLayoutSelection", "closeEditingNoteIfNecessary"};

} // namespace

// Every image with a live overlay sees every event the overlay does not take; presses
// close the layout selection and an open note first. What the overlay takes goes nowhere.
TEST_F(LayoutInput, TheOverlayFirstThenEveryImage)
{
    row({1000, 1000}, {1, 1});
    auto orphan = images[1];
    orphan->mLayerMaster.reset();
    struct Case {
        const char* name;
        int type;
        std::vector<std::string> calls;
    } cases[] = {
        {"press", 0, kPressHooks},
        {"right press", 4, kPressHooks},
        {"move", 2, {}},
        {"release", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout->calls.clear();
        images[0]->events.clear();
        const int repaints = layout->repaints;
        layout->mouseEvent(c.type, 50, 60, 11, 12);
        EXPECT_EQ(layout->calls, c.calls);
        EXPECT_EQ(images[0]->events, (std::vector<std::array<int, 5>>{{c.type, 50, 60, 11, 12}}));
        EXPECT_TRUE(orphan->events.empty()) << "an image without a live overlay gets nothing";
        EXPECT_FLOAT_EQ(layout->mMousePosition.x, 50);
        EXPECT_FLOAT_EQ(layout->mMousePosition.y, 60);
        EXPECT_GT(layout->repaints, repaints);
    }

    // A press on an overlay button reaches no image and leaves the layout selection open.
    const std::string button95x20 =
        "<root><VBox x='110' y='110' width='95' height='20' onClick='closeNote()' color='rgba(15%,15%,15%,100%)'>"
        "</VBox></root>";
    const std::string document =
        "<root><groupBox id='bar' type='strip' content='" +
        Base64::encode("<root><HBox x='100' y='100' width='200' height='60'/></root>") +
        "'/><object64 id='closeButton' needsAlignment='false' visible='true' type='rect' content='" +
        Base64::encode(button95x20) + "'/></root>";
    auto group = master->findUIObjects()->createGroup(document, true, nullptr, nullptr);
    ASSERT_TRUE(group);
    auto button = group->findUIObject("closeButton");
    ASSERT_TRUE(button);
    const qorRect r = button->getRect(false);
    const int x = int((r.left + r.right) / 2), y = int((r.top + r.bottom) / 2);
    layout->calls.clear();
    images[0]->events.clear();
    const int repaints = layout->repaints;
    layout->mouseEvent(0, x, y, x, y);
    layout->mouseEvent(1, x, y, x, y);
    EXPECT_TRUE(layout->calls.empty());
    EXPECT_TRUE(images[0]->events.empty());
    EXPECT_EQ(layout->repaints, repaints + 2) << "the overlay's change is still shown";
    EXPECT_FLOAT_EQ(layout->mMousePosition.x, float(x));
}

// The others are synchronised with the last image in list order that reacted; the zoom
// each takes is the source's scaled by the widths.
TEST_F(LayoutInput, LinkedImagesFollowTheLastThatReacted)
{
    const std::vector<int32_t> widths{1000, 2000, 500};
    const std::vector<float> zooms{0.5f, 0.6f, 0.7f};
    struct Case {
        std::array<bool, 3> reacts;
        int source; // -1: none reacted
    } cases[] = {
        {{true, true, true}, 2},   {{true, true, false}, 1},    {{true, false, false}, 0},
        {{false, true, false}, 1}, {{false, false, false}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reacts[0] << c.reacts[1] << c.reacts[2]);
        row(widths, zooms);
        layout->saved.clear();
        for (size_t i = 0; i < 3; ++i)
            images[i]->reacts = c.reacts[i];
        layout->mouseEvent(2, 300, 100, 300, 100);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(images[i]->events.size(), 1u) << "every image sees the move";
            const float expected =
                c.source < 0 ? zooms[i] : zooms[c.source] * float(widths[c.source]) / float(widths[i]);
            EXPECT_FLOAT_EQ(view(i).getZoomFactor(), expected) << "image " << i;
        }
        if (c.source < 0) {
            EXPECT_TRUE(layout->saved.empty());
        } else {
            ASSERT_FALSE(layout->saved.empty());
            EXPECT_EQ(layout->saved.front(), images[c.source].get());
        }
    }
}

// The callback learns of points inside the selected image's cell only, and only while its
// group lives; a later registration replaces the first.
TEST_F(LayoutInput, MouseMovedCallbackInsideTheSelectedImageWhileItsGroupLives)
{
    row({1000, 1000, 1000}, {1, 1, 1});
    auto group = std::make_shared<qorUIGroup>();
    layout->setImgMouseMovedCallback(group, &movedFirst);
    layout->mouseEvent(2, 250, 100, 0, 0);
    EXPECT_TRUE(gMoved.empty()) << "no image selected";

    layout->mSelectedImg = images[1]; // cell: left 200, right 400, top 0, bottom 240
    struct Case {
        int x, y;
        bool called;
    } cases[] = {
        {250, 100, true},  {200, 0, true},    {399, 239, true},  {400, 100, false},
        {250, 240, false}, {199, 100, false}, {100, 100, false}, {450, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        gMoved.clear();
        layout->mouseEvent(2, c.x, c.y, 0, 0);
        ASSERT_EQ(gMoved.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(gMoved[0].group, group.get());
            EXPECT_EQ(gMoved[0].img, images[1].get());
            EXPECT_EQ(gMoved[0].x, c.x);
            EXPECT_EQ(gMoved[0].y, c.y);
        }
    }

    auto second = std::make_shared<qorUIGroup>();
    layout->setImgMouseMovedCallback(second, &movedSecond);
    gMoved.clear();
    layout->mouseEvent(2, 250, 100, 0, 0);
    ASSERT_EQ(gMoved.size(), 1u);
    EXPECT_EQ(gMoved[0].callback, 2);
    EXPECT_EQ(gMoved[0].group, second.get());

    second.reset();
    gMoved.clear();
    layout->mouseEvent(2, 250, 100, 0, 0);
    layout->mouseEvent(0, 250, 100, 0, 0);
    EXPECT_TRUE(gMoved.empty()) << "the group is gone";
}

// Images in a column, each with an overlay of its own whose cell is its part of the canvas,
// as in the window: a move over either image asks the screen to be read under the pointer,
// whichever cell the walk over the images looked at last (here the upper one, as when a
// second image is opened above the first).
TEST_F(LayoutInput, AReadOutUnderThePointerInEitherOfTwoStackedImages)
{
    constexpr double kCanvasHeight = 480;
    const qorRect cells[] = {{240, 0, 480, 640}, {0, 0, 240, 640}};
    std::vector<std::shared_ptr<qorLayerMaster>> overlays;
    for (size_t i = 0; i < 2; ++i) {
        auto img = std::make_shared<ReactingImg>(layout);
        img->mSrc = "proof/" + std::to_string(i);
        img->mPosition.mListIndex = static_cast<int32_t>(i);
        img->mPosition.setCoords(static_cast<int32_t>(1 - i), 0);
        img->mRect = cells[i];
        auto view = std::make_shared<SizedView>(640, 240, 1000, 500);
        img->mView = view;
        auto overlay = std::make_shared<qorLayerMaster>(instance, view);
        overlay->createUIObjectsLayer(1);
        overlay->mContainerRect = cells[i];
        img->mLayerMaster = overlay;
        overlays.push_back(overlay);
        layout->mImages.push_back(img);
        images.push_back(img);
    }
    auto group = std::make_shared<qorUIGroup>();
    layout->setImgMouseMovedCallback(group, &readUnderPointer);
    struct Case {
        size_t selected;
        int x, y;
    } cases[] = {{1, 100, 20}, {1, 320, 200}, {0, 100, 260}, {0, 500, 470}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "image " << c.selected << " at " << c.x << "," << c.y);
        layout->mSelectedImg = images[c.selected];
        gReadOut.clear();
        layout->mouseEvent(2, c.x, c.y, 0, 0);
        ASSERT_EQ(gReadOut.mPoints.size(), 1u);
        // The block read (three pixels from the point, in GL window rows counted from the
        // bottom) holds the pixel under the pointer.
        const qorVector2 p = gReadOut.mPoints[0];
        const double row = kCanvasHeight - 1 - c.y;
        EXPECT_LE(p.x, c.x);
        EXPECT_GT(p.x + 3, c.x);
        EXPECT_LE(p.y, row);
        EXPECT_GT(p.y + 3, row);
    }
    for (auto& overlay : overlays)
        overlay->term();
}

// Keys reach the selected image's view and no other; without a selected view they go
// nowhere.
TEST_F(LayoutInput, KeysGoToTheSelectedViewOnly)
{
    row({1000, 1000}, {1, 1});
    auto placeholder = std::make_shared<qorImg>(layout);
    placeholder->mIsEmpty = true;
    struct Case {
        const char* name;
        std::shared_ptr<qorImg> selected;
        int receiver; // -1: none
    } cases[] = {
        {"second selected", images[1], 1},
        {"first selected", images[0], 0},
        {"none selected", nullptr, -1},
        {"placeholder without a view selected", placeholder, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view(0).keys.clear();
        view(1).keys.clear();
        layout->mSelectedImg = c.selected;
        layout->keyEvent(65);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(view(i).keys, (i == c.receiver ? std::vector<std::pair<int, bool>>{{65, true}}
                                                     : std::vector<std::pair<int, bool>>{}))
                << "view " << i;
    }
}
