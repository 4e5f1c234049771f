// The viewer's stored image positions: what an image item takes back when it sets up
// (stored zoom, scroll, rotation, cell and caching choices, best fit, or the proof's
// magnification), what the layout stores when it synchronises or moves an image, and what a
// proof update, which sets every shown image up again, keeps.
#include "viewerImagesFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Nothing here needs a window.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

using viewertest::remoteFolderOf;
using viewertest::ViewerImages;

class ImagePositions : public ViewerImages {
protected:
    void TearDown() override
    {
        qorImg::mLoadImageLayoutPositionAtSetup = false;
        ViewerImages::TearDown();
    }

    // No image shown and none stored: each case of a table starts from here.
    void startOver()
    {
        for (auto& img : items)
            img->term();
        items.clear();
        viewer->mImages.clear();
        viewer->dropSavedImagePositions();
    }

    qorViewerConfigImagePosition* store(int32_t id, float zoom, float x, float y, int32_t rotation = 0)
    {
        auto* position = new qorViewerConfigImagePosition;
        position->proofImageID = id;
        position->url = remoteFolderOf(id);
        position->zoomFactor = zoom;
        position->x = x;
        position->y = y;
        position->rotation = rotation;
        viewer->mConfig.storeImagePosition(position);
        return position;
    }
    const qorViewerConfigImagePosition* stored(int32_t id) const
    {
        for (const auto* position : viewer->mConfig.imagePositions)
            if (position->proofImageID == id)
                return position;
        return nullptr;
    }
};

TEST_F(ImagePositions, AStoredPositionComesBackOnTheImage)
{
    auto img = item(12, 0, 0);
    QORImageViewGL& view = *img->mView;
    view.setZoomFactor(2.5f);
    view.setScrollPosition(120, 64);
    view.setRotation(270);
    img->setEnableGLTilesCaching(true);
    img->setEnableAutoGLTilesCaching(false);
    viewer->saveImagePosition(img);

    // Saved again after a change: one record, the later one.
    view.setScrollPosition(130, 70);
    img->setEnableAutoGLTilesCaching(true);
    viewer->saveImagePosition(img);
    ASSERT_EQ(viewer->mConfig.imagePositions.size(), 1u);
    const auto* position = viewer->mConfig.imagePositions.back();
    EXPECT_EQ(position->url, remoteFolderOf(12));
    EXPECT_FLOAT_EQ(position->zoomFactor, 2.5f);
    EXPECT_FLOAT_EQ(position->x, 130);
    EXPECT_EQ(position->rotation, 270);
    EXPECT_EQ(position->indexInList, 1);
    EXPECT_TRUE(position->optimizedCaching);
    EXPECT_TRUE(position->preemptiveOptimizedCaching);

    // The image set up again: its view starts over and takes the record back.
    view.setRotation(0);
    view.setZoomFactor(1);
    view.setScrollPosition(0, 0);
    img->setEnableGLTilesCaching(false);
    img->setEnableAutoGLTilesCaching(false);
    viewer->loadImagePosition(img);
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 2.5f);
    EXPECT_FALSE(view.mFitToView);
    EXPECT_DOUBLE_EQ(view.mScrollX, 130);
    EXPECT_DOUBLE_EQ(view.mScrollY, 70);
    EXPECT_FLOAT_EQ(view.getImage()->mRotation, 270);
    EXPECT_TRUE(img->GLTilesCachingEnabled());
    EXPECT_TRUE(img->autoGLTilesCachingEnabled());
}

TEST_F(ImagePositions, AZoomCloseToTheBestFitRestoresBestFit)
{
    // A 2000 × 1000 image in a 400 × 300 view fits at 0.2.
    struct Case {
        float storedZoom;
        bool fits;
    };
    auto img = item(11, 0, 0);
    QORImageViewGL& view = *img->mView;
    for (const Case c : {Case{0.2f, true}, Case{0.2009f, true}, Case{0.1991f, true}, Case{0.2011f, false},
                         Case{0.1989f, false}, Case{1.0f, false}}) {
        SCOPED_TRACE(c.storedZoom);
        view.setZoomFactor(1);
        view.setScrollPosition(0, 0);
        store(11, c.storedZoom, 300, 150);
        viewer->loadImagePosition(img);
        EXPECT_EQ(view.mFitToView, c.fits);
        EXPECT_EQ(view.mRequestedZoom, c.fits ? -1.0f : c.storedZoom) << "the view's best-fit code is -1";
        if (c.fits) {
            EXPECT_NEAR(view.getZoomFactor(), 0.2f, 1e-6);
            EXPECT_NE(view.mScrollX, 300) << "the stored scroll position is not used";
        } else {
            EXPECT_DOUBLE_EQ(view.mScrollX, 300);
            EXPECT_DOUBLE_EQ(view.mScrollY, 150);
        }
    }
}

// An item made again for an image (a proof update replaces the items) while its cell has
// another size than when the image was stored (the curve editor docked under the images):
// an image shown in best fit is fitted to the cell it has now, not kept at the old fit.
TEST_F(ImagePositions, AnImageStoredInBestFitIsFittedAgainInACellOfAnotherSize)
{
    auto img = item(11, 0, 0);
    QORImageViewGL& view = *img->mView;
    view.setZoomFactor(-1);
    viewer->saveImagePosition(img);
    ASSERT_NE(stored(11), nullptr);
    EXPECT_NEAR(stored(11)->zoomFactor, 0.2f, 1e-6) << "the 2000 x 1000 image fits a 400 x 300 view at 0.2";

    img->setViewRectSize(400, 150);
    view.setZoomFactor(1);
    viewer->loadImagePosition(img);
    EXPECT_TRUE(view.mFitToView);
    EXPECT_NEAR(view.getZoomFactor(), 0.15f, 1e-6);

    // A zoom of the user's own is kept as it was, in any cell.
    view.setZoomFactor(0.5f);
    viewer->saveImagePosition(img);
    img->setViewRectSize(400, 300);
    view.setZoomFactor(1);
    viewer->loadImagePosition(img);
    EXPECT_FALSE(view.mFitToView);
    EXPECT_FLOAT_EQ(view.getZoomFactor(), 0.5f);
}

TEST_F(ImagePositions, ImagesThatLeftTheLayoutLoseTheirCellOnly)
{
    auto shown = item(11, 0, 0);
    auto* gone = store(13, 3.0f, 5, 6, 180);
    gone->indexInLayout = 2;
    gone->row = 1;
    gone->column = 2;
    gone->indexInList = 2;
    gone->optimizedCaching = true;

    viewer->saveImagePosition(shown);

    const auto* kept = stored(13);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->indexInLayout, -1);
    EXPECT_EQ(kept->row, 0);
    EXPECT_EQ(kept->column, 0);
    EXPECT_FLOAT_EQ(kept->zoomFactor, 3.0f);
    EXPECT_FLOAT_EQ(kept->x, 5);
    EXPECT_FLOAT_EQ(kept->y, 6);
    EXPECT_EQ(kept->rotation, 180);
    EXPECT_EQ(kept->indexInList, 2);
    EXPECT_TRUE(kept->optimizedCaching);
    ASSERT_NE(stored(11), nullptr);
    EXPECT_EQ(stored(11)->indexInLayout, shown->mPosition.mLayoutIndex);
}

TEST_F(ImagePositions, TheStoredCellIsTakenOnlyWhenTheProofAsksForIt)
{
    auto img = item(14, 0, 0);
    const qorImgPosition before = img->mPosition;
    for (const bool atSetup : {true, false}) {
        SCOPED_TRACE(atSetup);
        qorImg::mLoadImageLayoutPositionAtSetup = atSetup;
        img->mPosition = before;
        auto* position = store(14, 1.0f, 0, 0);
        position->indexInLayout = 9;
        position->row = 1;
        position->column = 1;
        viewer->loadImagePosition(img);
        EXPECT_EQ(img->mPosition.mLayoutIndex, atSetup ? 9 : before.mLayoutIndex);
        EXPECT_EQ(img->mPosition.mRow, atSetup ? 1 : before.mRow);
        EXPECT_EQ(img->mPosition.mColumn, atSetup ? 1 : before.mColumn);
    }
}

TEST_F(ImagePositions, WithoutARecordTheProofsMagnificationAppliesAndTheSelectionStays)
{
    struct Case {
        const char* magnification;
        float zoom; // of the new image afterwards
    };
    // The image fits at 0.2; its actual size is 2.5 screen pixels per image pixel.
    const Case cases[] = {
        {"Best Fit", 0.2f}, {"Life Size", 2.5f}, {"Actual Pixels", 1.0f}, {"Fit Width", 0.7f}, {"", 0.7f}};
    auto selected = item(11, 0, 0);
    auto fresh = item(12, 0, 1);
    fresh->mView->mActualSizeRatio = 2.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magnification);
        // Linked images store their positions as they are synchronised: none is left.
        viewer->dropSavedImagePositions();
        fresh->mView->setZoomFactor(0.7f);
        select(selected);
        params->magnification = c.magnification;

        viewer->loadImagePosition(fresh);

        EXPECT_NEAR(fresh->mView->getZoomFactor(), c.zoom, 1e-6);
        EXPECT_EQ(viewer->selectedImg(), selected);
    }
}

// A proof update sets every shown image up again in its stored cell: the stored cells follow
// the images the layout moves (a page move, a removal, an insertion before them), or the
// update scatters the grid into cells that no longer exist.
TEST_F(ImagePositions, StoredCellsFollowTheImagesTheLayoutMoves)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the page moves the second image into the first cell",
         [this] {
             // The item put in the first cell sets up later: it has no view yet.
             auto moved = viewertest::readyImageItem(viewer, 12);
             moved->mView->term();
             moved->mView.reset();
             items.push_back(moved);
             ASSERT_TRUE(viewer->replaceImgAt(moved, 1, 0, 0));
         }},
        {"the first row loses its second image", [this] { viewer->removingImgFromLayout(1, nullptr, nullptr); }},
        {"an image is put before the first column", [this] { item(14, 0, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Images 11, 12 / 13 in two rows, each stored where it is shown.
        startOver();
        for (auto img : {item(11, 0, 0), item(12, 0, 1), item(13, 1, 0)})
            viewer->saveImagePosition(img);

        c.change();
        viewer->layoutChanged();

        std::vector<std::pair<std::shared_ptr<qorImg>, qorImgPosition>> shown;
        for (const auto& img : viewer->mImages)
            if (img && !img->mIsEmpty && img->mView)
                shown.emplace_back(img, img->mPosition);
        qorImg::mLoadImageLayoutPositionAtSetup = true;
        for (const auto& [img, cell] : shown) {
            SCOPED_TRACE(img->proofImageId());
            const auto* position = stored(img->proofImageId());
            if (!position)
                continue; // an image never stored keeps the cell it is given
            EXPECT_EQ(position->indexInLayout, cell.mLayoutIndex);
            EXPECT_EQ(position->row, cell.mRow);
            EXPECT_EQ(position->column, cell.mColumn);
            viewer->loadImagePosition(img);
            EXPECT_EQ(img->mPosition.mLayoutIndex, cell.mLayoutIndex);
            EXPECT_EQ(img->mPosition.mRow, cell.mRow);
            EXPECT_EQ(img->mPosition.mColumn, cell.mColumn);
        }
        qorImg::mLoadImageLayoutPositionAtSetup = false;
    }
}

// A proof update sets every shown image up again: the selection stays on the image the
// user had selected, whichever cell it is in.
TEST_F(ImagePositions, AProofUpdateKeepsTheSelectedImage)
{
    for (const int32_t chosen : {11, 12, 13}) {
        SCOPED_TRACE(chosen);
        startOver();
        for (auto img : {item(11, 0, 0), item(12, 0, 1), item(13, 1, 0)})
            if (img->proofImageId() == chosen)
                viewer->selectImg(img);
        const qorImgPosition cell = viewer->selectedImg()->mPosition;

        viewer->applyProofUpdate(*viewertest::proofOfImages(11, 14));

        auto selected = viewer->selectedImg();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->proofImageId(), chosen);
        EXPECT_EQ(selected->mPosition.mRow, cell.mRow);
        EXPECT_EQ(selected->mPosition.mColumn, cell.mColumn);
        ASSERT_TRUE(viewer->mCurrentProofImage);
        EXPECT_EQ(viewer->mCurrentProofImage->proofImageID, chosen) << "the panels show the selected image";
        for (const auto& img : viewer->images())
            if (img && std::find(items.begin(), items.end(), img) == items.end())
                items.push_back(img);
    }
}

// While a proof opens, its images come in provisional cells and each takes its stored cell
// as it sets up: a layout change meanwhile leaves the records to come alone.
TEST_F(ImagePositions, StoredCellsWaitForTheImagesStillSettingUp)
{
    auto first = item(11, 0, 0);
    auto waiting = item(12, 0, 1);
    auto* position = store(12, 1.0f, 0, 0);
    position->indexInLayout = 2;
    position->row = 1;
    position->column = 0;
    waiting->mSetupState = 0; // the first step of its set-up
    qorImg::mLoadImageLayoutPositionAtSetup = true;

    viewer->layoutChanged();

    EXPECT_EQ(stored(12)->indexInLayout, 2);
    EXPECT_EQ(stored(12)->row, 1);
    EXPECT_EQ(stored(12)->column, 0);
    waiting->mSetupState = qorImg::kSetupReady;
}

TEST_F(ImagePositions, ImagesWithoutAViewAreLeftAlone)
{
    auto img = item(11, 0, 0);
    store(11, 2.0f, 10, 10);
    img->mView->term();
    img->mView.reset();
    viewer->loadImagePosition(img);
    viewer->saveImagePosition(img);
    ASSERT_EQ(viewer->mConfig.imagePositions.size(), 1u);
    EXPECT_FLOAT_EQ(viewer->mConfig.imagePositions[0]->zoomFactor, 2.0f);
}

} // namespace
