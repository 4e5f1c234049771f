// A panel of text elements repainted with their lines drawn from the lines' textures, beside
// the same lines drawn by the font glyph by glyph (one pixel copy per glyph), on an offscreen
// EGL context. Rounds alternate between the two; prints the median and the minimum
// milliseconds per repaint of each and the ratio of the medians.
#include "qor_overdraw/qorLayerMaster.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glTestSupport.h"
#include "textPanelFields.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace text_bench;

const int kFramesPerRound = 10, kRounds = 7;

double millisecondsPerRepaint(const std::function<void()>& repaint)
{
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFramesPerRound; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT);
        repaint();
    }
    glFinish();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kFramesPerRound;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    lumivane_test::EglOffscreenContext context(kWidth, kHeight);
    if (!context.ok()) {
        std::fprintf(stderr, "no offscreen GL context: %s\n", context.error().c_str());
        return 1;
    }
    auto master = makePanelMaster();
    auto fields = makePanel(master, 12, false);
    for (auto& field : fields) // the first paint lays the lines out and makes their textures
        field->render();

    const auto fromTextures = [&] {
        for (auto& field : fields)
            field->render();
    };
    // The reference: every line of the same layout drawn by the font, glyph by glyph.
    const auto glyphByGlyph = [&] {
        qorApplyViewport(master->mOwnViewport);
        for (auto& field : fields) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glColor4f(field->mColor.x, field->mColor.y, field->mColor.z, 1);
            for (const auto& cell : field->renderCache().cells) {
                glRasterPos2f(cell.rasterX, cell.rasterY);
                glPixelZoom(1, 1);
                cell.font->Render(cell.text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
            }
        }
    };
    std::vector<double> textures, glyphs;
    for (int round = 0; round < kRounds; ++round) {
        textures.push_back(millisecondsPerRepaint(fromTextures));
        glyphs.push_back(millisecondsPerRepaint(glyphByGlyph));
    }
    size_t lines = 0;
    for (auto& field : fields)
        lines += field->renderCache().cells.size();
    std::printf("text panel of %d elements, %zu lines, %d rounds of %d repaints\n", kRows * kColumns, lines, kRounds,
                kFramesPerRound);
    std::printf("lines from textures:  median %.3f ms, min %.3f ms per repaint\n", median(textures),
                *std::min_element(textures.begin(), textures.end()));
    std::printf("glyph by glyph (ref): median %.3f ms, min %.3f ms per repaint\n", median(glyphs),
                *std::min_element(glyphs.begin(), glyphs.end()));
    std::printf("ratio glyph by glyph / textures: %.2f\n", median(glyphs) / median(textures));
    return 0;
}
