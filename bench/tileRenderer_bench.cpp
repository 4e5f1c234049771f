// Speed of the CPU tile renderer: the same 2560 x 1440 pixels, in 256 x 256 tiles, to
// display RGB with one renderer per worker thread and with cmsDoTransform on the same
// threads (one per core the program may run on), for a random image and a proof-like one
// (ramps and flat areas), CMYK and six-colour. The two sides take turns round by round, so
// that both see the same load of the machine; Little CMS is timed with each of its
// transform options and the fastest is the reference. Prints the median and the minimum of
// each side and their ratios, then the pixels per second of CMYK with two spot inks through
// the spectral overprint model.
//
// After set-up the workers only read the shared maps and engines: each renderer converts
// its own cached tiles.
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "Profiling/CollectData.h"
#include "qor_2D/Bitmap.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "support/sixInkProfile.h"

namespace fs = std::filesystem;

namespace {

// The grid is 10 columns by 6 rows, 60 tiles. 1440 is no multiple of 256, so the last row starts
// at y = 1280 and is only 160 pixels high.
constexpr int32_t kWidth = 2560, kHeight = 1440, kTile = 256;
// The id ties the parts together: main() stores the display engine under it, and Workers::make()
// hands the same value to init().
constexpr uint32_t kDisplay = 0x4243;
// An odd number, so that the median figuresOf() picks is a true middle sample: index 3 of 7.
constexpr int kRounds = 7;
const char* const kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Position and size in pixels of the whole image; `id` is the key under which a renderer is given
// the tile and later asked for it.
struct Tile {
    int32_t x, y, w, h;
    std::string id;
};

// Row by row from the top left. The id holds column and row, not pixels: the tile at x = 512, y =
// 256 is "(2,1)_0". Both sides of the comparison build their list here, so index i means the same
// tile on each.
std::vector<Tile> tiles()
{
    std::vector<Tile> result;
    for (int32_t y = 0; y < kHeight; y += kTile)
        for (int32_t x = 0; x < kWidth; x += kTile)
            result.push_back({x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y),
                              "(" + std::to_string(x / kTile) + "," + std::to_string(y / kTile) + ")_0"});
    return result;
}

// Pixels of `channels` 16-bit samples: random, or ramps and flat areas like a proof.
std::vector<uint16_t> makeImage(int32_t channels, bool proofLike, uint32_t seed)
{
    std::vector<uint16_t> image(size_t(kWidth) * kHeight * size_t(channels));
    // A fixed seed gives the same samples on every run, which keeps the timings of two runs
    // comparable.
    std::mt19937 random(seed);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            uint16_t* p = &image[(size_t(y) * kWidth + size_t(x)) * size_t(channels)];
            for (int32_t c = 0; c < channels; ++c) {
                if (!proofLike) {
                    // The generator yields 32 bits; the cast keeps the low 16, so the whole range
                    // 0 to 65535 occurs.
                    p[c] = uint16_t(random());
                    continue;
                }
                // 1440 rows give bands 0 to 7. The even ones ramp channels 0 to 3 in turn with the
                // other channels at 0: band 4, for instance, ramps channel 2.
                const int32_t band = y / 180;
                // The ramp runs from 0 at x = 0 to 65535 at x = 2559. The patches below it are 320
                // pixels wide and take one of five levels up to 65532: x = 700 in band 1 gives
                // channel 2 the level (2 + 1 + 2) % 5 = 0.
                if (band % 2 == 0) // ramps of each channel across the width
                    p[c] = c == band / 2 % channels ? uint16_t(x * 65535 / (kWidth - 1)) : 0;
                else // flat patches
                    p[c] = uint16_t(((x / 320 + band + c) % 5) * 16383);
            }
        }
    return image;
}

// Cuts one tile out of the interleaved image into a bitmap of its own, marked as CMYK for four
// channels and as CMYK with spots for any other count.
Bitmap tileOf(const std::vector<uint16_t>& image, int32_t channels, const Tile& t)
{
    Bitmap tile;
    tile.setData(t.w, t.h, channels, 16, nullptr, true);
    // Copied row by row because the strides differ: the source steps by the full image width, the
    // bitmap by its own rowBytes.
    for (int32_t y = 0; y < t.h; ++y)
        std::memcpy(tile.data + size_t(y) * tile.rowBytes,
                    &image[(size_t(t.y + y) * kWidth + size_t(t.x)) * size_t(channels)],
                    size_t(t.w) * size_t(channels) * 2);
    tile.channelCount = channels;
    tile.colorType = channels == 4 ? Bitmap::kColorCMYK : Bitmap::kColorCMYKSpots;
    return tile;
}

// Runs work(thread) on every worker and returns the wall time.
template <typename Work>
double onWorkers(int32_t workers, Work work)
{
    // The clock covers starting and joining the threads too. Both sides go through this function,
    // so they bear the same cost.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    // `t` is captured by value because the loop goes on changing it while the threads run. `work`
    // can be taken by reference, since the threads are joined before the function returns.
    for (int32_t t = 0; t < workers; ++t)
        threads.emplace_back([&, t] { work(t); });
    for (std::thread& th : threads)
        th.join();
    return seconds(std::chrono::steady_clock::now() - start);
}

// One renderer per worker, set up by `setUp` on this thread, each holding its share of
// the tiles of the image.
struct Workers {
    std::vector<std::unique_ptr<TileRenderer_CPU>> renderers;
    // Indexed by worker, then by that worker's own tile count: tile i lies at [i % count][i /
    // count]. load(), round() and compare() all depend on this layout.
    std::vector<std::vector<std::unique_ptr<Bitmap>>> outputs;
    std::vector<Tile> all = tiles();
    int32_t count = 0;

    // Stops at the first renderer that fails and returns false with `outputs` still unsized, so
    // load() and round() may follow only a true result. Renderers are appended, hence one call per
    // object.
    template <typename SetUp>
    bool make(int32_t workers, SetUp setUp)
    {
        count = workers;
        for (int32_t t = 0; t < workers; ++t) {
            auto r = std::make_unique<TileRenderer_CPU>();
            if (!r->init(kDisplay) || !setUp(*r))
                return false;
            // Asks for room for the whole image, more than the share one renderer is given, even
            // with a single worker.
            r->setNumberOfInputTilesToCache(int32_t(all.size()), 0xFFFFFFFFu);
            renderers.push_back(std::move(r));
        }
        outputs.resize(size_t(workers));
        return true;
    }
    // Hands tile i to renderer i % count and appends an output bitmap for it. As the outputs are
    // appended, clearOutputs() has to run between two loads, or round() would go on filling the
    // older bitmaps.
    void load(const std::vector<uint16_t>& image, int32_t channels)
    {
        for (size_t i = 0; i < all.size(); ++i) {
            TileRenderer_CPU& r = *renderers[i % size_t(count)];
            // The images share the same tile ids, so what is cached for the previous image under
            // this id is dropped first.
            r.deleteCacheForTileWithID(all[i].id.c_str());
            r.setBitmapForTileWithID(tileOf(image, channels, all[i]), all[i].id.c_str());
            auto out = std::make_unique<Bitmap>();
            out->setData(all[i].w, all[i].h, 4, 16, nullptr, true);
            outputs[i % size_t(count)].push_back(std::move(out));
        }
    }
    // One round over every tile; false in `ok` when a tile is refused.
    double round(bool& ok)
    {
        // One char per worker and not vector<bool>, whose elements share bytes: several threads
        // write their own flag at the same time.
        std::vector<char> good(size_t(count), 1);
        const double t = onWorkers(count, [&](int32_t w) {
            // `k` counts this worker's outputs while `i` strides over the tiles. With 8 workers,
            // worker 3 renders tiles 3, 11, 19 into outputs[3][0], [1], [2].
            size_t k = 0;
            for (size_t i = size_t(w); i < all.size(); i += size_t(count)) {
                Bitmap* out = outputs[size_t(w)][k++].get();
                if (!renderers[size_t(w)]->renderTileWithIDIntoBitmap(all[i].id.c_str(), &out, false))
                    good[size_t(w)] = 0;
            }
        });
        // `ok` is only ever lowered, so one refused tile in any round still shows in the printed
        // row.
        ok = ok && std::all_of(good.begin(), good.end(), [](char g) { return g != 0; });
        return t;
    }
    // Empties the inner lists but keeps one per worker, so that load() can index them again
    // without another make().
    void clearOutputs()
    {
        for (auto& o : outputs)
            o.clear();
    }
};

// The same tiles for cmsDoTransform, from 16-bit samples to 16-bit RGBA.
struct LittleCMSTiles {
    // Declared before the buffers on purpose: members are initialised in this order, and the
    // constructor sizes `sources` and `outputs` from all.size().
    std::vector<Tile> all = tiles();
    std::vector<std::vector<uint16_t>> sources, outputs;
    LittleCMSTiles(const std::vector<uint16_t>& image, int32_t channels) : sources(all.size()), outputs(all.size())
    {
        for (size_t i = 0; i < all.size(); ++i) {
            const Bitmap tile = tileOf(image, channels, all[i]);
            for (int32_t y = 0; y < all[i].h; ++y) {
                // Appending only the samples of each row leaves out any padding of the bitmap,
                // because cmsDoTransform is given one run of w * h packed pixels.
                const auto* row = reinterpret_cast<const uint16_t*>(tile.data + size_t(y) * tile.rowBytes);
                sources[i].insert(sources[i].end(), row, row + size_t(all[i].w) * size_t(channels));
            }
            outputs[i].resize(size_t(all[i].w) * all[i].h * 4);
        }
    }
    double round(cmsHTRANSFORM transform, int32_t workers)
    {
        // The split is the one Workers::round() uses, so a worker has the same tiles on both
        // sides. The threads share one transform but write to separate buffers.
        return onWorkers(workers, [&](int32_t t) {
            for (size_t i = size_t(t); i < all.size(); i += size_t(workers))
                cmsDoTransform(transform, sources[i].data(), outputs[i].data(), cmsUInt32Number(all[i].w * all[i].h));
        });
    }
};

struct Figures {
    double median = 0, minimum = 0;
};

// Takes a copy, as it sorts, and needs at least one time. For an even count the median is the
// upper of the two middle values.
Figures figuresOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

// The transform options Little CMS offers for speed; the fastest of them is the reference.
struct Option {
    const char* name;
    cmsUInt32Number flags;
};
// The index into this table is also the index into `transforms` and `theirs` in compare().
const Option kOptions[] = {{"0", 0}, {"NOCACHE", cmsFLAGS_NOCACHE}, {"HIGHRESPRECALC", cmsFLAGS_HIGHRESPRECALC}};

// Renderer and Little CMS on the same image, round after round in turns; prints one row.
void compare(const char* label, Workers& w, cmsHPROFILE printer, cmsUInt32Number inputFormat, cmsHPROFILE display,
             const std::vector<uint16_t>& image, int32_t channels, int32_t workers)
{
    w.load(image, channels);
    LittleCMSTiles lcms(image, channels);
    // A transform that could not be created stays in the list as null, which keeps the indices in
    // step with kOptions; the loops below skip it.
    std::vector<cmsHTRANSFORM> transforms;
    for (const Option& option : kOptions)
        transforms.push_back(cmsCreateTransform(printer, inputFormat, display, TYPE_RGBA_16,
                                                INTENT_RELATIVE_COLORIMETRIC, option.flags));
    bool ok = true;
    w.round(ok); // first touches of the maps and tables
    for (cmsHTRANSFORM t : transforms)
        if (t)
            lcms.round(t, workers);
    std::vector<double> ours;
    std::vector<std::vector<double>> theirs(transforms.size());
    // All options write into the same lcms.outputs, so after the rounds these hold the pixels of
    // the last transform that exists. Its index is kept to name it beside the differences.
    size_t lastOption = 0;
    for (size_t o = 0; o < transforms.size(); ++o)
        if (transforms[o])
            lastOption = o;
    for (int r = 0; r < kRounds; ++r) {
        ours.push_back(w.round(ok));
        for (size_t o = 0; o < transforms.size(); ++o)
            if (transforms[o])
                theirs[o].push_back(lcms.round(transforms[o], workers));
    }
    // How far the renderer's pixels lie from Little CMS's (the reference option's, the last
    // round), in 8-bit display levels: the largest of the three channels per pixel.
    std::vector<double> levels;
    for (size_t i = 0; i < w.all.size(); ++i) {
        const Bitmap& mine = *w.outputs[i % size_t(w.count)][i / size_t(w.count)];
        const std::vector<uint16_t>& theirsPixels = lcms.outputs[i];
        for (int32_t y = 0; y < mine.height; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(mine.data + size_t(y) * mine.rowBytes);
            for (int32_t x = 0; x < mine.width; ++x) {
                double worst = 0;
                // Alpha is left out. 65535 / 255 = 257, so a difference of 514 in 16 bits counts
                // as 2 levels.
                for (int c = 0; c < 3; ++c)
                    worst = std::max(
                        worst,
                        std::abs(double(row[4 * x + c]) -
                                 double(theirsPixels[(size_t(y) * size_t(mine.width) + size_t(x)) * 4 + size_t(c)])) /
                            257.0);
                levels.push_back(worst);
            }
        }
    }
    // Sorted so that the 95th percentile and the maximum can be read by position: with 3686400
    // pixels the percentile is element 3502080.
    std::sort(levels.begin(), levels.end());
    double levelSum = 0;
    for (double l : levels)
        levelSum += l;
    // Only now, as the loop above still read the renderer's pixels through references into these
    // outputs.
    w.clearOutputs();
    const Figures renderer = figuresOf(ours);
    // One past the last index stands for "none found" and is tested after the loop.
    size_t best = transforms.size();
    Figures reference{1e30, 1e30};
    std::string options;
    for (size_t o = 0; o < transforms.size(); ++o) {
        if (!transforms[o])
            continue;
        const Figures f = figuresOf(theirs[o]);
        char text[96];
        std::snprintf(text, sizeof text, "%s%s %.4f", options.empty() ? "" : ", ", kOptions[o].name, f.median);
        options += text;
        // The choice goes by the median alone; the minimum printed with it belongs to the same
        // option and need not be the smallest of all options.
        if (f.median < reference.median) {
            reference = f;
            best = o;
        }
        cmsDeleteTransform(transforms[o]);
    }
    if (best == transforms.size()) {
        std::printf("%-18s no Little CMS transform\n", label);
        return;
    }
    // The ratios are renderer time over Little CMS time, so above 1 the renderer is slower: 0.030
    // s against 0.020 s prints 1.50.
    std::printf("%-18s renderer median %.4f s min %.4f s | Little CMS (%s) median %.4f s min %.4f s | ratio median "
                "%.2f min %.2f%s\n",
                label, renderer.median, renderer.minimum, kOptions[best].name, reference.median, reference.minimum,
                renderer.median / reference.median, renderer.minimum / reference.minimum, ok ? "" : " (tiles refused)");
    std::printf("%-18s   Little CMS medians by option: %s\n", "", options.c_str());
    std::printf("%-18s   difference to Little CMS (%s, last round), 8-bit levels: mean %.2f, p95 %.2f, max %.2f\n", "",
                kOptions[lastOption].name, levelSum / double(levels.size()), levels[levels.size() * 95 / 100],
                levels.back());
}

// The cores this program may run on (taskset), not all the machine has.
int32_t usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity cannot be read, the hardware count is used; that may be 0 when unknown,
    // hence the lower bound of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int32_t(std::max(1u, std::thread::hardware_concurrency()));
}

// Writes made-up spectral measurements of two spot inks and returns the path of the file, or an
// empty string on failure, which makes main() leave out the spot part.
std::string writeSpotLibrary(const fs::path& folder)
{
    CollectData data;
    // 2 inks x 3 backings x 11 tint steps (0 to 100 by 10) = 66 entries; `row` runs on through all
    // three loops and must not pass this.
    if (data.mAllocate(66) != 0)
        return {};
    int row = 0;
    for (const char* name : {"WarmRed", "CoolBlue"}) {
        const bool absorbsShort = std::strcmp(name, "WarmRed") == 0;
        for (const auto& s : {std::pair<const char*, double>{"PAPER", 90.0}, {"GREY", 40.0}, {"BLACK", 4.0}})
            for (int t = 0; t <= 100; t += 10, ++row) {
                G_COLOR& e = data.mEntries[row];
                std::strncpy(e.name, name, sizeof e.name - 1);
                const std::string control = std::string(s.first) + "_" + std::to_string(t);
                std::strncpy(e.control, control.c_str(), sizeof e.control - 1);
                // 400 to 700 nm in steps of 10 makes 31 values, the count of the loop below.
                e.spectrum = SPECTRUM{400, 700, 10, {}};
                for (int k = 0; k < 31; ++k) {
                    // WarmRed absorbs from 400 to 570 nm, CoolBlue from 550 nm up, so the two
                    // overlap at 550 to 570 nm.
                    const bool absorbed = absorbsShort ? k < 18 : k >= 15;
                    const double solid = s.second * (absorbed ? 0.1 : 0.95);
                    // Linear from the bare backing to the solid ink. On PAPER an absorbed band
                    // goes from 90 at tint 0 through 49.5 at 50 to 9 at 100.
                    e.spectrum.values[k] = s.second + (solid - s.second) * t / 100.0;
                }
            }
    }
    data.mHasSpectra = true;
    const std::string path = (folder / "SpotDefinitions.CIE").string();
    return data.mSaveSimple(path.c_str(), kSaveSampleLoc | kSaveControl | kSaveSpectra) == 0 ? path : std::string();
}

// Models each ink as a straight pull on L, a and b, scaled by its amount, from a paper of L = 95.
// All six inks at full give L = 4, a = 10, b = 45. Returning 1 tells Little CMS to go on sampling.
int32_t sixColourSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    const double pulls[6][3] = {{12, -20, -20}, {15, 35, -5}, {5, -5, 40}, {35, 0, 0}, {12, 25, 25}, {12, -25, 5}};
    double L = 95, a = 0, b = 0;
    for (int c = 0; c < 6; ++c) {
        L -= in[c] / 65535.0 * pulls[c][0];
        a += in[c] / 65535.0 * pulls[c][1];
        b += in[c] / 65535.0 * pulls[c][2];
    }
    cmsCIELab lab = {std::max(L, 0.0), a, b};
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

std::string writeSixColourProfile(const fs::path& folder)
{
    // AToB1 is the device-to-Lab table of the relative colorimetric intent, the one compare() asks
    // for.
    return lumivane_test::writeSixInkProfile(folder, 10, sixColourSampler, cmsSigAToB1Tag);
}

} // namespace

int main()
{
    // The process id in the name keeps runs at the same time out of each other's files.
    const fs::path work = fs::temp_directory_path() / ("lumivane-tile-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "data");
    // Set before any engine, renderer or thread exists, because changing the environment while
    // other threads read it is a data race.
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    const int32_t workers = usableCores();

    // Serves both sides: saved to a file for the renderer's display engine, and used as the open
    // handle for the Little CMS transforms.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const std::string displayPath = (work / "display.icc").string();
    cmsSaveProfileToFile(srgb, displayPath.c_str());
    auto* engine = new SpotColor();
    if (!engine->checkNeedsComputeLUTs(displayPath.c_str()) || !TileRenderer::SpotColorPool.store(engine, kDisplay)) {
        std::fprintf(stderr, "no display engine\n");
        return 1;
    }

    std::printf("%d x %d in %d x %d tiles, %d worker threads (the cores this runs on), %d rounds in turns\n", kWidth,
                kHeight, kTile, kTile, workers, kRounds);
    {
        cmsHPROFILE cmyk = cmsOpenProfileFromFile(kCMYKProfile, "r");
        Workers w;
        if (!cmyk || !w.make(workers, [](TileRenderer_CPU& r) {
                return r.setProfileWithPathAndID(kCMYKProfile, 1, "default_cmyk.icc_rel", true);
            })) {
            std::fprintf(stderr, "CMYK set-up failed\n");
            return 1;
        }
        // Both images go through the same renderers; compare() loads the new tiles and clears the
        // outputs at its end.
        for (const bool proofLike : {false, true})
            compare(proofLike ? "CMYK proof-like:" : "CMYK random:", w, cmyk, TYPE_CMYK_16, srgb,
                    makeImage(4, proofLike, 99), 4, workers);
        cmsCloseProfile(cmyk);
    }
    // Done after the block has ended, when its renderers are gone. The next part sets a different
    // profile under the same ID 1.
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();

    {
        const std::string six = writeSixColourProfile(work);
        cmsHPROFILE profile = cmsOpenProfileFromFile(six.c_str(), "r");
        Workers w;
        if (profile && w.make(workers, [&](TileRenderer_CPU& r) {
                r.mChannelIndices = {0, 1, 2, 3, 0, 1};
                return r.setProfileWithPathAndID(six, 1, "six_rel", true);
            })) {
            // The renderer keeps tiles of more than four channels at 8 bits: both sides get
            // the same 8-bit values.
            for (const bool proofLike : {false, true}) {
                std::vector<uint16_t> image = makeImage(6, proofLike, 6);
                // Keeps the high byte and repeats it in the low one: 0xABCD becomes 0xABAB, which
                // is exactly the 8-bit value 0xAB at 16 bits.
                for (uint16_t& v : image)
                    v = uint16_t((v >> 8) * 257);
                compare(proofLike ? "6-colour proof-like:" : "6-colour random:", w, profile, TYPE_CMYK6_16, srgb, image,
                        6, workers);
            }
        } else {
            // Unlike the CMYK part, a failure here is only reported and the run goes on.
            std::printf("6-colour profile: set-up failed\n");
        }
        if (profile)
            cmsCloseProfile(profile);
    }
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    cmsCloseProfile(srgb);

    const double pixels = double(kWidth) * kHeight;
    const fs::path kxs = fs::path(LUMIVANE_RESOURCES_DIR) / "Support" / "Profiles" / "Default" / "KXS.icc";
    const std::string library = writeSpotLibrary(work);
    if (fs::exists(kxs) && !library.empty()) {
        fs::copy_file(kxs, work / "KXS.icc", fs::copy_options::overwrite_existing);
        Workers w;
        if (w.make(workers, [&](TileRenderer_CPU& r) {
                // The spots are set only once the profile has been accepted; a failure of either
                // makes the set-up fail.
                return r.setProfileWithPathAndID((work / "KXS.icc").string(), 1, "KXS_rel", false) &&
                       r.setSpots(library, {"WarmRed", "CoolBlue"}, false);
            })) {
            // Six channels: four process inks and the two spots named above.
            w.load(makeImage(6, false, 5), 6);
            bool ok = true;
            // One round without a warm-up, so the time includes the first use of the tables. 0.1 s
            // would print as 36.9 Mpixels/s, or 4.61 per thread with 8 workers.
            const double t = w.round(ok);
            w.clearOutputs();
            std::printf("CMYK + 2 spots, spectral overprint: %.1f Mpixels/s (%.2f per thread)%s\n", pixels / t / 1e6,
                        pixels / t / 1e6 / workers, ok ? "" : " (tiles refused)");
        } else {
            std::printf("CMYK + 2 spots: set-up failed\n");
        }
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    }
    // Last of the pools, since the renderers of all three parts were set up with the engine's id.
    TileRenderer::SpotColorPool.cleanUp();
    std::error_code ec;
    // With the error code, a failed removal throws nothing and the benchmark still ends with 0.
    fs::remove_all(work, ec);
    return 0;
}
