// A spot-colour library of 5,000 colours: the library file read into the picker's list
// (the file parsed, its rows written and the list given them), and one search keystroke
// (the filter set and the shown rows chosen again). Prints the median and the best of
// several runs of each beside its goal (100 ms and 20 ms) as a ratio (below 1 meets it),
// with the picker's list view in a layer master's objects layer (nothing is painted).
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "viewer/panels/spotLibraries.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kColours = 5000;
constexpr int kRuns = 9;
constexpr double kReadGoalMs = 100.0;
constexpr double kSearchGoalMs = 20.0;

double now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void report(const char* what, std::vector<double> runs, double goal)
{
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    std::printf("%-40s median %8.3f ms  min %8.3f ms  goal %6.1f ms  ratio %.3f\n", what, median, runs.front(), goal,
                median / goal);
}

} // namespace

int main()
{
    char folder[] = "/tmp/lumivane_spot_library_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string file = "<?xml version='1.0' encoding='UTF-8'?><library>";
    for (int i = 0; i < kColours; ++i)
        file += "<p n='PANTONE " + std::to_string(1000 + i) + (i % 3 == 0 ? " C" : " U") + "' c='" +
                std::to_string((i * 2654435761u) & 0xffffff) + "' o='1'/>";
    file += "</library>";
    const std::string path = std::string(folder) + "/Big.xml";
    std::ofstream(path) << file;

    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mViewportRect = {0, 0, 600, 800};
    master->mOwnViewport.mViewport = master->mViewportRect;
    master->mOwnViewport.mContainer = master->mViewportRect;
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
        const double start = now();
        const auto rows = spotLibraryRows(path);
        if (!rows)
            return 1;
        parses.push_back(now() - start);
        list->setData(*rows);
        list->buildFilteredList();
        reads.push_back(now() - start);

        list->setFilter("");
        list->buildFilteredList();
        const double typed = now();
        list->setFilter("MTA="); // "10": one more keystroke after "1"
        list->buildFilteredList();
        searches.push_back(now() - typed);
        shown = static_cast<size_t>(list->shownItemCount());
    }
    std::printf("spot library of %d colours, %d runs (%zu rows shown after the search)\n", kColours, kRuns, shown);
    report("read into the list", reads, kReadGoalMs);
    report("  of which the file read into rows", parses, kReadGoalMs);
    report("one search keystroke", searches, kSearchGoalMs);
    list->term();
    std::filesystem::remove_all(folder);
    return 0;
}
