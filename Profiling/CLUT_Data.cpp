// The printer characterisation model: one Bezier surface per slice of the device grid; a
// colour between nodes is the mean of what the C, M and Y slice families say about it.
#include "Profiling/CLUT_Data.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A table shape without its buffers: the model only sizes its work buffers from it.
CLUT shapeOf(const CLUT& table)
{
    CLUT shape;
    shape.copyShapeFrom(table);
    return shape;
}

// Floats for every grid node of a table (at least one).
uint64_t workFloats(const CLUT& table)
{
    uint64_t nodes = 1;
    for (int i = 0; i < table.inputChannels && table.gridPoints > 0; ++i)
        nodes *= uint64_t(table.gridPoints);
    return std::max<uint64_t>(1, nodes * uint64_t(std::max<int16_t>(table.outputChannels, 1)));
}

Surface** newSurfaceArray(uint64_t count) { return new (std::nothrow) Surface*[count](); }

void disposeSurfaceArray(Surface**& array, uint64_t count)
{
    if (!array)
        return;
    for (uint64_t i = 0; i < count; ++i)
        delete array[i];
    delete[] array;
    array = nullptr;
}

// One slice family of one grid: the mesh node of column j and row i is the patch
// corner + j * columnStride + i * rowStride.
struct SliceLayout {
    int32_t corner;
    int32_t columnStride;
    int32_t rowStride;
};

// Builds one surface from n x n patches; value(entry, out) gives the point of a patch.
template <typename PointOf>
int16_t buildSurface(Surface** slot, const G_COLOR* entries, int16_t n, const SliceLayout& layout, PointOf pointOf)
{
    Surface* surface = new (std::nothrow) Surface;
    if (!surface)
        return kCLUTErrMemory;
    *slot = surface;
    if (const int16_t err = surface->fMesh.mAllocate(uint64_t(n), uint64_t(n)))
        return err;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const G_COLOR& e = entries[layout.corner + j * layout.columnStride + i * layout.rowStride];
            if (const int16_t err = pointOf(surface->fMesh, e, uint64_t(j) + uint64_t(i) * uint64_t(n)))
                return err;
        }
    return surface->mCalcBezier();
}

// True when every node corner + a*s0 + b*s1 + c*s2 (a, b, c < n) lies in [first, end).
bool gridFits(int32_t first, int32_t end, int16_t n, const int32_t strides[3])
{
    if (n < 1 || first < 0)
        return false;
    int64_t last = first;
    for (int j = 0; j < 3; ++j) {
        if (strides[j] < 0)
            return false;
        last += int64_t(n - 1) * strides[j];
    }
    return last < end;
}

// Cell search along one channel: from the start node, count the nodes (at most `nodes`)
// whose value does not exceed the query; the cell is that count minus one, within the grid.
int32_t findCell(const G_COLOR* entries, int32_t start, int32_t stride, int32_t nodes, int channel, float value)
{
    int32_t count = 0;
    for (int32_t j = 0; j < nodes; ++j) {
        if (entries[start + j * stride].device[channel] > value)
            break;
        ++count;
    }
    return std::clamp(count - 1, 0, std::max(nodes - 1, 0));
}

// Fraction of the query between the corner node and the next node along one channel.
// The last cell has no next node: its fraction is 0, as for values of 100 and more.
// Queries outside the grid are held to its first and last nodes.
float cellFraction(const G_COLOR* entries, int32_t corner, int32_t stride, bool lastCell, int channel, float value)
{
    if (lastCell || value >= 100.0f)
        return 0.0f;
    const float low = entries[corner].device[channel];
    const float high = entries[corner + stride].device[channel];
    if (!(high != low))
        return 0.0f;
    const float f = (value - low) / (high - low);
    if (!(f > 0.0f))
        return 0.0f; // also NaN
    return std::min(f, 1.0f);
}

struct CMYCell {
    int32_t index[3];  // c, m, y
    float fraction[3]; // fC, fM, fY
    int32_t corner;    // the cell's corner patch
};

void locateCMY(const G_COLOR* entries, int32_t start, const int32_t strides[3], int16_t n, const G_COLOR& query,
               CMYCell* cell)
{
    int32_t node = start;
    for (int ch = 0; ch < 3; ++ch) {
        const int32_t index = findCell(entries, node, strides[ch], n, ch, query.device[ch]);
        cell->index[ch] = index;
        cell->fraction[ch] =
            cellFraction(entries, node + index * strides[ch], strides[ch], index >= n - 1, ch, query.device[ch]);
        node += index * strides[ch];
    }
    cell->corner = node;
}

void addScaled(float* sum, const POINT_3D& p, float w)
{
    sum[0] += w * p.x;
    sum[1] += w * p.y;
    sum[2] += w * p.z;
}

// What a build reads first from its target: kCLUTErrLayout without one, else its black levels.
int16_t readKLevels(CollectData* target) { return target ? target->mGetKLevels() : kCLUTErrLayout; }

} // namespace

CLUT_Data::CLUT_Data(const PROF_STRUCTURE& description, const PROF_CREATION_FLAGS& flags, int16_t* err)
{
    (void)flags; // settings of the profile builder, not of the model
    fInterpType = cNONE;
    fSurfacesPerSlice = 1;
    fDataSpace = description.colourSpace;
    fA2B = shapeOf(description.A2B0);
    fB2A = shapeOf(description.B2A0);

    int16_t result = 0;
    fWorkIn = new (std::nothrow) float[workFloats(fA2B)]();
    fWorkOut = new (std::nothrow) float[workFloats(fB2A)]();
    fBlackGen = new (std::nothrow) BLACK_GEN;
    fGamut = new (std::nothrow) Gamut;
    if (!fWorkIn || !fWorkOut || !fBlackGen || !fGamut)
        result = kCLUTErrMemory;
    else {
        CMB_InitBlackGen(fBlackGen);
        result = fGamut->mAllocate();
    }
    if (err)
        *err = result;
}

CLUT_Data::~CLUT_Data() { mDispose(); }

// A build that fails leaves no partial family behind: a query then finds no surfaces
// instead of an empty slot.
int16_t CLUT_Data::mCreate_TargetSurfaces_4D(CollectData* target)
{
    const int16_t err = mBuildLab(target);
    if (err)
        mDispose_TargetSurfaces_4D();
    return err;
}

int16_t CLUT_Data::mCreate_TargetSurfaces_sp(CollectData* target)
{
    const int16_t err = mBuildSpectral(target);
    if (err)
        mDispose_TargetSurfaces();
    return err;
}

int16_t CLUT_Data::mBuildLab(CollectData* target)
{
    if (const int16_t err = readKLevels(target))
        return err;
    mDispose_TargetSurfaces_4D();

    const G_COLOR* entries = target->mEntries;
    fTarget = target;
    fGridSize = target->mLevelGrid[0];
    fKLevels = target->mLevelCount;
    if (target->mCount <= 0 || fGridSize < 2)
        return kCLUTErrLayout;
    fStrides[0] = entries[0].axisRuns[0];
    fStrides[1] = entries[0].axisRuns[1];
    fStrides[2] = entries[0].axisRuns[2];
    fStrides[3] = entries[0].levelSize;
    // Every level is read as a grid of the first level's shape, l K strides further on:
    // the whole layout must lie inside the set before a single patch is read.
    for (int l = 0; l < fKLevels; ++l)
        if (fStrides[3] < 0 || !gridFits(int32_t(int64_t(l) * fStrides[3]), target->mCount, fGridSize, fStrides))
            return kCLUTErrLayout;

    const uint64_t count = uint64_t(fKLevels) * uint64_t(fGridSize);
    fCSurfaces = newSurfaceArray(count);
    fMSurfaces = newSurfaceArray(count);
    fYSurfaces = newSurfaceArray(count);
    if (!fCSurfaces || !fMSurfaces || !fYSurfaces)
        return kCLUTErrMemory;

    auto labPoint = [](Mesh& mesh, const G_COLOR& e, uint64_t index) { return mesh.mLab2Point(e.Lab, index, 1.0f); };
    const int32_t sC = fStrides[0], sM = fStrides[1], sY = fStrides[2], sK = fStrides[3];
    for (int l = 0; l < fKLevels; ++l) {
        const int32_t level = l * sK;
        for (int s = 0; s < fGridSize; ++s)
            if (const int16_t err = buildSurface(&fCSurfaces[l * fGridSize + s], entries, fGridSize,
                                                 {level + s * sC, sM, sY}, labPoint))
                return err;
        for (int s = 0; s < fGridSize; ++s)
            if (const int16_t err = buildSurface(&fMSurfaces[l * fGridSize + s], entries, fGridSize,
                                                 {level + s * sM, sC, sY}, labPoint))
                return err;
        for (int s = 0; s < fGridSize; ++s)
            if (const int16_t err = buildSurface(&fYSurfaces[l * fGridSize + s], entries, fGridSize,
                                                 {level + s * sY, sC, sM}, labPoint))
                return err;
    }
    return 0;
}

int16_t CLUT_Data::mBuildSpectral(CollectData* target)
{
    if (const int16_t err = readKLevels(target))
        return err;
    mDispose_TargetSurfaces();
    if (target->mCount <= 0)
        return kCLUTErrLayout;

    const G_COLOR* entries = target->mEntries;
    // Surfaces carry three values each; a range that SPECTRUM cannot hold is refused, so
    // the last group never reads past the record.
    const int values = SpectrumCount(entries[0].spectrum);
    if (values < 1)
        return kCLUTErrLayout;
    fTarget = target;
    fSpectralValues = values;
    fSurfacesPerSlice = (values + 2) / 3;
    const int32_t groups = fSurfacesPerSlice;

    fSpectralLevels = new (std::nothrow) SPECTRAL_LEVEL[size_t(target->mLevelCount)]();
    if (!fSpectralLevels)
        return kCLUTErrMemory;
    fNumSpectralLevels = target->mLevelCount;

    for (int l = 0; l < fNumSpectralLevels; ++l) {
        SPECTRAL_LEVEL& level = fSpectralLevels[l];
        const int16_t n = target->mLevelGrid[l];
        const int32_t corner = target->mLevelStart[l];
        const int32_t strides[3] = {entries[corner].axisRuns[0], entries[corner].axisRuns[1],
                                    entries[corner].axisRuns[2]};
        if (n < 2 || !gridFits(corner, target->mLevelStart[l + 1], n, strides))
            return kCLUTErrLayout;
        level.n = n;
        const uint64_t count = uint64_t(n) * uint64_t(groups);
        level.cSurfaces = newSurfaceArray(count);
        level.mSurfaces = newSurfaceArray(count);
        level.ySurfaces = newSurfaceArray(count);
        if (!level.cSurfaces || !level.mSurfaces || !level.ySurfaces)
            return kCLUTErrMemory;

        struct Family {
            Surface** surfaces;
            int axis, columnAxis, rowAxis;
        } families[3] = {{level.cSurfaces, 0, 1, 2}, {level.mSurfaces, 1, 0, 2}, {level.ySurfaces, 2, 0, 1}};
        for (const Family& f : families)
            for (int s = 0; s < n; ++s)
                for (int32_t g = 0; g < groups; ++g) {
                    auto spectralPoint = [g](Mesh& mesh, const G_COLOR& e, uint64_t index) {
                        const double* v = e.spectrum.values + 3 * g;
                        return mesh.mXYZ2Point(XYZCol{float(v[0]), float(v[1]), float(v[2])}, index);
                    };
                    const SliceLayout layout = {corner + s * strides[f.axis], strides[f.columnAxis],
                                                strides[f.rowAxis]};
                    if (const int16_t err = buildSurface(&f.surfaces[s + n * g], entries, n, layout, spectralPoint))
                        return err;
                }
    }
    return 0;
}

int16_t CLUT_Data::mInterpolate_S_4D(G_COLOR* query)
{
    if (!query || !fTarget || !fCSurfaces || !fMSurfaces || !fYSurfaces || fGridSize < 2 || fKLevels < 1)
        return kCLUTErrNoModel;
    const G_COLOR* entries = fTarget->mEntries;
    const int16_t n = fGridSize;

    CMYCell cell;
    locateCMY(entries, 0, fStrides, n, *query, &cell);
    const int32_t l = findCell(entries, cell.corner, fStrides[3], fKLevels, 3, query->device[3]);
    const bool lastLevel = l >= fKLevels - 1;
    const float k = cellFraction(entries, cell.corner + l * fStrides[3], fStrides[3], lastLevel, 3, query->device[3]);
    const int32_t l1 = std::min<int32_t>(l + 1, fKLevels - 1);

    const int32_t c = cell.index[0], m = cell.index[1], y = cell.index[2];
    const float fC = cell.fraction[0], fM = cell.fraction[1], fY = cell.fraction[2];
    const int32_t last = n - 1;

    struct Family {
        Surface** surfaces;
        int32_t slice;
        float f;          // the family's own fraction
        float u, v;       // read position
        int32_t col, row; // read cell
    } families[3] = {
        {fCSurfaces, c, fC, fM, fY, m, y}, {fMSurfaces, m, fM, fC, fY, c, y}, {fYSurfaces, y, fY, fC, fM, c, m}};

    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (const Family& fam : families) {
        const int32_t s0 = fam.slice, s1 = std::min(fam.slice + 1, last);
        const struct {
            int32_t level, slice;
            float weight;
        } reads[4] = {
            {l, s0, (1 - fam.f) * (1 - k)}, {l, s1, fam.f * (1 - k)}, {l1, s0, (1 - fam.f) * k}, {l1, s1, fam.f * k}};
        const Surface::Weights at = Surface::mWeightsAt(fam.u, fam.v);
        for (const auto& r : reads) {
            POINT_3D p;
            if (const int16_t err = fam.surfaces[r.level * n + r.slice]->mBezierPoint(at, fam.col, fam.row, &p))
                return err;
            addScaled(sum, p, r.weight);
        }
    }
    LABCol lab = {sum[0] / 3.0f, sum[1] / 3.0f, sum[2] / 3.0f};
    Lab2XYZ(lab, &query->XYZ);
    lab.L = std::clamp(lab.L, 0.0f, 100.0f);
    lab.a = std::clamp(lab.a, -128.0f, 128.0f);
    lab.b = std::clamp(lab.b, -128.0f, 128.0f);
    query->Lab = lab;
    return 0;
}

int16_t CLUT_Data::mInterpolate_S_sp_CMY(G_COLOR* query, int16_t level)
{
    if (!query || !fTarget || !fSpectralLevels || level < 0 || level >= fNumSpectralLevels)
        return kCLUTErrNoModel;
    const SPECTRAL_LEVEL& lv = fSpectralLevels[level];
    const G_COLOR* entries = fTarget->mEntries;
    const int32_t start = fTarget->mLevelStart[level];
    const int32_t strides[3] = {entries[start].axisRuns[0], entries[start].axisRuns[1], entries[start].axisRuns[2]};
    const int16_t n = lv.n;

    CMYCell cell;
    locateCMY(entries, start, strides, n, *query, &cell);
    const int32_t c = cell.index[0], m = cell.index[1], y = cell.index[2];
    const float fC = cell.fraction[0], fM = cell.fraction[1], fY = cell.fraction[2];
    const int32_t c1 = std::min(c + 1, n - 1), m1 = std::min(m + 1, n - 1), y1 = std::min(y + 1, n - 1);

    const int values = std::max(fSpectralValues, 1);
    // Every group reads its surfaces at the same three positions.
    const Surface::Weights atMY = Surface::mWeightsAt(fM, fY), atCY = Surface::mWeightsAt(fC, fY),
                           atCM = Surface::mWeightsAt(fC, fM);
    for (int32_t g = 0; g < fSurfacesPerSlice; ++g) {
        const struct {
            Surface* surface;
            float weight;
            const Surface::Weights& at;
            int32_t col, row;
        } reads[6] = {{lv.cSurfaces[c + n * g], 1 - fC, atMY, m, y}, {lv.cSurfaces[c1 + n * g], fC, atMY, m, y},
                      {lv.mSurfaces[m + n * g], 1 - fM, atCY, c, y}, {lv.mSurfaces[m1 + n * g], fM, atCY, c, y},
                      {lv.ySurfaces[y + n * g], 1 - fY, atCM, c, m}, {lv.ySurfaces[y1 + n * g], fY, atCM, c, m}};
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (const auto& r : reads) {
            POINT_3D p;
            if (const int16_t err = r.surface->mBezierPoint(r.at, r.col, r.row, &p))
                return err;
            addScaled(sum, p, r.weight);
        }
        for (int j = 0; j < 3 && 3 * g + j < values; ++j)
            query->spectrum.values[3 * g + j] = sum[j] / 3.0f;
    }
    query->spectrum.start = entries[0].spectrum.start;
    query->spectrum.end = entries[0].spectrum.end;
    query->spectrum.interval = entries[0].spectrum.interval;
    return 0;
}

int16_t CLUT_Data::mInterpolate_S_sp(G_COLOR* query)
{
    if (!query || !fTarget || !fSpectralLevels || fNumSpectralLevels < 1)
        return kCLUTErrNoModel;
    const bool cmyk = fTarget->mDeviceSpace == kSigCMYK;
    const int levels = fNumSpectralLevels;
    const float* levelK = fTarget->mLevelK;
    float K = query->device[3];

    int b = 0;
    if (cmyk && levels >= 2) {
        // Below the lightest level the lightest level answers, never the darkest.
        if (!(K >= levelK[0]))
            K = levelK[0];
        b = levels - 1;
        for (int i = 0; i + 1 < levels; ++i)
            if (levelK[i] <= K && K <= levelK[i + 1]) {
                b = i;
                break;
            }
    }
    if (const int16_t err = mInterpolate_S_sp_CMY(query, int16_t(b)))
        return err;
    if (!cmyk || b + 1 >= levels)
        return 0;

    G_COLOR upper = *query;
    if (const int16_t err = mInterpolate_S_sp_CMY(&upper, int16_t(b + 1)))
        return err;
    const double span = double(levelK[b + 1]) - double(levelK[b]);
    const double wLow = (double(levelK[b + 1]) - K) / span;
    const double wHigh = (double(K) - levelK[b]) / span;
    for (int i = 0; i < fSpectralValues; ++i)
        query->spectrum.values[i] = wLow * query->spectrum.values[i] + wHigh * upper.spectrum.values[i];
    return 0;
}

void CLUT_Data::mDispose_TargetSurfaces_4D()
{
    const uint64_t count = uint64_t(std::max<int16_t>(fKLevels, 0)) * uint64_t(std::max<int16_t>(fGridSize, 0));
    disposeSurfaceArray(fCSurfaces, count);
    disposeSurfaceArray(fMSurfaces, count);
    disposeSurfaceArray(fYSurfaces, count);
    fGridSize = 0;
    fKLevels = 0;
}

void CLUT_Data::mDispose_TargetSurfaces()
{
    if (fSpectralLevels) {
        for (int l = 0; l < fNumSpectralLevels; ++l) {
            SPECTRAL_LEVEL& level = fSpectralLevels[l];
            const uint64_t count = uint64_t(std::max<int16_t>(level.n, 0)) * uint64_t(fSurfacesPerSlice);
            disposeSurfaceArray(level.cSurfaces, count);
            disposeSurfaceArray(level.mSurfaces, count);
            disposeSurfaceArray(level.ySurfaces, count);
        }
        delete[] fSpectralLevels;
        fSpectralLevels = nullptr;
    }
    fNumSpectralLevels = 0;
    fSurfacesPerSlice = 1;
    fSpectralValues = 0;
}

void CLUT_Data::mDispose()
{
    delete[] fWorkIn;
    delete[] fWorkOut;
    delete fBlackGen;
    delete fGamut;
    fWorkIn = fWorkOut = nullptr;
    fBlackGen = nullptr;
    fGamut = nullptr;
    mDispose_TargetSurfaces_4D();
    mDispose_TargetSurfaces();
}
