// The print-process curve blob: its writer and reader, the blob the viewer builds for an
// image from its proof image's process, and what applying it does to the image (its
// digest, its optimised cache, the transfer tables its view receives).
#include "imgDataTestSupport.h"

#include "qor_2D/Bitmap.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofImage.h"
#include "server/qorServerPrefs.h"
#include "tools/hashling/hashling.h"
#include "viewer/core/qorViewer.h"
#include "viewer/printing/printProcessBlob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace imgdata_test;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

struct Curve {
    int32_t channel, processIndex, spotIndex;
    std::vector<float> values;
    bool operator==(const Curve&) const = default;
};

std::vector<Curve> read(const std::string& blob)
{
    std::vector<processLUT> curves;
    extractLUTsFromBlob(blob, curves);
    std::vector<Curve> out;
    for (const processLUT& c : curves)
        out.push_back({c.channel, c.processIndex, c.spotIndex, c.values});
    return out;
}

TEST(PrintProcessBlob, WrittenAndReadBack)
{
    std::string blob;
    appendLut2Blob(blob, 0, 0, 0, {0, 127.5f, 255});
    appendLut2Blob(blob, 3, 3, -1, {}); // no values: nothing, not even the separator
    appendLut2Blob(blob, 5, -1, 5, {0, 64, 255});
    EXPECT_EQ(blob, "0#0#0#0#127.5#255:5#-1#5#0#64#255");
    EXPECT_EQ(read(blob), (std::vector<Curve>{{0, 0, 0, {0, 127.5f, 255}}, {5, -1, 5, {0, 64, 255}}}));

    // Six significant digits, exponent form for the small ones.
    std::string numbers;
    appendLut2Blob(numbers, 1, 1, -1, {1.27499998f, 254.99999f, 1e-05f, 1.5e6f, 0.f, -2.f});
    EXPECT_EQ(numbers, "1#1#-1#1.275#255#1e-05#1.5e+06#0#-2");
    EXPECT_EQ(read(numbers)[0].values, (std::vector<float>{1.275f, 255, 1e-05f, 1.5e6f, 0, -2}));

    std::string empty;
    appendLut2Blob(empty, 0, 0, 0, {});
    EXPECT_EQ(empty, "");
}

TEST(PrintProcessBlob, ReaderToleratesMalformedText)
{
    const Curve a{1, 1, -1, {2, 3}};
    const Curve b{2, -1, 2, {4}};
    struct Case {
        const char* blob;
        std::vector<Curve> curves;
    } cases[] = {
        {"", {}},
        {"1#1#-1#2#3:2#-1#2#4:", {a, b}},         // a final ":" adds nothing
        {"1#1#-1#2#3::2#-1#2#4", {a, b}},         // nor does an empty piece between curves
        {":1#1#-1#2#3:2#-1#2#4", {a, b}},         // nor a leading ":"
        {"1#1#-1#2#3#", {a}},                     // a final "#" adds no value
        {"1#1#-1#2##3", {{1, 1, -1, {2, 0, 3}}}}, // "##" inside the values is a 0
        {"4#0#-1", {{4, 0, -1, {}}}},             // three fields: a curve without values
        {"x#+2#-3z#abc#1e2#nan", {{0, 2, -3, {0, 100, std::numeric_limits<float>::quiet_NaN()}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blob);
        const std::vector<Curve> got = read(c.blob);
        ASSERT_EQ(got.size(), c.curves.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].channel, c.curves[i].channel);
            EXPECT_EQ(got[i].processIndex, c.curves[i].processIndex);
            EXPECT_EQ(got[i].spotIndex, c.curves[i].spotIndex);
            ASSERT_EQ(got[i].values.size(), c.curves[i].values.size());
            for (size_t v = 0; v < got[i].values.size(); ++v)
                if (std::isnan(c.curves[i].values[v]))
                    EXPECT_TRUE(std::isnan(got[i].values[v]));
                else
                    EXPECT_EQ(got[i].values[v], c.curves[i].values[v]);
        }
    }
}

// Text from outside never reaches the 16-bit tables out of range, and a curve of the wrong
// length is never applied.
TEST(PrintProcessBlob, TablesTakeOnlyWholeCurvesWithinRange)
{
    std::string blob;
    std::vector<float> values(256, 0.0f);
    values[1] = 1e9f;
    values[2] = -5.0f;
    values[3] = std::numeric_limits<float>::quiet_NaN();
    values[4] = 100.5f;
    appendLut2Blob(blob, 0, 0, -1, values);
    appendLut2Blob(blob, 1, 2, -1, std::vector<float>(255, 7.0f)); // short: kept, not applied
    std::vector<processLUT> curves;
    extractLUTsFromBlob(blob, curves);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[1].values.size(), 255u);
    const transferMaps maps = buildTransferMaps(curves, 5, 5);
    ASSERT_TRUE(maps.process);
    const auto* line = reinterpret_cast<const uint16_t*>(maps.process->data);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(line[0 * 4 + c], 0);
        EXPECT_EQ(line[1 * 4 + c], 65535);
        EXPECT_EQ(line[2 * 4 + c], 0);
        EXPECT_EQ(line[3 * 4 + c], 0);
        EXPECT_EQ(line[4 * 4 + c], 100 * 256 + 128);
    }
    EXPECT_FALSE(buildTransferMaps({curves[1]}, 5, 5).process);
}

TEST(PrintProcessBlob, ChannelKeysAndKinds)
{
    struct Case {
        int index;
        const char* name;
        const char* key;
        bool spot;
    } cases[] = {
        {0, "Cyan", "C", false},        {1, "MAGENTA", "M", false},  {2, "yellow", "Y", false},
        {3, "Black", "K", false},       {0, "Red", "Red", false},    {1, "GREEN", "Green", false},
        {2, "Blue", "Blue", false},     {3, "Key", "Key", true},     {1, "Cyan", "Cyan", false},
        {2, "Orange", "Orange", false}, {4, "Black", "Black", true}, {5, "Green", "Green", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.name);
        EXPECT_EQ(printProcessChannelKey(c.index, c.name), c.key);
        // Process colours in their places are never spots; otherwise a channel within the
        // profile's positions is a spot when its position is not among them.
        EXPECT_EQ(printProcessChannelIsSpot(c.index, c.name, 6, {0, 1, 2, 4}), c.spot);
    }
}

// The viewer builds an image's blob from its proof image's process and applies it.
class PrintProcessImage : public viewertest::ViewerImages {
protected:
    struct Img : TestImg {
        using TestImg::TestImg;
        std::vector<std::vector<uint16_t>> processTables;
        int32_t rendererConversionKind() override { return 5; }
        void viewSetTransferMaps(const Bitmap* process, const Bitmap*) override
        {
            if (!process)
                return;
            const auto* line = reinterpret_cast<const uint16_t*>(process->data);
            processTables.emplace_back(line, line + 256 * 4);
        }
    };

    void SetUp() override
    {
        ViewerImages::SetUp();
        proofImage = params->images[0];
        img = std::make_shared<Img>(std::weak_ptr<qorImagesLayout>(viewer));
        img->params = params;
        img->setProofImageId(proofImage->proofImageID);
        img->mView = std::make_shared<viewertest::BareView>();
        provider.samples = 5;
        img->mProvider = &provider;
        img->mChannelNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
        img->mProfileChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
        img->mProfileChannelIndices = {0, 1, 2, 3};
        ASSERT_TRUE(viewer->insertImgAt(img, 0, 0, 0));
        items.push_back(img);
    }
    void TearDown() override
    {
        img->mProvider = nullptr;
        ViewerImages::TearDown();
    }

    std::string blobOf(const qorPrintProcess& process)
    {
        proofImage->printProcess = process;
        std::string blob = "left over";
        viewer->createPrintProcessBlob4Image(img, blob);
        return blob;
    }

    std::shared_ptr<qorProofImage> proofImage;
    std::shared_ptr<Img> img;
    RecordingProvider provider;
};

std::string curveText(float outAt100) { return "100|" + std::to_string(int(outAt100)) + "|"; }
std::vector<float> lutOf(float outAt100) { return qorPrintProcess::computeProcessLuts({{100, outAt100}}); }

TEST_F(PrintProcessImage, CurveOrderAndFallBacks)
{
    const std::vector<float> all = lutOf(50), cyan = lutOf(60), spots = lutOf(70), orange = lutOf(80);
    auto expect = [](std::initializer_list<Curve> curves) {
        std::string blob;
        for (const Curve& c : curves)
            appendLut2Blob(blob, c.channel, c.processIndex, c.spotIndex, c.values);
        return blob;
    };

    qorPrintProcess process;
    process.mName = "Press";
    process.mCurves = {{"All", curveText(50)}, {"C", curveText(60)}, {"Spots", curveText(70)}};
    // "All" stands in for a process channel under its own position, "Spots" for a spot.
    EXPECT_EQ(
        blobOf(process),
        expect(
            {{0, 0, 0, all}, {1, 1, -1, cyan}, {2, 2, -1, all}, {3, 3, -1, all}, {4, 4, -1, all}, {5, -1, 5, spots}}));
    // The spot's own curve; without "Spots" a spot takes "All".
    process.mCurves["Orange"] = curveText(80);
    EXPECT_EQ(blobOf(process).substr(blobOf(process).rfind(':') + 1), expect({{5, -1, 5, orange}}));
    process.mCurves.erase("Orange");
    process.mCurves.erase("Spots");
    EXPECT_EQ(blobOf(process).substr(blobOf(process).rfind(':') + 1), expect({{5, -1, 5, all}}));

    // Without an "All" curve of its own the whole-image curve comes from the server's
    // processes (the same name, else the default one); the channels never do.
    process.mCurves = {{"C", curveText(60)}};
    const std::vector<float> gravure = qorPrintProcess::computeProcessLuts(qorServerPrefs::makeProcessGravureArray());
    const std::vector<float> flexo = qorPrintProcess::computeProcessLuts(qorServerPrefs::makeFlexoInkjetArray());
    process.mName = "Flexo/InkJet";
    EXPECT_EQ(blobOf(process), expect({{0, 0, 0, flexo}, {1, 1, -1, cyan}}));
    process.mName = "Unknown";
    EXPECT_EQ(blobOf(process), expect({{0, 0, 0, gravure}, {1, 1, -1, cyan}})); // default: Offset/Gravure

    // An image whose proof image is not in the proof: no curves at all.
    img->setProofImageId(999);
    EXPECT_EQ(blobOf(process), "");
}

TEST_F(PrintProcessImage, DigestKeepsOrClearsTheOptimisedCache)
{
    const std::string first = "0#0#0#1#2", second = "0#0#0#1#3";
    viewer->applyPrintProcessBlobToImage(img, first);
    EXPECT_EQ(img->mPrintProcessMD5, hashling::MD5FromString(first));
    EXPECT_TRUE(img->optimizedCleared.empty()) << "the first digest clears nothing";
    viewer->applyPrintProcessBlobToImage(img, first);
    EXPECT_TRUE(img->optimizedCleared.empty()) << "the same curves keep the cache";
    viewer->applyPrintProcessBlobToImage(img, second);
    EXPECT_EQ(img->optimizedCleared.size(), 1u);
    EXPECT_EQ(img->mPrintProcessMD5, hashling::MD5FromString(second));
    EXPECT_TRUE(img->mNeedsColors && img->mRefreshNamesAndColors);

    // A blob far longer than one program argument may be still gets its own digest.
    std::string big;
    std::vector<float> values(256);
    for (size_t v = 0; v < values.size(); ++v)
        values[v] = 100.0f + float(v) / 3.0f;
    for (int c = 0; c < 80; ++c)
        appendLut2Blob(big, c + 1, -1, c + 1, values);
    ASSERT_GT(big.size(), 128u * 1024u);
    viewer->applyPrintProcessBlobToImage(img, big);
    EXPECT_EQ(img->mPrintProcessMD5, hashling::MD5FromString(big));
    EXPECT_EQ(img->mPrintProcessMD5.size(), 32u);
    EXPECT_EQ(img->optimizedCleared.size(), 2u);
}

// The image set-up's print-process step hands the view the tables of the proof image's
// process: Flexo/InkJet's gain, Offset/Gravure's identity.
TEST_F(PrintProcessImage, SetUpHandsTheViewItsProcessTables)
{
    const std::vector<float> flexo = qorPrintProcess::computeProcessLuts(qorServerPrefs::makeFlexoInkjetArray());
    struct Case {
        const std::string& name;
        std::function<uint16_t(int)> expected;
    } cases[] = {
        {qorPrintProcess::flexoProcessName,
         [&](int i) { return uint16_t(std::trunc(double(flexo[size_t(i)]) * 256)); }},
        {qorPrintProcess::gravureProcessName, [](int i) { return uint16_t(i * 256); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qorServerPrefs prefs;
        proofImage->printProcess = *prefs.getAdminProcess(c.name);
        img->processTables.clear();
        img->mSetupState = 12;
        img->setupProviderAndImage(viewer);
        ASSERT_FALSE(img->processTables.empty());
        const std::vector<uint16_t>& table = img->processTables.back();
        for (int i = 0; i < 256; ++i)
            for (int s = 0; s < 4; ++s)
                ASSERT_EQ(table[size_t(i * 4 + s)], c.expected(i)) << i << " " << s;
    }
    EXPECT_EQ(img->processTables.back()[4 * 4], 4 * 256);

    // Re-applying to the current image sends a ready image back to the step.
    img->mSetupState = qorImg::kSetupReady;
    select(img);
    viewer->applyPrintProcessToCurrentImage();
    EXPECT_EQ(img->mSetupState, 12);
    img->mSetupState = 5; // one still being set up is left alone
    viewer->applyPrintProcessToCurrentImage();
    EXPECT_EQ(img->mSetupState, 5);
}

} // namespace
