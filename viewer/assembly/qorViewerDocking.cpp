// Docking of the viewer's edge groups: whether the tool bar and the thumbnail strip are
// docked (always shown, the images laid out around them) or float over the images and fade
// in when the pointer comes near; the docked offsets of the layout; and the placing of the
// curve editor, the side panel and the strip so that none overlaps another.
#include "viewer/core/qorViewer.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/notes/qorNotesPanel.h"
#include "viewer/core/qorPanel.h"
#include "viewer/panels/qorInfoPanel.h"
#include "viewer/signoffs/qorSignoffsPanel.h"

#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "server/qorProofImage.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The side panels, in the order their placing is decided.
constexpr std::array<const char*, 6> kDockPanels = {"infos", "channels", "notes", "signoffs", "fx", "meas"};

int32_t propertyNumber(const std::string& text) { return int32_t(std::strtol(text.c_str(), nullptr, 10)); }

// The side panels' widths, 0 for each that is not shown. A panel counts while the viewer has
// it open (its own getter finds it) and it is not faded out.
std::array<int32_t, kDockPanels.size()> openPanelWidths(const qorViewer& viewer)
{
    const std::array<std::shared_ptr<qorUIGroup>, kDockPanels.size()> open = {
        viewer.getInfoPanel(),     viewer.getChannelsPanel(), viewer.getNotesPanel(),
        viewer.getSignoffsPanel(), viewer.getFXPanel(),       viewer.getMeasPanel()};
    std::array<int32_t, kDockPanels.size()> widths{};
    for (size_t i = 0; i < kDockPanels.size(); ++i)
        if (open[i] && open[i]->mOpacity != 0)
            widths[i] = propertyNumber(viewer.getGroupProperty(kDockPanels[i], "width"));
    return widths;
}

} // namespace

int32_t qorViewer::openSidePanelWidth() const
{
    for (const int32_t width : openPanelWidths(*this))
        if (width != 0)
            return width;
    return 0;
}

bool qorViewer::thumbnailStripShown() const { return proofImages::getProofImagesCount(mViewerParams.get()) >= 2; }

void qorViewer::enableDock(bool dock)
{
    setNeedsDisplay();
    mConfig.toolbarLocked = dock;
    setObjectProperty("dockLock", "selected", dock ? "true" : "false");
    const char* fade = dock ? "false" : "true";
    // A floating bar the pointer has brought in stays shown when the flag is applied again
    // (after a proof or notes update): setting the fade starts a group faded out, which took
    // the bar away from under the pointer.
    const auto shownFloating = [&](const char* name) {
        auto group = findGroup(name);
        return !dock && group && group->mFadeEffect && group->mOpacity != 0 ? group : nullptr;
    };
    const auto toolbarShown = shownFloating("toolbar");
    const auto stripShown = shownFloating("thumbnails");
    setGroupProperty("toolbar", "fadeEffect", fade);
    if (toolbarShown)
        toolbarShown->doFade(true);
    if (!thumbnailStripShown()) {
        // One image: the strip stays hidden whatever the dock flag says.
        setGroupProperty("thumbnails", "fadeEffect", "false");
        setGroupProperty("thumbnails", "opacity", "0");
    } else {
        setGroupProperty("thumbnails", "fadeEffect", fade);
        if (stripShown)
            stripShown->doFade(true);
    }
    refreshDockedStatus();
}

void qorViewer::hideDock(bool hide)
{
    mDockHidden = hide;
    setNeedsDisplay();
    if (!hide) {
        enableDock(mConfig.toolbarLocked);
        return;
    }
    for (const char* group : {"toolbar", "thumbnails"})
        setGroupProperty(group, "fadeEffect", "false");
    for (const char* group : {"toolbar", "thumbnails"})
        setGroupProperty(group, "opacity", "0");
    refreshDockedStatus();
}

void qorViewer::toggleDock() { enableDock(getObjectProperty("dockLock", "selected") == "true"); }

bool qorViewer::splineEditorDocked() const
{
    auto editor = findGroup("splineEditor");
    return editor && getGroupProperty("splineEditor", "docked") == "true";
}

void qorViewer::refreshDockedStatus()
{
    setNeedsDisplay();
    int32_t top = 0;
    if (mConfig.floating() || mConfig.captionEnabled())
        top = uiScaler::scaleValue(floatingBarHeight());
    int32_t bottom = 0;
    if (mConfig.toolbarLocked && !mDockHidden) {
        auto strip = findGroup("thumbnails");
        if (strip && thumbnailStripShown() && mConfig.thumbnailsBarEnabled) {
            const qorRect r = strip->getRect();
            top += int32_t(r.bottom - r.top);
            // The scroll bar under the strip is drawn as its whole box, not just its track,
            // and its shadow below the box covers the rows under it too.
            if (auto bar = strip->mHorizontalScrollBar; bar && bar->isVisible()) {
                const qorRect b = bar->box()->mAbsolute;
                top += int32_t(b.bottom - b.top) + int32_t(std::ceil(bar->drawnShadowSize()));
            }
        }
        bottom = propertyNumber(getGroupProperty("toolbar", "height"));
    }
    if (splineEditorDocked())
        bottom += propertyNumber(getGroupProperty("splineEditor", "height"));
    const int32_t right = mConfig.panelLocked ? uiScaler::scaleValue(450) : 0;
    setLayoutDockedOffsets(0, right, top, bottom);
    adjustOverlappingGroups();
}

void qorViewer::adjustOverlappingGroups()
{
    int32_t bottom = 0;
    if (getGroupProperty("toolbar", "opacity") != "0")
        bottom = propertyNumber(getGroupProperty("toolbar", "height"));
    if (splineEditorDocked()) {
        bottom += propertyNumber(getGroupProperty("splineEditor", "height"));
        setGroupProperty("splineEditor", "y", "100%-" + std::to_string(uiScaler::reverseScaleValue(bottom)));
        setGroupProperty("splineEditor", "x", "0");
        setGroupProperty("splineEditor", "width", "100%");
        if (auto editor = findGroup("splineEditor"))
            editor->updateBox(viewport().mViewport, false);
    }
    const std::array<int32_t, kDockPanels.size()> widths = openPanelWidths(*this);
    const int32_t thumbsHeight =
        getGroupProperty("thumbnails", "opacity") == "0" ? 0 : propertyNumber(getGroupProperty("thumbnails", "height"));
    const int32_t channelsY =
        widths[1] != 0 ? uiScaler::reverseScaleValue(propertyNumber(getGroupProperty("channels", "y"))) : 0;
    const std::string height =
        "100%-" + std::to_string(channelsY + (bottom != 0 ? uiScaler::reverseScaleValue(bottom) : 0));
    int32_t panelWidth = 0;
    for (size_t i = 0; i < kDockPanels.size(); ++i) {
        if (widths[i] == 0)
            continue;
        const std::string name = kDockPanels[i];
        if (name != "infos" && name != "channels")
            setGroupProperty(name, "y", "0");
        setGroupProperty(name, "height", height);
        panelWidth = widths[i];
        break;
    }
    if (thumbsHeight != 0)
        setGroupProperty("thumbnails", "width",
                         panelWidth == 0 ? "100%" : "100%-" + std::to_string(uiScaler::reverseScaleValue(panelWidth)));
}
