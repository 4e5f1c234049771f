// Filling the colour-library widget's colour list from a library text of 5,000 colours:
// the text decoded and parsed into rows, the rows written by the arguments of their
// descriptions (as the widget writes them) and given to a list view, which rebuilds its
// filtered list and selects the first row, as a library choice does; the list builds a row
// when it comes into view. The rows are written without render textures, as the widget
// writes them, so no GL context is needed. Prints the median and the minimum of several
// fills in milliseconds.
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiBuilder.h"
#include "widgets/colorsListWidget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kWidth = 800, kHeight = 600, kColours = 5000, kRuns = 15;

std::string libraryText()
{
    std::string xml = "<list>";
    for (int i = 0; i < kColours; ++i)
        xml +=
            "<p n='Colour " + std::to_string(i) + "' c='" + std::to_string((i * 2654435761u) & 0xffffff) + "' o='1'/>";
    return Base64::encode(xml + "</list>");
}

} // namespace

int main()
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mViewportRect = {0, 0, double(kHeight), double(kWidth)};
    master->mOwnViewport.mViewport = master->mViewportRect;
    master->mOwnViewport.mContainer = master->mViewportRect;
    auto layer = master->createUIObjectsLayer(0);
    auto list = std::dynamic_pointer_cast<qorUIObjectListView>(layer->createUIObjectFromXml(
        "listView", "", "<root><VBox x='0' y='0' width='780' height='580' color='black'/></root>", nullptr, false));
    const std::string text = libraryText();

    std::vector<double> times, parseTimes, describeTimes;
    size_t rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> texts, values, tags;
        colorsListWidget::libraryRows(text, texts, values, tags);
        const auto parsed = std::chrono::steady_clock::now();
        uiBuilder::sDisableTextFieldTextures = true;
        auto recipes =
            uiBuilder().listRowRecipes(texts, values, tags, "100%", 20, "dark grey", "dark grey", "white", 12);
        const auto described = std::chrono::steady_clock::now();
        list->setRows(std::move(recipes));
        list->buildFilteredList();
        list->selectItem(0, false);
        uiBuilder::sDisableTextFieldTextures = false;
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count());
        parseTimes.push_back(std::chrono::duration<double, std::milli>(parsed - start).count());
        describeTimes.push_back(std::chrono::duration<double, std::milli>(described - parsed).count());
        rows = texts.size();
    }
    std::sort(times.begin(), times.end());
    std::printf("colour list filled from a library of %zu colours, %d fills\n", rows, kRuns);
    std::printf("median %.2f ms, minimum %.2f ms (goal: under 100 ms)\n", times[times.size() / 2], times.front());
    std::sort(parseTimes.begin(), parseTimes.end());
    std::sort(describeTimes.begin(), describeTimes.end());
    std::printf("of which: decode and parse median %.2f ms, rows written median %.2f ms, the rest setting the "
                "rows\n",
                parseTimes[parseTimes.size() / 2], describeTimes[describeTimes.size() / 2]);
    list->term();
    return 0;
}
