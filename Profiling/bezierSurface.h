// Bicubic Bezier surfaces over rectangular meshes of measured points (Lab colours or
// three spectral values), evaluated anywhere inside a mesh cell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Profiling/xyz.h"

constexpr int16_t kSurfaceErrMemory = -108;
constexpr int16_t kSurfaceErrBadMesh = -1; // fewer than two points in a direction, or an index past the mesh

// One point; the model puts L, a, b (or three spectral values) into x, y, z.
struct POINT_3D {
    float x;
    float y;
    float z;
    uint64_t index;        // the point's own place in its mesh, set by the point setters
    uint8_t companion[24]; // not used
};

// A mesh point with copies of its neighbours (filled by mCreatePolys) and spare bytes.
struct MESH_POINT {
    POINT_3D point;
    POINT_3D links[3];
    uint8_t spare[8];
};

// nx points per row, ny rows; the point of column j and row i is record j + i * nx.
class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void mInit();
    void mDispose();
    // 0, or -108 when memory runs out (the mesh is then empty).
    int16_t mAllocate(uint64_t nx, uint64_t ny);
    // 0, or -1 (nothing stored) for an index outside the mesh.
    int16_t mLab2Point(const LABCol& lab, uint64_t index, float scale);
    int16_t mXYZ2Point(const XYZCol& xyz, uint64_t index);
    // Links every point to copies of its neighbours: mode 1 walks right, down and
    // diagonally; any other mode walks down, right and diagonally. At the last column or
    // row the point's own copy stands in.
    void mCreatePolys(int16_t mode);

    uint64_t fCount = 0; // ny * (nx - 1) once allocated
    uint64_t fNx = 0;
    uint64_t fNy = 0;
    MESH_POINT* fPoints = nullptr;
    double fSpare1 = 0.0;
    double fSpare2 = 0.0;
};

class Surface {
public:
    Surface();
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void mInit();
    void mDispose();
    // Builds the control net from the source mesh: 0; -1 for a mesh with fewer than two
    // points in a direction; -108. Safe to call again after the mesh changed.
    int16_t mCalcBezier();
    // The surface at fractions u (along a row) and v (down a column) of the cell in
    // column colCell and row rowCell. A cell past the last is taken as the last cell's
    // far edge, one before the first as the first cell's near edge; u and v are held to
    // 0..1. Builds the control net first when it is missing or was built for a mesh of
    // another shape (and returns its error); new point values alone need mCalcBezier.
    int16_t mBezierPoint(float u, float v, int32_t colCell, int32_t rowCell, POINT_3D* out);

    // The cubic weights of one read position, made once for every surface read there (a
    // spectral model reads dozens of surfaces at the same fractions for each colour).
    struct Weights {
        float u = 0.0f, v = 0.0f; // as given
        float w[4][4] = {};       // row weight times column weight, without the binomials
    };
    static Weights mWeightsAt(float u, float v);
    // mBezierPoint at the weights' position, with the same result to the bit.
    int16_t mBezierPoint(const Weights& weights, int32_t colCell, int32_t rowCell, POINT_3D* out);

    Mesh fMesh;               // the source points
    int32_t fW = 0;           // 3 nx - 2
    int32_t fH = 0;           // 3 ny - 2
    POINT_3D* fNet = nullptr; // control point of column c and row r at c + r * fW
    Mesh fNetMesh;            // a linked copy of the control net
    bool fComputed = false;
    void* fSpareBuffer = nullptr;
    size_t fSpareSize = 0;
};
