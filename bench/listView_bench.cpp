// Painting a list view of 100 rows against one of 100,000 rows, both scrolled half way,
// on an offscreen EGL context. Only the rows in the visible window are drawn, so the two
// should cost about the same. Prints milliseconds per paint and the ratio.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>

#include <chrono>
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
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT);
        list->onPaintOpenGLContext();
    }
    glFinish();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kFrames;
}

} // namespace

int main()
{
    lumivane_test::EglOffscreenContext context(kWidth, kHeight);
    if (!context.ok()) {
        std::fprintf(stderr, "no offscreen GL context: %s\n", context.error().c_str());
        return 1;
    }
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mViewportRect = {0, 0, double(kHeight), double(kWidth)};
    master->mOwnViewport.mViewport = master->mViewportRect;
    master->mOwnViewport.mContainer = master->mViewportRect;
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
