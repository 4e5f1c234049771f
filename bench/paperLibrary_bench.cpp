// A paper library of 5,000 papers: the library file read into the paper list and the papers
// combo filled from it (its rows' records made, the combo given them, the image's paper
// selected and the other branches collapsed). Prints the median and the best of several
// runs beside the goal (100 ms) as a ratio (below 1 meets it), with the combo in a layer
// master's objects layer (nothing is painted).
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "viewer/core/qorViewer.h"
#include "viewer/panels/papersSubstrates.h"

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

constexpr int kPapers = 5000;
constexpr int kRuns = 9;
constexpr double kGoalMs = 100.0;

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
    char folder[] = "/tmp/lumivane_paper_library_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string file = "<?xml version='1.0' encoding='UTF-8'?><library>";
    for (int i = 0; i < kPapers; ++i)
        file += "<p n='Paper " + std::to_string(1000 + i) + (i % 3 == 0 ? " Gloss" : " Matte") + "' c='" +
                std::to_string((i * 2654435761u) & 0xffffff) + "'/>";
    file += "</library>";
    const std::string path = std::string(folder) + "/Big Papers__paperLib.xml";
    std::ofstream(path) << file;

    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mViewportRect = {0, 0, 600, 800};
    master->mOwnViewport.mViewport = master->mViewportRect;
    master->mOwnViewport.mContainer = master->mViewportRect;
    auto layer = master->createUIObjectsLayer(0);
    std::string comboText, label;
    qorViewer::makeComboString("papersCombo", "infos", 78, 64, "Paper Substitution:", "", "papersCombo.changedTo",
                               false, false, true, comboText, label, true);
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(
        layer->createUIObjectFromXml("comboBox", "papersCombo", comboText, nullptr, false));
    if (!combo) {
        std::fprintf(stderr, "no combo\n");
        return 1;
    }

    std::vector<double> fills, reads, describes, gives, selects, collapses;
    size_t items = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double start = now();
        std::vector<paperDef> defs = {{"None", "None", "0", false}};
        if (appendPaperLibrary(defs, path, "Big Papers__paperLib") != kPapers)
            return 1;
        reads.push_back(now() - start);
        double mark = now();
        listComboFill fill = papersComboFill(defs, "Paper 5998 Matte");
        describes.push_back(now() - mark);
        mark = now();
        combo->setData(fill.description);
        combo->setRecords(std::move(fill.rows), qorUIObjectListView::entryRowShape(fill.rowShape), "dark grey");
        gives.push_back(now() - mark);
        mark = now();
        combo->selectItem(fill.selected, false);
        selects.push_back(now() - mark);
        mark = now();
        combo->collapseAllBranchesExceptSelectedOne();
        combo->buildFilteredList();
        collapses.push_back(now() - mark);
        fills.push_back(now() - start);
        items = defs.size();
    }
    std::printf("paper library of %d papers, %d runs (%zu entries)\n", kPapers, kRuns, items);
    report("read and the papers combo filled", fills, kGoalMs);
    report("  of which the file read into the list", reads, kGoalMs);
    report("  of which the records made", describes, kGoalMs);
    report("  of which the combo given it", gives, kGoalMs);
    report("  of which the selection", selects, kGoalMs);
    report("  of which the branches collapsed", collapses, kGoalMs);
    combo->term();
    std::filesystem::remove_all(folder);
    return 0;
}
