// Quick notifications: styling the text element, the timer that ends a notification and
// its removal from the layout.
#include "viewer/core/qorQuickNotification.h"

#include "app/runtime/qorTimer.h"
#include "viewer/core/qorViewer.h"

qorQuickNotification::qorQuickNotification(std::shared_ptr<qorLayerMaster> master)
    : qorUITextField(std::move(master), nullptr)
{}

qorQuickNotification::~qorQuickNotification()
{
    releaseTimer();
    qorUITextField::term();
}

void qorQuickNotification::releaseTimer()
{
    if (mTimer)
        mTimer->stop();
    // Safe from inside the timer's own firing: the firing works on copies.
    mTimer.reset();
}

void qorQuickNotification::term()
{
    releaseTimer();
    qorUITextField::term();
}

bool qorQuickNotification::onClick(qorViewPoint /*point*/, bool /*pressed*/) { return false; }

void qorQuickNotification::show(const qorRect& rect, const std::string& text, int fontSize, const qorVector4& textColor,
                                const qorVector4& backgroundColor, const qorVector4& borderColor, int opacity,
                                float seconds, int cornerSize)
{
    if (!layerMaster())
        return;
    // The box fills the rectangle exactly: no position expressions and no margin.
    mSpacing = 0;
    mBox.mMargin = 0;
    mBox.mX.clear();
    mBox.mY.clear();
    mBox.mW.clear();
    mBox.mH.clear();
    qorRect box = rect;
    updateBox(box, true);
    mOpaqueTexture = true;
    mHasBackground = true;
    mBackgroundMargin = 0;
    mOffsetY = 3;
    mFontSize = fontSize;
    mWeight = "normal";
    setEnableRender2Texture(false);
    mColor = textColor;
    mBackgroundColor = backgroundColor;
    mBorderColor = borderColor;
    mAlign = "center";
    mCornerSize = cornerSize;
    mBorderSize = 1;
    mShadowSize = 5;

    setText(text);
    setOpacity(opacity);
    checkAddBackground();

    releaseTimer();
    if (seconds == 0)
        return;
    // The timer belongs to the notification, so it must not keep the notification alive:
    // it is handed a pointer that owns nothing. The timer goes with the notification, so
    // it never fires for one that is gone.
    std::shared_ptr<qorQuickNotification> self(std::shared_ptr<void>(), this);
    const auto intervalMs = static_cast<int64_t>(seconds * 1000);
    mTimer = std::make_unique<qorTimer>(0, intervalMs, &quickNotificationCallback, self);
    mTimer->start();
}

void quickNotificationCallback(std::shared_ptr<qorQuickNotification> notification)
{
    if (!notification)
        return;
    // Held for the whole call: removal releases the layout's reference.
    auto self = std::static_pointer_cast<qorQuickNotification>(notification->weak_from_this().lock());
    if (!self)
        return;
    auto master = self->layerMaster();
    if (!master)
        return;
    auto viewer = master->KXGetViewer();
    if (!viewer)
        return;
    viewer->setNeedsDisplay();
    viewer->removeQuickNotification(self);
}
