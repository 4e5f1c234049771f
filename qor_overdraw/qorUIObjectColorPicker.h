// Colour choosing: the colour picker, a palette of swatch elements whose click picks a
// colour and (by default) hides the palette again, and the colour-swatch object, a single
// swatch that opens a picker of its group when pressed.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"

#include <memory>
#include <string>
#include <vector>

class qorUIColorSwatch;

class qorUIObjectColorPicker : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectColorPicker() override;

    void term() override;
    void setOpacity(int opacity) override;
    void onPaintOpenGLContext() override;
    void onPaintTooltips() override {}
    bool onClick(const qorTransformVector& point, bool pressed) override;
    // "color" is ignored; "visible" also queues the picker's onVisible action, whatever
    // the value, so that its owner can prepare the palette each time it is asked for.
    void setPropertyValue(const std::string& name, const std::string& value) override;
    // "color": the chosen swatch as "rgb(R%,G%,B%)"; "rgb(100%,100%,0)" when no swatch is
    // chosen.
    std::string getPropertyValue(const std::string& name) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;
    // A palette read again with fewer colours lets go of the swatches it no longer lists.
    void parsePropertiesTree(xmlNodePtr root) override;

    // A "colorSwatch" child: updates the swatch at the same place in the palette, or
    // appends a new one.
    virtual bool checkAddColorSwatch(xmlNodePtr node);

    std::vector<std::shared_ptr<qorUIColorSwatch>> mSwatches;
    int mChosenSwatch = 0;
    int mSwatchCounter = 0;
    std::string mOnVisibleAction;
    bool mDismissOnClick = true;
};

class qorUIObjectColorSwatch : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectColorSwatch() override;

    void term() override;
    void onPaintOpenGLContext() override;
    void onPaintTooltips() override {}
    // A press on the swatch selects it, runs its action and shows the named picker.
    bool onClick(const qorTransformVector& point, bool pressed) override;
    // "color" recolours the swatch; other names as for any object.
    void setPropertyValue(const std::string& name, const std::string& value) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;

    virtual bool checkAddColorSwatch(xmlNodePtr node);

    std::shared_ptr<qorUIColorSwatch> mSwatch;
    std::string mColorPickerId;
};
