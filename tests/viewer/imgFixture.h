// What the image item suites share: private user folders, the local test proof server's
// sample proof, a canvas with its own configuration, an item whose profile and download
// steps are observed, and a fixture with a canvas that has an overlay and a clock of its own.
#pragma once

#include "viewerImagesFixture.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "support/glTestSupport.h"
#include "support/rgbProfiles.h"
#include "support/screenInfo.h"
#include "support/sampleProof.h"
#include "support/testSupport.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/qorViewerConfig.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace imgtest {

namespace fs = std::filesystem;
using lumivane_test::EglOffscreenContext;
using lumivane_test::TempDir;


inline ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

// The sample proof of the local test proof server, generated once for the suite.
inline const fs::path& sampleRoot()
{
    static TempDir data;
    static const bool made = [] {
        const auto run = lumivane_test::writeSampleProofs(data.str());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        return run.exitStatus == 0;
    }();
    (void)made;
    static const fs::path root = data.path() / "root";
    return root;
}

// The proof image takes its profiles and its tile programs from one folder; the build tree
// keeps the programs in a folder of their own, so both are linked into one, with the
// pictures' "assets" folder.
inline std::string resourcesFolder()
{
    static TempDir folder;
    static const bool made = [] {
        const fs::path built = lumivane_test::binDir().parent_path() / "resources";
        for (const fs::path& from : {built, built / "TileEngine"})
            for (const auto& entry : fs::directory_iterator(from))
                if (entry.is_regular_file())
                    fs::create_symlink(entry.path(), folder.path() / entry.path().filename());
        // The overlay's pictures (markup pins and the like) below it, as in the program's.
        fs::create_directory_symlink(built / "assets", folder.path() / "assets");
        return true;
    }();
    (void)made;
    return folder.str();
}

// A display profile with a 2.2 gamma and wide primaries.
inline std::string writeDisplayProfile(const fs::path& folder)
{
    const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
    return lumivane_test::writeSampledGammaDisplayProfile((folder / "display.icc").string(), primaries);
}

// The views of the items show on display 0: one screen, with the colour engine made from
// the display profile above.
inline void showDisplay0(const fs::path& folder)
{
    DisplayServices::setSource([] {
        return std::vector<x11screens::ScreenInfo>{lumivane_test::screenInfo(0, "Test", 0, 0, 1920, 1200, true)};
    });
    if (TileRenderer::SpotColorPool.peek(0))
        return;
    auto* engine = new SpotColor();
    EXPECT_TRUE(engine->checkNeedsComputeLUTs(writeDisplayProfile(folder).c_str()));
    EXPECT_TRUE(TileRenderer::SpotColorPool.store(engine, 0));
}

// A view whose overlay takes the events it is told to take.
struct ProbeView : QORImageViewGL {
    using QORImageViewGL::QORImageViewGL;
    uint32_t displayID() override { return 0; }
    bool mouseEvent(int type, int, int, int, int) override
    {
        events.push_back(type);
        return overlayTakes;
    }
    std::vector<int> events;
    bool overlayTakes = false;
};

// A canvas with a configuration of its own (the viewer's is not needed here).
struct TestLayout : qorImagesLayout {
    using qorImagesLayout::qorImagesLayout;
    qorViewerConfig* getConfig() override { return &config; }
    qorViewerConfig config;
};

// The steps that belong to the profile and download operations, observed.
struct ProbeImg : qorImg {
    using qorImg::qorImg;
    bool setupStepDownloadProfiles() override
    {
        ++profileSteps;
        return profileStepsUntilReady <= profileSteps;
    }
    void setupStepRequestSpecialFile(const std::string& url, const std::string& localPath) override
    {
        requested.push_back({url, localPath});
    }
    // The proof's parameters when a test gives them (a canvas without a viewer has none).
    std::shared_ptr<qorViewerParams> proofParams() override { return params ? params : qorImg::proofParams(); }
    int profileSteps = 0;
    int profileStepsUntilReady = 0;
    std::vector<std::pair<std::string, std::string>> requested;
    std::shared_ptr<qorViewerParams> params;
};

class ImgFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (useOffscreenContext) {
            context = std::make_unique<EglOffscreenContext>(640, 480);
            ASSERT_TRUE(context->ok()) << context->error();
        }
        ASSERT_FALSE(sampleRoot().empty());
        showDisplay0(displayFolder.path());
        qorLayerMaster::installInHost();
        instance = qorViewerInstance::createInstance("imgSetup");
        layout = std::make_shared<TestLayout>(instance);
        layout->mViewRect = {0, 0, 480, 640};
        layout->mConnectResourcesPath = resourcesFolder();
        layout->setHandle(1);
        layout->enableOverdraw();
        ASSERT_NE(layout->layerMaster(), nullptr);
        savedClock = qorImg::sClock;
        qorImg::sClock = [this] { return now; };
    }
    void TearDown() override
    {
        qorImg::sClock = savedClock;
        for (auto& img : items)
            img->term();
        items.clear();
        if (layout)
            layout->term();
        layout.reset();
        DisplayServices::setSource(nullptr);
    }

    // An item of the canvas, connected to the address.
    std::shared_ptr<ProbeImg> item(const std::string& address)
    {
        auto img = std::make_shared<ProbeImg>(layout);
        img->mWindowHandle = layout->mWindowHandle;
        img->mRect = {0, 0, 300, 400};
        EXPECT_TRUE(img->connect2Source(address, layout->mConnectResourcesPath, "", 3, false));
        items.push_back(img);
        return img;
    }
    static std::string sampleAddress()
    {
        return "file://" + (sampleRoot() / "ProofImages/101/sample_cmyk.tiles").string();
    }
    static std::string overlayText(const qorImg& img)
    {
        return img.mInitializeObject ? img.mInitializeObject->mInfo : std::string("(none)");
    }

    // Suites with a window of their own make its context current instead.
    bool useOffscreenContext = true;
    std::unique_ptr<EglOffscreenContext> context;
    TempDir displayFolder;
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<TestLayout> layout;
    std::vector<std::shared_ptr<ProbeImg>> items;
    std::function<int64_t()> savedClock;
    int64_t now = 1000;
};

// The fixture with items that render through the CPU renderer, as the marker file in the
// shared-support folder asks for it.
class CpuImgFixture : public ImgFixture {
protected:
    void SetUp() override
    {
        ImgFixture::SetUp();
        marker = commonFolders::getSharedSupportPath("CPU.txt", true);
        std::ofstream(marker) << "1";
        savedNoShaders = TileRenderer::sForceNoShaders;
    }
    void TearDown() override
    {
        ImgFixture::TearDown();
        fs::remove(marker);
        TileRenderer::sForceCPU = false;
        TileRenderer::sForceNoShaders = savedNoShaders;
    }
    // An item of the canvas, connected to the address and set up to ready.
    std::shared_ptr<ProbeImg> readyItem(const std::string& address)
    {
        auto img = item(address);
        for (int n = 0; n < 20 && img->mSetupState != qorImg::kSetupReady; ++n)
            img->checkSetupProviderAndImageDone();
        EXPECT_EQ(img->mSetupState, qorImg::kSetupReady);
        EXPECT_NE(img->getRenderer(), nullptr);
        return img;
    }

    // A ready item of the address with the overlay's master of its view and its markups layer.
    void readyItemWithMarkups(const std::string& address, std::shared_ptr<ProbeImg>& img,
                              std::shared_ptr<qorLayerMaster>& master, std::shared_ptr<qorAnnotationsLayer>& markups)
    {
        img = readyItem(address);
        ASSERT_NE(img->mView, nullptr);
        master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORGetOverdrawObject(img->mView.get()));
        ASSERT_NE(master, nullptr);
        markups = master->findAnnotations();
        ASSERT_NE(markups, nullptr);
    }

    std::string marker;
    bool savedNoShaders = false;
};

} // namespace imgtest
