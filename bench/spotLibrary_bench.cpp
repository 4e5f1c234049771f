// A spot-colour library of 5,000 colours: the library file read into the picker's list
// (the file parsed, its rows written and the list given them), and one search keystroke
// (the filter set and the shown rows chosen again). Prints the median and the best of
// several runs of each beside its goal (100 ms and 20 ms) as a ratio (below 1 meets it),
// with the picker's list view in a layer master's objects layer (nothing is painted).
#include "benchSupport.h"
#include "overlayBench.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "viewer/panels/spotLibraries.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kColours = 5000;
constexpr int kRuns = 9;
constexpr double kReadGoalMs = 100.0;
constexpr double kSearchGoalMs = 20.0;

} // namespace

int main()
{
    char folder[] = "/tmp/lumivane_spot_library_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string path = bench::writeLibrary(
        std::string(folder) + "/Big.xml", kColours,
        [](int i) { return "PANTONE " + std::to_string(1000 + i) + (i % 3 == 0 ? " C" : " U"); }, " o='1'");

    auto master = bench::frameMaster(800, 600);
    auto layer = master->createUIObjectsLayer(0);
    auto list = std::dynamic_pointer_cast<qorUIObjectListView>(layer->createUIObjectFromXml(
        "listView", "pantoneColorsList",
        qorUIObjectsLayer::makeColorListView("0", "0", 424, 326, 24, "dark grey", {}, {}, "rgb(25%,25%,25%)",
                                             "rgb(35%,35%,35%)", "white", 0, 0),
        nullptr, false));
    if (!list) {
        std::fprintf(stderr, "no list view\n");
        return 1;
    }

    std::vector<double> reads, parses, searches;
    size_t shown = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double start = bench::nowMs();
        const auto rows = spotLibraryRows(path);
        if (!rows)
            return 1;
        parses.push_back(bench::nowMs() - start);
        list->setData(*rows);
        list->buildFilteredList();
        reads.push_back(bench::nowMs() - start);

        list->setFilter("");
        list->buildFilteredList();
        const double typed = bench::nowMs();
        list->setFilter("MTA="); // "10": one more keystroke after "1"
        list->buildFilteredList();
        searches.push_back(bench::nowMs() - typed);
        shown = static_cast<size_t>(list->shownItemCount());
    }
    std::printf("spot library of %d colours, %d runs (%zu rows shown after the search)\n", kColours, kRuns, shown);
    bench::reportAgainstGoal("read into the list", reads, kReadGoalMs);
    bench::reportAgainstGoal("  of which the file read into rows", parses, kReadGoalMs);
    bench::reportAgainstGoal("one search keystroke", searches, kSearchGoalMs);
    list->term();
    std::filesystem::remove_all(folder);
    return 0;
}
