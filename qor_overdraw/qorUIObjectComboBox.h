// The combo box: a list view folded into a one-line label box with an open button until it
// is opened; the open list shows below the label box and choosing a row closes it again.
// Only one combo of a group is open at a time. The dropdown is the same object without the
// label box background.
#pragma once

#include "qor_overdraw/qorUIObjectListView.h"

#include <memory>
#include <string>

class qorLayerWidget;
class qorUITextField;

class qorUIObjectComboBox : public qorUIObjectListView {
public:
    qorUIObjectComboBox(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectComboBox() override;

    void term() override;
    void onPaintOpenGLContext() override;
    // The label tooltip is drawn with the combo's own painting.
    void onPaintTooltips() override {}
    // The list area while open, the label box while closed.
    qorRect getRect(bool withScrollBars) override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    void onClickedOutside(bool pressed) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseRightPressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    void setEnable(bool on) override;
    bool init(qorOSWindow*) override { return true; }
    using qorUIObjectRect::init;
    void selectBackgroundColor(qorVector4& body, qorVector4& border) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;
    // A "textField" element becomes the label element and shows its own text as the label.
    bool checkAddTextField(xmlNodePtr node) override;
    // The combo stays open while a row's colour picker shows.
    bool renderColorPicker() override;
    bool isSearchFieldEnabled() override { return mSearchFieldEnabled; }
    std::string searchFieldId() override { return mSearchFieldId; }

    virtual void setSelectionTextOnDisabled(const std::string& text) { mSelectionTextOnDisabled = text; }
    virtual bool isOpen() { return mOpen; }
    virtual void setOpen();
    virtual void setClose();

    // Shows the text, trimmed of spaces, fitted to the label box with "..." and in capitals
    // when asked.
    void setLabel(const std::string& text);
    // The label as last set (raw) or as shown; empty without a label element.
    std::string getLabel(bool raw);
    qorRect getLabelBoxRect();

    // The label as shown in a box `boxWidth` pixels wide when the whole text is `advance`
    // pixels wide: the text, or its leading characters followed by "...". Never cuts a
    // UTF-8 character apart.
    static std::string fitLabel(const std::string& text, float advance, double boxWidth);

    bool mDrawLabelBox = true;
    std::shared_ptr<qorLayerWidget> mOpenButton;
    std::shared_ptr<qorUITextField> mLabelField;
    std::string mSelectionTextOnDisabled;
    // The row that stands for no choice, and the label shown while it is the chosen one;
    // set by the owning panel.
    std::string mPlaceholderItemText;
    std::string mPlaceholderLabel;
    qorVector4 mComboBorderColor{1, 1, 1, 1};
    bool mOpen = false;
    int32_t mLabelBoxHeight = 24;
    std::string mRawLabel;
    bool mCapitalizeLabel = false;
    std::string mOpenIcon;
    std::string mOpenIconDown;
    bool mSearchFieldEnabled = false;
    std::string mSearchFieldId;

private:
    void paintOpenButton(const qorRect& labelBox);
    // Set while the list's own press handling runs after this press was offered as a
    // click already: the list would offer it as a click once more.
    bool mPressClickOffered = false;
    void paintLabel(const qorRect& labelBox);
};

// A combo box drawn without its label box background: the floating bar's image list and
// the panel headers' filter menus.
class qorUIObjectDropdown : public qorUIObjectComboBox {
public:
    qorUIObjectDropdown(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectDropdown() override;
};
