// Opening and closing the colour edit area under the channels panel's first row. While it
// is open the rows are shifted so that the edited row stands where the first one stood,
// with the area right under it. Closing changes no swatch: what the area did to the edited
// row is SAVE's or CANCEL's to keep or undo.
#include "viewer/core/qorViewer.h"
#include "viewer/panels/qorPanelsState.h"

#include "qor_overdraw/qorUIElements.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/qorEditColorArea.h"

#include <cstdio>

void qorChannelsPanel::setEditColorArea(std::shared_ptr<qorUIGroup> area) { mEditColorArea = std::move(area); }

bool qorChannelsPanel::editColorAreaShows() const { return mEditColorArea && mEditColorArea->isVisible(); }

qorVector4 qorChannelItem::swatchColor() const { return mSwatch ? mSwatch->mColor : qorVector4{1, 1, 1, 1}; }

void qorChannelsPanel::showEditColor(int32_t index, bool show)
{
    if (!mEditColorArea) {
        mRowShift = 0;
        return;
    }
    auto v = viewer();
    auto row = getChannelItemByIndex(index);
    if (!v || !row)
        return;
    if (!show) {
        mRowShift = 0;
        v->mPanels->mEditColorPaneChannel = -1;
        mEditColorArea->setVisible(false);
        setNeedsDisplay();
        return;
    }
    v->mPanels->mEditColorPaneChannel = index;
    const int32_t b = paneTopUnder(index);
    const int32_t d = getChannelItemByIndex(0) ? paneTopUnder(0) : b;
    mRowShift = d - b;
    std::fprintf(stderr, "OFFSET=%d %d %d\n", mRowShift, d, b);
    mEditColorArea->setOffsetX(0);
    mEditColorArea->setOffsetY(d);
    mEditColorArea->mLayoutPending = true;
    mEditColorArea->setVisible(true);
    mEditColorArea->onAlignObjects();
    if (auto area = std::dynamic_pointer_cast<qorEditColorArea>(mEditColorArea))
        area->setInitialColor(row->swatchColor());
    checkResizePantone(0, true);
    v->mPanels->mLibraryDividerSaved = v->mPanels->mPantoneSplit;
    populateMeasuredColorListForChannel(row->mName);
    setNeedsDisplay();
}

void qorViewer::showEditColor(int32_t index)
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    if (!panel->mEditColorArea) {
        auto area = std::dynamic_pointer_cast<qorEditColorArea>(createGroup(makeColorEditAreaGroup(450), false));
        if (!area)
            return;
        area->mChannelsPanel = panel;
        panel->setEditColorArea(area);
        panel->showEditColor(index, true);
        return;
    }
    panel->showEditColor(index, !panel->mEditColorArea->isVisible());
}
