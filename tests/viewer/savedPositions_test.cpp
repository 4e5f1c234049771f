// The image positions saved with a proof's layout: checked against the proof's images
// when the configuration loads, and restored, dropped or passed over when the proof opens.
#include "viewerImagesFixture.h"

#include "app/qorViewerInstance.h"
#include "server/qorProofImage.h"
#include "support/testSupport.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The initialiser runs before the tests start and nothing here reads the pointer afterwards, hence
// the attribute.
[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

using viewertest::kServer;

// An indexInLayout of -1 saves an image that is in no cell. The default indexInList of 7 lies
// outside the 0 to 3 of a four-image proof, so an index that was not brought up to date shows in a
// test.
struct Saved {
    int32_t proofImageID;
    int32_t indexInLayout;
    std::string url;
    int32_t indexInList = 7; // as an older proof had it
};

// The proof holds the images 11 to 14, so an image's index in the list is its id less 11.
class SavedPositions : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewer = viewertest::openViewer("positions", instance);
        ASSERT_NE(viewer, nullptr);
        viewer->mViewerParams = viewertest::proofOfImages(11, 14);
    }
    void TearDown() override
    {
        // The entries are raw pointers made in save(), dropped while the viewer that lists them is
        // still open.
        viewer->dropSavedImagePositions();
        viewertest::closeViewer(viewer, instance);
    }

    // Replaces whatever was saved before, so a table case starts from its own entries alone,
    // listed in the order given.
    void save(const std::vector<Saved>& saved)
    {
        viewer->dropSavedImagePositions();
        for (const Saved& s : saved) {
            auto* position = new qorViewerConfigImagePosition;
            position->proofImageID = s.proofImageID;
            position->indexInLayout = s.indexInLayout;
            position->indexInList = s.indexInList;
            position->url = s.url;
            viewer->mConfig.imagePositions.push_back(position);
        }
    }

    // proof image id : index in list, of every saved position in order.
    std::vector<std::string> positions() const
    {
        std::vector<std::string> out;
        for (const auto* p : viewer->mConfig.imagePositions)
            out.push_back(std::to_string(p->proofImageID) + ":" + std::to_string(p->indexInList));
        return out;
    }

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<qorViewer> viewer;
};

std::string url(int32_t id) { return viewertest::remoteFolderOf(id); }

} // namespace

TEST_F(SavedPositions, PositionsOfImagesThatLeftTheProofAreRemoved)
{
    // Neither 99 nor 98 is in the proof, so both go, whether in a cell (1) or in none (-1). The
    // others keep their saved order, and their 7 becomes 1, 3 and 0.
    save({{12, 0, url(12)}, {99, 1, "gone"}, {14, 2, url(14)}, {98, -1, "gone too"}, {11, -1, url(11)}});
    viewer->checkSavedImagePositions();
    EXPECT_EQ(positions(), (std::vector<std::string>{"12:1", "14:3", "11:0"}));
}

TEST_F(SavedPositions, OpeningRestoresJumpsOrShowsTheFirstImage)
{
    // The cases share one viewer. Image 13, saved with -1, stays in the list without getting a
    // cell; a jump to 13 outranks the saved cells and leaves no position saved.
    struct Case {
        const char* name;
        int32_t startProofImageID;
        std::vector<Saved> saved;
        std::vector<std::string> cells; // the layout's cells in order
        std::string selected;
        size_t kept; // saved positions left
    };
    const Case cases[] = {
        {"the last viewing, a clone shown from its original",
         -1,
         {{12, 0, url(12) + "/clone/3", 1}, {11, 1, url(11), 0}, {13, -1, url(13), 2}, {14, 2, url(14), 3}},
         {url(12), url(11), url(14)},
         url(12),
         4},
        {"no saved image in the layout", -1, {{13, -1, url(13), 2}}, {url(11)}, url(11), 1},
        {"an image to jump to", 13, {{12, 0, url(12), 1}, {11, 1, url(11), 0}}, {url(13)}, url(13), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items opened by the case before would otherwise still be in the layout when its cells
        // are read.
        viewer->deleteAll();
        viewer->mViewerParams->startProofImageID = c.startProofImageID;
        save(c.saved);
        ASSERT_TRUE(viewer->openProof());
        std::vector<std::string> cells;
        // The walk ends at the first cell without an image.
        for (int32_t i = 0; auto img = viewer->getImgInLayout(i); ++i)
            cells.push_back(img->mSrc);
        EXPECT_EQ(cells, c.cells);
        ASSERT_TRUE(viewer->selectedImg());
        EXPECT_EQ(viewer->selectedImg()->mSrc, c.selected);
        EXPECT_EQ(viewer->mConfig.imagePositions.size(), c.kept);
    }
}
