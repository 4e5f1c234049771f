// The HSL picker: a 360 x 360 pixel field of hue (rows, one degree each) against
// saturation (columns) for one lightness, with a cross cursor. Dragging over the field
// reports the colour under the cursor as red, green and blue bytes through the picker's
// "colorChanged" action; the channel colour editor drives the lightness.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"

#include <memory>
#include <string>

class Bitmap;
class qorLayerWidget;

// The hue (degrees 0 to 359), saturation (0 to 360, in 360ths) and lightness (0 to 1) of a
// colour given as bytes. When two channels share the maximum, blue decides over green and
// green over red.
void RGBtoHSL(int red, int green, int blue, int& hue, int& saturation, float& lightness);
// One channel of the HSL-to-RGB conversion for the hue offset t (a fraction of a turn).
float HueToRGB(float p, float q, float t);

class qorUIObjectHSLPicker : public qorUIObjectRect {
public:
    static constexpr int kFieldSize = 360;

    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectHSLPicker() override;

    void term() override;
    void setOpacity(int opacity) override { qorLayerItem::setOpacity(opacity); }
    void onPaintOpenGLContext() override;
    void onPaintTooltips() override {}
    // The colour under the cursor as "R,G,B" bytes; "0,0,0" while hidden or without a field.
    std::string getOnClickParameter() override;
    std::string getOnReleaseParameter() override { return getOnClickParameter(); }
    bool onClick(const qorTransformVector& point, bool pressed) override;
    // A press inside the field starts a drag that moves the cursor and reports colours
    // until a release inside the field.
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    // Hiding ends a drag and lets go of the field.
    void setVisible(bool on) override;
    void setPropertyValue(const std::string& name, const std::string& value) override;
    bool parseHeaderBox(xmlNodePtr node) override;

    // Moves the cursor onto the colour (components 0 to 1) and returns its lightness, for
    // the caller to build the field with.
    float setInitialColor(const qorVector4& colour);
    // Builds the field for the lightness (clamped to 0 to 1).
    void buildBitmap(float lightness);
    // Queues the colour action with the colour under the cursor.
    void triggerOnSelectedAction();

    const std::shared_ptr<Bitmap>& fieldBitmap() const { return mFieldBitmap; }

    std::shared_ptr<qorLayerWidget> mFieldWidget;
    std::shared_ptr<Bitmap> mFieldBitmap;
    std::string mColorChangedAction;
    float mCursorX = 0, mCursorY = 0;
    bool mDragging = false;

private:
    // Whether the view point lies in the field of the picker's rectangle.
    bool inField(const qorTransformVector& point, float& x, float& y);
    void releaseField();
};
