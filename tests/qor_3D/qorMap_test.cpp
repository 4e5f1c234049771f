// Named texture and reflection maps: sharing by reference count, where each list looks for its
// files, the reflection maps' placeholders, view updates and cube crosses, built on demand into
// the cache root. GL tests run on an offscreen context and read the textures back.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_3D/qorMap.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "qor_2D/TIFFOutput.h"
#include "qor_3D/SHRMManagerBase.h"
#include "shrmFixture.h"
#include "support/glTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Writes a 4 x 4 image with every sample set to value, making the folders on the way. It returns
// void because ASSERT needs that, and a failure ends this helper but not the test that called it.
void writeTiff(const fs::path& path, int samples, uint8_t value)
{
    fs::create_directories(path.parent_path());
    Bitmap b;
    b.setData(4, 4, samples, 8, nullptr, true);
    b.setColorType(samples >= 3 ? Bitmap::kColorRGB : Bitmap::kColorGray);
    b.fill(value);
    ASSERT_TRUE(TIFFOutput(path.string()).writeBitmapToFile(b, 1, 72.0f, false)) << path;
}

// An SHRM file of N x N samples whose coefficient k of channel c at (row, column) is value().
void writeShrm(const fs::path& path, int N, int order, const std::function<double(int, int, int, int)>& value)
{
    fs::create_directories(path.parent_path());
    // Order n has (n + 1) squared coefficients: 1 for order 0, 4 for order 1.
    const int K = (order + 1) * (order + 1);
    // The coefficient runs fastest, then channel, column and row. With N = 2 and K = 4,
    // coefficient 3 of channel 2 at row 1, column 0 sits at ((1 * 2 + 0) * 3 + 2) * 4 + 3 = 35.
    std::vector<double> values(size_t(N) * N * 3 * K);
    for (int r = 0; r < N; ++r)
        for (int col = 0; col < N; ++col)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < K; ++k)
                    values[((size_t(r) * N + col) * 3 + c) * K + k] = value(r, col, c, k);
    ASSERT_TRUE(SHRMManagerBase::WriteSHRMFile(path.string(), values, N, K, 1.0f));
}

// The order matches GL's cube map targets and the map's m_faces, so one index serves for the file,
// the face and the target.
const char* const kFaceFiles[6] = {"map_px.shrm", "map_nx.shrm", "map_py.shrm",
                                   "map_ny.shrm", "map_pz.shrm", "map_nz.shrm"};

// Pixel (x, y) of an RGBA 8-bit bitmap.
const uint8_t* pixel(const Bitmap& b, int x, int y)
{
    // Steps by the bitmap's own row length rather than 4 * width, so padding at the end of a row
    // does no harm.
    return b.getData() + size_t(y) * size_t(b.getRowBytes()) + size_t(x) * 4;
}

bool allBytes(const Bitmap& b, int value)
{
    // Compares alpha as well. That separates an untouched bitmap, all 0, from a computed black
    // one, whose alpha is 255.
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth() * 4; ++x)
            if (b.getData()[size_t(y) * size_t(b.getRowBytes()) + size_t(x)] != value)
                return false;
    return true;
}

// The maps' roots: a database (read only by the maps) and the test's cache root.
class MapsTest : public ShrmOwnDatabaseTest {};

class MapsGLTest : public ShrmOwnDatabaseGLTest<64> {};

TEST_F(MapsTest, TheListsLookForTheirFilesInOrderInTheDatabaseThenTheCacheRoot)
{
    SHRMManagerBase manager;
    struct {
        qorMapList* list;
        std::vector<fs::path> candidates; // in search order
    } cases[] = {
        {manager.m_pModMapList.get(),
         {db() / "Papers/Gloss/modmap.tif", db() / "ModMaps/Gloss/modmap.tif", cache() / "ModMaps/Gloss/modmap.tiff"}},
        {manager.m_pBumpMapList.get(),
         {db() / "Papers/Gloss/bumpmap.tif", db() / "BumpMaps/Gloss/bumpmap.tif", db() / "BumpMaps/Gloss/bumpmap.tiff",
          cache() / "Textures/Gloss/bumpmap.tiff"}},
    };
    for (auto& c : cases) {
        // All candidates exist at the start. Each round expects the first one left and deletes it,
        // so the next must be found in its place; the loop thus checks the order and not just the
        // set of places.
        for (const fs::path& file : c.candidates)
            writeTiff(file, 1, 9);
        for (const fs::path& expected : c.candidates) {
            SCOPED_TRACE(expected.string());
            std::string path;
            ASSERT_TRUE(c.list->FindFullPath("Gloss", path));
            EXPECT_EQ(path, expected.string());
            fs::remove(expected);
        }
        std::string path;
        EXPECT_FALSE(c.list->FindFullPath("Gloss", path));
        EXPECT_EQ(c.list->AddMap("Gloss"), nullptr);
        // The placeholder needs no file.
        EXPECT_TRUE(c.list->FindFullPath("None", path));
    }
    // The other lists always have a path to try: an SHRM base where the map is or will be built,
    // a special effect's texture, and a texture's own name.
    std::string path;
    // Neither root has the folder yet, so the answer is the place in the cache root where the map
    // would be built. The path stops at "map", and the face's suffix is still to be added.
    EXPECT_TRUE(manager.m_pShrmList->FindFullPath("Phong32_Studio", path));
    EXPECT_EQ(path, (cache() / "SHRMs/Phong32_Studio/map").string());
    // An empty folder in the database is enough to move the answer there: the folder decides, not
    // the files in it.
    fs::create_directories(db() / "SHRMs/Phong32_Studio");
    EXPECT_TRUE(manager.m_pShrmList->FindFullPath("Phong32_Studio", path));
    EXPECT_EQ(path, (db() / "SHRMs/Phong32_Studio/map").string());
    // No such file was written, so a returned path is no proof that the texture exists.
    EXPECT_TRUE(manager.m_pTex1DMapList->FindFullPath("Foil", path));
    EXPECT_EQ(path, (db() / "Special Effects/Foil/texture.tiff").string());
    EXPECT_TRUE(manager.m_pTexMapList->FindFullPath("/abs/label.tif", path));
    EXPECT_EQ(path, "/abs/label.tif");
}

TEST_F(MapsTest, ACubeMapReadsItsFacesFromPlusXToMinusZAndAnyMissingFaceFailsIt)
{
    const fs::path folder = db() / "SHRMs" / "Phong32_Studio";
    fs::create_directories(folder); // there: nothing is built
    SHRMManagerBase manager;
    // Each round adds one more face, so the first one missing is always kFaceFiles[present], and
    // the message has to name it. Only the last round, with all six written, succeeds.
    for (int present = 0; present <= 6; ++present) {
        SCOPED_TRACE(present);
        if (present > 0)
            writeShrm(folder / kFaceFiles[present - 1], 4, 0, [](int, int, int, int) { return 1.0; });
        ::testing::internal::CaptureStderr();
        qorMap* map = manager.m_pShrmList->AddMap("Phong32_Studio");
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (present < 6) {
            EXPECT_EQ(map, nullptr);
            EXPECT_EQ(err, "Error loading shrm file " + (folder / kFaceFiles[present]).string() + "\n");
            // A map that failed to load must not stay in the list, or the next round would be
            // handed it instead of trying the files again.
            EXPECT_EQ(manager.m_pShrmList->m_pHead, nullptr);
        } else {
            ASSERT_NE(map, nullptr) << err;
            EXPECT_NE(dynamic_cast<SHRMCubeMap*>(map), nullptr);
            EXPECT_EQ(map->m_strName, "Phong32_Studio");
        }
    }
    // The folder in the database already counts as the map's place, so even with faces missing
    // nothing was built into the cache root.
    EXPECT_FALSE(fs::exists(cache() / "SHRMs"));
}

TEST_F(MapsTest, AddMapSharesOneMapAndTheLastRemoveMapDestroysIt)
{
    const fs::path folder = cache() / "SHRMs" / "Shared";
    // The files are put straight where a built map would be, so this test needs no environment and
    // no build.
    for (const char* face : kFaceFiles)
        writeShrm(folder / face, 2, 1, [](int, int, int, int k) { return k + 1.0; });
    SHRMManagerBase manager;
    ShrmList& list = *manager.m_pShrmList;
    qorMap* first = list.AddMap("Shared");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_nOrder, 1);
    EXPECT_EQ(first->m_pViewCoeffs.size(), 4u);
    // The second request does not read the files again.
    fs::remove_all(folder);
    // With the files gone, getting the same pointer back proves that the map came from the list.
    EXPECT_EQ(list.AddMap("Shared"), first);
    EXPECT_EQ(first->m_nRefCount, 2);
    // An unknown name must leave the other maps and their counts alone.
    list.RemoveMap("Unknown");
    list.RemoveMap("Shared");
    EXPECT_EQ(list.FindMap("Shared"), first);
    EXPECT_EQ(first->m_nRefCount, 1);
    // The count falls from 1 to 0 and the map is destroyed. From here on first dangles, so the
    // checks ask the list alone.
    list.RemoveMap("Shared");
    EXPECT_EQ(list.FindMap("Shared"), nullptr);
    EXPECT_EQ(list.m_pHead, nullptr);
    // Removing a name that is no longer listed has to be harmless.
    list.RemoveMap("Shared");
}

TEST_F(MapsTest, AMissingReflectionMapIsBuiltIntoTheCacheRootOnceAndFoundThereAgain)
{
    // Light in the l = 0 term alone is the same from all directions, which is why the finished map
    // has order 0.
    writeLightFile((db() / "Environments" / "Studio" / "AngularMap.lsh").string(), 4,
                   [](int, int l, int) { return l == 0 ? 2.0 : 0.0; });
    std::set<std::string> before;
    // The paths in the database before the build, to be compared afterwards: a build may add files
    // to the cache root but none here.
    for (auto& entry : fs::recursive_directory_iterator(db()))
        before.insert(entry.path().string());
    // The hook's lambda captures nothing, so the counter it changes has to be static. It is set to
    // 0 separately because a static keeps its value when the test is repeated in one process.
    static int builds;
    builds = 0;
    SHRMManagerBase::m_pProgressTex = [](const char* text) { builds += std::string(text) == "Building SHRM..."; };
    // The second round has a new manager with an empty list, so it must find the first round's
    // files in the cache root. The single build counted below confirms that.
    for (int round = 0; round < 2; ++round) {
        SHRMManagerBase manager;
        manager.m_strEnvironment = "Studio";
        qorMap* map = manager.m_pShrmList->AddMap("Phong8_Studio");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->m_nOrder, 0);
        // A Phong name builds 128 x 128 faces.
        EXPECT_EQ(static_cast<SHRMCubeMap*>(map)->m_faces[0].m_nSize, 128);
    }
    // The hook is a static member and would otherwise stay in place for the tests that follow.
    SHRMManagerBase::m_pProgressTex = nullptr;
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(fs::exists(cache() / "SHRMs" / "Phong8_Studio" / "map_nz.shrm"));
    std::set<std::string> after;
    for (auto& entry : fs::recursive_directory_iterator(db()))
        after.insert(entry.path().string());
    EXPECT_EQ(after, before);
    // A Phong name without its exponent builds nothing.
    SHRMManagerBase manager;
    manager.m_strEnvironment = "Studio";
    ::testing::internal::CaptureStderr();
    // The exponent is read from the digits after "Phong". With none there, the request fails
    // before a folder is made.
    EXPECT_EQ(manager.m_pShrmList->AddMap("PhongX_Studio"), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No Phong exponent in the map name PhongX_Studio\n");
    EXPECT_FALSE(fs::exists(cache() / "SHRMs" / "PhongX_Studio"));
}

TEST_F(MapsGLTest, ANoneCubeMapIsSixBlackFacesOfOrderZeroOnlyWhenForced)
{
    SHRMManagerBase manager;
    // The name "None" needs no files: it gives a cube map with bitmaps in place and coefficients
    // of order 0.
    auto* map = dynamic_cast<SHRMCubeMap*>(manager.m_pShrmList->AddMap("None"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_nOrder, 0);
    for (const SHRMSubMap& face : map->m_faces) {
        EXPECT_EQ(face.m_nSize, 32);
        EXPECT_EQ(face.m_nOrder, 0);
        ASSERT_TRUE(face.m_pBitmap);
    }
    // Order 0 does not depend on the view: without force nothing happens, not even a texture.
    EXPECT_TRUE(map->Update(glh::matrix4(), false));
    EXPECT_TRUE(allBytes(*map->m_faces[0].m_pBitmap, 0));
    // The texture name is made on first use, and the skipped update did not get that far although
    // it returned true.
    EXPECT_FALSE(map->is_valid());
    EXPECT_TRUE(map->Update(glh::matrix4(), true));
    ASSERT_TRUE(map->is_valid());
    // Filled with 7, which is neither of the expected values, so a read that wrote nothing would
    // fail the checks.
    std::vector<uint8_t> back(32 * 32 * 4, 7);
    for (int i = 0; i < 6; ++i) {
        const Bitmap& face = *map->m_faces[i].m_pBitmap;
        EXPECT_EQ(*pixel(face, 5, 9), 0);
        EXPECT_EQ(pixel(face, 5, 9)[3], 255);
        // Reads from the cube map that the forced update left bound; nothing in this test binds it
        // again.
        glGetTexImage(map->m_faces[i].m_nTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        EXPECT_EQ(back[4 * 40], 0) << i;
        EXPECT_EQ(back[4 * 40 + 3], 255) << i;
    }
    // Destroying the map deletes its texture.
    const GLuint name = map->texture;
    EXPECT_TRUE(glIsTexture(name));
    manager.m_pShrmList->RemoveMap("None");
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(MapsGLTest, TheSelectedBandAloneIsAddedUp)
{
    // Order 1 everywhere: 200 for (0, 0), 250 for (1, 0), nothing else.
    writeShrm(cache() / "SHRMs" / "Band" / "map.shrm", 8, 1, [](int, int, int, int k) {
        return k == 0 ? 200.0 : k == 2 ? 250.0 : 0.0;
    });
    SHRMManagerBase manager;
    // Must be set before AddMap: it makes the list read the single file map.shrm into a long-lat
    // map instead of six faces.
    manager.m_bLongLat = true;
    manager.m_nMapOrderMax = 1;
    manager.m_dGamma = 1.0;
    auto* map = dynamic_cast<SHRMLongLatMap*>(manager.m_pShrmList->AddMap("Band"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_nBands, 1);
    struct {
        int band;
        bool order0, order1;
    } cases[] = {{-1, true, true}, {0, true, false}, {1, false, true}};
    // Band -1 adds up all orders, and 0 or 1 picks that order alone. The update is not forced, so
    // a change of band must itself cause a new image.
    for (auto c : cases) {
        SCOPED_TRACE(c.band);
        manager.m_nMapBand = c.band;
        ASSERT_TRUE(map->Update(glh::matrix4(), false));
        // The identity view looks along +z: theta 0, where only Y(1, 0) of order 1 is not 0.
        const double s = (c.order0 ? map->m_map.coeff(3, 3, 0, 0) * manager.Yreal(0, 0, 0, 0) : 0.0) +
                         (c.order1 ? map->m_map.coeff(3, 3, 0, 2) * manager.Yreal(1, 0, 0, 0) : 0.0);
        // With the values written above, the sums are about 56 for order 0, 122 for order 1 and
        // 179 for both. They are far apart and below 255, so neither the tolerance nor clamping
        // can hide a wrong band.
        EXPECT_NEAR(pixel(*map->m_map.m_pBitmap, 3, 3)[0], std::floor(s), 1.0);
    }
    // A view that sends every point to infinity has no direction: the update does nothing.
    manager.m_nMapBand = -1;
    ASSERT_TRUE(map->Update(glh::matrix4(), false));
    const int before = pixel(*map->m_map.m_pBitmap, 3, 3)[0];
    glh::matrix4 flat;
    // The last row is now all zeros, so w is 0 for every point.
    flat(3, 3) = 0.0f;
    glh::matrix4 broken;
    broken(0, 3) = std::nanf("");
    for (const glh::matrix4& view : {flat, broken}) {
        // A marker no update would leave in every byte, alpha included. It shows that a refused
        // view, even when forced, writes no pixel.
        map->m_map.m_pBitmap->fill(1);
        EXPECT_FALSE(map->Update(view, true));
        EXPECT_TRUE(allBytes(*map->m_map.m_pBitmap, 1));
    }
    // The refused views must leave nothing behind: a good view gives the same pixel as before.
    ASSERT_TRUE(map->Update(glh::matrix4(), true));
    EXPECT_EQ(pixel(*map->m_map.m_pBitmap, 3, 3)[0], before);
}

TEST_F(MapsGLTest, TheCubeCrossPlacesTheFacesAndTurnsMinusZ)
{
    const fs::path folder = cache() / "SHRMs" / "Cross";
    // The rows rise in steps of 1 and the right half is 20 brighter, so a mirrored or turned face
    // would show. The largest value, 20 + 150 + 63 + 20 = 253, still fits 8 bits.
    for (int i = 0; i < 6; ++i)
        writeShrm(folder / kFaceFiles[i], 64, 0,
                  [i](int row, int column, int, int) { return 20.0 + 30 * i + row + (column >= 32 ? 20 : 0); });
    SHRMManagerBase manager;
    manager.m_fMapExposure = float(std::sqrt(4 * M_PI)); // 1 / Y00: the image shows the values
    manager.m_dGamma = 1.0;
    auto* map = dynamic_cast<SHRMCubeMap*>(manager.m_pShrmList->AddMap("Cross"));
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->Update(glh::matrix4(), true));
    // The caller owns the returned bitmap.
    std::unique_ptr<Bitmap> cross(map->GetCubeCrossForSHRM());
    ASSERT_TRUE(cross);
    EXPECT_EQ(cross->getWidth(), 192);
    EXPECT_EQ(cross->getHeight(), 256);
    const int a = 64;
    // The top left corner of each face in file order, in a cross of 3 by 4 cells: +y, +z, -y and
    // -z run down the middle column, with -x to the left of +z and +x to the right.
    const int at[6][2] = {{2 * a, a}, {0, a}, {a, 0}, {a, 2 * a}, {a, a}, {a, 3 * a}};
    for (int i = 0; i < 6; ++i) {
        const Bitmap& face = *map->m_faces[i].m_pBitmap;
        EXPECT_NEAR(pixel(face, 10, 5)[1], 20 + 30 * i + 5, 1) << i;
        for (int y : {0, 5, 63})
            for (int x : {0, 10, 40, 63}) {
                // The -z face is turned by 180 degrees, so pixel (0, 0) of its cell shows (63, 63)
                // of the face.
                const int fx = i == 5 ? a - 1 - x : x, fy = i == 5 ? a - 1 - y : y;
                ASSERT_EQ(std::memcmp(pixel(*cross, at[i][0] + x, at[i][1] + y), pixel(face, fx, fy), 4), 0)
                    << i << " " << x << " " << y;
            }
    }
    // The face itself is left as it was.
    EXPECT_NEAR(pixel(*map->m_faces[5].m_pBitmap, 0, 0)[0], 20 + 150, 1);
    // The six cells that no face covers hold zeros in alpha too, so they are transparent and not
    // black.
    for (auto cell : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}, {0, 3}, {2, 3}})
        for (int y : {0, 63})
            for (int x : {0, 63})
                EXPECT_EQ(std::memcmp(pixel(*cross, cell.first * a + x, cell.second * a + y), "\0\0\0\0", 4), 0);
}

TEST_F(MapsGLTest, PlainMapsReadTheirScalesOrTakeTheDefaultsAndNoneIsANeutralPlaceholder)
{
    SHRMManagerBase manager;
    writeTiff(db() / "Papers/Matt/modmap.tif", 3, 90);
    writeTiff(db() / "Papers/Matt/bumpmap.tif", 1, 90);
    writeTiff(db() / "Papers/Fine/modmap.tif", 3, 90);
    writeTiff(db() / "Papers/Fine/bumpmap.tif", 1, 90);
    // The four numbers are the scale in u and v, then the offset in u and v. Matt gets no such
    // files and must show the defaults 1, 1, 0, 0 and a bump scale of 1.
    std::ofstream(db() / "Papers/Fine/texscale.txt") << "2 3 0.5 0.25\n";
    std::ofstream(db() / "Papers/Fine/bumpscale.txt") << "0.3\n";
    struct {
        const char* name;
        float u, v, du, dv, bump;
    } cases[] = {{"Matt", 1, 1, 0, 0, 1.0f}, {"Fine", 2, 3, 0.5f, 0.25f, 0.3f}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        qorMap* mod = manager.m_pModMapList->AddMap(c.name);
        ASSERT_NE(mod, nullptr);
        EXPECT_EQ(mod->m_fTexScaleU, c.u);
        EXPECT_EQ(mod->m_fTexScaleV, c.v);
        EXPECT_EQ(mod->m_fTexOffsetU, c.du);
        EXPECT_EQ(mod->m_fTexOffsetV, c.dv);
        ::testing::internal::CaptureStderr();
        auto* bump = dynamic_cast<BumpMap*>(manager.m_pBumpMapList->AddMap(c.name));
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(bump, nullptr) << err;
        EXPECT_FLOAT_EQ(bump->m_fBumpScale, c.bump);
        EXPECT_NE(err.find("LOADED BUMP MAP , scale = "), std::string::npos);
        GLfloat anisotropy = 0;
        // The query below asks about the bound texture, so the map has to be bound first.
        bump->bind();
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, 8.0f);
    }
    // Placeholders: grey and white images, and a flat normal map.
    struct {
        // A normal is stored as 0.5 * n + 0.5, so the flat one, (0, 0, 1), reads as (0.5, 0.5, 1).
        // The 0.003 allowed below covers 0.5 stored in 8 bits, as 127 / 255 = 0.498 or 128 / 255 =
        // 0.502.
        qorMapList* list;
        float expected[3];
    } nones[] = {{manager.m_pModMapList.get(), {127 / 255.0f, 127 / 255.0f, 127 / 255.0f}},
                 {manager.m_pTexMapList.get(), {1, 1, 1}},
                 {manager.m_pTex1DMapList.get(), {127 / 255.0f, 127 / 255.0f, 127 / 255.0f}},
                 {manager.m_pBumpMapList.get(), {0.5f, 0.5f, 1.0f}}};
    for (auto& n : nones) {
        ::testing::internal::CaptureStderr();
        qorMap* map = n.list->AddMap("None");
        ::testing::internal::GetCapturedStderr();
        ASSERT_NE(map, nullptr);
        // A cast across to the texture side of the map. The reference form throws if the object
        // has none, so no null check is needed.
        dynamic_cast<glh::tex_object&>(*map).bind();
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 64);
        std::vector<float> back(64 * 64 * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back.data());
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[4 * 100 + c], n.expected[c], 0.003f) << c;
    }
}

TEST(GlhKit, MatricesActOnColumnVectorsWithTheProjectiveDivision)
{
    glh::matrix4 m;
    m(0, 3) = 5.0f; // a translation along x sits in the last column
    Imath::V3f out;
    ASSERT_TRUE(m.mult_matrix_vec(Imath::V3f(1, 2, 3), out));
    EXPECT_EQ(out, Imath::V3f(6, 2, 3));
    float gl[16];
    m.get_value(gl);
    // Column 3, row 0 is element 3 * 4 + 0 = 12. Row-major order would put the translation at 3.
    EXPECT_EQ(gl[12], 5.0f); // GL's column-major order
    EXPECT_EQ(glh::matrix4(gl)(0, 3), 5.0f);
    Imath::M44f imath;
    // Imath multiplies row vectors and keeps the translation in its last row, so the conversion
    // has to transpose in both directions.
    imath.setTranslation(Imath::V3f(5, 0, 0));
    EXPECT_EQ(glh::matrix4::fromImath(imath)(0, 3), 5.0f);
    EXPECT_EQ(m.toImath(), imath);
    // A perspective row divides by z; w = 0 has no point.
    glh::matrix4 p;
    p(3, 2) = 1.0f;
    p(3, 3) = 0.0f;
    // The last row makes w equal to z, here 2, so (2, 4, 2) becomes (1, 2, 1).
    ASSERT_TRUE(p.mult_matrix_vec(Imath::V3f(2, 4, 2), out));
    EXPECT_EQ(out, Imath::V3f(1, 2, 1));
    // Known values in out, to show that the refused call leaves its result argument alone.
    out = Imath::V3f(9, 9, 9);
    EXPECT_FALSE(p.mult_matrix_vec(Imath::V3f(2, 4, 0), out));
    EXPECT_EQ(out, Imath::V3f(9, 9, 9));
    // Products and inverses keep the column meaning.
    glh::matrix4 s;
    s(0, 0) = 2.0f;
    // The right-hand factor acts first: (1 + 5) * 2 = 12. The other order would give 1 * 2 + 5 =
    // 7.
    ASSERT_TRUE((s * m).mult_matrix_vec(Imath::V3f(1, 0, 0), out));
    EXPECT_EQ(out, Imath::V3f(12, 0, 0));
    ASSERT_TRUE((s * m).inverse().mult_matrix_vec(Imath::V3f(12, 0, 0), out));
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    // A two-dimensional array is row after row.
    glh::array2<int> a(3, 2);
    // The first index is the column: (2, 1) in a width of 3 is element 1 * 3 + 2 = 5.
    a(2, 1) = 7;
    EXPECT_EQ(a.get_pointer()[5], 7);
    EXPECT_EQ(a.get_width(), 3);
    EXPECT_EQ(a.get_height(), 2);
}

TEST_F(MapsGLTest, TextureObjectsMakeTheirNameOnFirstBindAndDeleteItWithThemselves)
{
    GLuint name = 0;
    {
        // This inner block ends the objects' lives before the last check, while the context is
        // still there to be asked about the name.
        glh::tex_object_1D one;
        glh::tex_object_cube_map cube;
        EXPECT_FALSE(cube.is_valid());
        EXPECT_EQ(cube.target, GLuint(GL_TEXTURE_CUBE_MAP));
        EXPECT_EQ(one.target, GLuint(GL_TEXTURE_1D));
        cube.bind();
        ASSERT_TRUE(cube.is_valid());
        name = cube.texture;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
        EXPECT_EQ(GLuint(bound), name);
        // A second bind must reuse the name; a new one each time would leak the texture made
        // before.
        cube.bind();
        EXPECT_EQ(cube.texture, name);
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
}
} // namespace
