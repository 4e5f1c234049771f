// The side-panel base: the base group every side panel derives from (background box,
// header access, channel rows by index or name) and the panels' group factories. Core
// docks and lays out the panels and every subsystem's panel derives from it.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorChannelItem;
class qorLayerMaster;
class qorViewer;

// A panel measure truncated toward zero, as the panels place and fade their parts; 0 for a
// value that is not finite.
inline int32_t truncInt(double value) { return std::isfinite(value) ? static_cast<int32_t>(std::trunc(value)) : 0; }

// A side panel: its content below a header of its own, over a background box. The panel
// lays itself out, paints and ends in one order; a panel changes only the steps it does
// otherwise (its layout, its paint, the background's alpha) and the few ways it places
// and paints its parts (qorPanelLook).
class qorPanel : public qorUIGroup {
public:
    using qorUIGroup::qorUIGroup;
    // Ends the panel as term() does.
    ~qorPanel() override;

    // The header, then the background, then the group.
    void term() override;
    // The panel's header group (none until the panel's builder gives it one).
    virtual std::shared_ptr<qorUIGroup> getToolbar() { return mHeader; }
    // The header is a group of its own beside the panel: it is updated, faded and made
    // transparent with it.
    void onUpdateProperties() override;
    void setUpdateProperties() override;
    bool doFade(bool fadeIn) override;
    void setOpacity(int value) override;
    // A new background box for the panel's layer master, at the panel's opacity.
    virtual void initBackground();
    // Takes the header the viewer built for the panel's group `groupId` as its own: the
    // header takes the mouse beyond its box and is set up as every panel header is; the
    // panel shows at once while the panels are locked, else fades in; the header's lock
    // button shows the lock.
    void takeHeader(qorViewer& viewer, const std::string& groupId, std::shared_ptr<qorUIGroup> header);
    // The panel's content: its box below the header.
    qorRect getRect() override;
    // The header and the panel's objects both see every move.
    bool mouseMoved(const qorTransformVector& point) override;
    // The panel's whole box, the header's place included: the rows' frame of reference.
    qorRect wholeBox() { return qorUIGroup::getRect(); }
    // The group's own, not the header's: a panel's box is its group's.
    void setPropertyValue(const std::string& name, const std::string& value) override
    {
        qorUIGroup::setPropertyValue(name, value);
    }
    // Lays the panel out (layOutContent) and asks for a frame; nothing without a description.
    void onAlignObjects() override;
    // Placed in the view and laid out for the frame being drawn; the background, the
    // visible objects, then the header over them.
    void onPaintOpenGLContext() override;
    // Places the content and the header in the panel's box; false without a description.
    virtual bool layOutContent();
    // The header first; a press inside the panel of a locked image tells the user so and is
    // taken; a press-down nobody takes inside the panel is taken all the same.
    bool mousePressed(bool pressed, const qorTransformVector& point) override;

    // The viewer the panel was built for, else its layer master's.
    std::shared_ptr<qorViewer> viewer() const;
    // The viewer of a layer master; none without the master.
    static std::shared_ptr<qorViewer> viewerOf(const std::shared_ptr<qorLayerMaster>& master);

    // The first channel row of that index or name (names compared whole, case-sensitive).
    std::shared_ptr<qorChannelItem> getChannelItemByIndex(int32_t index) const;
    std::shared_ptr<qorChannelItem> getChannelItemForName(const std::string& name) const;
    // Every channel row, in list order.
    std::vector<std::shared_ptr<qorChannelItem>> channelItems() const;
    // The panel's objects of the type, as the class that type is made as, in list order.
    template <class Row>
    std::vector<std::shared_ptr<Row>> objectsOfType(const std::string& type) const
    {
        std::vector<std::shared_ptr<Row>> rows;
        for (const auto& object : mObjects)
            if (object && object->mType == type)
                rows.push_back(std::static_pointer_cast<Row>(object));
        return rows;
    }

    std::shared_ptr<qorUIObjectRect> mBackground;
    std::shared_ptr<qorUIGroup> mHeader;
    // Whether the next paint aligns the objects first.
    bool mNeedsAlignment = true;

protected:
    // How a panel places and paints its parts where panels differ.
    struct qorPanelLook {
        // The content box, placed in the view, aligns its objects at once.
        bool alignContent = false;
        // The header, placed over the group's box, aligns its objects at once; in the paint.
        bool alignHeader = false;
        bool alignHeaderInPaint = false;
        // A scroll bar that just came or went paints the panel again at once; else the
        // next frame draws it.
        bool paintAgainForScrollBar = true;
        // The background box covers the content below the header, else the whole group.
        bool backgroundBelowHeader = true;
        // The group's vertical scroll bar is laid along the content's left edge with the
        // content: its description spans the group's height, and a bar left where it was
        // built spans the window's and takes the presses meant for the tool bar below.
        bool scrollBarAlongContent = false;
    };
    qorPanelLook mLook;

    // A press as a panel of a proof image's settings takes it: the header first; on a locked
    // image the content refuses it with the locked notice; then the panel's objects; a press on
    // the content's empty area never reaches the image below.
    bool pressOnImageSettings(bool pressed, const qorTransformVector& point);
    // The scroll extent is to be computed again before the next paint.
    virtual void scrollExtentChanged() { mScrollBarsPending = true; }
    // The start of every paint: the viewer to paint for once the panel is placed in the view
    // and laid out; null when nothing is to be painted.
    std::shared_ptr<qorViewer> placeForPaint();
    // The background's alpha: opaque on locked panels whatever the fade says.
    virtual float backgroundAlpha(bool locked) const { return locked ? 1.0f : mOpacity / 255.0f * mColor.w; }
    // The background box drawn over `box`; placed first in `group` when one is given.
    void paintBackground(const qorViewer& viewer, const qorRect& box, qorRect* group = nullptr);
    // Every visible object, each placed in `group` first when one is given.
    void paintObjects(qorRect* group = nullptr);
};

// The side panels' group factories: a group of `Group` for a layer master with a viewer,
// none without one; `link(group, viewer)` gives it what it is made with (its panel, its
// image).
template <class Group, class Link>
std::shared_ptr<qorUIGroup> makePanelGroup(const std::shared_ptr<qorLayerMaster>& master, Link link)
{
    auto v = qorPanel::viewerOf(master);
    if (!v)
        return nullptr;
    auto group = std::make_shared<Group>(master);
    link(*group, *v);
    return group;
}

template <class Group>
std::shared_ptr<qorUIGroup> makePanelGroup(const std::shared_ptr<qorLayerMaster>& master)
{
    return makePanelGroup<Group>(master, [](Group&, qorViewer&) {});
}
