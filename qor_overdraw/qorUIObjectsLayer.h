// The layer of UI groups and objects as the layer master routes input to it: points in
// view coordinates; true when the layer took the event. The UI-objects toolkit fills it in.
#pragma once

#include "qor_overdraw/qorLayer.h"

class qorUIObjectsLayer : public qorLayer {
public:
    // Description templates
    static std::string makeButtonObjectXML(bool enabled, const std::string& id, const std::string& image,
                                           const std::string& imageDown, const std::string& imageDisabled,
                                           const std::string& onClick, const std::string& onHold,
                                           const std::string& tooltip, bool toggle, const std::string& x,
                                           const std::string& y, int width, int height, bool visible, bool hasLabel,
                                           const std::string& labelId, const std::string& labelText, int labelX,
                                           int labelY, int fontSize, const std::string& labelColor, bool bold,
                                           bool mask);
    static std::string makeButtonObjectXML_EXT(bool enabled, const std::string& id, const std::string& image,
                                               const std::string& imageDown, const std::string& imageDisabled,
                                               const std::string& onClick, const std::string& onRelease,
                                               const std::string& onHold, const std::string& tooltip, bool toggle,
                                               const std::string& x, const std::string& y, int width, int height,
                                               bool visible, bool hasLabel, const std::string& labelId,
                                               const std::string& labelText, int labelX, int labelY, int fontSize,
                                               const std::string& labelColor, bool bold, bool mask);
    static std::string makeSimpleButtonObjectXML(bool enabled, const std::string& id, const std::string& image,
                                                 const std::string& imageDown, const std::string& imageDisabled,
                                                 const std::string& onClick, const std::string& onHold,
                                                 const std::string& tooltip, bool toggle, const std::string& x,
                                                 const std::string& y, int width, int height, bool visible);
    static std::string makeScrollerObjectXML(const std::string& id, const std::string& cursor,
                                             const std::string& cursorDown, const std::string& minusButton,
                                             const std::string& plusButton, const std::string& change,
                                             const std::string& unusedText, const std::string& x, const std::string& y,
                                             int width, int height, bool numberField);
    static std::string makeCheckBoxObjectXML(const std::string& id, const std::string& label,
                                             const std::string& onClick, const std::string& unusedText,
                                             const std::string& x, const std::string& y, int width, int height,
                                             bool toggleStyle, int banner);
    static std::string makeColorListView(const std::string& x, const std::string& y, int width, int height,
                                         int itemHeight, const std::string& background,
                                         const std::vector<std::string>& names,
                                         const std::vector<std::string>& swatchColors, const std::string& itemColor,
                                         const std::string& itemColorAlt, const std::string& textColor, int unused1,
                                         int unused2);
    static std::string makeComboBox(const std::string& id, const std::string& groupId, const std::string& x,
                                    const std::string& y, int width, int height, int labelBoxHeight, int itemHeight,
                                    const std::string& color, const std::string& comboColor,
                                    const std::string& borderColor, const std::string& labelColor,
                                    const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                    const std::vector<std::string>& tags, bool colorTags, const std::string& itemColor,
                                    const std::string& itemColorAlt, const std::string& itemTextColor, bool visible,
                                    const std::string& onChanged);
    static std::string makeDropdown(const std::string& x, const std::string& y, int width, int height,
                                    const std::string& openIcon, const std::string& openIconDown,
                                    const std::string& unused1, const std::string& unused2, int labelBoxHeight,
                                    int itemHeight, const std::string& color, const std::string& comboColor,
                                    const std::string& borderColor, const std::string& labelColor,
                                    const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                    const std::string& evenColor, const std::string& oddColor, int labelFontSize,
                                    int itemFontSize, const std::string& itemTextColor);
    static std::string makeSpacerObjectXML(const std::string& width, const std::string& height, bool dynamic);
    using qorLayer::qorLayer;
    virtual bool mouseMoved(const qorTransformVector&) { return false; }
    virtual bool mousePressed(bool, const qorTransformVector&) { return false; }
    virtual bool mouseRightPressed(bool, const qorTransformVector&) { return false; }
};
