// The text panel the text benchmarks paint: a grid of 4 × 12 text fields of 196 × 46 pixels,
// each with one line naming its place, in an 800 × 600 frame.
#pragma once

#include "glBenchSupport.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace text_bench {

constexpr int kWidth = 800, kHeight = 600, kColumns = 4, kRows = 12;

// The layer master the panel's fields draw through, over the whole frame; sets the GL viewport.
inline std::shared_ptr<qorLayerMaster> makePanelMaster()
{
    qorFont::sKXClient = true;
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mOwnViewport.mViewport = {0, 0, double(kHeight), double(kWidth)};
    glViewport(0, 0, kWidth, kHeight);
    return master;
}

// Each field drawn at `fontSize`, into a texture of its own when `textures` is set.
inline std::vector<std::shared_ptr<qorUITextField>> makePanel(const std::shared_ptr<qorLayerMaster>& master,
                                                              int fontSize, bool textures)
{
    std::vector<std::shared_ptr<qorUITextField>> fields;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            auto field = std::make_shared<qorUITextField>(master, nullptr);
            field->mParentRectOverride = {0, 0, double(kHeight), double(kWidth)};
            const std::string description = "<textField text='Row " + std::to_string(row) + ", column " +
                                            std::to_string(column) + ": proof colour notes' align='left' fontSize='" +
                                            std::to_string(fontSize) + "' x='" + std::to_string(column * 200) +
                                            "' y='" + std::to_string(row * 50) +
                                            "' width='196' height='46' centerVertically='false'/>";
            myXmlDoc doc(description);
            field->updateProperties(xmlDocGetRootElement(doc.mDoc));
            field->setEnableRender2Texture(textures);
            field->setDirty(true);
            fields.push_back(field);
        }
    return fields;
}

// The context the panel is painted in, of the frame's size, and the layer master over it;
// `master` is null, the reason told, when there is no context.
struct PanelFrame {
    PanelFrame() : context(kWidth, kHeight)
    {
        if (bench::contextReady(context))
            master = makePanelMaster();
    }

    lumivane_test::EglOffscreenContext context;
    std::shared_ptr<qorLayerMaster> master;
};

} // namespace text_bench
