// A panel of text elements repainted from their cached textures against drawn glyph by
// glyph, on an offscreen EGL context. Prints milliseconds per repaint and the ratio.
#include "qor_overdraw/qorLayerMaster.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glTestSupport.h"
#include "textPanelFields.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace text_bench;

const int kFrames = 200;

double millisecondsPerRepaint(std::vector<std::shared_ptr<qorUITextField>>& fields)
{
    for (auto& field : fields) // the first paint lays out and renders the textures
        field->render();
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (auto& field : fields)
            field->render();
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
    auto master = makePanelMaster();

    auto direct = makePanel(master, 9, false);
    auto cached = makePanel(master, 9, true);
    const double directMs = millisecondsPerRepaint(direct);
    const double textureMs = millisecondsPerRepaint(cached);
    std::printf("text panel of %d elements, %d repaints\n", kRows * kColumns, kFrames);
    std::printf("direct drawing:   %.3f ms per repaint\n", directMs);
    std::printf("from textures:    %.3f ms per repaint\n", textureMs);
    std::printf("ratio direct/texture: %.2f\n", textureMs > 0 ? directMs / textureMs : 0.0);
    return 0;
}
