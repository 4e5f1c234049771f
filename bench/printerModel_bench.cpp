// Speed of the printer characterisation model: one Lab query (twelve surface readings), one
// spectral query (six readings per wavelength group and K level) and the renderer's 16^4 grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "Profiling/CLUT_Data.h"

namespace {

// Nodes per ink channel: 100 * c / 8 puts them 12.5 % apart, from 0 to 100.
constexpr int kGrid = 9;
const float kBlacks[] = {0, 25, 50, 75, 100};

// A synthetic CMYK printer: Gaussian ink absorption bands over a 90 % paper, 400..700 nm.
void fillTarget(CollectData& set)
{
    // kBlacks sets the number of K levels, so the target holds 5 * 9 * 9 * 9 = 3645 entries. The
    // loops below must visit exactly as many, because e runs on through all four of them: K is
    // outermost and yellow changes fastest.
    const int n = kGrid, levels = int(std::size(kBlacks));
    set.mAllocate(levels * n * n * n);
    set.mDeviceSpace = kSigCMYK;
    set.mDeviceChannels = 4;
    set.mMeasSpace = kSigLab;
    set.mMeasChannels = 3;
    set.mHasSpectra = true;
    int e = 0;
    for (float k : kBlacks)
        for (int c = 0; c < n; ++c)
            for (int m = 0; m < n; ++m)
                for (int y = 0; y < n; ++y, ++e) {
                    G_COLOR& p = set.mEntries[e];
                    const float dv[4] = {100.0f * c / (n - 1), 100.0f * m / (n - 1), 100.0f * y / (n - 1), k};
                    for (int j = 0; j < 4; ++j)
                        p.device[j] = dv[j];
                    p.spectrum = SPECTRUM{400, 700, 10, {}};
                    // 31 samples at 10 nm steps reach from 400 to 400 + 10 * 30 = 700, matching
                    // the range given to SPECTRUM above.
                    for (int i = 0; i < 31; ++i) {
                        const double w = 400 + 10 * i;
                        auto band = [w](double centre, double width) {
                            return std::exp(-((w - centre) / width) * ((w - centre) / width));
                        };
                        // The inks add up as densities, each coloured one weighted by its band at
                        // this wavelength, while black absorbs equally everywhere. Bare paper has
                        // d = 0 and reflects 90; full black alone has d = 1.5 and leaves 90 *
                        // 10^-1.5, about 2.8.
                        const double d = dv[0] / 100 * band(640, 60) + dv[1] / 100 * band(540, 45) +
                                         dv[2] / 100 * band(450, 40) + dv[3] / 100 * 1.5;
                        p.spectrum.values[i] = 90.0 * std::pow(10.0, -d);
                    }
                    // XYZ and Lab are derived from the finished spectrum, so the Lab and the
                    // spectral model are built from the same synthetic printer.
                    Spectral2XYZLAB(p.spectrum, &p.XYZ, &p.Lab);
                }
}

// A filled target and a model with one kind of surfaces built from it. The members are destroyed
// in reverse order, so the model goes before the profile, the description and the target.
struct Built {
    CollectData target;
    PROF_STRUCTURE description;
    std::unique_ptr<ICC_PrProf_DATA> profile;
    std::unique_ptr<CLUT_Data> model;

    explicit Built(bool spectral)
    {
        fillTarget(target);
        description.colourSpace = kSigCMYK;
        int16_t err = 0;
        profile = std::make_unique<ICC_PrProf_DATA>(&description, &err);
        model = std::make_unique<CLUT_Data>(description, PROF_CREATION_FLAGS{}, &err);
        // The interpolation type is set together with the surfaces it belongs to. Callers must
        // keep to the same pairing: mInterpolate_S_sp on a model built with true,
        // mInterpolate_S_4D on one built with false.
        if (spectral) {
            model->mCreate_TargetSurfaces_sp(&target);
            model->fInterpType = cSPECTRAL;
        } else {
            model->mCreate_TargetSurfaces_4D(&target);
            model->fInterpType = cLAB;
        }
    }
};

// Queries of the model built for `spectral`, walking the device space so that no two in a row
// are near each other; `query` asks the model at `q` and keeps its answer alive.
template <class Query>
void runQueries(benchmark::State& state, bool spectral, Query query)
{
    // Built before the timed loop, so filling the target and making the surfaces do not count
    // towards the query time.
    Built built(spectral);
    G_COLOR q{};
    float v = 0.0f;
    for (auto _ : state) {
        // Restarting at 0.37 rather than 0 shifts the second pass off the first: 3.71, 7.42 and so
        // on, then 0.37, 4.08 and so on.
        v = v >= 99.0f ? 0.37f : v + 3.71f;
        q.device[0] = v;
        q.device[1] = 100.0f - v;
        q.device[2] = v * 0.5f;
        q.device[3] = v * 0.8f;
        query(*built.model, q);
    }
}

void BM_LabQuery(benchmark::State& state)
{
    runQueries(state, false, [](CLUT_Data& model, G_COLOR& q) {
        benchmark::DoNotOptimize(model.mInterpolate_S_4D(&q));
        benchmark::DoNotOptimize(q.Lab);
    });
}
BENCHMARK(BM_LabQuery);

void BM_SpectralQuery(benchmark::State& state)
{
    runQueries(state, true, [](CLUT_Data& model, G_COLOR& q) {
        benchmark::DoNotOptimize(model.mInterpolate_S_sp(&q));
        benchmark::DoNotOptimize(q.spectrum.values[0]);
    });
}
BENCHMARK(BM_SpectralQuery);

// The renderer's spectral look-up grid: 16 nodes per channel, one spectral query each.
void BM_SpectralGrid16(benchmark::State& state)
{
    Built built(true);
    G_COLOR q{};
    // 16 nodes leave 15 intervals; std::min keeps float rounding from lifting the last node above
    // 100.
    const float step = 100.0f / 15.0f;
    for (auto _ : state) {
        // One value of each answer goes into the sum, which keeps the results in use at little
        // cost. An iteration is the whole grid, 16^4 = 65,536 queries.
        double sum = 0.0;
        for (int c = 0; c < 16; ++c)
            for (int m = 0; m < 16; ++m)
                for (int y = 0; y < 16; ++y)
                    for (int k = 0; k < 16; ++k) {
                        q.device[0] = std::min(100.0f, c * step);
                        q.device[1] = std::min(100.0f, m * step);
                        q.device[2] = std::min(100.0f, y * step);
                        q.device[3] = std::min(100.0f, k * step);
                        built.model->mInterpolate_S_sp(&q);
                        sum += q.spectrum.values[15];
                    }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SpectralGrid16)->Unit(benchmark::kMillisecond);

// Building the surfaces once per target.
void BM_BuildSpectralSurfaces(benchmark::State& state)
{
    CollectData target;
    fillTarget(target);
    PROF_STRUCTURE description;
    description.colourSpace = kSigCMYK;
    int16_t err = 0;
    ICC_PrProf_DATA profile(&description, &err);
    for (auto _ : state) {
        // A fresh model for each iteration, so the surfaces never meet earlier ones. Its
        // construction and destruction are timed too; the target is filled only once, outside the
        // loop.
        CLUT_Data model(description, PROF_CREATION_FLAGS{}, &err);
        benchmark::DoNotOptimize(model.mCreate_TargetSurfaces_sp(&target));
    }
}
BENCHMARK(BM_BuildSpectralSurfaces)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
