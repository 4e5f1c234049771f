// A paper library of 5,000 papers: the library file read into the paper list and the papers
// combo filled from it (its rows' records made, the combo given them, the image's paper
// selected and the other branches collapsed). Prints the median and the best of several
// runs beside the goal (100 ms) as a ratio (below 1 meets it), with the combo in a layer
// master's objects layer (nothing is painted).
#include "benchSupport.h"
#include "overlayBench.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "viewer/core/qorViewer.h"
#include "viewer/panels/papersSubstrates.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPapers = 5000;
constexpr int kRuns = 9;
constexpr double kGoalMs = 100.0;

} // namespace

int main()
{
    char folder[] = "/tmp/lumivane_paper_library_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string path = bench::writeLibrary(std::string(folder) + "/Big Papers__paperLib.xml", kPapers, [](int i) {
        return "Paper " + std::to_string(1000 + i) + (i % 3 == 0 ? " Gloss" : " Matte");
    });

    auto master = bench::frameMaster(800, 600);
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
        const double start = bench::nowMs();
        std::vector<paperDef> defs = {{"None", "None", "0", false}};
        if (appendPaperLibrary(defs, path, "Big Papers__paperLib") != kPapers)
            return 1;
        reads.push_back(bench::nowMs() - start);
        double mark = bench::nowMs();
        listComboFill fill = papersComboFill(defs, "Paper 5998 Matte");
        describes.push_back(bench::nowMs() - mark);
        mark = bench::nowMs();
        combo->setData(fill.description);
        combo->setRecords(std::move(fill.rows), qorUIObjectListView::entryRowShape(fill.rowShape), "dark grey");
        gives.push_back(bench::nowMs() - mark);
        mark = bench::nowMs();
        combo->selectItem(fill.selected, false);
        selects.push_back(bench::nowMs() - mark);
        mark = bench::nowMs();
        combo->collapseAllBranchesExceptSelectedOne();
        combo->buildFilteredList();
        collapses.push_back(bench::nowMs() - mark);
        fills.push_back(bench::nowMs() - start);
        items = defs.size();
    }
    std::printf("paper library of %d papers, %d runs (%zu entries)\n", kPapers, kRuns, items);
    bench::reportAgainstGoal("read and the papers combo filled", fills, kGoalMs);
    bench::reportAgainstGoal("  of which the file read into the list", reads, kGoalMs);
    bench::reportAgainstGoal("  of which the records made", describes, kGoalMs);
    bench::reportAgainstGoal("  of which the combo given it", gives, kGoalMs);
    bench::reportAgainstGoal("  of which the selection", selects, kGoalMs);
    bench::reportAgainstGoal("  of which the branches collapsed", collapses, kGoalMs);
    combo->term();
    std::filesystem::remove_all(folder);
    return 0;
}
