// Bicubic Bezier surfaces: control nets from chord bisectors and fixed interior weights,
// evaluation through shared tables of squares and cubes.
#include "Profiling/bezierSurface.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int kTableSize = 65536;
constexpr int kTableLast = kTableSize - 1;

// (i / 65535)^2 and (i / 65535)^3, and the products of the cubic binomial coefficients.
struct BernsteinTables {
    float fSquare[kTableSize];
    float fCube[kTableSize];
    float fCoeff[16];

    BernsteinTables()
    {
        for (int i = 0; i < kTableSize; ++i) {
            const double t = double(i) / double(kTableLast);
            fSquare[i] = float(t * t);
            fCube[i] = float(t * t * t);
        }
        const float binomial[4] = {1.0f, 3.0f, 3.0f, 1.0f};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                fCoeff[4 * r + c] = binomial[r] * binomial[c];
    }
};

// Filled once for the process: every surface would fill them with the same values, and
// filling them again while another thread evaluates would race.
const BernsteinTables& tables()
{
    static const BernsteinTables instance;
    return instance;
}

// Weights of the twelve boundary control points of a 4 x 4 patch (row-major, interior
// places 0) for its interior points (1, 1), (1, 2), (2, 1) and (2, 2).
constexpr float kInteriorWeights[4][16] = {
    {0.113f, 0.143f, 0.113f, 0.055f, 0.143f, 0.0f, 0.0f, 0.072f, 0.113f, 0.0f, 0.0f, 0.055f, 0.055f, 0.072f, 0.055f,
     0.012f},
    {0.055f, 0.113f, 0.143f, 0.113f, 0.072f, 0.0f, 0.0f, 0.143f, 0.055f, 0.0f, 0.0f, 0.113f, 0.012f, 0.055f, 0.072f,
     0.055f},
    {0.055f, 0.072f, 0.055f, 0.012f, 0.113f, 0.0f, 0.0f, 0.055f, 0.143f, 0.0f, 0.0f, 0.072f, 0.113f, 0.143f, 0.113f,
     0.055f},
    {0.012f, 0.055f, 0.072f, 0.055f, 0.055f, 0.0f, 0.0f, 0.113f, 0.072f, 0.0f, 0.0f, 0.143f, 0.055f, 0.113f, 0.143f,
     0.113f},
};
constexpr int kInteriorPlaces[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}}; // (row, column)

struct PlanePoint {
    float p;
    float q;
};

// The two control points between P1 and P2 in one plane: the tangents at P1 and P2 lie
// halfway between the chord P1-P2 and the neighbouring chords.
void bisectorControls(PlanePoint P0, PlanePoint P1, PlanePoint P2, PlanePoint P3, PlanePoint* first, PlanePoint* second)
{
    const float alpha = P1.p != P2.p ? std::atan((P2.q - P1.q) / (P2.p - P1.p)) : 0.0f;
    const float beta = P1.p != P0.p ? std::atan((P1.q - P0.q) / (P1.p - P0.p)) : alpha;
    const float gamma = P2.p != P3.p ? std::atan((P3.q - P2.q) / (P3.p - P2.p)) : alpha;
    const float s1 = std::tan(alpha + (beta - alpha) * 0.5f);
    const float s2 = std::tan(gamma + (alpha - gamma) * 0.5f);

    if (P1.p != P2.p) {
        first->p = P1.p + (P2.p - P1.p) * 0.3333333f;
        first->q = P1.q + (first->p - P1.p) * s1;
        second->p = P1.p + (P2.p - P1.p) * 0.6666666f;
        second->q = P2.q - (P2.p - second->p) * s2;
    } else {
        first->q = P1.q + (P2.q - P1.q) * 0.3333333f;
        first->p = P1.p + (first->q - P1.q) * s1;
        second->q = P1.q + (P2.q - P1.q) * 0.6666666f;
        second->p = P1.p - (P2.q - second->q) * s2;
    }
}

// In space: x and y from the (x, y) plane, z from the (x, z) plane.
void controlPair(const POINT_3D& P0, const POINT_3D& P1, const POINT_3D& P2, const POINT_3D& P3, POINT_3D* first,
                 POINT_3D* second)
{
    PlanePoint a1, a2, b1, b2;
    bisectorControls({P0.x, P0.y}, {P1.x, P1.y}, {P2.x, P2.y}, {P3.x, P3.y}, &a1, &a2);
    bisectorControls({P0.x, P0.z}, {P1.x, P1.z}, {P2.x, P2.z}, {P3.x, P3.z}, &b1, &b2);
    first->x = a1.p;
    first->y = a1.q;
    first->z = b1.q;
    second->x = a2.p;
    second->y = a2.q;
    second->z = b2.q;
}

// The four cubic Bernstein weights of t without their binomial factors.
void bernstein(float t, float weights[4])
{
    const BernsteinTables& tab = tables();
    const int k = int(std::fmin(t * float(kTableLast), float(kTableLast)));
    weights[0] = tab.fCube[kTableLast - k];
    weights[1] = t * tab.fSquare[kTableLast - k];
    weights[2] = (1.0f - t) * tab.fSquare[k];
    weights[3] = tab.fCube[k];
}

// The patch point of cell (c, r): its sixteen control points weighted by the Bernstein
// products w and the binomial factors.
void sumNet(const POINT_3D* net, int64_t netWidth, int64_t c, int64_t r, const float (&w)[4][4], POINT_3D* out)
{
    const float* coeff = tables().fCoeff;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (int rho = 0; rho < 4; ++rho) {
        const POINT_3D* row = net + 3 * c + (3 * r + rho) * netWidth;
        for (int kappa = 0; kappa < 4; ++kappa) {
            const POINT_3D& P = row[kappa];
            const float k = coeff[4 * rho + kappa];
            x += w[rho][kappa] * (k * P.x);
            y += w[rho][kappa] * (k * P.y);
            z += w[rho][kappa] * (k * P.z);
        }
    }
    std::memset(out, 0, sizeof *out);
    out->x = x;
    out->y = y;
    out->z = z;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Mesh

Mesh::Mesh() { mInit(); }

Mesh::~Mesh() { mDispose(); }

void Mesh::mInit()
{
    fCount = fNx = fNy = 0;
    fPoints = nullptr;
    fSpare1 = fSpare2 = 0.0;
}

void Mesh::mDispose()
{
    std::free(fPoints);
    fPoints = nullptr;
}

int16_t Mesh::mAllocate(uint64_t nx, uint64_t ny)
{
    mDispose();
    fCount = fNx = fNy = 0;
    if (nx != 0 && ny > std::numeric_limits<size_t>::max() / sizeof(MESH_POINT) / nx)
        return kSurfaceErrMemory;
    const size_t records = size_t(nx * ny);
    if (records != 0) {
        fPoints = static_cast<MESH_POINT*>(std::calloc(records, sizeof(MESH_POINT)));
        if (!fPoints)
            return kSurfaceErrMemory;
    }
    fNx = nx;
    fNy = ny;
    fCount = ny * (nx - 1);
    return 0;
}

int16_t Mesh::mLab2Point(const LABCol& lab, uint64_t index, float scale)
{
    if (!fPoints || index >= fNx * fNy)
        return kSurfaceErrBadMesh;
    POINT_3D& point = fPoints[index].point;
    point.x = lab.L * scale;
    point.y = lab.a * scale;
    point.z = lab.b * scale;
    point.index = index;
    return 0;
}

int16_t Mesh::mXYZ2Point(const XYZCol& xyz, uint64_t index)
{
    if (!fPoints || index >= fNx * fNy)
        return kSurfaceErrBadMesh;
    POINT_3D& point = fPoints[index].point;
    point.x = xyz.X;
    point.y = xyz.Y;
    point.z = xyz.Z;
    point.index = index;
    return 0;
}

void Mesh::mCreatePolys(int16_t mode)
{
    if (!fPoints)
        return;
    for (uint64_t i = 0; i < fNy; ++i) {
        for (uint64_t j = 0; j < fNx; ++j) {
            MESH_POINT& record = fPoints[j + i * fNx];
            const uint64_t right = j + 1 < fNx ? j + 1 : j;
            const uint64_t down = i + 1 < fNy ? i + 1 : i;
            const POINT_3D& toRight = fPoints[right + i * fNx].point;
            const POINT_3D& below = fPoints[j + down * fNx].point;
            const POINT_3D& diagonal = fPoints[right + down * fNx].point;
            record.links[0] = mode == 1 ? toRight : below;
            record.links[1] = mode == 1 ? below : toRight;
            record.links[2] = diagonal;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Surface

Surface::Surface() { mInit(); }

Surface::~Surface() { mDispose(); }

void Surface::mInit()
{
    std::free(fNet);
    fNet = nullptr;
    fW = fH = 0;
    fComputed = false;
    (void)tables();
}

void Surface::mDispose()
{
    fMesh.mDispose();
    std::free(fNet);
    fNet = nullptr;
    fNetMesh.mDispose();
    std::free(fSpareBuffer);
    fSpareBuffer = nullptr;
    fSpareSize = 0;
    fComputed = false;
}

int16_t Surface::mCalcBezier()
{
    const uint64_t nx = fMesh.fNx;
    const uint64_t ny = fMesh.fNy;
    fComputed = false;
    if (nx <= 1 || ny <= 1 || !fMesh.fPoints)
        return kSurfaceErrBadMesh;

    // 1. The net, zero-filled, and the mesh that keeps its linked copy.
    constexpr uint64_t kMaxSide = (uint64_t(std::numeric_limits<int32_t>::max()) + 2) / 3;
    if (nx > kMaxSide || ny > kMaxSide)
        return kSurfaceErrMemory;
    const uint64_t W = 3 * nx - 2;
    const uint64_t H = 3 * ny - 2;
    if (H > std::numeric_limits<size_t>::max() / sizeof(POINT_3D) / W)
        return kSurfaceErrMemory;
    std::free(fNet);
    fNet = static_cast<POINT_3D*>(std::calloc(size_t(W * H), sizeof(POINT_3D)));
    if (!fNet)
        return kSurfaceErrMemory;
    fW = int32_t(W);
    fH = int32_t(H);
    if (const int16_t err = fNetMesh.mAllocate(W, H))
        return err;

    const auto mesh = [&](uint64_t j, uint64_t i) -> const POINT_3D& { return fMesh.fPoints[j + i * nx].point; };
    const auto net = [&](uint64_t c, uint64_t r) -> POINT_3D& { return fNet[c + r * W]; };

    // 2. Mesh points at every third control position.
    for (uint64_t i = 0; i < ny; ++i)
        for (uint64_t j = 0; j < nx; ++j)
            net(3 * j, 3 * i) = mesh(j, i);

    // 3. Along the rows; the ends stand in for missing neighbours, making end tangents
    // follow the chord.
    for (uint64_t i = 0; i < ny; ++i) {
        for (uint64_t j = 0; j + 1 < nx; ++j) {
            const POINT_3D& P1 = mesh(j, i);
            const POINT_3D& P2 = mesh(j + 1, i);
            const POINT_3D& P0 = j > 0 ? mesh(j - 1, i) : P1;
            const POINT_3D& P3 = j + 2 < nx ? mesh(j + 2, i) : P2;
            controlPair(P0, P1, P2, P3, &net(3 * j + 1, 3 * i), &net(3 * j + 2, 3 * i));
        }
    }

    // 4. Down the columns.
    for (uint64_t j = 0; j < nx; ++j) {
        for (uint64_t i = 0; i + 1 < ny; ++i) {
            const POINT_3D& P1 = mesh(j, i);
            const POINT_3D& P2 = mesh(j, i + 1);
            const POINT_3D& P0 = i > 0 ? mesh(j, i - 1) : P1;
            const POINT_3D& P3 = i + 2 < ny ? mesh(j, i + 2) : P2;
            controlPair(P0, P1, P2, P3, &net(3 * j, 3 * i + 1), &net(3 * j, 3 * i + 2));
        }
    }

    // 5. Interior points of every cell from the cell's boundary control points.
    for (uint64_t i = 0; i + 1 < ny; ++i) {
        for (uint64_t j = 0; j + 1 < nx; ++j) {
            for (int n = 0; n < 4; ++n) {
                float x = 0.0f, y = 0.0f, z = 0.0f;
                for (int rho = 0; rho < 4; ++rho) {
                    for (int kappa = 0; kappa < 4; ++kappa) {
                        const float w = kInteriorWeights[n][4 * rho + kappa];
                        if (w == 0.0f)
                            continue;
                        const POINT_3D& P = net(3 * j + kappa, 3 * i + rho);
                        x += w * P.x;
                        y += w * P.y;
                        z += w * P.z;
                    }
                }
                POINT_3D& interior = net(3 * j + kInteriorPlaces[n][1], 3 * i + kInteriorPlaces[n][0]);
                interior.x = x;
                interior.y = y;
                interior.z = z;
            }
        }
    }

    // 6. The linked copy.
    for (uint64_t k = 0; k < W * H; ++k) {
        fNetMesh.fPoints[k].point = fNet[k];
        fNetMesh.fPoints[k].point.index = k;
    }
    fNetMesh.mCreatePolys(1);
    fComputed = true;
    return 0;
}

Surface::Weights Surface::mWeightsAt(float u, float v)
{
    Weights weights;
    weights.u = u;
    weights.v = v;
    // Held to 0..1 as mBezierPoint holds them for a cell inside the net.
    u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    float bu[4], bv[4];
    bernstein(u, bu);
    bernstein(v, bv);
    for (int rho = 0; rho < 4; ++rho)
        for (int kappa = 0; kappa < 4; ++kappa)
            weights.w[rho][kappa] = bv[rho] * bu[kappa];
    return weights;
}

int16_t Surface::mBezierPoint(const Weights& weights, int32_t colCell, int32_t rowCell, POINT_3D* out)
{
    const bool netFits =
        fMesh.fNx >= 2 && fMesh.fNy >= 2 && uint64_t(fW) == 3 * fMesh.fNx - 2 && uint64_t(fH) == 3 * fMesh.fNy - 2;
    // A net still to build, or a cell outside it (read at its edge), goes the long way.
    if (!fComputed || !netFits || colCell < 0 || rowCell < 0 || uint64_t(colCell) + 2 > fMesh.fNx ||
        uint64_t(rowCell) + 2 > fMesh.fNy)
        return mBezierPoint(weights.u, weights.v, colCell, rowCell, out);
    sumNet(fNet, fW, colCell, rowCell, weights.w, out);
    return 0;
}

int16_t Surface::mBezierPoint(float u, float v, int32_t colCell, int32_t rowCell, POINT_3D* out)
{
    // A net built for a mesh of another shape (the mesh was allocated again since)
    // would be read out of bounds: build it afresh.
    const bool netFits =
        fMesh.fNx >= 2 && fMesh.fNy >= 2 && uint64_t(fW) == 3 * fMesh.fNx - 2 && uint64_t(fH) == 3 * fMesh.fNy - 2;
    if (!fComputed || !netFits) {
        if (const int16_t err = mCalcBezier())
            return err;
    }
    const int64_t lastCol = int64_t(fMesh.fNx) - 2;
    const int64_t lastRow = int64_t(fMesh.fNy) - 2;
    // A cell beyond the mesh is its last (or first) cell, at that cell's far (or near) side.
    const auto intoMesh = [](int64_t& cell, float& t, int64_t last) {
        if (cell > last) {
            cell = last;
            t = 1.0f;
        } else if (cell < 0) {
            cell = 0;
            t = 0.0f;
        }
    };
    int64_t c = colCell;
    int64_t r = rowCell;
    intoMesh(c, u, lastCol);
    intoMesh(r, v, lastRow);
    // Outside 0..1 (or NaN) would read before or past the tables.
    u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;

    sumNet(fNet, fW, c, r, mWeightsAt(u, v).w, out);
    return 0;
}
