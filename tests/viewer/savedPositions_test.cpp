// The image positions saved with a proof's layout: checked against the proof's images
// when the configuration loads, and restored, dropped or passed over when the proof opens.
#include "app/qorViewerInstance.h"
#include "server/qorProofImage.h"
#include "support/testSupport.h"
#include "viewer/qorImg.h"
#include "viewer/qorViewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class PrivateFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        mRoot = std::make_unique<lumivane_test::TempDir>();
        setenv("LUMIVANE_SHARED_DIR", (mRoot->str() + "/shared").c_str(), 1);
        setenv("XDG_DATA_HOME", (mRoot->str() + "/data").c_str(), 1);
        setenv("HOME", (mRoot->str() + "/home").c_str(), 1);
    }
    void TearDown() override { mRoot.reset(); }

private:
    std::unique_ptr<lumivane_test::TempDir> mRoot;
};
[[maybe_unused]] ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

const std::string kServer = "https://proofs.example.test";

struct Saved {
    int32_t proofImageID;
    int32_t indexInLayout;
    std::string url;
    int32_t indexInList = 7; // as an older proof had it
};

class SavedPositions : public ::testing::Test {
protected:
    void SetUp() override
    {
        qorViewer::installInHost();
        instance = qorViewerInstance::createInstance("positions");
        viewer = instance->KXCreateViewer_MainThread();
        ASSERT_NE(viewer, nullptr);
        viewer->mViewRect = {0, 0, 600, 800};
        auto params = std::make_shared<qorViewerParams>();
        params->server = kServer;
        // The proof's images, in list order: ids 11 to 14.
        for (int32_t id = 11; id <= 14; ++id) {
            auto image = std::make_shared<qorProofImage>(nullptr);
            image->proofImageID = id;
            image->imageLocation = "/ProofImages/" + std::to_string(id) + ".tiles";
            params->images.push_back(image);
        }
        viewer->mViewerParams = params;
    }
    void TearDown() override
    {
        viewer->dropSavedImagePositions();
        viewer.reset();
        qorViewerInstance::removeInstanceRef(instance);
    }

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

std::string url(int32_t id) { return kServer + "/ProofImages/" + std::to_string(id) + ".tiles"; }

} // namespace

TEST_F(SavedPositions, PositionsOfImagesThatLeftTheProofAreRemoved)
{
    save({{12, 0, url(12)}, {99, 1, "gone"}, {14, 2, url(14)}, {98, -1, "gone too"}, {11, -1, url(11)}});
    viewer->checkSavedImagePositions();
    EXPECT_EQ(positions(), (std::vector<std::string>{"12:1", "14:3", "11:0"}));
}

TEST_F(SavedPositions, OpeningRestoresJumpsOrShowsTheFirstImage)
{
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
        viewer->deleteAll();
        viewer->mViewerParams->startProofImageID = c.startProofImageID;
        save(c.saved);
        ASSERT_TRUE(viewer->openProof());
        std::vector<std::string> cells;
        for (int32_t i = 0; auto img = viewer->getImgInLayout(i); ++i)
            cells.push_back(img->mSrc);
        EXPECT_EQ(cells, c.cells);
        ASSERT_TRUE(viewer->selectedImg());
        EXPECT_EQ(viewer->selectedImg()->mSrc, c.selected);
        EXPECT_EQ(viewer->mConfig.imagePositions.size(), c.kept);
    }
}
