// The set-up overlay sized to its cell and painted offscreen, the overlay made through
// its registered element type, the progress object and the info-text record.
#include "viewer/core/qorSetupObjects.h"

#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace lumivane_test;

namespace {

// The font size of 12 is what a paint that skips sizing leaves behind; the zero-wide case relies
// on it.
std::string overlayDescription(int width)
{
    return "<root><HBox x='0' y='0' width='" + std::to_string(width) +
           "' height='60' color='rgb(0,0,255)' cornerSize='0'/>"
           "<textField text='Initializing...' fontSize='12' x='0' y='0' width='100%' height='100%'/></root>";
}

class SetupObjects : public ::testing::Test {
protected:
    // The rectangles list bottom before right, so the height comes third and the width fourth.
    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mOwnViewport.mViewport = {0, 0, double(ctx.height()), double(ctx.width())};
        master->mOwnViewport.mContainer = master->mOwnViewport.mViewport;
        // The scale is static and outlives a test, while the sizes expected here are for a scale
        // of 1.
        uiScaler::mScale = 1;
    }

    // Declared before the master so that it is destroyed after it: the GL context still exists
    // while the master goes.
    EglOffscreenContext ctx{800, 100};
    std::shared_ptr<qorLayerMaster> master;
};

TEST_F(SetupObjects, OverlayTextFollowsTheCellWidth)
{
    // The font size is the width over 35 in whole numbers: 350 gives 10, and 20 gives 0, with the
    // box still painted.
    struct Case {
        int width;
        int fontSize;
        bool painted;
    };
    // 700 / 35 is 20, held at 18; a zero-wide overlay paints nothing and keeps its size.
    const Case cases[] = {{700, 18, true}, {350, 10, true}, {20, 0, true}, {0, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The cases draw into the same buffer. Without the clear, the zero-wide case would read at
        // x = 0 the blue that the wider ones left there.
        glViewport(0, 0, ctx.width(), ctx.height());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        auto overlay = std::make_shared<initializeObject>(master, nullptr);
        overlay->setDefinition(overlayDescription(c.width));
        ASSERT_TRUE(overlay->getTextField(0));
        overlay->onPaintOpenGLContext();
        glFinish();
        EXPECT_EQ(overlay->getTextField(0)->mFontSize, c.fontSize);
        EXPECT_DOUBLE_EQ(overlay->mBox.right - overlay->mBox.left, c.width);
        const Rgba8 blue{0, 0, 255, 255}, clear{0, 0, 0, 0};
        // GL counts rows from the bottom: row 55 from the top, inside the 60-high box, is row 44
        // of 100. The column is the middle of the box, or 0 when it has no width.
        EXPECT_TRUE(pixelNear(readPixel(std::max(c.width, 1) / 2, ctx.height() - 1 - 55), c.painted ? blue : clear, 1));
    }
    // The size follows the UI scale: 175 units are 350 pixels wide, giving 10 scaled to 20.
    uiScaler::mScale = 2;
    auto overlay = std::make_shared<initializeObject>(master, nullptr);
    overlay->setDefinition(overlayDescription(175));
    overlay->onPaintOpenGLContext();
    EXPECT_EQ(overlay->getTextField(0)->mFontSize, 20);
    // Put back for whatever runs next, since the scale is shared by the whole program.
    uiScaler::mScale = 1;
}

TEST_F(SetupObjects, InfoTextGoesToTheFirstTextElement)
{
    auto overlay = std::make_shared<initializeObject>(master, nullptr);
    overlay->setDefinition(overlayDescription(300));
    // Leaves no repaint pending, as the next line checks, so one found after setInfo() was asked
    // for by it.
    master->setNeedsDisplayOS();
    ASSERT_FALSE(master->needsDisplay());
    overlay->setInfo("Downloading tiles");
    EXPECT_EQ(overlay->mInfo, "Downloading tiles");
    EXPECT_EQ(overlay->getTextField(0)->text(), "Downloading tiles");
    EXPECT_TRUE(master->needsDisplay());
    // The same text again (a step that waits sets it on every frame) changes nothing to draw.
    master->setNeedsDisplayOS();
    overlay->setInfo("Downloading tiles");
    EXPECT_FALSE(master->needsDisplay());

    // Without a text element the text is only kept, and a repaint asked for.
    auto bare = std::make_shared<initializeObject>(master, nullptr);
    bare->setDefinition("<root><HBox x='0' y='0' width='300' height='60'/></root>");
    master->setNeedsDisplayOS();
    bare->setInfo("Opening image");
    EXPECT_EQ(bare->mInfo, "Opening image");
    EXPECT_FALSE(bare->getTextField(0));
    EXPECT_TRUE(master->needsDisplay());
}

TEST_F(SetupObjects, ImagesMakeTheOverlayThroughItsElementType)
{
    auto layer = master->createUIObjectsLayer(0);
    // The type has to be registered before createGroup() reads the document that names it.
    layer->addCreateCustomObjectElement("initializeObject", &createInitializeObjectType);
    // The inner documents travel in Base64, as their own quotes and angle brackets would break the
    // attribute that holds them.
    const std::string doc = "<root><groupBox id='img' type='strip' content='" + Base64::encode("<root><HBox/></root>") +
                            "'/><object64 id='init' type='initializeObject' content='" +
                            Base64::encode(overlayDescription(420)) + "'/></root>";
    auto group = layer->createGroup(doc, true, nullptr, nullptr);
    ASSERT_TRUE(group);
    // The cast fails if the element became any other kind of object, so it shows that the
    // registered creator was used.
    auto overlay = std::dynamic_pointer_cast<initializeObject>(group->findUIObject("init"));
    ASSERT_TRUE(overlay);
    overlay->setInfo("Building the view");
    EXPECT_EQ(overlay->getTextField(0)->text(), "Building the view");
}

TEST_F(SetupObjects, InfoSetWhilePaintingWaitsForThePaint)
{
    auto overlay = std::make_shared<initializeObject>(master, nullptr);
    overlay->setDefinition(overlayDescription(300));
    std::atomic<bool> started{false}, done{false};
    // Stands in for a paint in progress. The setter needs a thread of its own, because the thread
    // that holds a mutex cannot show the wait for it.
    overlay->mMutex.lock();
    std::thread setter([&] {
        started = true;
        overlay->setInfo("Step 2");
        done = true;
    });
    // Waits until the setter is running. From here to the join only EXPECT is used: an ASSERT that
    // returned early would destroy a joinable thread, which ends the program.
    while (!started)
        std::this_thread::yield();
    // The setter cannot get past the held mutex.
    EXPECT_FALSE(done.load());
    overlay->mMutex.unlock();
    // The join also makes the setter's write to mInfo visible here, so it can be read without the
    // mutex.
    setter.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(overlay->mInfo, "Step 2");
}

TEST_F(SetupObjects, ProgressObjectStartsAsTheCanvasExpects)
{
    // Made from the master alone, so it has no owner and no images yet.
    auto progress = std::make_shared<progressObject>(master);
    EXPECT_EQ(progress->mValue, 0);
    EXPECT_TRUE(progress->mEnabled);
    EXPECT_TRUE(progress->mShowPercent);
    EXPECT_FALSE(progress->mShowSecondImage);
    EXPECT_FALSE(progress->mImage);
    EXPECT_FALSE(progress->mSecondImage);
    EXPECT_FALSE(progress->owner());
    EXPECT_EQ(progress->layerMaster(), master);

    struct Case {
        int value;
        bool percent;
        bool enabled;
        const char* text;
    };
    // The order matters: the disabled case sets 7 but keeps the "4" painted by the case before,
    // which shows that a disabled object does not renew its text.
    const Case cases[] = {{42, true, true, "42%"}, {4, false, true, "4"}, {7, true, false, "4"}};
    progress->loadBackground({0, 0, 40, 120});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        progress->mValue = c.value;
        progress->mShowPercent = c.percent;
        progress->setEnable(c.enabled);
        EXPECT_EQ(progress->mEnabled, c.enabled);
        glClear(GL_COLOR_BUFFER_BIT);
        progress->paintGL({0, 0, 100, 800});
        EXPECT_EQ(progress->text(), c.text);
    }
    // The last painted text ("4") sits in a box of the badge's unit (100 / 8, 12 pixels)
    // per character, a quarter unit left of the rectangle's centre.
    const qorRect box = progress->mBox.mAbsolute;
    EXPECT_DOUBLE_EQ(box.left, 391);
    EXPECT_DOUBLE_EQ(box.right, 403);
    EXPECT_DOUBLE_EQ(box.top, 44);
    EXPECT_DOUBLE_EQ(box.bottom, 56);
}

TEST(SetupImageInfoThread, LockGuardsTheInfoText)
{
    setupImageInfoThread worker;
    std::atomic<bool> written{false};
    // Taken before the other thread starts, which fixes the order of the writes: this thread's
    // text first, the other's over it.
    worker.lock();
    std::thread other([&] {
        worker.lock();
        worker.mInfo = "from the worker";
        written = true;
        worker.unlock();
    });
    worker.mInfo = "from the main thread";
    // The flag is set only under the lock, so it must still be false while this thread holds it.
    EXPECT_FALSE(written.load());
    worker.unlock();
    // After the join no other thread touches the text, so it is read without the lock.
    other.join();
    EXPECT_EQ(worker.mInfo, "from the worker");
}

} // namespace
