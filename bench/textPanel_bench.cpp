// A panel of text elements repainted from their cached textures against drawn glyph by
// glyph, on an offscreen EGL context. Prints milliseconds per repaint and the ratio.
#include "qor_overdraw/qorLayerMaster.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_uitext.h"
#include "glBenchSupport.h"
#include "textPanelFields.h"

#include <GL/gl.h>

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
    return bench::millisecondsPerFrame(kFrames, [&] {
        for (auto& field : fields)
            field->render();
    });
}

} // namespace

int main()
{
    PanelFrame frame;
    if (!frame.master)
        return 1;
    auto direct = makePanel(frame.master, 9, false);
    auto cached = makePanel(frame.master, 9, true);
    const double directMs = millisecondsPerRepaint(direct);
    const double textureMs = millisecondsPerRepaint(cached);
    std::printf("text panel of %d elements, %d repaints\n", kRows * kColumns, kFrames);
    std::printf("direct drawing:   %.3f ms per repaint\n", directMs);
    std::printf("from textures:    %.3f ms per repaint\n", textureMs);
    std::printf("ratio direct/texture: %.2f\n", textureMs > 0 ? directMs / textureMs : 0.0);
    return 0;
}
