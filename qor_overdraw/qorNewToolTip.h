// The tooltip a list row shows when its text may be cut off: the full text in bold black
// letters on a pale yellow box, shown after the pointer has rested on the row for a
// moment, and dropped when the row is wide enough to show the text anyway.
#pragma once

#include "qor_overdraw/qor_uitext.h"

class qorNewToolTip : public qorUITextField {
public:
    qorNewToolTip(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorNewToolTip() override;

    void term() override;
    // Styles the element, sets the text and hides the element until it is activated.
    void setText(const std::string& text) override;
    // The row rectangle: where the pointer must rest.
    bool updateBox(qorRect& rect, bool force) override;
    void renderBase() override;
    bool checkTooltipActivation(qorViewPoint pointer) override;
    // Places the box above the row (or below it) and keeps it only while the row is too
    // narrow for the text; false without a font.
    virtual bool updateBox2(qorRect& rect, bool below);

    const qorRect& activationRect() const { return mActivationRect; }
    const qorRect& tooltipRect() const { return mTooltipRect; }

    bool mStylePending = false;
    qorRect mActivationRect;
    qorRect mOwnerRect;
    qorRect mTooltipRect;

private:
    // The text's width as the row measures it, or a negative value without a font.
    float measuredText();
    void dropText();
};
