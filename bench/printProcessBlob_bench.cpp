// The print-process curve blob of a 64-channel image (256-value curves): built from a
// process with a curve of its own for every channel, digested, parsed and turned into the
// view's transfer tables, as the image set-up's print-process step does. Prints the blob's
// size and the median and fastest time of the whole round and of each part.
// Usage: printProcessBlob_bench [rounds, default 200]
#include "server/qorPrintProcess.h"
#include "tools/hashling/hashling.h"
#include "viewer/core/qorImgData.h"
#include "viewer/printing/printProcessBlob.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 64;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    // A process with a whole-image curve and a gain curve of its own for every channel.
    qorPrintProcess process;
    process.mName = "Bench";
    std::vector<std::string> names;
    for (int c = 0; c < kChannels; ++c)
        names.push_back(c < 4 ? std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}[size_t(c)]
                              : "Spot " + std::to_string(c));
    process.mCurves["All"] = "1|1|50|55|100|100|";
    for (int c = 0; c < kChannels; ++c) {
        std::vector<qorFlexoEntry> nodes;
        for (int x = 1; x <= 100; x += 3)
            nodes.push_back({float(x), std::min(100.0f, float(x) * (1.0f + float(c) / 200.0f) + 0.37f)});
        nodes.push_back({100, 100});
        process.mCurves[printProcessChannelKey(c, names[size_t(c)])] = qorPrintProcess::makeProcessDataString(nodes);
    }

    std::vector<double> total, build, digest, parse, tables;
    size_t blobSize = 0;
    std::string lastDigest;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        std::string blob;
        appendLut2Blob(blob, 0, 0, 0, process.getLutCurve4Channel("All"));
        for (int c = 0; c < kChannels; ++c) {
            const bool spot = printProcessChannelIsSpot(c, names[size_t(c)], 4, {0, 1, 2, 3});
            appendLut2Blob(blob, c + 1, spot ? -1 : c + 1, spot ? c + 1 : -1,
                           process.getLutCurve4Channel(printProcessChannelKey(c, names[size_t(c)])));
        }
        build.push_back(msSince(t0));
        auto t1 = std::chrono::steady_clock::now();
        lastDigest = hashling::MD5FromString(blob);
        digest.push_back(msSince(t1));
        t1 = std::chrono::steady_clock::now();
        std::vector<processLUT> curves;
        extractLUTsFromBlob(blob, curves);
        parse.push_back(msSince(t1));
        t1 = std::chrono::steady_clock::now();
        const transferMaps maps = buildTransferMaps(curves, kChannels, 5);
        tables.push_back(msSince(t1));
        total.push_back(msSince(t0));
        blobSize = blob.size();
        if (!maps.process || !maps.spot || curves.size() != size_t(kChannels + 1)) {
            std::fprintf(stderr, "the blob did not turn into tables\n");
            return 1;
        }
    }
    std::printf("blob: %d channels, %zu bytes, digest %s, %d rounds\n", kChannels, blobSize, lastDigest.c_str(),
                rounds);
    std::printf("build  median %.3f ms  fastest %.3f ms\n", median(build),
                *std::min_element(build.begin(), build.end()));
    std::printf("digest median %.3f ms  fastest %.3f ms\n", median(digest),
                *std::min_element(digest.begin(), digest.end()));
    std::printf("parse  median %.3f ms  fastest %.3f ms\n", median(parse),
                *std::min_element(parse.begin(), parse.end()));
    std::printf("tables median %.3f ms  fastest %.3f ms\n", median(tables),
                *std::min_element(tables.begin(), tables.end()));
    std::printf("whole  median %.3f ms  fastest %.3f ms (goal: under 5 ms)\n", median(total),
                *std::min_element(total.begin(), total.end()));
    return 0;
}
