// Speed of the two conversions every colour in a proof or a validation passes through:
// XYZ2Lab and CIEDE2000, each over 10 million colours per iteration.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Profiling/deltaE.h"
#include "Profiling/xyz.h"

namespace {

constexpr size_t kColours = 10'000'000;

// Built on the first call and kept for the life of the process, so repeated calls of the benchmark
// reuse one set. The fixed seed gives the same colours in each run.
const std::vector<XYZCol>& xyzColours()
{
    static const std::vector<XYZCol> colours = [] {
        std::mt19937 rng(20261216);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<XYZCol> v(kColours);
        for (auto& c : v)
            c = {unit(rng) * 96.42f, unit(rng) * 100.0f, unit(rng) * 82.49f};
        return v;
    }();
    return colours;
}

// The lowest bit of the seed picks the slot: seed 1 goes to sets[1], seed 2 to sets[0]. Two seeds
// of the same parity would share whichever set was filled first, so different colours need one odd
// and one even seed.
const std::vector<LABCol>& labColours(unsigned seed)
{
    static std::vector<LABCol> sets[2];
    std::vector<LABCol>& v = sets[seed & 1];
    if (v.empty()) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> L(0.0f, 100.0f);
        std::uniform_real_distribution<float> ab(-100.0f, 100.0f);
        v.resize(kColours);
        // Braced initialisers are evaluated left to right, so L is drawn before the two ab values
        // and the sequence stays repeatable.
        for (auto& c : v)
            c = {L(rng), ab(rng), ab(rng)};
    }
    return v;
}

void BM_XYZ2Lab(benchmark::State& state)
{
    const auto& in = xyzColours();
    std::vector<LABCol> out(kColours);
    for (auto _ : state) {
        for (size_t i = 0; i < kColours; ++i)
            XYZ2Lab(in[i], &out[i]);
        // Handing out the pointer and then declaring all memory touched makes the compiler keep
        // the stores to out, which nothing else reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kColours));
}
BENCHMARK(BM_XYZ2Lab)->Unit(benchmark::kMillisecond);

// CIEDE2000 between the two sets of Lab colours: `each(first, second, i)` for every pair, then
// `keep()` so that the results are not optimised away.
template <class Each, class Keep>
void runDeltaE(benchmark::State& state, Each each, Keep keep)
{
    // Fetched before the timed loop, so generating the 20 million colours on first use is not
    // measured.
    const auto& first = labColours(1);
    const auto& second = labColours(2);
    for (auto _ : state) {
        for (size_t i = 0; i < kColours; ++i)
            each(first[i], second[i], i);
        keep();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kColours));
}

void BM_DeltaE2000(benchmark::State& state)
{
    std::vector<float> out(kColours);
    runDeltaE(
        state, [&](const LABCol& a, const LABCol& b, size_t i) { out[i] = DeltaE2000(a, b, nullptr); },
        [&] { benchmark::DoNotOptimize(out.data()); });
}
BENCHMARK(BM_DeltaE2000)->Unit(benchmark::kMillisecond);

void BM_DeltaE2000WithParts(benchmark::State& state)
{
    // The sum runs on across iterations without a reset, since it serves only to give the results
    // a use.
    std::vector<LCHCol> parts(kColours);
    float sum = 0.0f;
    runDeltaE(
        state, [&](const LABCol& a, const LABCol& b, size_t i) { sum += DeltaE2000(a, b, &parts[i]); },
        [&] { benchmark::DoNotOptimize(sum); });
}
BENCHMARK(BM_DeltaE2000WithParts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
