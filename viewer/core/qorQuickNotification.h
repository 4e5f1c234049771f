// A quick notification: a short text in a rounded, bordered box that the layout draws over
// everything else for a few seconds. It takes no input and goes away by itself.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qor_uitext.h"

#include <memory>
#include <string>

class qorTimer;

class qorQuickNotification : public qorUITextField {
public:
    // Made on the layout's overlay layer master, without a parent object.
    explicit qorQuickNotification(std::shared_ptr<qorLayerMaster> master);
    ~qorQuickNotification() override;

    // Also stops the timer: a notification taken off the layout never fires again.
    void term() override;
    // Clicks go through to whatever lies below.
    bool onClick(qorViewPoint point, bool pressed) override;

    // Styles the element, sets its text and, unless seconds is 0, starts the timer that
    // removes it. rect is in the layout view's logical coordinates; colours are RGBA
    // 0-1; opacity 0-255. Nothing happens once the layer master is gone.
    void show(const qorRect& rect, const std::string& text, int fontSize, const qorVector4& textColor,
              const qorVector4& backgroundColor, const qorVector4& borderColor, int opacity, float seconds,
              int cornerSize);

    // The running timer, or null (seconds 0, not shown, or removed).
    qorTimer* timer() const { return mTimer.get(); }

private:
    void releaseTimer();
    std::unique_ptr<qorTimer> mTimer;
};

// The timer's callback: asks the viewer for a repaint and takes the notification off the
// layout's list.
void quickNotificationCallback(std::shared_ptr<qorQuickNotification> notification);
