// The effects side panel "fx": the controls of the 3-D material preview above the image's
// channel rows, and its header, which the panel places, paints and feeds first.
#pragma once

#include "viewer/panels/qorChannelsPanel.h"

#include <cstdint>
#include <memory>
#include <string>

class qorFXPanel : public qorPanel {
public:
    explicit qorFXPanel(const std::shared_ptr<qorLayerMaster>& master);
    ~qorFXPanel() override;

    void term() override;
    // Updates, fades and opacity reach the header first (the side-panel base does it).
    void onAlignObjects() override;
    void onPaintOpenGLContext() override;
    // Places the content and the header in the panel's box; false without a description.
    bool layOutContent();
    // The header first; a press inside the panel of a locked image tells the user so and is
    // taken; a press-down nobody takes inside the panel is taken all the same.
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    // The group's rectangle below the header's box.
    void setPropertyValue(const std::string& name, const std::string& value) override
    {
        qorUIGroup::setPropertyValue(name, value);
    }
    std::shared_ptr<qorUIGroup> getToolbar() override { return mHeader; }

    // The channel chosen for metallic editing (-1: none); the metallic controls are usable
    // only while there is one.
    void channelSelected(int32_t index);
    void setEnableEditing(bool on);

    std::shared_ptr<qorViewer> viewer() const;

    std::shared_ptr<qorUIGroup> mHeader;
    int32_t mSelectedChannel = -1;
    bool mNeedsAlignment = true;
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
