// The copy of a tile or a list row that follows the pointer while the user drags it out of
// its bar or list, until it is dropped.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uirender.h"

#include <cmath>

// `Base` is the object the copy is made as (a box, a list row). The copy moves by its box's
// top-left corner, as the toolkit places moved objects, and keeps the box it started in.
template <class Base>
class qorFloatingCopy : public Base {
public:
    using Base::Base;

    void setStartMoving(int x, int y) override
    {
        const qorRect r = this->getRect(false);
        placeAt(r.left, r.top);
        mStartBox = this->getRect(false);
        Base::setStartMoving(x, y);
    }
    void setMoving(int x, int y) override
    {
        Base::setMoving(x, y);
        placeAt(this->x(), this->y());
    }
    // A press goes to the object; the release of a moving copy ends its move and drops it.
    bool onClick(const qorTransformVector& point, bool pressed) override
    {
        if (pressed)
            return Base::onClick(point, true);
        if (!this->isMoving())
            return false;
        this->setEndMoving();
        dropped();
        return false;
    }
    bool mouseMoved(const qorTransformVector& point) override
    {
        if (!this->isMoving())
            return false;
        const qorViewPoint p = viewPointOf(point);
        setMoving(static_cast<int>(p.x), static_cast<int>(p.y));
        return true;
    }
    void onPaintTooltips() override {}
    using qorUIObjectRect::init;
    bool init(qorOSWindow* window) override { return qorUIObjectRect::init(window); }

    void placeAt(double x, double y)
    {
        this->setPos(qorTransformVector(static_cast<float>(x), static_cast<float>(y), true, true, this->mMaster),
                     false);
    }
    // Whether the copy's middle is still less than `distance` above or below where it started.
    bool nearStart(double distance)
    {
        const qorRect r = this->getRect(false);
        return std::abs((r.top + r.bottom) / 2 - (mStartBox.top + mStartBox.bottom) / 2) < distance;
    }

    qorRect mStartBox{0, 0, 0, 0};

protected:
    // The copy, dropped, leaves what shows it.
    virtual void dropped() = 0;
    // The grey frame the copy is painted with, two pixels inside its box.
    void paintFrame()
    {
        const qorRect r = this->getRect(false);
        this->renderBoxBorder({r.top + 2, r.left + 2, r.bottom - 2, r.right - 2}, {0.5f, 0.5f, 0.5f, 0.8f}, 0, 2);
    }
};
