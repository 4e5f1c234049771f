// Painting a list view of 100 rows against one of 100,000 rows, both scrolled half way,
// on an offscreen EGL context. Only the rows in the visible window are drawn, so the two
// should cost about the same. Prints milliseconds per paint and the ratio.
#include "glBenchSupport.h"
#include "overlayBench.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const int kWidth = 300, kHeight = 400, kFrames = 200;

std::shared_ptr<qorUIObjectListView> makeList(const std::shared_ptr<qorUIObjectsLayer>& layer, int rows)
{
    uiScrollbarParams bar;
    bar.x = "100%-16";
    bar.height = "100%";
    auto list = std::dynamic_pointer_cast<qorUIObjectListView>(
        layer->createUIObjectFromXml("listView", "",
                                     "<root><VBox x='0' y='0' width='280' height='380' color='black'/>" +
                                         uiBuilder().buildScrollbar(bar) + "</root>",
                                     nullptr, false));
    std::string data = "<root>";
    for (int i = 0; i < rows; ++i)
        data += "<listItem text='Proof " + std::to_string(i) + "' data='" + std::to_string(i) + "'/>";
    data += "</root>";
    list->setData(data);
    return list;
}

double millisecondsPerPaint(const std::shared_ptr<qorUIObjectListView>& list)
{
    list->onPaintOpenGLContext(); // the first paint filters, sorts and lays out
    if (list->mVScrollBar)
        list->mVScrollBar->mValue = list->mVScrollBar->mMaximum / 2;
    list->onPaintOpenGLContext();
    return bench::millisecondsPerFrame(kFrames, [&] { list->onPaintOpenGLContext(); });
}

} // namespace

int main()
{
    lumivane_test::EglOffscreenContext context(kWidth, kHeight);
    if (!bench::contextReady(context))
        return 1;
    auto master = bench::frameMaster(kWidth, kHeight);
    auto layer = master->createUIObjectsLayer(0);
    glViewport(0, 0, kWidth, kHeight);

    auto small = makeList(layer, 100);
    auto large = makeList(layer, 100000);
    const double smallMs = millisecondsPerPaint(small);
    const double largeMs = millisecondsPerPaint(large);
    std::printf("list view paints, scrolled half way, %d paints each\n", kFrames);
    std::printf("100 rows:     %.3f ms per paint (first shown row %d)\n", smallMs, small->mVScrollOffset / 24);
    std::printf("100000 rows:  %.3f ms per paint (first shown row %d)\n", largeMs, large->mVScrollOffset / 24);
    std::printf("ratio 100000/100 rows: %.2f\n", smallMs > 0 ? largeMs / smallMs : 0.0);
    small->term();
    large->term();
    return 0;
}
