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

    // A badge on the master with its background loaded, with the spinner picture or the bar.
    static std::shared_ptr<progressObject> make(const std::shared_ptr<qorLayerMaster>& master, bool spinner);
    // Enables the badge with the value, shown with "%" or without; whether the new value
    // wants a repaint (a zero does not).
    bool show(int32_t value, bool percent);

    void setEnable(bool on) override;
    // Makes the badge's background and download-icon elements on the layer master and
    // loads their pictures for the rectangle; false when the layer master is gone.
    bool loadBackground(const qorRect& rect);
    // The badge centred in the rectangle: its background, the download icon in the
    // download phase and the value (with "%" when asked), sized from the rectangle's
    // height; nothing while disabled.
    void paintGL(const qorRect& rect);
    // The unit of the badge's sizes for a rectangle of that height (in whole pixels).
    static int badgeUnit(double height);

    int32_t mValue = 0;
    bool mEnabled = true;
    bool mShowPercent = true;
    // The download phase of the caching stepper: the download icon is drawn.
    bool mDownloadMode = false;
    std::shared_ptr<qorUIImage> mBackground;
    std::shared_ptr<qorUIImage> mDownloadIcon;
    // The names the layout's and the image's progress operations use for them: the
    // spinner flag, the bar and the spinner picture.
    bool& mShowSecondImage = mDownloadMode;
    std::shared_ptr<qorUIImage>& mImage = mBackground;
    std::shared_ptr<qorUIImage>& mSecondImage = mDownloadIcon;
};

// The record a worker would fill with an image's info text; the mutex guards the text.
class setupImageInfoThread {
public:
    void lock() { mMutex.lock(false, ""); }
    void unlock() { mMutex.unlock(""); }

    std::string mInfo;
    qorMutex mMutex{""};
};
