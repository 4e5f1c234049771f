// The effects side panel and its header: placing, painting and the mouse.
#include "viewer/fx/qorFXPanel.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uirender.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"

qorFXPanel::qorFXPanel(const std::shared_ptr<qorLayerMaster>& master) : qorPanel(master)
{
    mExtraScrollLength = 100;
    mLook.alignHeader = true;
    mLook.alignHeaderInPaint = true;
    mLook.paintAgainForScrollBar = false;
    mLook.scrollBarAlongContent = true;
}

// The metallic controls follow the index at once: -1, which fxMetallicChannelChanged passes when a
// channel is switched off, disables them, and another index enables them.
void qorFXPanel::channelSelected(int32_t index)
{
    mSelectedChannel = index;
    setEnableEditing(index != -1);
}

// The controls are looked up from the panel, their labels inside "fxBox". An id that is not found
// is skipped, so this can be called while the layout lacks some of them. The property takes the
// words "true" and "false".
void qorFXPanel::setEnableEditing(bool on)
{
    const std::string value = on ? "true" : "false";
    for (const char* id : {"effectsCombo", "fxSpotGlossSlider", "fxSpotOpacitySlider"})
        if (auto object = findUIObject(id))
            object->setPropertyValue("enabled", value);
    if (auto box = findUIObjectRect("fxBox"))
        for (const char* id : {"effectsLabel", "spotGlossLabel", "spotOpacityLabel"})
            if (auto label = box->findByID(id))
                label->setPropertyValue("enabled", value);
}

// ---- the header ----

qorFXHeader::~qorFXHeader() = default;

// The box handed over is the header's own rectangle, since getParentBox is overridden to return
// it.
void qorFXHeader::onAlignObjects() { updateBox(getParentBox(), false); }

// ---- factories ----

std::shared_ptr<qorUIGroup> createFXPanelGroup(std::shared_ptr<qorLayerMaster> master)
{
    return makePanelGroup<qorFXPanel>(master);
}

std::shared_ptr<qorUIGroup> createFXHeaderGroup(std::shared_ptr<qorLayerMaster> master)
{
    return makePanelGroup<qorFXHeader>(master);
}
