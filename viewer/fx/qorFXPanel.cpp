// The effects side panel and its header: placing, painting and the mouse.
#include "viewer/fx/qorFXPanel.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uirender.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"

qorFXPanel::qorFXPanel(const std::shared_ptr<qorLayerMaster>& master) : qorPanel(master) { mExtraScrollLength = 100; }

qorFXPanel::~qorFXPanel() { qorFXPanel::term(); }

std::shared_ptr<qorViewer> qorFXPanel::viewer() const
{
    auto master = layerMaster();
    return master ? master->KXGetViewer() : nullptr;
}

void qorFXPanel::term()
{
    if (mHeader) {
        mHeader->term();
        mHeader.reset();
    }
    qorPanel::term();
}

void qorFXPanel::onAlignObjects()
{
    if (!layOutContent())
        return;
    setNeedsDisplay();
}

bool qorFXPanel::layOutContent()
{
    if (!mDoc)
        return false;
    mScrollBarsPending = true;
    updateBox(viewport().mViewport, false);
    if (mHeader)
        mHeader->updateBox(qorUIGroup::getRect(), true);
    mNeedsAlignment = false;
    return true;
}

void qorFXPanel::onPaintOpenGLContext()
{
    auto v = viewer();
    if (mOpacity == 0 || !v)
        return;
    updateBox(v->mViewRect, false);
    // Laid out for the frame being drawn: asking for another frame here would redraw the
    // window without end while the panel is open.
    layOutContent();
    mNeedsAlignment = false;
    mClipRect = getRect();
    // A scroll bar that just came or went changes the layout: the next frame draws it.
    if (checkEnableScrollbar())
        return;
    qorRect B = qorUIGroup::getRect();
    if (mBackground) {
        const float alpha = v->panelLocked() ? 1.0f : mOpacity / 255.0f * mColor.w;
        mBackground->updateBox(B, false);
        mBackground->renderBox(mClipRect, {mColor.x, mColor.y, mColor.z, alpha}, {mColor.x, mColor.y, mColor.z, alpha},
                               0.75f * alpha, 0, static_cast<float>(mShadowSize), 7);
    }
    for (auto& object : std::vector<std::shared_ptr<qorUIObject>>(mObjects)) {
        if (!object || !object->isVisible())
            continue;
        object->updateBox(B, false);
        object->onPaintOpenGLContext();
    }
    if (mOpacity != 0 && mHeader) {
        mHeader->updateBox(B, true);
        mHeader->onPaintOpenGLContext();
    }
}

bool qorFXPanel::mousePressed(bool pressed, const qorTransformVector& point)
{
    return pressOnImageSettings(pressed, point);
}

void qorFXPanel::channelSelected(int32_t index)
{
    mSelectedChannel = index;
    setEnableEditing(index != -1);
}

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

void qorFXHeader::onAlignObjects() { updateBox(getParentBox(), false); }

// ---- factories ----

std::shared_ptr<qorUIGroup> createFXPanelGroup(std::shared_ptr<qorLayerMaster> master)
{
    if (!master || !master->KXGetViewer())
        return nullptr;
    return std::make_shared<qorFXPanel>(master);
}

std::shared_ptr<qorUIGroup> createFXHeaderGroup(std::shared_ptr<qorLayerMaster> master)
{
    if (!master || !master->KXGetViewer())
        return nullptr;
    return std::make_shared<qorFXHeader>(master);
}
