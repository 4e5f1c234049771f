// The effects side panel "fx": the controls of the 3-D material preview above the image's
// channel rows, and its header, which the panel places, paints and feeds first.
#pragma once

#include "viewer/core/qorPanel.h"

#include <cstdint>
#include <memory>
#include <string>

class qorFXPanel : public qorPanel {
public:
    explicit qorFXPanel(const std::shared_ptr<qorLayerMaster>& master);

    // Laid out, painted and fed as the side-panel base does: the header aligns its objects
    // as it is placed, in the paint too; a scroll bar that just came or went is drawn by the
    // next frame; the background covers the content below the header.

    // The channel chosen for metallic editing (-1: none); the metallic controls are usable
    // only while there is one.
    void channelSelected(int32_t index);
    void setEnableEditing(bool on);

    int32_t mSelectedChannel = -1;
};

class qorFXHeader : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorFXHeader() override;

    void onAlignObjects() override;
    // The header's own group rectangle.
    qorRect getParentBox() override { return getRect(); }
};

// The group factories of the type names "FXPanel" and "FXHeader"; none without a viewer.
std::shared_ptr<qorUIGroup> createFXPanelGroup(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIGroup> createFXHeaderGroup(std::shared_ptr<qorLayerMaster> master);
