// Bezier surfaces over point meshes: control nets, evaluation at corners, edges and
// clamped cells, and refused meshes.
#include "Profiling/bezierSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void fillMesh(Surface& surface, uint64_t nx, uint64_t ny, const std::vector<XYZCol>& points)
{
    ASSERT_EQ(surface.fMesh.mAllocate(nx, ny), 0);
    for (uint64_t k = 0; k < points.size(); ++k)
        ASSERT_EQ(surface.fMesh.mXYZ2Point(points[k], k), 0);
}

const POINT_3D& net(const Surface& s, int c, int r) { return s.fNet[c + r * s.fW]; }

// A curved 3 x 3 mesh of Lab-like values.
std::vector<XYZCol> curvedMesh()
{
    return {{10, -20, 5}, {30, -5, 12}, {45, 18, 30}, {12, -15, 40}, {35, 2, 44},
            {52, 25, 60}, {20, -8, 70}, {41, 9, 77},  {66, 30, 95}};
}

} // namespace

TEST(BezierSurface, UnitSquareNet)
{
    Surface s;
    fillMesh(s, 2, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    ASSERT_EQ(s.mCalcBezier(), 0);
    EXPECT_TRUE(s.fComputed);
    ASSERT_EQ(s.fW, 4);
    ASSERT_EQ(s.fH, 4);

    // Straight edges: control points at one and two thirds; the columns share x and
    // so take the second branch (thirds of the y distance).
    const struct {
        int c, r;
        float x, y;
    } edges[] = {
        {0, 0, 0, 0},        {1, 0, 1.0f / 3, 0}, {2, 0, 2.0f / 3, 0}, {3, 0, 1, 0},
        {0, 3, 0, 1},        {1, 3, 1.0f / 3, 1}, {2, 3, 2.0f / 3, 1}, {3, 3, 1, 1},
        {0, 1, 0, 1.0f / 3}, {0, 2, 0, 2.0f / 3}, {3, 1, 1, 1.0f / 3}, {3, 2, 1, 2.0f / 3},
    };
    for (const auto& e : edges) {
        EXPECT_NEAR(net(s, e.c, e.r).x, e.x, 1e-6) << e.c << "," << e.r;
        EXPECT_NEAR(net(s, e.c, e.r).y, e.y, 1e-6) << e.c << "," << e.r;
        EXPECT_EQ(net(s, e.c, e.r).z, 0.0f);
    }
    // Interior points from the weight tables, not the bilinear thirds.
    const struct {
        int c, r;
        float x, y;
    } interior[] = {
        {1, 1, 0.3777f, 0.3777f},
        {2, 1, 0.6233f, 0.3777f},
        {1, 2, 0.3777f, 0.6233f},
        {2, 2, 0.6233f, 0.6233f},
    };
    for (const auto& e : interior) {
        EXPECT_NEAR(net(s, e.c, e.r).x, e.x, 2e-4) << e.c << "," << e.r;
        EXPECT_NEAR(net(s, e.c, e.r).y, e.y, 2e-4) << e.c << "," << e.r;
    }
    // The linked copy of the net.
    ASSERT_EQ(s.fNetMesh.fNx, 4u);
    EXPECT_EQ(s.fNetMesh.fPoints[5].point.x, net(s, 1, 1).x);
    EXPECT_EQ(s.fNetMesh.fPoints[0].links[0].x, net(s, 1, 0).x);  // right
    EXPECT_EQ(s.fNetMesh.fPoints[0].links[1].y, net(s, 0, 1).y);  // below
    EXPECT_EQ(s.fNetMesh.fPoints[15].links[2].x, net(s, 3, 3).x); // itself at the corner

    // Half way along the bottom edge.
    POINT_3D p;
    ASSERT_EQ(s.mBezierPoint(0.5f, 0.0f, 0, 0, &p), 0);
    EXPECT_NEAR(p.x, 0.5f, 1e-4);
    EXPECT_NEAR(p.y, 0.0f, 1e-6);
}

TEST(BezierSurface, BisectorControlsFollowTheNeighbouringChords)
{
    // One row of three points: the tangent at the middle point lies half way between
    // the chords on either side.
    Surface s;
    fillMesh(s, 3, 2, {{0, 0, 0}, {1, 1, 2}, {2, 0, 0}, {0, 5, 0}, {1, 5, 0}, {2, 5, 0}});
    ASSERT_EQ(s.mCalcBezier(), 0);
    // First pair: alpha = 45 degrees, beta = alpha (the start stands in for P0),
    // gamma = -45 degrees, so s1 = 1 and s2 = tan(0) = 0.
    EXPECT_NEAR(net(s, 1, 0).x, 1.0f / 3, 1e-6);
    EXPECT_NEAR(net(s, 1, 0).y, 1.0f / 3, 1e-6);
    EXPECT_NEAR(net(s, 2, 0).x, 2.0f / 3, 1e-6);
    EXPECT_NEAR(net(s, 2, 0).y, 1.0f, 1e-6); // flat tangent at the peak
    // z in the (x, z) plane: chord slope 2 then -2, flat at the peak again.
    EXPECT_NEAR(net(s, 1, 0).z, 2.0f / 3, 1e-5);
    EXPECT_NEAR(net(s, 2, 0).z, 2.0f, 1e-5);

    // Points sharing x along a row: thirds of the y distance (and of z in its plane).
    Surface column;
    fillMesh(column, 2, 2, {{0, 0, 0}, {0, 3, 6}, {1, 0, 0}, {1, 3, 6}});
    ASSERT_EQ(column.mCalcBezier(), 0);
    EXPECT_EQ(net(column, 1, 0).x, 0.0f);
    EXPECT_NEAR(net(column, 1, 0).y, 1.0f, 1e-6);
    EXPECT_NEAR(net(column, 1, 0).z, 2.0f, 1e-6);
    EXPECT_NEAR(net(column, 2, 0).y, 2.0f, 1e-6);
    EXPECT_NEAR(net(column, 2, 0).z, 4.0f, 1e-6);
}

TEST(BezierSurface, CornersReproduceTheMeshExactly)
{
    Surface s;
    const std::vector<XYZCol> points = curvedMesh();
    fillMesh(s, 3, 3, points);
    // Evaluation builds the net on demand.
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            for (int dv = 0; dv <= 1; ++dv) {
                for (int du = 0; du <= 1; ++du) {
                    POINT_3D p;
                    ASSERT_EQ(s.mBezierPoint(float(du), float(dv), c, r, &p), 0);
                    const XYZCol& m = points[size_t((c + du) + (r + dv) * 3)];
                    EXPECT_EQ(p.x, m.X) << c << "," << r << " at " << du << "," << dv;
                    EXPECT_EQ(p.y, m.Y);
                    EXPECT_EQ(p.z, m.Z);
                    EXPECT_EQ(p.index, 0u);
                }
            }
        }
    }
    // Neighbouring cells meet along their shared edge.
    for (float v : {0.1f, 0.5f, 0.9f}) {
        POINT_3D left, right;
        ASSERT_EQ(s.mBezierPoint(1.0f, v, 0, 1, &left), 0);
        ASSERT_EQ(s.mBezierPoint(0.0f, v, 1, 1, &right), 0);
        EXPECT_NEAR(left.x, right.x, 1e-4);
        EXPECT_NEAR(left.y, right.y, 1e-4);
        EXPECT_NEAR(left.z, right.z, 1e-4);
    }
}

TEST(BezierSurface, CellsAndFractionsOutsideTheMeshAreHeldToItsEdges)
{
    Surface s;
    fillMesh(s, 3, 3, curvedMesh());
    ASSERT_EQ(s.mCalcBezier(), 0);
    const auto same = [&](float u1, float v1, int c1, int r1, float u2, float v2, int c2, int r2) {
        POINT_3D a, b;
        ASSERT_EQ(s.mBezierPoint(u1, v1, c1, r1, &a), 0);
        ASSERT_EQ(s.mBezierPoint(u2, v2, c2, r2, &b), 0);
        EXPECT_EQ(a.x, b.x) << c1 << "," << r1;
        EXPECT_EQ(a.y, b.y) << c1 << "," << r1;
        EXPECT_EQ(a.z, b.z) << c1 << "," << r1;
    };
    // The last column (or row) as cell: the last patch at u (or v) = 1.
    same(0.3f, 0.4f, 2, 0, 1.0f, 0.4f, 1, 0);
    same(0.3f, 0.4f, 0, 2, 0.3f, 1.0f, 0, 1);
    same(0.3f, 0.4f, 7, 9, 1.0f, 1.0f, 1, 1);
    // Before the first cell, and fractions beyond 0..1 or not a number.
    same(0.3f, 0.4f, -1, 0, 0.0f, 0.4f, 0, 0);
    same(0.3f, 0.4f, 0, -5, 0.3f, 0.0f, 0, 0);
    same(1.5f, -0.5f, 0, 1, 1.0f, 0.0f, 0, 1);
    same(NAN, 0.4f, 1, 1, 0.0f, 0.4f, 1, 1);
}

TEST(BezierSurface, RefusesMeshesWithoutTwoPointsInBothDirections)
{
    const struct {
        uint64_t nx, ny;
    } cases[] = {{1, 4}, {4, 1}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        Surface s;
        ASSERT_EQ(s.fMesh.mAllocate(c.nx, c.ny), 0);
        EXPECT_EQ(s.mCalcBezier(), kSurfaceErrBadMesh) << c.nx << "x" << c.ny;
        POINT_3D p;
        EXPECT_EQ(s.mBezierPoint(0.5f, 0.5f, 0, 0, &p), kSurfaceErrBadMesh);
        EXPECT_FALSE(s.fComputed);
    }
    Surface empty;
    POINT_3D p;
    EXPECT_EQ(empty.mBezierPoint(0, 0, 0, 0, &p), kSurfaceErrBadMesh);
}

TEST(BezierSurface, PointSettersScaleRecordAndBoundTheirIndex)
{
    Mesh mesh;
    ASSERT_EQ(mesh.mAllocate(3, 2), 0);
    EXPECT_EQ(mesh.fCount, 4u);
    EXPECT_EQ(mesh.mLab2Point(LABCol{50, -10, 20}, 4, 2.0f), 0);
    EXPECT_EQ(mesh.fPoints[4].point.x, 100.0f);
    EXPECT_EQ(mesh.fPoints[4].point.y, -20.0f);
    EXPECT_EQ(mesh.fPoints[4].point.z, 40.0f);
    EXPECT_EQ(mesh.fPoints[4].point.index, 4u);
    EXPECT_EQ(mesh.mXYZ2Point(XYZCol{1, 2, 3}, 5), 0);
    EXPECT_EQ(mesh.fPoints[5].point.index, 5u);
    EXPECT_EQ(mesh.mLab2Point(LABCol{1, 2, 3}, 6, 1.0f), kSurfaceErrBadMesh);
    EXPECT_EQ(mesh.mXYZ2Point(XYZCol{1, 2, 3}, 600), kSurfaceErrBadMesh);
    Mesh unallocated;
    EXPECT_EQ(unallocated.mXYZ2Point(XYZCol{1, 2, 3}, 0), kSurfaceErrBadMesh);
}

TEST(BezierSurface, NetIsRebuiltWhenTheMeshChanges)
{
    Surface s;
    fillMesh(s, 2, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    ASSERT_EQ(s.mCalcBezier(), 0);
    fillMesh(s, 3, 3, curvedMesh());
    ASSERT_EQ(s.mCalcBezier(), 0);
    EXPECT_EQ(s.fW, 7);
    POINT_3D p;
    ASSERT_EQ(s.mBezierPoint(1.0f, 1.0f, 1, 1, &p), 0);
    EXPECT_EQ(p.x, 66.0f);
}

TEST(BezierSurface, ANetOfAnotherShapeIsNeverRead)
{
    // The mesh allocated again at another size after the net was built: evaluation
    // builds the net afresh instead of reading the old one out of bounds.
    Surface s;
    fillMesh(s, 2, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    ASSERT_EQ(s.mCalcBezier(), 0);
    fillMesh(s, 3, 3, curvedMesh());
    POINT_3D p;
    ASSERT_EQ(s.mBezierPoint(1.0f, 1.0f, 1, 1, &p), 0);
    EXPECT_EQ(p.x, 66.0f);
    EXPECT_EQ(s.fW, 7);
    ASSERT_EQ(s.fMesh.mAllocate(1, 3), 0);
    EXPECT_EQ(s.mBezierPoint(0.5f, 0.5f, 0, 0, &p), kSurfaceErrBadMesh);
}

// Weights made once for a position give what the position gives, to the bit: inside the
// net, on its edges, in cells outside it, with fractions outside 0..1 or not a number,
// and on a surface whose net is still to be built.
TEST(BezierSurface, SharedWeightsGiveTheSamePointsAsThePosition)
{
    const float nan = std::nanf("");
    const struct {
        float u, v;
        int c, r;
    } reads[] = {{0.0f, 0.0f, 0, 0},  {0.37f, 0.61f, 0, 0}, {0.9f, 0.05f, 1, 1}, {1.0f, 1.0f, 1, 1},
                 {0.5f, 0.5f, 2, 0},  {0.25f, 0.75f, 7, 9}, {0.3f, 0.4f, -1, 0}, {0.3f, 0.4f, 0, -3},
                 {-0.2f, 1.4f, 1, 0}, {nan, 0.5f, 0, 1},    {0.5f, nan, 1, 1}};
    for (const bool builtFirst : {true, false}) {
        Surface byPosition, byWeights;
        fillMesh(byPosition, 3, 3, curvedMesh());
        fillMesh(byWeights, 3, 3, curvedMesh());
        if (builtFirst) {
            ASSERT_EQ(byPosition.mCalcBezier(), 0);
            ASSERT_EQ(byWeights.mCalcBezier(), 0);
        }
        for (const auto& read : reads) {
            POINT_3D expected, got;
            ASSERT_EQ(byPosition.mBezierPoint(read.u, read.v, read.c, read.r, &expected), 0);
            ASSERT_EQ(byWeights.mBezierPoint(Surface::mWeightsAt(read.u, read.v), read.c, read.r, &got), 0);
            EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
                << read.u << "," << read.v << " in cell " << read.c << "," << read.r
                << (builtFirst ? "" : " (net made on the way)");
        }
    }
    Surface empty;
    POINT_3D p;
    EXPECT_EQ(empty.mBezierPoint(Surface::mWeightsAt(0.5f, 0.5f), 0, 0, &p), kSurfaceErrBadMesh);
}
