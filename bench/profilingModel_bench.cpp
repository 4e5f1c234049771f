// Speed of the display model's gamut-mapped table (cusp search and a 17-point grid) and
// of Bezier surface evaluation, which the printer model calls many thousands of times.
#include <benchmark/benchmark.h>

#include <vector>

#include "Profiling/bezierSurface.h"
#include "Profiling/iccByteOrder.h"
#include "Profiling/polyData.h"

namespace {

// Times the computation of one whole table per iteration; the transform, the table header and the
// buffer are set up once beforehand.
void BM_GamutMap17(benchmark::State& state)
{
    int16_t err = 0;
    PolyData poly(1, &err);
    MATRIX* m = MatrixAllocate(3, 3, &err);
    const double xyzToRGB[9] = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                0.0415560, 0.0556434,  -0.2040259, 1.0572252};
    // The nine coefficients are stored row by row: k = 5 goes to row 1, column 2, which is
    // 0.0415560.
    for (int k = 0; k < 9; ++k)
        m->data[k / 3][k % 3] = xyzToRGB[k];
    const float params[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    poly.mSetTransform(m, params);
    MatrixDispose(m);

    CLUT table;
    table.type = iccSig("mft2");
    table.inputChannels = table.outputChannels = 3;
    table.gridPoints = 17;
    // 17^3 = 4913 nodes with three outputs of two bytes each make 29,478 bytes. This must agree
    // with the channels and grid points above.
    table.gridDataSize = 17 * 17 * 17 * 3 * 2;
    std::vector<uint8_t> grid(table.gridDataSize);
    // The table only points into the vector, which must therefore outlive it and not be resized.
    // Every iteration uses this same buffer.
    table.gridData = grid.data();
    const XYZCol white = {95.05f, 100.0f, 108.9f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(poly.mComputeGamutMap(&table, white, iccSig("Lab "), iccSig("RGB ")));
        // Makes the compiler treat the grid's memory as observed, so writes to it cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GamutMap17)->Unit(benchmark::kMillisecond);

void BM_BezierPoint(benchmark::State& state)
{
    constexpr uint64_t n = 9;
    Surface surface;
    surface.fMesh.mAllocate(n, n);
    // The mesh index is j + i * n: i = 2, j = 3 fills point 21 with LABCol{30, -14, 10}.
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j)
            surface.fMesh.mLab2Point(LABCol{float(10 * j), float(i * j) - 20.0f, float(5 * i)}, j + i * n, 1.0f);
    // Runs once all 81 mesh points are in place and before the first evaluation, outside the timed
    // loop.
    surface.mCalcBezier();
    float u = 0.0f;
    POINT_3D out;
    for (auto _ : state) {
        // u moves by 0.001 and wraps to 0 past 1, so u and 1 - u both stay within 0..1 and
        // successive calls differ.
        u += 0.001f;
        if (u > 1.0f)
            u = 0.0f;
        surface.mBezierPoint(u, 1.0f - u, 3, 4, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BezierPoint);

} // namespace

BENCHMARK_MAIN();
