// The caching badge painted offscreen: its sizes follow the height of the rectangle it is
// centred in, its text the value and the percent flag, its download icon the download
// phase; without its picture elements only the text is kept. The stepper's badge goes over
// the selected thumbnail or over the image, and the view paints it while the stepper runs.
#include "viewer/core/qorSetupObjects.h"

#include "foundation/HandyServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/tilesCaching.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

using namespace lumivane_test;

namespace {

::testing::AssertionResult sameRect(const qorRect& got, const qorRect& want)
{
    if (got.top == want.top && got.left == want.left && got.bottom == want.bottom && got.right == want.right)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.top << ", " << got.left << ", " << got.bottom << ", "
                                         << got.right << ") want (" << want.top << ", " << want.left << ", "
                                         << want.bottom << ", " << want.right << ")";
}

class CachingBadge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        savedResources = commonFolders::customViewerResourcesPath;
        commonFolders::customViewerResourcesPath = (binDir().parent_path() / "resources").string();
        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mOwnViewport.mViewport = {0, 0, double(ctx.height()), double(ctx.width())};
        master->mOwnViewport.mContainer = master->mOwnViewport.mViewport;
        uiScaler::mScale = 1;
    }
    void TearDown() override { commonFolders::customViewerResourcesPath = savedResources; }
    void clear()
    {
        glViewport(0, 0, ctx.width(), ctx.height());
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A pixel, y counted from the top of the canvas.
    Rgba8 at(int x, int yFromTop) const { return readPixel(x, ctx.height() - 1 - yFromTop); }
    static qorRect square(double top, double left, double side) { return {top, left, top + side, left + side}; }

    EglOffscreenContext ctx{800, 600};
    std::shared_ptr<qorLayerMaster> master;
    std::string savedResources;
};

TEST_F(CachingBadge, SizesFollowTheRectangleHeight)
{
    auto badge = std::make_shared<progressObject>(master);
    ASSERT_TRUE(badge->loadBackground({0, 0, 256, 256}));
    ASSERT_TRUE(badge->mBackground);
    ASSERT_TRUE(badge->mDownloadIcon);
    badge->mDownloadMode = true;
    badge->mShowPercent = false;
    badge->mValue = 7;
    struct Case {
        qorRect rect;
        int unit;
        double cx, cy;
    };
    // 256 high: a unit of 256 / 8; 600 high: 600 / 25. Centres (128, 128) and (400, 300).
    const Case cases[] = {{{0, 0, 256, 256}, 32, 128, 128}, {{0, 0, 600, 800}, 24, 400, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(progressObject::badgeUnit(c.rect.bottom - c.rect.top), c.unit);
        clear();
        badge->paintGL(c.rect);
        const double t = c.unit;
        // Background: a square of four units on the centre.
        EXPECT_TRUE(sameRect(badge->mBackground->box()->mOverloaded, square(c.cy - 2 * t, c.cx - 2 * t, 4 * t)));
        // Icon: one unit, 2.5 units right of the background's left edge, centred vertically.
        EXPECT_TRUE(sameRect(badge->mDownloadIcon->box()->mOverloaded, square(c.cy - t / 2, c.cx + t / 2, t)));
        EXPECT_EQ(badge->mFontSize, c.unit);
        EXPECT_EQ(badge->text(), "7");
        // One character of one unit, a quarter unit left of the centre.
        EXPECT_TRUE(sameRect(badge->mBox.mAbsolute, {c.cy - t / 2, c.cx - t / 2 - t / 4, c.cy + t / 2, c.cx + t / 4}));
        EXPECT_EQ(badge->mWeight, "normal");
        EXPECT_EQ(badge->mAlign, "center");
        EXPECT_EQ(badge->mOpacity, 200);
    }
}

TEST_F(CachingBadge, TextsAndTheDownloadIcon)
{
    auto badge = std::make_shared<progressObject>(master);
    ASSERT_TRUE(badge->loadBackground({0, 0, 256, 256}));
    struct Case {
        int value;
        bool percent, download;
        const char* text;
    };
    const Case cases[] = {
        {0, false, false, "0"}, {0, true, false, "0%"}, {1234, false, true, "1234"}, {42, true, true, "42%"}};
    const qorRect rect{0, 0, 256, 256};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        badge->mValue = c.value;
        badge->mShowPercent = c.percent;
        badge->mDownloadMode = c.download;
        clear();
        badge->paintGL(rect);
        glFinish();
        EXPECT_EQ(badge->text(), c.text);
        const double n = std::string(c.text).size();
        EXPECT_DOUBLE_EQ(badge->mBox.mAbsolute.right - badge->mBox.mAbsolute.left, n * 32);
        // The background picture darkens the badge's corner area; the icon is white on it.
        const Rgba8 corner = at(88, 88);
        EXPECT_LT(corner.r, 200) << "background drawn";
        const Rgba8 icon = at(160, 140);
        EXPECT_EQ(icon.r > 200 && icon.g > 200 && icon.b > 200, c.download)
            << int(icon.r) << "," << int(icon.g) << "," << int(icon.b);
    }
    // A disabled badge paints nothing.
    badge->setEnable(false);
    EXPECT_FALSE(badge->mEnabled);
    badge->mValue = 99;
    clear();
    badge->paintGL(rect);
    EXPECT_EQ(badge->text(), "42%");
    EXPECT_TRUE(pixelNear(at(88, 88), Rgba8{255, 255, 255, 255}, 1));
}

TEST_F(CachingBadge, WithoutALayerMasterOnlyTheTextIsKept)
{
    auto gone = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    auto badge = std::make_shared<progressObject>(gone);
    gone.reset();
    EXPECT_FALSE(badge->loadBackground({0, 0, 256, 256}));
    EXPECT_FALSE(badge->mBackground);
    EXPECT_FALSE(badge->mDownloadIcon);
    badge->mDownloadMode = true;
    badge->mValue = 3;
    badge->paintGL({0, 0, 256, 256});
    EXPECT_EQ(badge->text(), "3%");
    EXPECT_EQ(badge->mFontSize, 32);
}

// A layout whose selected thumbnail is given by the test.
struct ThumbLayout : qorImagesLayout {
    using qorImagesLayout::qorImagesLayout;
    bool getSelectedThumbnailRect(qorRect& rect) override
    {
        if (!hasThumb)
            return false;
        rect = thumb;
        return true;
    }
    bool hasThumb = false;
    qorRect thumb;
};

struct View : QORImageViewGL {
    uint32_t displayID() override { return 0; }
};

TEST_F(CachingBadge, StepperBadgeOverTheSelectedThumbnailOrTheImage)
{
    auto layout = std::make_shared<ThumbLayout>(std::weak_ptr<qorViewerInstance>());
    layout->thumb = {10, 20, 74, 148}; // centre (84, 42)
    auto img = std::make_shared<qorImg>(layout);
    img->mRect = {100, 200, 356, 456}; // centre (328, 228)
    img->mLayerMaster = master;
    auto tiler = std::make_shared<tilesCaching>();
    tiler->mParams = tilesCachingParameters(img, 0, 0);
    tiler->createProgress();
    ASSERT_TRUE(tiler->mProgress);
    ASSERT_TRUE(tiler->mProgress->mBackground);
    const auto centre = [&] {
        const qorRect r = tiler->mProgress->mBackground->box()->mOverloaded;
        return std::make_pair((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    struct Case {
        const char* what;
        bool hasThumb, showOnThumbnail, notOnThumbnail, layoutAlive;
        double x, y;
    };
    const Case cases[] = {
        {"selected thumbnail", true, true, false, true, 84, 42},
        {"no thumbnail selected", false, true, false, true, 328, 228},
        {"the parameters ask for the image", true, false, false, true, 328, 228},
        {"the caller asks for the image", true, true, true, true, 328, 228},
        {"the layout is gone", true, true, false, false, 328, 228},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout->hasThumb = c.hasThumb;
        tiler->mParams.mShowOnThumbnail = c.showOnThumbnail;
        img->setParentLayout(c.layoutAlive ? std::weak_ptr<qorImagesLayout>(layout) : std::weak_ptr<qorImagesLayout>());
        clear();
        tiler->paintProgress(c.notOnThumbnail);
        EXPECT_EQ(centre(), std::make_pair(c.x, c.y));
    }

    // The view paints its stepper's badge only while the stepper runs; the download icon
    // follows the stepper's phase.
    auto view = std::make_shared<View>();
    view->mTiler = tiler;
    img->setParentLayout(layout);
    tiler->updateProgress(5, false, false);
    tiler->setProgressDownloadMode(true);
    EXPECT_TRUE(tiler->mProgress->mDownloadMode);
    tiler->mRunning = false;
    view->paintProgress();
    EXPECT_NE(tiler->mProgress->text(), "5");
    tiler->mRunning = true;
    view->paintProgress();
    EXPECT_EQ(tiler->mProgress->text(), "5");
    tiler->setProgressDownloadMode(false);
    EXPECT_FALSE(tiler->mProgress->mDownloadMode);

    // Without a layer master no badge is made.
    tiler->endProgress();
    tiler->mParams.mMaster.reset();
    tiler->createProgress();
    EXPECT_FALSE(tiler->mProgress);
    view->paintProgress();
    view->mTiler.reset();
    img->term();
}

} // namespace
