// The colour edit area that opens under a channel row of the channels panel: a hue and
// saturation wheel at an adjustable lightness, the lightness slider, a sample column, a
// large preview patch and APPLY, SAVE and CANCEL. The picked colour lives in the edited
// row's swatch, the preview patch and the area; nothing here reaches the proof.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIGroup.h"

#include <memory>

class qorChannelsPanel;
class qorLayerMaster;
class qorUIObjectHSLPicker;

class qorEditColorArea : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    ~qorEditColorArea() override;

    void onAlignObjects() override;
    void onPaintOpenGLContext() override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override
    {
        return qorUIGroup::mousePressed(pressed, point);
    }
    bool mouseMoved(const qorTransformVector& point) override { return qorUIGroup::mouseMoved(point); }
    qorRect getRect() override { return qorUIGroup::getRect(); }
    // The channels panel's rectangle below its header's place; the area's own without a panel.
    qorRect getParentBox() override;
    void setOffsetX(int x) override { qorUIGroup::setOffsetX(x); }
    void setOffsetY(int y) override { qorUIGroup::setOffsetY(y); }
    // Hiding or showing lets go of a press held on the wheel.
    void setVisible(bool on) override;

    // The channel's colour when the area opens: the wheel's marker and lightness and the
    // slider follow it.
    void setInitialColor(const qorVector4& colour);
    // Draws the wheel at that lightness and picks the colour under the marker again.
    void changeL(float lightness);
    std::shared_ptr<qorUIObjectHSLPicker> picker();

    std::weak_ptr<qorChannelsPanel> mChannelsPanel;
    bool mBitmapBuilt = false;
    float mL = 0.5f;
    qorVector4 mInitialColor{0, 0, 0, 0};
    qorVector4 mCurrentColor{0, 0, 0, 0};
};

// The factory of the group type "editColorArea": an area bound to the viewer's channels
// panel; none without a viewer.
std::shared_ptr<qorUIGroup> createEditColorAreaGroup(std::shared_ptr<qorLayerMaster> master);
