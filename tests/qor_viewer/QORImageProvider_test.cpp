// The choice of a provider by the end of a file or folder name, and the defaults that a
// provider keeps when its source has nothing to say.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "qor_viewer/JPEGTilesProvider.h"
#include "qor_viewer/PNGTilesProvider.h"
#include "qor_viewer/PSDTilesProvider.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/TIFFTOFProvider.h"
#include "qor_viewer/TIFFTilesProvider.h"
#include "support/testSupport.h"

namespace {

enum class Kind { none, tiff, tileFolder, png, psd, jpeg };

Kind kindOf(const QORImageProvider* p)
{
    if (!p)
        return Kind::none;
    if (typeid(*p) == typeid(TIFFTilesProvider))
        return Kind::tiff;
    if (typeid(*p) == typeid(TIFFTOFProvider))
        return Kind::tileFolder;
    if (typeid(*p) == typeid(PNGTilesProvider))
        return Kind::png;
    if (typeid(*p) == typeid(PSDTilesProvider))
        return Kind::psd;
    if (typeid(*p) == typeid(JPEGTilesProvider))
        return Kind::jpeg;
    ADD_FAILURE() << "unexpected provider class " << typeid(*p).name();
    return Kind::none;
}

} // namespace

TEST(ProviderChoice, TheEndOfTheNameDecides)
{
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"page.TIF", Kind::tiff},
        {"page.Tiff", Kind::tiff},
        {"/proofs/page.tif", Kind::tiff},
        {"motif", Kind::tiff}, // five letters, and only the ending counts
        {".tif", Kind::none},  // shorter than five
        {"a.gif", Kind::none},
        {"scan.JPEG", Kind::jpeg},
        {"scan.jpg", Kind::jpeg},
        {"art.PNG", Kind::png},
        {"layout.psd", Kind::psd},
        {"/cache/job.zoom", Kind::tileFolder},
        {"/cache/job_tiles", Kind::tileFolder},
        {"/cache/job_tiles/", Kind::none}, // a trailing slash ends the name with something else
        {"/cache/job.zoom/", Kind::none},
        {"page.tif.txt", Kind::none},
        {"", Kind::none},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QORImageProvider> p(QORImageProvider::newBestProviderForFile(c.name));
        EXPECT_EQ(kindOf(p.get()), c.kind) << c.name;
        std::unique_ptr<QORImageProvider> fromText(QORImageProvider::newBestProviderForFile(std::string(c.name)));
        EXPECT_EQ(kindOf(fromText.get()), c.kind) << c.name;
    }
    EXPECT_EQ(QORImageProvider::newBestProviderForFile(static_cast<const char*>(nullptr)), nullptr);
}

TEST(ProviderDefaults, NeutralAnswersAndTheResourceLocation)
{
    // A provider that keeps every default; the PNG provider overrides none of these.
    PNGTilesProvider p;
    EXPECT_EQ(p.levelCount(), 0); // no reader yet
    EXPECT_FALSE(p.setLevelIndex(0));
    EXPECT_EQ(p.levelIndex(), 0);
    int32_t required = 7, missing = 7;
    EXPECT_FALSE(p.countRequiredAndMissingTiles(nullptr, required, missing, true));
    EXPECT_EQ(required, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(p.autoTileFilename(), nullptr);
    EXPECT_EQ(p.getFailedTiles(), nullptr);
    EXPECT_EQ(p.getSimulatedChannelNames(), nullptr);
    EXPECT_EQ(p.profileName(), nullptr);
    EXPECT_EQ(p.TIFFfolderName(), "");
    EXPECT_FALSE(p.setProgressiveModeEnabled(true));
    EXPECT_FALSE(p.isProgressiveModeEnabled());

    lumivane_test::TempDir dir;
    EXPECT_TRUE(p.setResourceLocation(dir.str()));
    EXPECT_EQ(p.resourceLocation(), dir.str());
    EXPECT_FALSE(p.setResourceLocation(dir.str() + "/absent"));
    EXPECT_EQ(p.resourceLocation(), dir.str());
}
