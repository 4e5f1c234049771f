// A panel of text elements repainted with their lines drawn from the lines' textures, beside
// the same lines drawn by the font glyph by glyph (one pixel copy per glyph), on an offscreen
// EGL context. Rounds alternate between the two; prints the median and the minimum
// milliseconds per repaint of each and the ratio of the medians.
#include "qor_overdraw/qorLayerMaster.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "glBenchSupport.h"
#include "textPanelFields.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace text_bench;

const int kFramesPerRound = 10, kRounds = 7;

} // namespace

int main()
{
    PanelFrame frame;
    if (!frame.master)
        return 1;
    auto fields = makePanel(frame.master, 12, false);
    for (auto& field : fields) // the first paint lays the lines out and makes their textures
        field->render();

    const auto fromTextures = [&] {
        for (auto& field : fields)
            field->render();
    };
    // The reference: every line of the same layout drawn by the font, glyph by glyph.
    const auto glyphByGlyph = [&] {
        qorApplyViewport(frame.master->mOwnViewport);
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
        textures.push_back(bench::millisecondsPerFrame(kFramesPerRound, fromTextures));
        glyphs.push_back(bench::millisecondsPerFrame(kFramesPerRound, glyphByGlyph));
    }
    size_t lines = 0;
    for (auto& field : fields)
        lines += field->renderCache().cells.size();
    std::printf("text panel of %d elements, %zu lines, %d rounds of %d repaints\n", kRows * kColumns, lines, kRounds,
                kFramesPerRound);
    const bench::Figures texture = bench::figuresOf(textures), glyph = bench::figuresOf(glyphs);
    std::printf("lines from textures:  median %.3f ms, min %.3f ms per repaint\n", texture.median, texture.minimum);
    std::printf("glyph by glyph (ref): median %.3f ms, min %.3f ms per repaint\n", glyph.median, glyph.minimum);
    std::printf("ratio glyph by glyph / textures: %.2f\n", glyph.median / texture.median);
    return 0;
}
