// The canvas's window and overlay set-up without an X display (made once, torn down
// without a window), the compare forwarding, the FX switch's notices, and display RGB of
// XYZ colours through a correction table.
#include "viewerImagesFixture.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/PixelAccess.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_tile/SpotColor.h"
#include "qor_viewer/KXDesktopView.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "support/screenInfo.h"
#include "support/testSupport.h"
#include "viewer/core/qorDesktopViewSetup.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorQuickNotification.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window and overlay set-up is checked without an X display.
[[maybe_unused]] ::testing::Environment* const gNoDisplay =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

x11screens::ScreenInfo screen(uint32_t id, int x, int y, int w, int h)
{
    return lumivane_test::screenInfo(id, "Screen", x, y, w, h, true);
}

class DesktopViewSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{screen(60, 0, 0, 1920, 1080)}; });
        qorViewer::installInHost();
        qorLayerMaster::installInHost();
        mInstance = qorViewerInstance::createInstance("desktopViewSetup");
        mViewer = mInstance->KXCreateViewer_MainThread();
        ASSERT_NE(mViewer, nullptr);
        mViewer->mViewerParams = std::make_shared<qorViewerParams>();
    }
    void TearDown() override
    {
        mViewer.reset();
        qorViewerInstance::removeInstanceRef(mInstance);
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
    }
    // The floating window's rectangle as the configuration keeps it from the last session.
    void rememberFloating(const qorRect& r)
    {
        mViewer->mConfig.lastFloatingTop = r.top;
        mViewer->mConfig.lastFloatingLeft = r.left;
        mViewer->mConfig.lastFloatingBottom = r.bottom;
        mViewer->mConfig.lastFloatingRight = r.right;
    }
    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<qorViewer> mViewer;
};

// Records what the layout forwards to it.
struct CompareImg : qorImg {
    using qorImg::qorImg;
    void setSecondSource(std::shared_ptr<qorImg> second) override
    {
        secondSet = true;
        this->second = second;
    }
    bool setDisplayTo(const std::string& m) override
    {
        mode = m;
        return true;
    }
    bool setSpecialColor(const std::string& w, const std::string& c) override
    {
        special = w + "=" + c;
        return true;
    }
    bool secondSet = false;
    std::shared_ptr<qorImg> second;
    std::string mode, special;
};

// An engine whose correction table is a known ramp: entry i of channel c holds
// (i * 1000 + c * 10) in 16 bits.
class RampEngine : public SpotColor {
public:
    explicit RampEngine(int entries)
    {
        if (entries <= 0)
            return;
        // Laid out as the engine's own table: four 16-bit samples per entry.
        mTable.setData(entries, 1, 4, 16, nullptr, true);
        auto* p = reinterpret_cast<uint16_t*>(mTable.getData());
        for (int i = 0; i < entries; ++i)
            for (int c = 0; c < 3; ++c)
                p[i * 4 + c] = static_cast<uint16_t>(i * 1000 + c * 10);
        mHasTable = true;
    }
    Bitmap* getRGB2RGBLut(const char*) override { return mHasTable ? &mTable : nullptr; }

private:
    Bitmap mTable;
    bool mHasTable = false;
};

} // namespace

TEST_F(DesktopViewSetup, WindowMadeOnceAndTornDownWithoutAWindow)
{
    rememberFloating({100, 100, 900, 1300});

    mViewer->initDesktopView(0, true);
    auto window = mViewer->mDesktopWindow;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->view(), nullptr);
    EXPECT_TRUE(mViewer->mShowESCMessage);
    // Full screen: the canvas takes the display's rectangle.
    EXPECT_EQ(mViewer->mViewRect.right, 1920);
    EXPECT_EQ(mViewer->mViewRect.bottom, 1080);
    EXPECT_EQ(window->view()->hostedLayout(), mViewer);
    EXPECT_EQ(window->layout(), mViewer);
    EXPECT_EQ(window->view()->mResourcesPath, mViewer->mConnectResourcesPath);

    // The second call changes neither the window, nor the placement, nor the hint.
    mViewer->mShowESCMessage = false;
    mViewer->initDesktopView(0, false);
    EXPECT_EQ(mViewer->mDesktopWindow, window);
    EXPECT_FALSE(mViewer->mShowESCMessage);
    EXPECT_EQ(mViewer->mViewRect.right, 1920);

    // Without an X display there is no window to show.
    EXPECT_TRUE(mViewer->showDesktopView());
    EXPECT_EQ(window->getWindow(), nullptr);

    mViewer->setHandle(42);
    mViewer->destroyDesktopView();
    EXPECT_EQ(mViewer->mDesktopWindow, nullptr);
    EXPECT_EQ(mViewer->mWindowHandle, 0);
    EXPECT_FALSE(mViewer->showDesktopView());
    // Again, with nothing left: still harmless, and the handle stays clear.
    mViewer->setHandle(43);
    mViewer->destroyDesktopView();
    EXPECT_EQ(mViewer->mWindowHandle, 0);
}

TEST_F(DesktopViewSetup, FloatingWindowAtTheRememberedRectangle)
{
    rememberFloating({100, 150, 950, 1450});
    mViewer->initDesktopView(0, false);
    EXPECT_FALSE(mViewer->mShowESCMessage);
    auto view = mViewer->mDesktopWindow->view();
    EXPECT_EQ(view->mScrollX, 150);
    EXPECT_EQ(view->mScrollY, 100);
    EXPECT_EQ(mViewer->mViewRect.right - mViewer->mViewRect.left, 1300);
    EXPECT_EQ(mViewer->mViewRect.bottom - mViewer->mViewRect.top, 850);
    EXPECT_EQ(mViewer->mDesktopOffset.x, 150);
    EXPECT_EQ(mViewer->mDesktopOffset.y, 100);
    mViewer->destroyDesktopView();
}

TEST_F(DesktopViewSetup, OverdrawMadeOnceWithTheLayersInOrder)
{
    mViewer->mViewRect = {0, 0, 600, 800};
    mViewer->initDesktopView(0, false);
    mViewer->mViewRect = {0, 0, 600, 800};
    mViewer->enableOverdraw();
    auto master = mViewer->layerMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->mContainerRect.bottom, 600);
    EXPECT_EQ(master->mContainerRect.right, 800);
    ASSERT_EQ(master->layers().size(), 2u);
    EXPECT_EQ(master->layers()[0].get(), master->findAnnotations().get()) << "markups below the UI objects";
    EXPECT_EQ(master->layers()[1].get(), master->findUIObjects().get());
    EXPECT_EQ(master->mResourcesPath, mViewer->mConnectResourcesPath);
    EXPECT_NE(mViewer->mOverdrawCallback, nullptr);

    mViewer->enableOverdraw();
    EXPECT_EQ(mViewer->layerMaster(), master);
    mViewer->destroyDesktopView();
}

TEST_F(DesktopViewSetup, CompareOperationsReachTheImagesAtTheIndices)
{
    auto a = std::make_shared<CompareImg>(mViewer);
    auto b = std::make_shared<CompareImg>(mViewer);
    ASSERT_TRUE(mViewer->insertImgAt(a, 0, 0, 0));
    ASSERT_TRUE(mViewer->insertImgAt(b, 1, 0, 1));
    const int32_t ia = a->mPosition.mLayoutIndex, ib = b->mPosition.mLayoutIndex;

    mViewer->linkCompareImages(ia, ib);
    EXPECT_EQ(a->second, b);
    mViewer->linkCompareImages(ia, 63); // no image there: cleared
    EXPECT_TRUE(a->secondSet);
    EXPECT_EQ(a->second, nullptr);
    b->secondSet = false;
    mViewer->linkCompareImages(63, ib); // no first image: nothing
    EXPECT_FALSE(b->secondSet);

    mViewer->setCompareMode(ib, "flash");
    EXPECT_EQ(b->mode, "flash");
    mViewer->setCompareColor(ia, "differences", "rgb(1,0,0)");
    EXPECT_EQ(a->special, "differences=rgb(1,0,0)");
    mViewer->setCompareMode(63, "flash"); // nothing there, nothing happens
    EXPECT_EQ(a->mode, "");
}

TEST_F(DesktopViewSetup, FxSwitchNotices)
{
    mViewer->mViewRect = {0, 0, 600, 800};
    mViewer->enableOverdraw();
    for (int id : {11, 12}) {
        auto image = std::make_shared<qorProofImage>(nullptr);
        image->proofImageID = id;
        image->isClone = id == 12;
        mViewer->mViewerParams->images.push_back(image);
    }
    struct Case {
        const char* what;
        bool fxMode, extraChannels;
        int proofImage;
        bool flag;
        bool showFx, fxModeAfter;
        const char* notice; // empty: none
    } cases[] = {
        {"four channels in FX mode", true, false, 11, true, false, false, "Image requires spot"},
        {"spot channels in FX mode", true, true, 11, true, true, true, ""},
        {"a clone in FX mode", true, true, 12, true, false, false, "Select original image instead of clone"},
        {"outside FX mode", false, false, 11, true, true, false, ""},
        {"outside FX mode, off", false, true, 12, false, false, false, ""},
    };
    for (const Case& c : cases) {
        mViewer->removeAllQuickNotifications();
        mViewer->mFxMode = c.fxMode;
        auto img = std::make_shared<qorImg>(mViewer);
        img->mHasExtraChannels = c.extraChannels;
        img->setProofImageId(c.proofImage);
        img->setShowFx(c.flag);
        EXPECT_EQ(img->mShowFx, c.showFx) << c.what;
        EXPECT_EQ(mViewer->mFxMode, c.fxModeAfter) << c.what;
        if (*c.notice) {
            ASSERT_EQ(mViewer->mQuickNotifications.size(), 1u) << c.what;
            EXPECT_EQ(mViewer->mQuickNotifications[0]->text(), c.notice) << c.what;
        } else {
            EXPECT_TRUE(mViewer->mQuickNotifications.empty()) << c.what;
        }
    }
    // An item without its viewer only stores the flag.
    qorImg orphan;
    orphan.setShowFx(true);
    EXPECT_TRUE(orphan.mShowFx);
}

TEST(SpotColorDeviceRGB, XYZClampedAndReadFromTheTable)
{
    // Identity matrix: red follows X, green Y, blue Z. A table of 11 entries (N = 10).
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    RampEngine engine(11);
    struct Case {
        float xyz[3];
        int entry[3]; // table entries read for red, green and blue
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{50, 100, 30}, {5, 10, 3}},
        {{250, 200, 120}, {10, 10, 10}}, // over 200 counts as 200, then held to 1
        {{-20, 44, 76}, {0, 4, 8}},      // negative counts as 0; nearest entries
    };
    for (const Case& c : cases) {
        float r = -1, g = -1, b = -1;
        ASSERT_TRUE(SpotColor_getDeviceRGBForXYZ(&engine, identity, nullptr, c.xyz, r, g, b));
        EXPECT_FLOAT_EQ(r, (c.entry[0] * 1000 + 0) / 65535.0f) << c.xyz[0];
        EXPECT_FLOAT_EQ(g, (c.entry[1] * 1000 + 10) / 65535.0f) << c.xyz[1];
        EXPECT_FLOAT_EQ(b, (c.entry[2] * 1000 + 20) / 65535.0f) << c.xyz[2];
    }

    // The matrix is applied column-wise: red = m0 X + m3 Y + m6 Z. Here red takes Y / 2.
    const float mixing[9] = {0, 0, 0, 0.5f, 1, 0, 0, 0, 1};
    const float xyz[3] = {0, 100, 0};
    float r = -1, g = -1, b = -1;
    ASSERT_TRUE(SpotColor_getDeviceRGBForXYZ(&engine, mixing, nullptr, xyz, r, g, b));
    EXPECT_FLOAT_EQ(r, 5000 / 65535.0f);

    // A caller's reader over the same table gives the same.
    Bitmap* table = engine.getRGB2RGBLut(nullptr);
    PixelAccessNearestNeighbor access(*table, 0);
    float r2 = -1, g2 = -1, b2 = -1;
    ASSERT_TRUE(SpotColor_getDeviceRGBForXYZ(&engine, mixing, &access, xyz, r2, g2, b2));
    EXPECT_EQ(r2, r);
    EXPECT_EQ(g2, g);

    // Without a table or an engine: false, outputs untouched.
    RampEngine noTable(0);
    r = g = b = 7;
    EXPECT_FALSE(SpotColor_getDeviceRGBForXYZ(&noTable, identity, nullptr, xyz, r, g, b));
    EXPECT_FALSE(SpotColor_getDeviceRGBForXYZ(nullptr, identity, nullptr, xyz, r, g, b));
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g, 7);
    EXPECT_EQ(b, 7);
}
