// The info panel with its header and status groups, and the value rules its fields show.
#include "viewer/panels/qorInfoPanel.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uirender.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"

#include <cmath>
#include <cstdio>

namespace {

// Six significant digits in the shortest general form (1000 stays 1000).
std::string shortest(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

// ---- value rules ----

std::pair<std::string, std::string> infoPanelDimensions(const std::string& unit, int32_t width, int32_t height,
                                                        int32_t dpi)
{
    float factor = 0;
    if (unit == "Pixels")
        return {std::to_string(width), std::to_string(height)};
    if (unit == "Inches")
        factor = 1.0f;
    else if (unit == "Centimeters")
        factor = 2.54f;
    else if (unit == "Millimeters")
        factor = 25.4f;
    else
        return {"0", "0"};
    // Without a resolution there is no physical size to show.
    if (dpi <= 0)
        return {"n/a", "n/a"};
    const float d = static_cast<float>(dpi);
    return {shortest(static_cast<float>(width) / d * factor), shortest(static_cast<float>(height) / d * factor)};
}

std::string intentNameForCode(int32_t code)
{
    switch (code) {
    case 0:
    case 2: return "Perceptual";
    case 1: return "Relative Colorimetric";
    case 3: return "Absolute Colorimetric";
    default: return "Unknown Intent";
    }
}

int32_t intentCodeForName(const std::string& name)
{
    if (name == "Perceptual")
        return 0;
    if (name == "Absolute Colorimetric")
        return 3;
    return 1;
}

std::string intentNameToSend(const std::string& name)
{
    if (name == "Perceptual" || name == "Relative Colorimetric" || name == "Absolute Colorimetric")
        return name;
    return "Relative Colorimetric";
}

// ---- the panel ----

qorInfoPanel::qorInfoPanel(const std::shared_ptr<qorLayerMaster>& master) : qorPanel(master)
{
    mExtraScrollLength = 100;
    mLook.alignContent = true;
    mLook.alignHeader = true;
    mLook.backgroundBelowHeader = false;
    mLook.scrollBarAlongContent = true;
}

// ---- the header and the status groups ----

qorInfoHeader::~qorInfoHeader() = default;

void qorInfoHeader::onAlignObjects() { updateBox(getParentBox(), false); }

qorRect qorInfoHeader::getParentBox()
{
    auto panel = mPanel.lock();
    if (!panel) {
        qorRect r = getRect();
        r.bottom -= r.top;
        r.top = 0;
        return r;
    }
    // The panel's rectangle without a header is its group rectangle; a panel not given
    // its header yet takes this one.
    if (!panel->mHeader)
        panel->mHeader = std::static_pointer_cast<qorUIGroup>(shared_from_this());
    return panel->wholeBox();
}

qorFileStatus::~qorFileStatus() = default;
qorMonitorStatus::~qorMonitorStatus() = default;

void qorFileStatus::onAlignObjects() { updateBox(getParentBox(), false); }

qorRect qorFileStatus::getParentBox()
{
    auto panel = mPanel.lock();
    return panel ? panel->getRect() : getRect();
}

// ---- factories ----

namespace {

// A group placed where the info panel is, linked to it.
template <class Group>
std::shared_ptr<qorUIGroup> linkedToInfoPanel(const std::shared_ptr<qorLayerMaster>& master)
{
    return makePanelGroup<Group>(master, [](Group& group, qorViewer& v) { group.mPanel = v.getInfoPanel(); });
}

} // namespace

std::shared_ptr<qorUIGroup> createInfoPanelGroup(std::shared_ptr<qorLayerMaster> master)
{
    return makePanelGroup<qorInfoPanel>(master, [](qorInfoPanel& panel, qorViewer& v) {
        panel.mImage = v.selectedImg();
        panel.mProofImage = v.mCurrentProofImage;
    });
}

std::shared_ptr<qorUIGroup> createInfoHeaderGroup(std::shared_ptr<qorLayerMaster> master)
{
    // Linked to its panel like the status groups, so it is always placed where the panel is.
    return linkedToInfoPanel<qorInfoHeader>(master);
}

std::shared_ptr<qorUIGroup> createFileStatusGroup(std::shared_ptr<qorLayerMaster> master)
{
    return linkedToInfoPanel<qorFileStatus>(master);
}

std::shared_ptr<qorUIGroup> createMonitorStatusGroup(std::shared_ptr<qorLayerMaster> master)
{
    return linkedToInfoPanel<qorMonitorStatus>(master);
}
