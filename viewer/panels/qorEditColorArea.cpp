// The colour edit area of the channels panel and the viewer's handlers of its controls.
// The wheel, the slider and its end buttons all end in "selectedColorInAreaGroup", so the
// edited row's swatch previews every change; CANCEL puts the row's start colour back, SAVE
// keeps the new one, and closing touches no other row.
#include "viewer/panels/qorEditColorArea.h"

#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectColorPicker.h"
#include "qor_overdraw/qorUIObjectHSLPicker.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/core/qorViewer.h"
#include "viewer/panels/qorPanelsState.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <cstdlib>
#include <sstream>

namespace {

// Builds the colour editor's controls and keeps wheel, slider, row swatch and preview in step. A
// slider move enters through LSlider(), which hands the lightness to changeL; that redraws the
// wheel and fires its action, and selectedColorInAreaGroup then spreads the colour to the row, the
// first sample and the patch. Handlers find the row by mEditColorPaneChannel and the area through
// the panel's mEditColorArea, and skip whichever is absent. setInitialColor has to run before a
// cancel, because the cancel handler writes mInitialColor back to the row.
std::string decimal(float value)
{
    std::ostringstream out;
    // The classic locale keeps the point as decimal mark whatever the global locale is; default
    // precision rounds to six significant digits, so 0.12345678 becomes "0.123457".
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Null for a null panel, for a panel with no area and for a group of another type, so callers test
// the result once.
std::shared_ptr<qorEditColorArea> areaOf(const std::shared_ptr<qorChannelsPanel>& panel)
{
    return panel ? std::dynamic_pointer_cast<qorEditColorArea>(panel->mEditColorArea) : nullptr;
}

} // namespace

qorEditColorArea::~qorEditColorArea() = default;

std::shared_ptr<qorUIObjectHSLPicker> qorEditColorArea::picker()
{
    return std::dynamic_pointer_cast<qorUIObjectHSLPicker>(findUIObject("spotPicker"));
}

qorRect qorEditColorArea::getParentBox()
{
    auto panel = mChannelsPanel.lock();
    if (!panel)
        return getRect();
    // Without its header the panel answers its whole box, the rows' frame of reference.
    return panel->wholeBox();
}

void qorEditColorArea::onAlignObjects()
{
    // The area's own box is settled first, because the children are laid out against the rectangle
    // read from it afterwards.
    updateBox(getParentBox(), false);
    qorRect R = getRect();
    // Iterates over a copy, so a change to mObjects during a child's layout cannot invalidate the
    // loop.
    for (auto& object : std::vector<std::shared_ptr<qorUIObject>>(mObjects))
        if (object)
            object->updateBox(R, false);
}

void qorEditColorArea::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // Covers an area painted before setInitialColor ran: the wheel is built once, at mL, which
    // starts at 0.5. changeL also fires the pick action, so this paint can recolour the edited
    // row.
    if (!mBitmapBuilt)
        changeL(mL);
    qorUIGroup::onPaintOpenGLContext();
}

void qorEditColorArea::setVisible(bool on)
{
    qorUIGroup::setVisible(on);
    if (auto p = picker())
        p->mDragging = false;
}

void qorEditColorArea::setInitialColor(const qorVector4& colour)
{
    mInitialColor = colour;
    float lightness = 0.5f;
    // The marker is placed before changeL runs, so the colour picked there belongs to the new
    // marker; without a picker the lightness stays 0.5.
    if (auto p = picker())
        lightness = p->setInitialColor(colour);
    mL = lightness;
    changeL(lightness);
    if (auto slider = findUIObject("LSlider"))
        slider->setPropertyValue("value", decimal(lightness));
}

void qorEditColorArea::changeL(float lightness)
{
    mL = lightness;
    if (auto p = picker()) {
        p->buildBitmap(lightness);
        p->triggerOnSelectedAction();
    }
    // Set even when no picker was found, so painting does not try again each time.
    mBitmapBuilt = true;
    setNeedsDisplay();
}

std::shared_ptr<qorUIGroup> createEditColorAreaGroup(std::shared_ptr<qorLayerMaster> master)
{
    // The area keeps only a weak reference to the panel; the panel owns the area through
    // mEditColorArea, and a shared one back would form a cycle.
    return makePanelGroup<qorEditColorArea>(
        master, [](qorEditColorArea& area, qorViewer& v) { area.mChannelsPanel = v.getChannelsPanel(); });
}

// ---- the description ----

std::string qorViewer::makeColorEditAreaGroup(int32_t width)
{
    const auto tr = [](const char* text) { return ApplicationServices::translate(text); };
    uiGroupParams group = solidStripGroup("colorEditor", "editColorArea", "0", "0", std::to_string(width), "390",
                                          "rgba(10%,10%,10%,100%)");
    group.returnTrueIfContainsMouseOnMoveEvent = true;

    uiBuilder b;
    b.startGroup(group);
    // The ids given here are the strings the handlers search for, so a rename must be made in both
    // places. The wheel spans x 55 to 415, leaving room for the slider at 426 to 442.
    b.addHSLPicker("spotPicker", "55", "0", 360, 360, "rgba(20%,20%,20%,100%)", "selectedColorInAreaGroup(?*)", "",
                   true);
    b.addScroller(true, "LSlider", "toolbar/but_zoomthumb.png", "toolbar/but_zoomthumb_down.png",
                  "toolbar/but_zoomout.png", "toolbar/but_zoomin.png", "LSlider()", "Drag To Change L", "426", "0", 16,
                  360, false, 0.0028571428f);
    b.addColorPicker64("sampleColor", false, "2", "2", 50, 360, 0, "rgba(20%,20%,20%,80%)", "black", "samplePicked(?*)",
                       46, 46, {"white"}, true, false);
    b.addBasicLabelButton(true, "", "applyChannelEditColor()", "Apply Color Edit", false, true, "100", "362", 90, 22,
                          tr("APPLY"), 0, 0, 13, "white", false);
    b.addBasicLabelButton(true, "", "saveChannelEditColor()", "Save Color Edit", false, true, "200", "362", 90, 22,
                          tr("SAVE"), 0, 0, 13, "white", false);
    b.addBasicLabelButton(true, "", "cancelChannelEditColor()", "Cancel Color Edit", false, true, "300", "362", 100, 22,
                          tr("CANCEL"), 0, 0, 13, "white", false);
    b.addPlainSticker("sticker", "-300", "100", 200, 200, 0, "white", "", false);
    b.finishGroup();
    return b.mDocument;
}

// ---- the viewer's handlers ----

void qorViewer::selectedColorInAreaGroup(const std::string& colourText)
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    const qorVector4 colour = uiColor::parseColor4(colourText);
    // The row gets alpha 1 whatever the text held, while the area and patch keep the parsed alpha.
    if (auto row = panel->getChannelItemByIndex(mPanels->mEditColorPaneChannel))
        row->changeColorSwatch({colour.x, colour.y, colour.z, 1});
    auto area = areaOf(panel);
    if (!area)
        return;
    area->mCurrentColor = colour;
    if (auto samples = std::dynamic_pointer_cast<qorUIObjectColorPicker>(area->findUIObject("sampleColor")))
        if (!samples->mSwatches.empty() && samples->mSwatches.front())
            samples->mSwatches.front()->mColor = colour;
    if (auto sticker = std::dynamic_pointer_cast<qorUIObjectRect>(area->findUIObject("sticker"))) {
        // The highlight colours are set too, so the patch shows the same colour under the cursor
        // or while pressed.
        sticker->mColor = colour;
        sticker->mBorderColor = colour;
        sticker->mOverHighlight = colour;
        sticker->mClickHighlight = colour;
    }
    setNeedsDisplay();
}

void qorViewer::LSlider()
{
    auto area = areaOf(getChannelsPanel());
    auto slider = area ? area->findUIObject("LSlider") : nullptr;
    if (!slider)
        return;
    // atof gives 0 for text that is not a number, which would set the lightness to 0.
    area->changeL(static_cast<float>(std::atof(slider->getPropertyValue("value").c_str())));
}

void qorViewer::cancelChannelEditColor()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    // Only the edited row gets its start colour back, and the area closes for that row.
    const int32_t edited = mPanels->mEditColorPaneChannel;
    if (auto area = areaOf(panel))
        if (auto row = panel->getChannelItemByIndex(edited))
            row->changeColorSwatch(area->mInitialColor);
    panel->showEditColor(edited, false);
    setNeedsDisplay();
}

void qorViewer::saveChannelEditColor()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    // Nothing is written here: the row's swatch already holds the last previewed colour, so
    // closing is enough to keep it.
    panel->showEditColor(mPanels->mEditColorPaneChannel, false);
    setNeedsDisplay();
}

void qorViewer::applyChannelEditColor() {}

// The slider's command reaches the viewer as any other; the area's other controls go
// through the channels panel's rows.
qorViewerCommands qorViewer::editColorAreaCommands()
{
    return {qorViewerCommand::call("LSlider", &qorViewer::LSlider)};
}
