// Painting one markup layer as the overlay does every frame: 20 pencils of 5,000 points,
// 50 rectangles and 20 measures on an off-screen 1920 x 1080 EGL frame. Beside it, the
// reference: the same line segments sent to GL as plain, precomputed vertices. The layer
// keeps the pictures of its line items between paints; its first paint draws every item
// and is timed alone, then the repaints of an unchanged layer, and beside them the same
// repaints with the picture cache off (every item drawn each frame). Prints milliseconds
// per paint and the ratios.
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorMarkupPaintCache.h"
#include "glBenchSupport.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kWidth = 1920, kHeight = 1080, kFrames = 30;

double processCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Milliseconds per paint, and the CPU time all the process's threads spent on it (the
// rasterizer's threads included): the second does not depend on how many cores are free.
struct Cost {
    double wall = 0, cpu = 0;
};

// Paints kFrames frames. Unless finishEach, GL may gather several frames before it draws
// them; finishEach waits for every frame, as a window showing each frame does.
template <class Paint>
Cost costPerPaint(Paint paint, bool finishEach = false)
{
    paint();
    glFinish();
    const double cpuStart = processCpuMilliseconds();
    const double wall = bench::millisecondsPerFrame(kFrames, [&] {
        paint();
        if (finishEach)
            glFinish();
    });
    return {wall, (processCpuMilliseconds() - cpuStart) / kFrames};
}

template <class Paint>
double millisecondsPerPaint(Paint paint)
{
    return costPerPaint(paint).wall;
}

} // namespace

int main()
{
    lumivane_test::EglOffscreenContext context(kWidth, kHeight);
    if (!bench::contextReady(context))
        return 1;
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->setViewTransform(0, 0, kWidth, kHeight, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    auto layer = master->createAnnotationLayer(0);
    layer->createAnnotationNode(std::string("1"));
    auto node = layer->mCurrentNode.lock();
    const qorRect frame{0, 0, double(kHeight), double(kWidth)};
    std::vector<float> reference; // x0, y0, x1, y1 in view pixels
    const auto add = [&](const std::shared_ptr<qorAnnotationBase>& item) {
        item->mOwnViewport.mViewport = item->mOwnViewport.mContainer = frame;
        item->mType = "x";
        node->mItems.push_back(item);
    };

    // Pencils: wandering strokes over the frame.
    for (int p = 0; p < 20; ++p) {
        auto pencil = std::make_shared<qorAnnotationPencil>(master, node);
        pencil->mColor = {1, 0, 0, 1};
        pencil->mLineThickness = 2;
        pencil->newLine();
        for (int i = 0; i < 5000; ++i) {
            const float t = float(i) / 5000;
            const qorVector2 point{float(100 + 80 * p) + 300 * std::sin(t * 37 + p),
                                   540 + 400 * std::cos(t * 23 + 2 * p)};
            if (i > 0) {
                const qorVector2 last = pencil->currentLine().back();
                reference.insert(reference.end(), {last.x, last.y, point.x, point.y});
            }
            pencil->addPoint(point);
        }
        add(pencil);
    }
    // Rectangles and measures in a grid.
    for (int i = 0; i < 70; ++i) {
        const float x = float(40 + (i % 10) * 185), y = float(40 + (i / 10) * 145);
        std::shared_ptr<qorAnnotationShape> shape;
        if (i < 50)
            shape = std::make_shared<qorAnnotationRectangle>(master, node);
        else
            shape = std::make_shared<qorAnnotationMeasure>(master, node);
        shape->init(qorRect{y, x, y + 120, x + 160});
        shape->mColor = {0, 1, 0, 1};
        shape->mLineThickness = 2;
        add(shape);
        reference.insert(reference.end(), {x, y, x + 160, y, x + 160, y, x + 160, y + 120, x + 160, y + 120, x, y + 120,
                                           x, y + 120, x, y});
        if (i >= 50)
            reference.insert(reference.end(), {x, y, x + 160, y + 120});
    }
    glViewport(0, 0, kWidth, kHeight);

    // The first paint: nothing kept yet, every item drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    const auto paintOnce = [&] {
        layer->containerPaint();
        glFinish();
    };
    const double first = bench::millisecondsOf(paintOnce);
    // The second: the pictures are made.
    const double second = bench::millisecondsOf(paintOnce);
    const int firstRedraws = layer->paintCache().redraws();
    const Cost markupsCost = costPerPaint([&] { layer->containerPaint(); });
    const double markups = markupsCost.wall;
    const Cost finished = costPerPaint([&] { layer->containerPaint(); }, true);
    const bool kept = layer->paintCache().redraws() == firstRedraws;
    // LUMIVANE_BENCH_FRAME=file keeps the layer's last frame as a binary PPM, to compare
    // the pixels of two builds.
    if (const char* path = std::getenv("LUMIVANE_BENCH_FRAME")) {
        std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        if (FILE* out = std::fopen(path, "wb")) {
            std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
            for (int row = kHeight - 1; row >= 0; --row)
                std::fwrite(pixels.data() + size_t(row) * kWidth * 3, 1, size_t(kWidth) * 3, out);
            std::fclose(out);
        }
    }
    const auto frameRgb = [] {
        std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<unsigned char> cachedFrame = frameRgb();
    // Repaints that each follow a change (a rectangle's colour back and forth): every item
    // is drawn each frame, as while a markup is being edited or the view scrolled.
    int changes = 0;
    const int redrawsBefore = layer->paintCache().redraws();
    const Cost changedCost = costPerPaint([&] {
        node->mItems[20]->mColor = (++changes % 2) ? qorVector4{0, 0.9f, 0, 1} : qorVector4{0, 1, 0, 1};
        layer->containerPaint();
    });
    const double changed = changedCost.wall;
    const int changedRedraws = layer->paintCache().redraws() - redrawsBefore;
    // The last changing frame beside the same items all drawn.
    const auto differences = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        std::pair<size_t, int> found{0, 0};
        for (size_t i = 0; i < a.size(); ++i) {
            const int d = std::abs(int(a[i]) - int(b[i]));
            found.first += d != 0;
            found.second = std::max(found.second, d);
        }
        return found;
    };
    const std::vector<unsigned char> changingFrame = frameRgb();
    qorMarkupPaintCache::sEnabled = false;
    glClear(GL_COLOR_BUFFER_BIT);
    layer->containerPaint();
    qorMarkupPaintCache::sEnabled = true;
    const auto changingDiffers = differences(changingFrame, frameRgb());
    node->mItems[20]->mColor = {0, 1, 0, 1};
    layer->containerPaint();
    qorMarkupPaintCache::sEnabled = false;
    const double uncached = millisecondsPerPaint([&] { layer->containerPaint(); });
    qorMarkupPaintCache::sEnabled = true;
    // How far the kept pictures' frame is from every item drawn: rounding of the blends.
    const std::vector<unsigned char> drawnFrame = frameRgb();
    int largest = 0;
    size_t differing = 0;
    for (size_t i = 0; i < drawnFrame.size(); ++i) {
        const int d = std::abs(int(cachedFrame[i]) - int(drawnFrame[i]));
        largest = std::max(largest, d);
        differing += d != 0;
    }
    // The floor: a frame that only clears.
    const double empty = millisecondsPerPaint([] {});
    // A frame that is cleared, has one point drawn (so that the clear is carried out) and
    // is waited for: what every shown frame costs before anything is painted on it.
    const Cost emptyFinished = costPerPaint(
        [] {
            glBegin(GL_POINTS);
            glVertex2f(0, 0);
            glEnd();
        },
        true);
    const double plain = millisecondsPerPaint([&] {
        glLineWidth(2);
        glColor4f(1, 0, 0, 1);
        glBegin(GL_LINES);
        for (size_t i = 0; i + 3 < reference.size(); i += 4) {
            glVertex3f(2 * reference[i] / kWidth - 1, 2 * (kHeight - reference[i + 1]) / kHeight - 1, 0);
            glVertex3f(2 * reference[i + 2] / kWidth - 1, 2 * (kHeight - reference[i + 3]) / kHeight - 1, 0);
        }
        glEnd();
    });
    std::printf("markup layer paint, %d x %d, 20 pencils of 5000 points, 50 rectangles, 20 measures\n", kWidth,
                kHeight);
    std::printf("markup layer, first paint:    %.3f ms (every item drawn)\n", first);
    std::printf("markup layer, second paint:   %.3f ms (%d pictures made)\n", second, firstRedraws);
    std::printf("markup layer:                 %.3f ms per paint%s (%.1f ms of CPU over all threads)\n", markups,
                kept ? "" : " (pictures remade on repaints)", markupsCost.cpu);
    std::printf("markup layer, each finished:  %.3f ms per paint (%.1f ms of CPU); a frame with one point, "
                "finished: %.3f ms (%.1f ms of CPU)\n",
                finished.wall, finished.cpu, emptyFinished.wall, emptyFinished.cpu);
    std::printf("markup layer, changing:       %.3f ms per paint (%d pictures made in %d paints; %.1f ms of CPU)\n",
                changed, changedRedraws, changes, changedCost.cpu);
    std::printf("markup layer, cache off:      %.3f ms per paint\n", uncached);
    std::printf("kept frame against every item drawn: %zu channel values differ, by at most %d\n", differing, largest);
    std::printf("changing frame against every item drawn: %zu channel values differ, by at most %d\n",
                changingDiffers.first, changingDiffers.second);
    std::printf("an empty frame (clear only):  %.3f ms per paint\n", empty);
    std::printf("the same lines plain:         %.3f ms per paint (%zu segments)\n", plain, reference.size() / 4);
    std::printf("ratio layer/plain: %.2f, cache off/plain: %.2f\n", plain > 0 ? markups / plain : 0.0,
                plain > 0 ? uncached / plain : 0.0);
    master->term();
    return 0;
}
