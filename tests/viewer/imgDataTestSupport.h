// What the image item's profile, download and channel tests share: an item whose viewer
// parts (proof parameters, display profile, GL view, caches) are stand-ins that record
// what they are told, a tile source that records the layout changes it is given, ICC
// profiles made with Little CMS, and the local test proof server with a browser stand-in.
#pragma once

#include "viewerImagesFixture.h"

#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"

#include "qor_2D/Bitmap.h"
#include "qor_viewer/QORImageProvider.h"
#include "server/downloadHandler.h"
#include "server/qorViewerParams.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace imgdata_test {

// Points the per-user folders (the temporary folder of downloads and profiles among
// them) at a private tree for the whole test program; a test file registers it with
// ::testing::AddGlobalTestEnvironment.
using viewertest::PrivateFolders;

class TestImg : public qorImg {
public:
    using qorImg::qorImg;
    std::shared_ptr<qorViewerParams> params;
    std::string display;
    std::vector<std::string> renderedCleared, optimizedCleared;
    std::vector<std::vector<std::string>> viewNames;
    std::vector<std::pair<std::string, std::vector<std::string>>> viewOrders;

    std::shared_ptr<qorViewerParams> proofParams() override { return params; }
    std::string displayProfilePath() override { return display; }
    void viewSetChannelNames(const std::vector<std::string>& names) override
    {
        viewNames.push_back(names);
        qorImg::viewSetChannelNames(names);
    }
    void viewSetChannelOrder(const std::string& order, const std::vector<std::string>& names) override
    {
        viewOrders.emplace_back(order, names);
        qorImg::viewSetChannelOrder(order, names);
    }
    void clearImageCacheOnlyRendered(const std::string& location) override { renderedCleared.push_back(location); }
    void clearImageOptimizedCache(const std::string& location) override { optimizedCleared.push_back(location); }
    // What the user was told about the profiles.
    std::vector<std::string> notices;
    void showProfileNotice(const std::string& text) override { notices.push_back(text); }
    bool pending(const std::string& key) { return isPending(key); }
};

// A tile source that only records what the item tells it.
class RecordingProvider : public QORImageProvider {
public:
    int32_t samples = 3;
    bool cmykData = false;
    std::string folderName = "/TIF";
    std::vector<std::string> names;

    bool initWithContentsOfFile(const std::string&, int32_t, int32_t) override { return true; }
    std::string reasonForInitFailure() override { return {}; }
    int32_t imageWidth() override { return 600; }
    int32_t imageHeight() override { return 400; }
    int32_t tileWidth() override { return 256; }
    int32_t tileHeight() override { return 256; }
    using QORImageProvider::readDataForTileAt;
    bool readDataForTileAt(int32_t, int32_t, Bitmap&, bool) override { return false; }
    bool readDataForImageInto(Bitmap&, uint32_t, uint32_t) override { return false; }
    int32_t bps() override { return 8; }
    int32_t spp() override { return samples; }
    void setSpp(int32_t s) override { samples = s; }
    bool hasAlpha() override { return false; }
    bool isNColor() override { return false; }
    bool isCMYK() override { return cmykData; }
    void setHasCMYKData(bool has) override { cmykData = has; }
    void setChannelNames(const std::vector<std::string>& n) override { names = n; }
    void setTIFFFolderName(const std::string& name) override { folderName = name; }
    float dpi() override { return 150; }
    float maxVal() override { return 256; }
};

// A layout with the item as one of its images, so that completions reach it.
struct ItemInLayout {
    std::shared_ptr<qorImagesLayout> layout = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>{});
    std::shared_ptr<TestImg> item = std::make_shared<TestImg>(layout);
    ItemInLayout() { layout->mImages.push_back(item); }
    ~ItemInLayout()
    {
        layout->mImages.clear();
        item->mProvider = nullptr;
    }
};

// Profiles written by Little CMS.
void writeRGBProfile(const std::string& path);
void writeLabProfile(const std::string& path);
// An n-colour output profile (header colour space MCHn) with, when given, a colorant-table
// tag or a named-colour tag of these names. With `inks`, a colour table (A2B0, A2B1) that
// mixes one Lab colour per channel (each as its ink at 100 % on white paper); without,
// no colour table.
void writeNColorProfile(const std::string& path, int channels, const std::vector<std::string>& colorants,
                        const std::vector<std::string>& namedColors,
                        const std::vector<std::array<double, 3>>& inks = {});

const char* const kGhostscriptCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char* const kGhostscriptRGB = "/usr/share/color/icc/ghostscript/default_rgb.icc";

// The local test proof server over plain HTTP on a free port with a private data folder;
// stopped on destruction.
class TestProofServer {
public:
    TestProofServer();
    ~TestProofServer();
    TestProofServer(const TestProofServer&) = delete;
    TestProofServer& operator=(const TestProofServer&) = delete;
    bool available() const { return !mUrl.empty(); }
    // "http://127.0.0.1:PORT"
    const std::string& url() const { return mUrl; }
    // Fetches the address to the file; the HTTP status (0 when nothing answered).
    int fetch(const std::string& url, const std::string& file) const;
    // Every request the server saw, as "METHOD path" lines.
    std::vector<std::string> requests() const;

private:
    lumivane_test::TempDir mDir;
    pid_t mPid = -1;
    std::string mUrl;
};

// The browser stand-in: records every download start; `deliverAll` fetches each started
// address from the server and hands the result back the way the browser's completion
// does for layout downloads (a failed fetch as a notification without a file).
class BrowserStandIn {
public:
    BrowserStandIn();
    ~BrowserStandIn();
    std::vector<std::pair<std::string, std::string>> starts; // id, URL
    size_t delivered = 0;
    // Delivers the starts not delivered yet; answers how many.
    size_t deliverAll(const TestProofServer& server, const std::string& scratchFolder);
};

} // namespace imgdata_test
