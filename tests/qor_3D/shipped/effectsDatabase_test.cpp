// The effects database as the build wrote it into the resources folder: the folder the viewer
// offers the 3-D preview for exists, and every shipped file opens with its reader (the bottle,
// both environments as cube maps and their maps, the finishes, paper, label and tuning files,
// the press profile, the tile programs' copy and the radial rotation table).
#include <gtest/gtest.h>

// Has to come before GL/gl.h, which looks at it while being read to decide whether to declare the
// prototypes of extension functions.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_3D/GLHelperFuncs.h"
#include "qor_3D/SHRMManagerBase.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/objModel.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// The resources folder is a sibling of the binary folder. The last step goes through
// fxdb::databaseFolder, so the tests follow that function if the layout below resources changes.
fs::path database()
{
    return fs::path(fxdb::databaseFolder((lumivane_test::binDir().parent_path() / "resources").string()));
}

std::unique_ptr<Bitmap> readImage(const fs::path& path)
{
    TIFFInput input(path.string());
    return std::unique_ptr<Bitmap>(input.newBitmapRaw(0));
}

TEST(ShippedEffectsDatabase, TheViewersDatabaseFolderExists)
{
    EXPECT_TRUE(fs::is_directory(database())) << database();
}

TEST(ShippedEffectsDatabase, TheBottleLoadsWithTwoGroupsSharingOneMaterial)
{
    testing::internal::CaptureStdout();
    objModel model((database() / fxdb::kObjects / "Bottle" / fxdb::kModelFile).string());
    testing::internal::GetCapturedStdout();
    // Loading happens in the constructor, which reports its result through this flag; the counts
    // and lists below mean nothing without it.
    ASSERT_TRUE(model.bloaded);
    EXPECT_GT(model.numtriangles, 100u);
    EXPECT_EQ(model.numtexcoords, model.numvertices);
    EXPECT_EQ(model.numnormals, model.numvertices);
    // Asserted, not just expected, because the lines below follow groups->next without a null
    // check.
    ASSERT_EQ(model.numgroups, 2u);
    EXPECT_EQ(model.groups->name, "Glass");
    EXPECT_EQ(model.groups->next->name, "Label");
    ASSERT_EQ(model.nummaterials, 2u);
    EXPECT_EQ(model.materials[1].name, "bottle");
    // Groups refer to materials by index. Both use entry 1, so entry 0 of the two materials
    // belongs to neither group.
    EXPECT_EQ(model.groups->material, 1u);
    EXPECT_EQ(model.groups->next->material, 1u);
    // The two counts have to add up to the total, so a triangle left out of both groups would show
    // here.
    EXPECT_EQ(model.groups->numtriangles + model.groups->next->numtriangles, model.numtriangles);
    // Facet normals come first, as the smoothed vertex normals build on them. A triangle without
    // area can turn into a division by zero, which the finite check below would catch.
    model.facetNormals();
    model.vertexNormals(180.0f);
    for (float v : model.normals)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(ShippedEffectsDatabase, SmallFilesReadWithTheirReaders)
{
    fxdb::FinishParams foil, gloss;
    ASSERT_TRUE(fxdb::readFinishParams((database() / fxdb::kFinishes / "Foil" / fxdb::kParamsFile).string(), foil));
    ASSERT_TRUE(fxdb::readFinishParams((database() / fxdb::kFinishes / "Gloss" / fxdb::kParamsFile).string(), gloss));
    EXPECT_EQ(foil.finish, "Foil");
    EXPECT_EQ(gloss.finish, "Gloss");
    for (const char* environment : {"Office", "Studio"}) {
        SCOPED_TRACE(environment);
        fxdb::TuneFx tune;
        EXPECT_TRUE(
            fxdb::readTuneFx((database() / fxdb::kEnvironments / environment / fxdb::kTuneFxFile).string(), tune));
        SHRMManagerBase manager;
        EXPECT_TRUE(
            manager.ReadLightFile((database() / fxdb::kEnvironments / environment / fxdb::kLightFile).string()));
        // Order 0 would be a light that is equal from every direction; a real environment needs
        // more.
        EXPECT_GT(manager.m_nLightOrder, 0);
    }
    const fs::path label = database() / fxdb::kLabels / fxdb::kFrontLabel;
    fxdb::TexScale scale;
    EXPECT_TRUE(fxdb::readTexScale((label / fxdb::kTexScaleFile).string(), scale));
    std::unique_ptr<Bitmap> decal = readImage(label / fxdb::kLabelImage);
    ASSERT_TRUE(decal);
    // The fourth sample is the alpha channel, which a plain RGB image would lack.
    EXPECT_EQ(decal->getSamplesPerPixel(), 4);
    std::unique_ptr<Bitmap> special = readImage(database() / fxdb::kPapers / fxdb::kDefaultPaper / fxdb::kSpecialMap);
    ASSERT_TRUE(special);
    EXPECT_GT(special->getWidth(), 0);
    // The press profile (beside the label too) is an ICC profile: "acsp" at byte 36.
    for (const fs::path& profile :
         {database() / fxdb::kInternal / fxdb::kPressProfile, label / fxdb::kPrinterProfile}) {
        std::ifstream in(profile, std::ios::binary);
        // Forty bytes reach just past the signature at 36 to 39. The zero fill makes a missing or
        // short file compare unequal instead of leaving the bytes undefined.
        char header[40] = {};
        in.read(header, sizeof header);
        EXPECT_EQ(std::string(header + 36, 4), "acsp") << profile;
    }
    EXPECT_TRUE(fs::exists(database() / fxdb::kInternal / fxdb::kTileEngine / "cmyk2024_fragment_2.0.glsl"));
}

TEST(ShippedEffectsDatabase, TheRadialRotationTableLoads)
{
    lumivane_test::TempDir cache;
    // The default folders are shared by the whole process. They point at a temporary cache here
    // and are reset before that folder is removed, after the manager in the inner block is gone.
    SHRMFolders::setDefault({database().string(), cache.str()});
    {
        SHRMManagerBase manager;
        EXPECT_TRUE(manager.LoadDMatrix());
        EXPECT_EQ(manager.m_nPhongDOrder, 100);
    }
    SHRMFolders::setDefault({});
}

TEST(ShippedEffectsDatabase, EnvironmentsLoadAsCubeMaps)
{
    // The texture calls below need a current context, so it is created first and lives until the
    // end of the test.
    lumivane_test::EglOffscreenContext context(16, 16);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << context.error();
    for (const char* environment : {"Office", "Studio"}) {
        SCOPED_TRACE(environment);
        const fs::path folder = database() / fxdb::kEnvironments / environment;
        const std::string image = fxdb::environmentImage(folder.string());
        // An empty name means that no image was found for the environment; it must not reach the
        // loader.
        ASSERT_FALSE(image.empty());
        for (const std::string& cube : {image, (folder / fxdb::kDiffuseCrosses).string()}) {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
            // Loads into the cube map texture bound just above. Reading the width of the +X face
            // back from OpenGL then shows that an image really arrived there, whatever the return
            // value says.
            EXPECT_TRUE(GLHelperFuncs::load_cubemap(cube, true, -1)) << cube;
            GLint width = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_WIDTH, &width);
            EXPECT_GT(width, 0) << cube;
            glDeleteTextures(1, &texture);
        }
        GLuint specular = 0;
        glGenTextures(1, &specular);
        glBindTexture(GL_TEXTURE_2D, specular);
        EXPECT_TRUE(GLHelperFuncs::load_texmap((folder / fxdb::kSpecularMap).string(), true, GL_TEXTURE_2D));
        glDeleteTextures(1, &specular);
        // Six strips of 100 x 100, one per Phong exponent.
        std::unique_ptr<Bitmap> strips = readImage(folder / fxdb::kSpecularMap);
        ASSERT_TRUE(strips);
        EXPECT_EQ(strips->getWidth(), 100);
        EXPECT_EQ(strips->getHeight(), 600);
        // The sharpest strip shows the windows: bright highlights over a dim room.
        int low = 255, high = 0;
        // Scans the topmost 100 rows, which are one strip, and looks at the first channel alone.
        // With low starting at 255 and high at 0, the first pixel sets both.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint8_t v = strips->getData()[size_t(y) * size_t(strips->getRowBytes()) +
                                                    size_t(x) * size_t(strips->getBytesPerPixel())];
                low = std::min<int>(low, v);
                high = std::max<int>(high, v);
            }
        EXPECT_GT(high - low, 60) << "low " << low << ", high " << high;
    }
}

} // namespace
