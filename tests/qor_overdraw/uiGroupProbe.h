// A UI object for group and layer tests: a box of a given size that records the mouse
// events it gets, its paints and its end, and takes events when told to.
#pragma once

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <memory>
#include <string>
#include <vector>

struct ProbeObject : qorUIObject {
    ProbeObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
        : qorUIObject(std::move(master), std::move(parent))
    {}

    // Width and height in pixels, position within the parent.
    void geometry(int x, int y, int w, int h)
    {
        mBox.mX = std::to_string(x);
        mBox.mY = std::to_string(y);
        mBox.mW = std::to_string(w);
        mBox.mH = std::to_string(h);
    }

    bool mousePressed(bool pressed, const qorTransformVector& p) override
    {
        return record(pressed ? "press" : "release", p);
    }
    bool mouseRightPressed(bool pressed, const qorTransformVector& p) override
    {
        return record(pressed ? "right" : "rightRelease", p);
    }
    bool mouseMoved(const qorTransformVector& p) override { return record("move", p); }
    void onPaintOpenGLContext() override { ++paints; }
    void onPaintTooltips() override { ++tooltipPaints; }
    void term() override
    {
        terminated = true;
        qorUIObject::term();
    }
    std::string getPropertyValue(const std::string& name) override
    {
        if (name == "dynamic")
            return dynamic ? "true" : "false";
        return qorUIObject::getPropertyValue(name);
    }
    bool record(const std::string& what, const qorTransformVector& p)
    {
        events.push_back(what);
        points.push_back(p.mPoint);
        return take;
    }

    std::vector<std::string> events;
    std::vector<qorVector2> points;
    bool take = false;
    bool dynamic = false;
    bool terminated = false;
    int paints = 0;
    int tooltipPaints = 0;
};

inline std::shared_ptr<ProbeObject> makeProbe(const std::string& id, int x, int y, int w, int h,
                                              const std::string& type = "probe")
{
    auto probe = std::make_shared<ProbeObject>(nullptr, nullptr);
    probe->mId = id;
    probe->mType = type;
    probe->geometry(x, y, w, h);
    return probe;
}

// A view point as the layer master routes it.
inline qorTransformVector viewAt(float x, float y) { return qorTransformVector(x, y, false, false, {}); }
