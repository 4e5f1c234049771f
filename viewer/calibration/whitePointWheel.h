// The white-point wheel of the Displays Calibration widget: the white being edited, as
// L, a, b and as the integer red, green and blue that scale the display's tables, and its
// object "WPWheel" in the widget's UI description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIObjectRect.h"

class qorLayerMaster;
class qorUIObjectsLayer;
class uiBuilder;

class qorUIObjectWhitePointWheel : public qorUIObjectRect {
public:
    qorUIObjectWhitePointWheel(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectWhitePointWheel() override;

    // The object type the wheel is described with; registered on a UI-objects layer by
    // registerType before a description holding it is loaded.
    static constexpr const char* kType = "whitePointWheel";
    static constexpr const char* kId = "WPWheel";
    static bool registerType(const std::shared_ptr<qorUIObjectsLayer>& layer);

    // Appends the wheel's object to the description being built, placed in rect (percent
    // of the window: top, left, bottom, right). The range and flags are kept for the wheel.
    static void buildUI(std::shared_ptr<qorLayerMaster> master, const qorRect& rect, uiBuilder& builder, double abRange,
                        double lightness, bool option, bool editable);

    // Shows or hides the wheel, starting from the white L, a, b.
    void setVisible(bool show, float L, float a, float b);
    using qorUIObjectRect::setVisible;
    // Places the wheel in rect (percent of the window).
    void resize(const qorRect& rect);
    // The wheel's own commands: "whitePointWheelChanged" (L, a, b) picks a white.
    bool dispatchAction(const std::string& command, const std::vector<std::string>& args);

    // Sets the white and derives its red, green and blue: the white's colour on a display
    // whose white is D50, scaled so that its largest channel is 255.
    void setWhite(float L, float a, float b);
    int32_t red() const { return mRed; }
    int32_t green() const { return mGreen; }
    int32_t blue() const { return mBlue; }
    float L() const { return mL; }
    float a() const { return mA; }
    float b() const { return mB; }
    // Where the wheel was last placed (percent of the window).
    const qorRect& area() const { return mArea; }

    // Receives the edited L, a, b (three floats) while the wheel is built for a widget.
    static float* mLabParent;

protected:
    int32_t mRed = 255, mGreen = 255, mBlue = 255;
    float mL = 100.0f, mA = 0.0f, mB = 0.0f;
    qorRect mArea{0.0, 0.0, 100.0, 100.0};
};
