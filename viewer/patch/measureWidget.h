// The small user interface drawn in the measurement patch window: the patch body whose
// colour the sensor reads, the progress strip, the LUT-writing strip, CANCEL and
// CONTINUE/PAUSE, the sensor LED pictures, the misplaced-sensor alert, the sensor picture
// and the USB connection error box. Its objects live on the patch window's overdraw layer
// master; its setters run on patch task threads and guard the objects with the desktop
// window's view mutex, which the painter holds while drawing.
#pragma once

#include "foundation/logz.h"
#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class qorLayerMaster;
class qorUIObject;
class qorUIObjectsLayer;

struct measureWidgetParameters {
    measureWidgetParameters() = default;
    measureWidgetParameters(int width_, int height_, float scale_, bool fullScreen_, bool bottomProgress_,
                            int displayIndex_, std::string sensorPicture_, qorVector2 hotSpot_, float resolution_)
        : valid(true), width(width_), height(height_), scale(scale_), bottomProgress(bottomProgress_),
          sensorPicture(std::move(sensorPicture_)), displayIndex(displayIndex_), fullScreen(fullScreen_),
          hotSpot(hotSpot_), resolution(resolution_)
    {}
    bool valid = false;
    int width = 0, height = 0;
    float scale = 0;
    bool bottomProgress = false;
    std::string sensorPicture;
    int displayIndex = 0;
    bool fullScreen = false;
    qorVector2 hotSpot{0, 0};
    float resolution = 0;
};

class measureWidget {
public:
    measureWidget();
    ~measureWidget();
    measureWidget(const measureWidget&) = delete;
    measureWidget& operator=(const measureWidget&) = delete;

    void setParameters(const measureWidgetParameters& parameters) { mParameters = parameters; }
    const measureWidgetParameters& parameters() const { return mParameters; }
    void setMaster(std::shared_ptr<qorLayerMaster> master);
    std::shared_ptr<qorUIObjectsLayer> ui();
    void setLock(qorMutex* lock) { mLock = lock; }
    void lock();
    void unlock();

    std::shared_ptr<qorUIObject> findObject(const std::string& id);
    void destroy();
    bool create();
    // 0 off, 1 (and 3) on, 2 white; with a non-zero state and duration the LED shows for
    // that long and is then switched off again.
    void setBlink(int state, long milliseconds);
    void showUSBError(bool show);
    void setColor(const qorVector4& colour);
    void setColor(const std::string& colour);
    void setProgress(int value, int range);
    void setProgressText(const std::string& text, bool keepPrompt);
    void setLUTProgress(int value, int range);
    void setAction(const std::string& action);
    // The widget's top-left corner at x, y, as the patch window would be placed (y
    // downwards); in full-screen mode, inside the mask that covers the display.
    void move(int x, int y);
    // In the middle of the widget's display.
    void center();
    void showOverlay(bool show);

    qorVector4 color() const { return mColor; }
    const std::array<std::string, 15>& descriptions() const { return mDescriptions; }
    const std::vector<std::shared_ptr<qorUIObject>>& objects() const { return mObjects; }
    qorRect screenRect() const { return mScreenRect; }
    int x() const { return mX; }
    int y() const { return mY; }

    // Full-screen drag: where the mouse grabbed the widget, and whether it is dragged.
    int mGrabX = 0, mGrabY = 0;
    bool mDragging = false;

private:
    // The dialog's body in that colour, keeping the colour given as the one shown; false
    // (nothing painted) without a UI layer.
    bool paintBody(const std::string& colour, const qorVector4* kept);
    measureWidgetParameters mParameters;
    std::shared_ptr<qorLayerMaster> mMaster;
    std::shared_ptr<qorUIObjectsLayer> mUI;
    std::array<std::string, 15> mDescriptions;
    qorVector4 mColor{255, 255, 255, 255};
    logz mLogs{"measureWidget"};
    qorMutex* mLock = nullptr;
    int mX = 0, mY = 0;
    qorRect mScreenRect{0, 0, 0, 0};
    std::vector<std::shared_ptr<qorUIObject>> mObjects;
};

// The UI action callback of the patch window's layer master: runs the action on the
// window's widget.
void uiObjectActionCallback4Measure(void* window, const std::string& action, char* buffer, int number);
