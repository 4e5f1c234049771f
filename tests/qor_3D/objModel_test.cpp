// The OBJ/MTL model: the reader over a table of small files (face forms, groups, materials,
// the faults it refuses), the material library, facet and vertex normals, the label grid, the
// warnings of the display-list builder and the grid drawn through its display list.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_3D/objModel.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "qor_3D/glh.h"
#include "qor_3D/qorMap.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// Each test gets a directory of its own. A library written there as model.mtl lies beside the
// model.obj that read() writes, which is how a "mtllib model.mtl" line finds it.
class ObjFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = mDir.path() / name;
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a reader opens it.
        std::ofstream(path) << text;
        return path.string();
    }
    // Reads the OBJ text, keeping what the reader printed.
    bool read(objModel& model, const std::string& text)
    {
        // Every call overwrites the same model.obj, and mOut and mErr then hold the output of the
        // latest read alone.
        const std::string path = write("model.obj", text);
        // Google Test permits one capture per stream at a time, so a test must end its own capture
        // before it calls read().
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = model.readOBJ(path);
        mOut = testing::internal::GetCapturedStdout();
        mErr = testing::internal::GetCapturedStderr();
        return ok;
    }
    TempDir mDir;
    std::string mOut, mErr;
};

const char* const kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                            "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";

// Copies into a vector because EXPECT_EQ would compare plain arrays by address. The reference to
// an array of exactly three lets no other length compile.
std::vector<uint32_t> indices(const uint32_t (&values)[3]) { return {values[0], values[1], values[2]}; }

TEST_F(ObjFiles, TableOfSmallFiles)
{
    // One file and what reading it must give. The printed and error texts are searched for as
    // parts of the captured output, so they need not be the whole of it.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        // May be empty. It also runs after a failed read, so it can look at what such a read
        // leaves in the model.
        std::function<void(const objModel&)> check;
        const char* printed; // expected on standard output, or null
        const char* error;   // expected on standard error, or null
    };
    const std::string square = kSquare;
    const Case cases[] = {
        {"v/t/n quad as a fan", square + "g Box\nf 1/1/1 2/2/2 3/3/3 4/4/4\n", true,
         [](const objModel& m) {
             // The fan keeps the first corner: 1 2 3 4 becomes (1, 2, 3) and (1, 3, 4). A failed
             // ASSERT leaves just this lambda, and the loop below goes on with its other checks.
             ASSERT_EQ(m.numtriangles, 2u);
             EXPECT_EQ(indices(m.triangles[0].vindices), (std::vector<uint32_t>{1, 2, 3}));
             EXPECT_EQ(indices(m.triangles[1].vindices), (std::vector<uint32_t>{1, 3, 4}));
             EXPECT_EQ(indices(m.triangles[1].tindices), (std::vector<uint32_t>{1, 3, 4}));
             EXPECT_EQ(indices(m.triangles[1].nindices), (std::vector<uint32_t>{1, 3, 4}));
             // Indices count from 1 and slot 0 of the arrays is unused, so vertex 3 begins at 3 *
             // 3 = 9. Its x is 1, while counting from 0 would find the x of the fourth vertex
             // there, which is 0.
             EXPECT_FLOAT_EQ(m.vertices[3 * 3], 1.0f);
             EXPECT_FLOAT_EQ(m.texcoords[2 * 4 + 1], 1.0f);
         },
         nullptr, nullptr},
        {"v//n keeps texture indices 0", square + "g Box\nf 1//1 2//2 3//3\n", true,
         [](const objModel& m) {
             ASSERT_EQ(m.numtriangles, 1u);
             // Real indices begin at 1, which leaves 0 free to mean that the corner has no texture
             // coordinate.
             EXPECT_EQ(indices(m.triangles[0].tindices), (std::vector<uint32_t>{0, 0, 0}));
             EXPECT_EQ(indices(m.triangles[0].nindices), (std::vector<uint32_t>{1, 2, 3}));
         },
         nullptr, nullptr},
        {"group names lose leading blanks and are reused", square + "g  Box01\nf 1 2 3\ng Box01\nf 1 3 4\n", true,
         [](const objModel& m) {
             ASSERT_EQ(m.numgroups, 1u);
             EXPECT_EQ(m.groups->name, "Box01");
             // Triangles, unlike vertices, are numbered from 0. Both faces land in one group
             // although its name was written once with two blanks and once with one.
             EXPECT_EQ(m.groups->triangles, (std::vector<uint32_t>{0, 1}));
         },
         nullptr, nullptr},
        {"no material library gives the default material", square + "g A\nf 1 2 3\n", true,
         [](const objModel& m) {
             ASSERT_EQ(m.nummaterials, 1u);
             EXPECT_EQ(m.materials[0].name, "default_material");
         },
         nullptr, nullptr},
        {"an unknown material selects material 0", square + "g A\nusemtl nothing\nf 1 2 3\n", true,
         [](const objModel& m) { EXPECT_EQ(m.groups->material, 0u); },
         "FindMaterial():  can't find material \"nothing\".\n", nullptr},
        {"an unknown v token stops the read", square + "vx 1 2 3\ng A\nf 1 2 3\n", false,
         [](const objModel& m) {
             // The four good vertices before the bad token do not count either: the read gives up
             // in its first pass and leaves the counts at 0.
             EXPECT_EQ(m.numvertices, 0u);
             EXPECT_EQ(m.numtriangles, 0u);
         },
         "FirstPass(): Unknown token \"vx\".\n", nullptr},
        {"vertex index 0", square + "g A\nf 0 2 3\n", false, nullptr, nullptr, "line 14"},
        {"negative vertex index", square + "g A\nf 1 2 3\nf -1 2 3\n", false, nullptr, nullptr, "line 15"},
        {"vertex index past the count", square + "g A\nf 1 2 5\n", false, nullptr, nullptr, "vertex index 5"},
        {"texture index past the count", square + "g A\nf 1/5/1 2/2/2 3/3/3\n", false, nullptr, nullptr,
         "texture coordinate index 5"},
        {"normal index past the count", square + "g A\nf 1//1 2//2 3//9\n", false, nullptr, nullptr, "normal index 9"},
        {"texture index without texture coordinates", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2/1 3/1\n", false, nullptr,
         nullptr, "texture coordinate index 1"},
        {"faces before any group go to default", square + "f 1 2 3\ng Top\nf 1 3 4\n", true,
         [](const objModel& m) {
             ASSERT_EQ(m.numgroups, 2u);
             EXPECT_EQ(m.groups->name, "default");
             // The groups are listed in the order they first appear, so "default", opened by the
             // face before any g line, comes ahead of "Top".
             EXPECT_EQ(m.groups->triangles, (std::vector<uint32_t>{0}));
             EXPECT_EQ(m.groups->next->name, "Top");
             EXPECT_EQ(m.groups->next->triangles, (std::vector<uint32_t>{1}));
         },
         nullptr, nullptr},
        {"a data line holding another statement counts once",
         "v 0 0 0\nv 1 0 0\nvn vn 0 0 1\nv 0 1 0\ng A\nf 1//1 2//1 3//1\n", true,
         [](const objModel& m) {
             EXPECT_EQ(m.numvertices, 3u);
             EXPECT_EQ(m.numnormals, 1u);
             // The y of vertex 3, at 3 * 3 + 1. It shows that the odd vn line neither swallowed
             // nor shifted the vertex line after it.
             EXPECT_FLOAT_EQ(m.vertices[3 * 3 + 1], 1.0f);
             EXPECT_EQ(m.numtriangles, 1u);
         },
         nullptr, nullptr},
        {"a face of two corners is skipped", square + "g A\nf 1 2\nf 1 2 3\n", true,
         [](const objModel& m) {
             // The short face leaves no empty triangle behind: triangle 0 is already the one from
             // the next line.
             ASSERT_EQ(m.numtriangles, 1u);
             EXPECT_EQ(m.groups->numtriangles, 1u);
             EXPECT_EQ(indices(m.triangles[0].vindices), (std::vector<uint32_t>{1, 2, 3}));
         },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so nothing a previous read left can satisfy a check.
        objModel model;
        EXPECT_EQ(read(model, c.text), c.ok);
        EXPECT_EQ(model.bloaded, c.ok);
        if (c.check)
            c.check(model);
        if (c.printed)
            EXPECT_NE(mOut.find(c.printed), std::string::npos) << mOut;
        if (c.error)
            EXPECT_NE(mErr.find(c.error), std::string::npos) << mErr;
        // Whatever stopped the read, a bad token or a bad index in a later face, no group or
        // triangle of the part already read may remain.
        if (!c.ok) {
            EXPECT_EQ(model.numgroups, 0u);
            EXPECT_TRUE(model.triangles.empty());
        }
    }
}

TEST_F(ObjFiles, AFailedReadLeavesTheModelUnloadedEvenAfterAGoodOne)
{
    objModel model;
    ASSERT_TRUE(read(model, std::string(kSquare) + "g A\nf 1 2 3\n"));
    // Index 7 is past the four vertices. The failure must also clear what the first, good read had
    // stored, not merely refuse the new data.
    EXPECT_FALSE(read(model, std::string(kSquare) + "g A\nf 1 2 7\n"));
    EXPECT_FALSE(model.bloaded);
    EXPECT_EQ(model.numvertices, 0u);
    // Goes to the reader directly, since read() would first create the file that has to be
    // missing.
    EXPECT_FALSE(model.readOBJ((mDir.path() / "missing.obj").string()));
}

TEST_F(ObjFiles, MaterialLibraryShininessAndMaps)
{
    // The image files named here are never written, so the read succeeds on the references alone.
    // "extra" checks that a map's name ends at the first blank. The shiny material's Ns of 1000
    // must come out as 128, the largest exponent fixed-function GL accepts, and plain, which has
    // no Ns, gets 65.
    write("model.mtl", "newmtl shiny\nNs 1000\nKd 0.1 0.2 0.3\nmap_Kd label.tif\n"
                       "newmtl plain\nKs 1 1 1\nmap_Bump bump.tif extra\n");
    objModel model;
    ASSERT_TRUE(read(model, std::string(kSquare) + "mtllib model.mtl\ng A\nusemtl plain\nf 1 2 3\n"
                                                   "g B\nusemtl shiny\nf 1 3 4\n"));
    // The default material takes index 0 and the library's follow in file order, shiny at 1 and
    // plain at 2. The groups name them the other way round, so a mix-up of the two indices would
    // show.
    ASSERT_EQ(model.nummaterials, 3u);
    EXPECT_EQ(model.materials[0].name, "default_material");
    const objMaterial& shiny = model.materials[1];
    const objMaterial& plain = model.materials[2];
    EXPECT_EQ(shiny.name, "shiny");
    EXPECT_FLOAT_EQ(shiny.shininess, 128.0f);
    EXPECT_FLOAT_EQ(shiny.diffuse[2], 0.3f);
    EXPECT_EQ(shiny.diffuseMapRef, "label.tif");
    EXPECT_FLOAT_EQ(plain.shininess, 65.0f);
    EXPECT_EQ(plain.bumpMapRef, "bump.tif");
    // These flags speak for the whole model: one material with such a map is enough to set them.
    EXPECT_TRUE(model.bdiffusemap);
    EXPECT_TRUE(model.bbumpmap);
    EXPECT_FALSE(model.bambientspecularmap);
    EXPECT_EQ(model.groups->material, 2u);
    EXPECT_EQ(model.groups->next->material, 1u);
}

TEST_F(ObjFiles, OneMaterialPerGroupNamesSharedCopies)
{
    write("model.mtl", "newmtl paper\nKd 1 1 1\n");
    objModel model;
    ASSERT_TRUE(read(model, std::string(kSquare) + "mtllib model.mtl\ng A\nusemtl paper\nf 1 2 3\n"
                                                   "g B\nusemtl paper\nf 1 3 4\ng C\nusemtl paper\nf 2 3 4\n"));
    // The three groups share one material before this call. Afterwards each has its own, in group
    // order: the first keeps the name, the copies get _2 and _3, and the default material, which
    // no group uses, is gone.
    model.makeOneMaterialPerGroup();
    ASSERT_EQ(model.nummaterials, 3u);
    EXPECT_EQ(model.materials[0].name, "paper");
    EXPECT_EQ(model.materials[1].name, "paper_2");
    EXPECT_EQ(model.materials[2].name, "paper_3");
    EXPECT_EQ(model.groups->next->next->material, 2u);
}

// ---- normals

bool finite(const std::vector<float>& values, size_t from)
{
    // The caller passes 3 to step over the unused slot 0 of a three-component array. An array no
    // longer than that passes too, which is why the tests look at single elements as well.
    for (size_t i = from; i < values.size(); ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

TEST_F(ObjFiles, WithoutUsableTextureCoordinatesNormalsStayFinite)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // Tangents are usually found by dividing by a triangle's area in texture space. The first case
    // has no texture coordinates and in the second that area is 0, so both need a fallback to stay
    // finite.
    const Case cases[] = {
        {"no texture coordinates", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ng A\nf 1 2 3 4\n"},
        {"all texture coordinates equal", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.5 0.5\ng A\nf 1/1 2/1 3/1 4/1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objModel model;
        ASSERT_TRUE(read(model, c.text));
        // The facet normals have to come first, because vertexNormals averages them.
        model.facetNormals();
        model.vertexNormals(180.0f);
        EXPECT_TRUE(finite(model.facetnormals, 3));
        EXPECT_TRUE(finite(model.facettangents, 3));
        EXPECT_TRUE(finite(model.normals, 3));
        EXPECT_TRUE(finite(model.tangents, 3));
        // The geometric normal of the counter-clockwise square, and its first edge.
        EXPECT_FLOAT_EQ(model.facetnormals[5], 1.0f);
        // Facet data starts at slot 1 as well, so facet 1 has its tangent at 3 to 5. The first
        // edge runs from (0, 0, 0) to (1, 0, 0), hence x = 1.
        EXPECT_FLOAT_EQ(model.facettangents[3], 1.0f);
        ASSERT_GE(model.numnormals, 1u);
        // Vertex normals are reached through the triangle's own indices, since vertexNormals
        // decides how many there are and which corner uses which.
        EXPECT_FLOAT_EQ(model.normals[3 * model.triangles[0].nindices[0] + 2], 1.0f);
    }
}

TEST_F(ObjFiles, VertexNormalsAverageAllButTheExactlyOppositeTriangle)
{
    // Three triangles around vertex 1, in file order facing +z, +x and -z. The last one is
    // first in the vertex's list; +z points exactly away from it.
    objModel model;
    // Vertex 1 is the origin, so each facing is the cross product of two axes: x by y gives +z, y
    // by z gives +x, and y by x gives -z.
    ASSERT_TRUE(read(model, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\ng A\nf 1 2 3\nf 1 3 4\nf 1 3 2\n"));
    model.facetNormals();
    model.vertexNormals(180.0f);
    // Corner 0 is vertex 1 in all three faces, so these indices tell which of the triangles share
    // a normal there.
    const uint32_t up = model.triangles[0].nindices[0];
    const uint32_t side = model.triangles[1].nindices[0];
    const uint32_t down = model.triangles[2].nindices[0];
    // The limit of 180 degrees takes in the side triangle, 90 degrees from the last one, but not
    // the first, exactly 180 degrees away. That one keeps a normal of its own.
    EXPECT_EQ(side, down);
    EXPECT_NE(up, down);
    EXPECT_FLOAT_EQ(model.normals[3 * up + 2], 1.0f);
    // The sum of +x and -z is (1, 0, -1), and scaling it to length 1 gives components of
    // sqrt(0.5), about 0.707.
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(model.normals[3 * down], h, 1e-6);
    EXPECT_NEAR(model.normals[3 * down + 2], -h, 1e-6);
    // A narrower angle keeps the side triangle apart as well.
    model.vertexNormals(45.0f);
    // +x and -z are 90 degrees apart, more than the 45 allowed. The second call also shows that
    // normals can be computed again on the same model with another angle.
    EXPECT_NE(model.triangles[1].nindices[0], model.triangles[2].nindices[0]);
}

// ---- the grid

TEST(ObjGrid, CurvaturesAndTheBackSide)
{
    struct Case {
        float curvature;
        bool back;
        float firstX;  // vertex 1's x
        float middleZ; // depth of the middle column (aspect 1)
    };
    const float pi = float(M_PI);
    // The flat grid is 2 wide. Bent into a half circle whose arc keeps that length, it has radius
    // 2 / pi, about 0.637, which is then both its half width and its depth in the middle.
    // Curvature 0.5 lies halfway between: half width 0.5 * 0.637 + 0.5 = 0.818, depth 0.318.
    const Case cases[] = {
        {0.0f, false, -1.0f, 0.0f},
        {0.5f, false, -(0.5f * 2 / pi + 0.5f), 0.5f * 0.6366197723675814f},
        {1.0f, false, -2 / pi, 0.6366197723675814f},
        {0.5f, true, -(0.5f * 2 / pi + 0.5f), 0.5f * 0.6366197723675814f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curvature " << c.curvature << (c.back ? " back" : ""));
        objModel model;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        model.createGridObject(30, c.back, 1.0f, c.curvature);
        testing::internal::GetCapturedStdout();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("CREATE GRID with_scale="), std::string::npos);
        EXPECT_TRUE(model.bloaded);
        EXPECT_FLOAT_EQ(model.curvature, c.curvature);
        // 30 cells a side need 31 * 31 = 961 vertices and give 30 * 30 * 2 = 1800 triangles.
        ASSERT_EQ(model.numvertices, 961u);
        ASSERT_EQ(model.numtriangles, 1800u);
        EXPECT_EQ(model.numtexcoords, 961u);
        EXPECT_EQ(model.numnormals, 0u);
        EXPECT_NEAR(model.vertices[3], c.firstX, 1e-6);
        EXPECT_FLOAT_EQ(model.vertices[4], 1.0f);
        // Vertex 31 ends the first row, so its x mirrors that of vertex 1. Vertex 16 below is the
        // middle one, with 15 columns on either side.
        EXPECT_NEAR(model.vertices[3 * 31], -c.firstX, 1e-6);
        EXPECT_NEAR(model.vertices[3 * 16 + 2], c.middleZ, 1e-6);
        EXPECT_FLOAT_EQ(model.texcoords[2], 0.0f);
        EXPECT_FLOAT_EQ(model.texcoords[2 * 31], 1.0f);
        // v is 0 along the row where y is 1, so texture rows run downwards from the top edge of
        // the grid.
        EXPECT_FLOAT_EQ(model.texcoords[2 * 31 + 1], 0.0f);
        // Cell (0, 0): A = 1, B = 2, C = 32, D = 33.
        const std::vector<uint32_t> first = indices(model.triangles[0].vindices);
        const std::vector<uint32_t> second = indices(model.triangles[1].vindices);
        // The back side uses the same corners in reverse order, which turns the triangles to face
        // the other way. On the front, 1, 32, 33 runs down and then right, counter-clockwise seen
        // from +z.
        EXPECT_EQ(first, c.back ? (std::vector<uint32_t>{33, 32, 1}) : (std::vector<uint32_t>{1, 32, 33}));
        EXPECT_EQ(second, c.back ? (std::vector<uint32_t>{2, 33, 1}) : (std::vector<uint32_t>{1, 33, 2}));
        EXPECT_EQ(indices(model.triangles[0].tindices), first);
        ASSERT_EQ(model.numgroups, 1u);
        EXPECT_EQ(model.groups->name, "Box01");
        EXPECT_EQ(model.groups->numtriangles, 1800u);
        ASSERT_EQ(model.nummaterials, 1u);
        EXPECT_EQ(model.materials[0].name, "Default2");
        EXPECT_FLOAT_EQ(model.materials[0].shininess, 65.0f);
    }
}

// ---- display lists (GL)

class ObjLists : public ObjFiles {
protected:
    void SetUp() override
    {
        mContext = std::make_unique<lumivane_test::EglOffscreenContext>(64, 64);
        // The test bodies call GL directly and need a current context, so without one the test
        // ends here and reports the reason.
        if (!mContext->ok())
            LUMIVANE_SKIP_UNLESS_CI() << mContext->error();
    }
    // Returns what the build printed, so a test can compare the whole output and notice an
    // unexpected second warning.
    std::string build(objModel& model, uint32_t mode)
    {
        testing::internal::CaptureStdout();
        model.buildDisplayLists(mode);
        return testing::internal::GetCapturedStdout();
    }
    // Lives as long as the fixture, so models local to a test body release their GL objects while
    // the context still exists.
    std::unique_ptr<lumivane_test::EglOffscreenContext> mContext;
};

TEST_F(ObjLists, WarningsOfFlatAndSmoothModes)
{
    const std::string flat = "BuildDisplayLists() warning: flat render mode requested with no facet normals "
                             "defined.\n";
    const std::string both = "BuildDisplayLists() warning: flat render mode requested and smooth render mode "
                             "requested (using smooth).\n";
    const std::string smooth = "BuildDisplayLists() warning: smooth render mode requested with no normals "
                               "defined.\n";
    objModel model;
    ASSERT_TRUE(read(model, std::string(kSquare) + "g A\nf 1/1/1 2/2/2 3/3/3 4/4/4\n"));
    // Mode 3 asks for flat and smooth together. With no facet normals yet, flat is dropped first,
    // so the warning about the conflict is not printed as well.
    EXPECT_EQ(build(model, 3), flat);
    EXPECT_EQ(model.numfacetnormals, 2u);
    EXPECT_TRUE(model.groups->displaylist.is_valid());
    // The first build left two facet normals behind, so the same request now meets both kinds and
    // prints the other warning.
    EXPECT_EQ(build(model, 3), both);

    objModel bare;
    ASSERT_TRUE(read(bare, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng A\nf 1 2 3\n"));
    // Mode 2 asks for smooth alone. The file has no vn lines, and the build warns without
    // computing any normals itself.
    EXPECT_EQ(build(bare, 2), smooth);
    EXPECT_EQ(bare.numnormals, 0u);
    EXPECT_EQ(bare.numfacetnormals, 0u);

    objModel empty;
    // A model that was never read has no groups, and building it is silently accepted.
    EXPECT_EQ(build(empty, 2), "");
    EXPECT_EQ(empty.groups, nullptr);
}

TEST_F(ObjLists, TheGridsDisplayListCoversItsPixels)
{
    struct Case {
        float curvature;
        bool back;
        float halfWidth; // the grid spans -halfWidth..halfWidth across
    };
    const Case cases[] = {{0.0f, false, 1.0f}, {1.0f, false, float(2 / M_PI)}, {1.0f, true, float(2 / M_PI)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curvature " << c.curvature << (c.back ? " back" : ""));
        objModel model;
        testing::internal::CaptureStderr();
        model.createGridObject(30, c.back, 1.0f, c.curvature);
        testing::internal::GetCapturedStderr();
        build(model, 0);
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        // With both matrices at identity, model coordinates are clip coordinates: -1 to 1 covers
        // the 64 pixels, 32 to a unit.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        // The back grid is wound the other way, so culling could remove it whatever its shape.
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        model.drawGroups();
        glFinish();
        const std::vector<lumivane_test::Rgba8> pixels = lumivane_test::readPixelsTopDown(0, 0, 64, 64);
        int wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float centre = (x + 0.5f) / 32.0f - 1.0f;
                // 0.05 is 1.6 pixels on either side of the edge. For the flat grid, whose edge is
                // the edge of the image, this leaves out the outer two columns on each side.
                if (std::fabs(std::fabs(centre) - c.halfWidth) < 0.05f)
                    continue; // the edge pixels may go either way
                // The row does not matter, because the grid fills the full height at each
                // curvature tested.
                const bool inside = std::fabs(centre) < c.halfWidth;
                if ((pixels[size_t(y) * 64 + size_t(x)].r > 128) != inside)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ObjLists, DrawingBindsTheMapsACallerSetAndPassesTheirTransforms)
{
    using GetEnv = void (*)(GLenum, GLuint, GLfloat*);
    const auto getEnv = reinterpret_cast<GetEnv>(glh::procAddress("glGetProgramEnvParameterfvARB"));
    if (!getEnv)
        LUMIVANE_SKIP_UNLESS_CI() << "no assembler programs";
    objModel model;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    model.createGridObject(2, false, 1.0f, 0.0f);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    build(model, objModel::kTexture);
    // The -1 values show whether the query wrote anything: a call without effect cannot pass for
    // four zeros.
    auto env = [&](GLuint index) {
        std::vector<float> v(4, -1.0f);
        getEnv(GL_VERTEX_PROGRAM_ARB, index, v.data());
        return v;
    };
    // Nothing set: no map is bound and no transform passed, only the list is called.
    model.diffuseunit = GL_TEXTURE1;
    model.bumpunit = GL_TEXTURE2;
    model.drawGroups(nullptr, glh::matrix4());
    // Environment parameters start as zeros in a new context, and SetUp makes one for each test,
    // so zeros here mean the draw passed nothing.
    EXPECT_EQ(env(55), (std::vector<float>{0, 0, 0, 0}));

    TexMap diffuse;
    diffuse.m_fTexScaleU = 0.5f;
    diffuse.m_fTexOffsetV = 0.25f;
    BumpMap bump;
    bump.m_fBumpScale = 3.0f;
    bump.m_fTexScaleV = 2.0f;
    // The material is given the addresses of local objects, so the maps still belong to the caller
    // and must outlive the drawing.
    model.materials[0].diffuseMap = &diffuse;
    model.materials[0].bumpMap = &bump;
    model.uvscale[0] = 2.0f;
    model.uvscale[1] = 4.0f;
    model.uvoffset[0] = 0.125f;
    model.drawGroups(nullptr, glh::matrix4());
    // The model's scale multiplies the map's: 2 * 0.5 = 1 across and 4 * 1 = 4 down. The offsets
    // in the next parameter add up instead: 0.125 + 0 and 0 + 0.25.
    EXPECT_EQ(env(55), (std::vector<float>{1.0f, 4.0f, 1, 0}));
    EXPECT_EQ(env(56), (std::vector<float>{0.125f, 0.25f, 1, 0}));
    EXPECT_EQ(env(51), (std::vector<float>{3.0f, 0, 0, 0}));
    // The bump map has its own scale but shares the model's: 2 * 1 = 2 and 4 * 2 = 8.
    EXPECT_EQ(env(57), (std::vector<float>{2.0f, 8.0f, 1, 0}));
    // Neither map had a texture name before; binding it for the draw made one.
    EXPECT_TRUE(diffuse.is_valid());
    EXPECT_TRUE(bump.is_valid());
    // The maps' targets are disabled again on their units.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
