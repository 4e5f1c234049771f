// One channel row of the channels panel and of the effects panel, which builds its rows
// the same way: the row's description and the row element with the channel's effect.
// The channels panel makes and fills them (panels/); the effects panel and the panels'
// base read them.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "viewer/core/qorFx.h"

#include <cstdint>
#include <memory>
#include <string>

class qorLayerMaster;
class qorUIColorSwatch;
class qorUIGroup;

// What a row description shows.
struct qorChannelRowSpec {
    std::string name;
    int32_t index = 0;
    std::string color;
    std::string x;
    int32_t y = 0;
    int32_t swatchWidth = 50;
    int32_t width = 450;
    int32_t height = 30;
    bool visible = true;
    bool spot = false;
    bool noUp = false;
    bool noDown = false;
    bool simulated = false;
    bool opacityPresent = false;
    bool opaque = false;
    bool fxPresent = false;
    bool fxDown = false;
    bool opacityEnabled = false;
};

// The UI description of one channel row (object type "channelItem").
std::string makeChannelItemObjectXML(const qorChannelRowSpec& row);

class qorChannelItem : public qorUIObjectRect {
public:
    qorChannelItem(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorChannelItem() override;

    void setOpacity(int opacity) override { qorUIObjectRect::setOpacity(opacity); }
    void onPaintOpenGLContext() override;
    qorRect getRect(bool withScrollBars) override { return qorUIObjectRect::getRect(withScrollBars); }
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool contains(const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    void renderBackgroud(qorRect r, int layers) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;

    // The name is kept whole; the "name" field shows it shortened to the row's width.
    void setName(const std::string& name);
    // The name; with `cut`, only the part before the adaptation separator.
    std::string getName(bool cut) const;
    void setDensity(const std::string& text);
    bool checkAddColorSwatch(xmlNodePtr node);
    bool checkAddComboBox(const std::string& type, const std::string& id, const std::string& content,
                          bool needsAlignment);
    void changeColorSwatch(const qorVector4& colour);
    // The swatch's colour; white without a swatch.
    qorVector4 swatchColor() const;
    // Queues "command(index)" for the row; false for an empty command.
    bool askForPane(const std::string& command);
    // A right press on the swatch asks for the channel's measure pane.
    bool mouseRightPressed(bool pressed, const qorTransformVector& point) override;

    int32_t mIndex = 0;
    bool mIsSpot = false;
    bool mSelected = false;
    std::shared_ptr<qorUIColorSwatch> mSwatch;
    std::shared_ptr<qorUIObject> mCombo;
    std::weak_ptr<qorUIGroup> mParentGroup;
    std::string mName;
    // The channel's effect in the 3-D preview, and whether its effects box is open.
    qorFx mFx;
    bool mFxInfoShown = false;
};

std::shared_ptr<qorUIObject> createChannelItemObject(std::shared_ptr<qorLayerMaster> master,
                                                     std::shared_ptr<qorUIObject> parent);
