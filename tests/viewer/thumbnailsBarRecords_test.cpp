// The thumbnail bar's tiles made straight from the proof's records: each tile, once it has
// made its picture and labels, is the tile its description makes (what it stands for, its
// box, actions, picture, labels, file button and colours), whatever the bar did to it
// before; and a bar of many tiles makes the pictures and labels of the tiles it shows only,
// the others' once they are scrolled into view.
#include "thumbnailsSupport.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"
#include "viewer/core/qorViewer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

const std::string kBase = viewertest::kThumbnailsServer;

using ImageRow = viewertest::PageRow;

class ThumbnailsFromRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        mViewer = viewertest::openViewerOnServer("thumbnailsFromRecords", mInstance, kBase);
        ASSERT_NE(mViewer, nullptr);
        viewertest::enableOverlay(*mViewer);
    }
    void TearDown() override
    {
        for (const char* name : {"thumbnails", "described"})
            if (auto group = std::dynamic_pointer_cast<qorThumbnailBar>(mViewer->findGroup(name)))
                for (auto& thumb : group->mThumbs)
                    thumb->term(); // an armed hold trigger holds its tile
        viewertest::closeViewer(mViewer, mInstance);
    }
    void addImages(const std::vector<ImageRow>& rows)
    {
        for (const auto& row : rows)
            mViewer->mViewerParams->images.push_back(
                viewertest::pageImage(100 + static_cast<int32_t>(mViewer->mViewerParams->images.size()), row));
    }
    // The same proof's bar read from its description, as the tiles were made before.
    std::shared_ptr<qorThumbnailBar> describedBar()
    {
        auto bar = std::dynamic_pointer_cast<qorThumbnailBar>(
            mViewer->createGroup(mViewer->thumbnailsBarDescription("described", 0, 135, false), true));
        if (!bar)
            return nullptr;
        // Built faded out, as the viewer builds its bar.
        mViewer->setGroupProperty("described", "opacity", "0");
        bar->enumerateAllThumbs();
        return bar;
    }

    std::shared_ptr<qorViewerInstance> mInstance;
    std::shared_ptr<qorViewer> mViewer;
};

void expectSameRect(const qorRect& a, const qorRect& b)
{
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
}

void expectSameColour(const qorVector4& a, const qorVector4& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
}

// What the bar reads of a tile before it has its picture and labels.
void expectSameRecord(qorUIObjectThumb& made, qorUIObjectThumb& described)
{
    EXPECT_EQ(made.mUrl, described.mUrl);
    EXPECT_EQ(made.mImageName, described.mImageName);
    EXPECT_EQ(made.mFolderName, described.mFolderName);
    EXPECT_EQ(made.mIsFolder, described.mIsFolder);
    EXPECT_EQ(made.mHome, described.mHome);
    EXPECT_EQ(made.mFileID, described.mFileID);
    EXPECT_EQ(made.mPageNumber, described.mPageNumber);
    EXPECT_EQ(made.mProofImageID, described.mProofImageID);
    EXPECT_EQ(made.mFolderID, described.mFolderID);
    EXPECT_EQ(made.mFileOpenIcon, described.mFileOpenIcon);
    EXPECT_EQ(made.mFileCloseIcon, described.mFileCloseIcon);
    EXPECT_EQ(made.mOnClick, described.mOnClick);
    EXPECT_EQ(made.mOnRightClick, described.mOnRightClick);
    EXPECT_EQ(made.mOnHold, described.mOnHold);
    EXPECT_EQ(made.mOnRelease, described.mOnRelease);
    EXPECT_EQ(made.mVisible, described.mVisible);
    EXPECT_EQ(made.mEnabled, described.mEnabled);
    EXPECT_EQ(made.mOpacity, described.mOpacity);
    EXPECT_EQ(made.mIndexInList, described.mIndexInList);
    EXPECT_EQ(made.mSignoffStatus, described.mSignoffStatus);
    EXPECT_EQ(made.mBox.mW, described.mBox.mW);
    EXPECT_EQ(made.mBox.mH, described.mBox.mH);
    expectSameRect(made.getRect(false), described.getRect(false));
}

// What the tile shows once it has made its picture and labels.
void expectSameContent(qorUIObjectThumb& made, qorUIObjectThumb& described)
{
    ASSERT_EQ(made.mImages.size(), described.mImages.size());
    for (size_t i = 0; i < made.mImages.size(); ++i) {
        EXPECT_EQ(made.mImages[i]->mSource, described.mImages[i]->mSource);
        EXPECT_EQ(made.mImages[i]->mOnClick, described.mImages[i]->mOnClick);
        EXPECT_EQ(made.mImages[i]->mOpacity, described.mImages[i]->mOpacity);
    }
    ASSERT_EQ(made.mTextFields.size(), described.mTextFields.size());
    for (size_t i = 0; i < made.mTextFields.size(); ++i) {
        EXPECT_EQ(made.mTextFields[i]->mId, described.mTextFields[i]->mId);
        EXPECT_EQ(made.mTextFields[i]->text(), described.mTextFields[i]->text());
        EXPECT_EQ(made.mTextFields[i]->mOpacity, described.mTextFields[i]->mOpacity);
    }
    ASSERT_EQ(made.mFileButton != nullptr, described.mFileButton != nullptr);
    if (made.mFileButton)
        EXPECT_EQ(made.mFileButton->state(), described.mFileButton->state());
    expectSameColour(made.mColor, described.mColor);
    expectSameColour(made.mBorderColor, described.mBorderColor);
    expectSameColour(made.mOverHighlight, described.mOverHighlight);
    expectSameColour(made.mClickHighlight, described.mClickHighlight);
    EXPECT_EQ(made.mShadowMode, described.mShadowMode);
    EXPECT_EQ(made.mCornerSize, described.mCornerSize);
}

} // namespace

TEST_F(ThumbnailsFromRecords, EachTileIsTheTileItsDescriptionMakes)
{
    // Two folders, a three-page file, a clone, a versioned file, a name that needs
    // shortening and one the click action must carry whole.
    addImages({
        {"Cover.tif", "files/1/", 10, 1, 1, 5, 2, false},
        {"Brochure.pdf", "files/2/p1/", 11, 1, 3, 6, 0, false},
        {"Brochure.pdf", "files/2/p2/", 11, 2, 3, 6, 0, false},
        {"Brochure.pdf", "files/2/p3/", 11, 3, 3, 6, 0, false},
        {"A rather long name for a poster (final)~v2,b.tif", "files/3/", 12, 1, 1, 0, 1, false},
        {"Cover.tif", "files/4/", 13, 1, 1, 5, 0, true},
    });
    mViewer->mViewerParams->folders = {{5, "Covers"}, {6, "Inside Pages of the Brochure"}};

    struct Case {
        const char* name;
        // What the bar does to its tiles before they make their pictures and labels.
        void (*before)(qorViewer& viewer, qorThumbnailBar& bar);
    } cases[] = {
        {"as built", [](qorViewer&, qorThumbnailBar&) {}},
        {"inside a folder, with a multi-page file opened",
         [](qorViewer& viewer, qorThumbnailBar& bar) {
             bar.selectFolder(6);
             viewer.setGroupProperty(bar.mId, "openFile", "11");
         }},
        {"some tiles hidden, and the bar faded in and laid out",
         [](qorViewer& viewer, qorThumbnailBar& bar) {
             for (auto& thumb : bar.mThumbs)
                 thumb->setVisible(thumb->mFolderID != 5);
             viewer.mConfig.thumbnailsBarEnabled = true;
             viewer.setGroupProperty(bar.mId, "opacity", "255");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mViewer->mConfig.thumbnailsBarEnabled = false;
        // Each case starts from a bar built for the first time: one built again keeps the
        // files the case before opened.
        mViewer->removeGroup("thumbnails", true);
        auto made = mViewer->createThumbnailsBar();
        auto described = describedBar();
        ASSERT_NE(described, nullptr);
        ASSERT_NE(made, nullptr);
        for (auto& bar : {made, described}) {
            c.before(*mViewer, *bar);
            bar->updateAllThumbsStatus();
            bar->onAlignObjects();
        }
        ASSERT_EQ(made->mThumbs.size(), 9u);
        ASSERT_EQ(made->mThumbs.size(), described->mThumbs.size());
        for (size_t i = 0; i < made->mThumbs.size(); ++i) {
            SCOPED_TRACE(i);
            auto& tile = *made->mThumbs[i];
            auto& other = *described->mThumbs[i];
            EXPECT_TRUE(other.hasContent());
            expectSameRecord(tile, other);
            tile.buildContent();
            EXPECT_TRUE(tile.hasContent());
            expectSameRecord(tile, other);
            expectSameContent(tile, other);
        }
        for (auto& thumb : described->mThumbs)
            thumb->term();
        mViewer->removeGroup("described", true);
    }
}

TEST_F(ThumbnailsFromRecords, OnlyTheTilesTheBarShowsMakeTheirPictures)
{
    lumivane_test::EglOffscreenContext context(800, 1200);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL: " << context.error();
    std::vector<ImageRow> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({"image.tif", "files/", 10 + i, 1, 1, 0, 0, false});
    addImages(rows);
    viewertest::overlayOverView(*mViewer, *mViewer->layerMaster(), 800, 1200);
    mViewer->mConfig.thumbnailsBarEnabled = true;
    auto bar = mViewer->createThumbnailsBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->mThumbs.size(), 60u);
    for (auto& thumb : bar->mThumbs)
        EXPECT_FALSE(thumb->hasContent()) << "nothing is made before the bar shows";

    mViewer->setGroupProperty("thumbnails", "opacity", "255");
    glViewport(0, 0, 800, 1200);
    bar->onPaintOpenGLContext();
    // The tiles that reach into the bar have their pictures and labels; the others wait.
    const auto shownInBar = [&] {
        const qorRect strip = bar->getRect();
        std::vector<bool> shown;
        for (auto& thumb : bar->mThumbs) {
            const qorRect r = thumb->getRect(false);
            shown.push_back(r.left < strip.right && strip.left < r.right);
        }
        return shown;
    };
    std::vector<bool> shown = shownInBar();
    size_t made = 0;
    for (size_t i = 0; i < bar->mThumbs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bar->mThumbs[i]->hasContent(), shown[i]);
        made += bar->mThumbs[i]->hasContent();
    }
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, 20u);
    EXPECT_FALSE(bar->mThumbs.back()->hasContent());

    // Scrolled to the end, the last tiles come into view and make theirs.
    ASSERT_NE(bar->mHorizontalScrollBar, nullptr);
    bar->mHorizontalScrollBar->mValue = bar->mHorizontalScrollBar->mMaximum;
    bar->onPaintOpenGLContext();
    bar->onPaintOpenGLContext();
    shown = shownInBar();
    ASSERT_TRUE(shown.back()) << "the last tile is in view";
    EXPECT_TRUE(bar->mThumbs.back()->hasContent());
    EXPECT_TRUE(bar->mThumbs.front()->hasContent()) << "a tile that was shown keeps what it made";
}
