// The small objects that live with the layout: the "Initializing..." overlay an image
// shows over its cell while it sets itself up, the boxed progress number (with its
// spinner) of the canvas and the images, and the worker record of an image's info text.
#pragma once

#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"

#include <cstdint>
#include <memory>
#include <string>

class qorLayerMaster;
class qorUIImage;
class qorUIObject;

class initializeObject : public qorUIObjectRect {
public:
    initializeObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~initializeObject() override;

    // Sizes the text to the overlay's width, then paints as any box object does.
    void onPaintOpenGLContext() override;
    // Shows a set-up step's text in the overlay's first text element.
    void setInfo(const std::string& text);

    // The overlay's rectangle as the last paint laid it out (the box record of the
    // layout is the base's).
    qorRect mBox;
    std::string mInfo;
    // Held while the overlay paints, so that a text set meanwhile cannot tear it.
    qorMutex mMutex{""};
};

// The factory an image registers for the element type "initializeObject".
std::shared_ptr<qorUIObject> createInitializeObjectType(std::shared_ptr<qorLayerMaster> master,
                                                        std::shared_ptr<qorUIObject> object);

class progressObject : public qorUITextField {
public:
    explicit progressObject(std::shared_ptr<qorLayerMaster> master);
    ~progressObject() override;

    void setEnable(bool on) override;
    // The size of the box the value is shown in.
    void loadBackground(const qorRect& rect);
    // The value (with "%" when asked) in a box centred in the rectangle, with the
    // spinner image when it is on; nothing while disabled.
    void paintGL(const qorRect& rect);

    int32_t mValue = 0;
    bool mEnabled = true;
    bool mShowPercent = true;
    bool mShowSecondImage = false;
    std::shared_ptr<qorUIImage> mImage;
    std::shared_ptr<qorUIImage> mSecondImage;
    qorRect mBackgroundRect;
};

// The record a worker would fill with an image's info text; the mutex guards the text.
class setupImageInfoThread {
public:
    void lock() { mMutex.lock(false, ""); }
    void unlock() { mMutex.unlock(""); }

    std::string mInfo;
    qorMutex mMutex{""};
};
