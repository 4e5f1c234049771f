// A panel of text elements repainted from their cached textures against drawn glyph by
// glyph, on an offscreen EGL context. Prints milliseconds per repaint and the ratio.
#include "qor_overdraw/qorLayerMaster.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kWidth = 800, kHeight = 600, kColumns = 4, kRows = 12, kFrames = 200;

std::vector<std::shared_ptr<qorUITextField>> makePanel(const std::shared_ptr<qorLayerMaster>& master, bool textures)
{
    std::vector<std::shared_ptr<qorUITextField>> fields;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            auto field = std::make_shared<qorUITextField>(master, nullptr);
            field->mParentRectOverride = {0, 0, double(kHeight), double(kWidth)};
            const std::string description =
                "<textField text='Row " + std::to_string(row) + ", column " + std::to_string(column) +
                ": proof colour notes' align='left' fontSize='9' x='" + std::to_string(column * 200) + "' y='" +
                std::to_string(row * 50) + "' width='196' height='46' centerVertically='false'/>";
            myXmlDoc doc(description);
            field->updateProperties(xmlDocGetRootElement(doc.mDoc));
            field->setEnableRender2Texture(textures);
            field->setDirty(true);
            fields.push_back(field);
        }
    return fields;
}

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
    qorFont::sKXClient = true;
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mOwnViewport.mViewport = {0, 0, double(kHeight), double(kWidth)};
    glViewport(0, 0, kWidth, kHeight);

    auto direct = makePanel(master, false);
    auto cached = makePanel(master, true);
    const double directMs = millisecondsPerRepaint(direct);
    const double textureMs = millisecondsPerRepaint(cached);
    std::printf("text panel of %d elements, %d repaints\n", kRows * kColumns, kFrames);
    std::printf("direct drawing:   %.3f ms per repaint\n", directMs);
    std::printf("from textures:    %.3f ms per repaint\n", textureMs);
    std::printf("ratio direct/texture: %.2f\n", textureMs > 0 ? directMs / textureMs : 0.0);
    return 0;
}
