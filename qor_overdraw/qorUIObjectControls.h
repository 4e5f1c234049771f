// Simple controls built on the box object: push and toggle buttons, check boxes, the
// scroller, radio controls and spacers. Each keeps everything the box object does and
// adds its own state, values and actions.
#pragma once

#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uirender.h"

#include <memory>
#include <string>
#include <vector>

class qorLayerWidget;

// A push button or, with "toggle", a button that flips at every press. Its selected
// state is the bitmap state of its first image's widget: 1 normal, 2 pressed, 4 disabled.
class qorUIObjectButton : public qorUIObjectRect {
public:
    qorUIObjectButton(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectButton() override;

    void onPaintOpenGLContext() override;
    void onPaintTooltips() override {}
    std::string getOnClickParameter() override;
    std::string getOnReleaseParameter() override { return getOnClickParameter(); }
    bool onClick(const qorTransformVector& point, bool pressed) override;
    void setPropertyValue(const std::string& name, const std::string& value) override;
    std::string getPropertyValue(const std::string& name) override;
    void setEnable(bool on) override;
    bool parseHeaderBox(xmlNodePtr node) override;

    virtual void setLabel(const std::string& text);

    void setSelected(bool on);
    bool selected();
    void toggle() { setSelected(!selected()); }

    // The first image element and its bitmap widget, which exists once the first paint
    // has loaded the pictures.
    virtual bool hasImage();
    virtual std::shared_ptr<qorLayerWidget> imageWidget();

    bool mToggle = false;
    bool mPendingSelected = false;
    bool mPendingDisable = false;
};

// A button whose release sends "1" or "0" where the click sends "true" or "false".
class qorUIObjectCheckBox : public qorUIObjectButton {
public:
    using qorUIObjectButton::qorUIObjectButton;
    ~qorUIObjectCheckBox() override;

    std::string getOnReleaseParameter() override { return selected() ? "1" : "0"; }
};

// A box with a horizontal scroll bar whose position is the property "value", a fraction
// of the bar's maximum.
class qorUIObjectScroller : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectScroller() override;

    void onPaintTooltips() override {}
    void setPropertyValue(const std::string& name, const std::string& value) override;
    std::string getPropertyValue(const std::string& name) override;
    void doneUpdatingProperties() override;

    // The box's horizontal scroll bar: whether there is one, its value and its maximum.
    virtual bool hasHorizontalBar();
    virtual float barValue();
    virtual float barMaximum();
    virtual void setBarValue(float value);
};

// A set of radio choices, one of them selected, with an action queued when a press
// changes the choice.
class qorUIObjectRadioControl : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectRadioControl() override;

    void term() override;
    void setOpacity(int opacity) override;
    void onPaintOpenGLContext() override;
    void onPaintTooltips() override {}
    std::string getOnClickParameter() override;
    std::string getOnReleaseParameter() override { return getOnClickParameter(); }
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;

    virtual bool checkAddRadioButton(xmlNodePtr node);
    // Makes the element for a "radioButton" child.
    virtual std::shared_ptr<qorUIRadioButton> makeRadioButton();

    void setSelected(int index);
    void setSelected(const std::string& label);
    void setSelectedByData(const std::string& data);
    std::shared_ptr<qorUIRadioButton> getSelectedButton();
    std::string selectedLabel();

    std::vector<std::shared_ptr<qorUIRadioButton>> mRadioButtons;
    int mSelection = 0;
    int mParseCounter = 0;
    std::string mOnChanged;
};

// An invisible box that takes room in a group's row; a dynamic one takes an equal share
// of the row's free room instead of its own width.
class qorUIObjectSpacer : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectSpacer() override;

    void onPaintOpenGLContext() override {}
    qorRect getRect(bool withScrollBars) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    std::string getPropertyValue(const std::string& name) override;

    bool mDynamic = false;
};
