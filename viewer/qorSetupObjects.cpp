// The set-up overlay, the progress object and the info-text worker record.
#include "viewer/qorSetupObjects.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <algorithm>

namespace {

// The overlay's text grows with its width up to this size (before the UI scale).
constexpr int kMaxInitializingFontSize = 18;
// One point of text for each 35 units of overlay width: 350 wide gives 10, and from 630 on the cap
// of 18 holds.
constexpr double kWidthPerFontPoint = 35;

} // namespace

// ---- initializeObject ------------------------------------------------------------

initializeObject::initializeObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}

initializeObject::~initializeObject() = default;

void initializeObject::onPaintOpenGLContext()
{
    qorMutexLocker hold(mMutex);
    // The qualified name reaches the base's layout record, which this class's own mBox, a plain
    // rectangle, hides.
    qorRect parent = qorUIObject::mBox.mParentRect;
    updateBox(parent, false);
    mBox = calcRect();
    const double width = mBox.right - mBox.left;
    if (width == 0)
        return;
    if (std::shared_ptr<qorUITextField> field = getTextField(0)) {
        // The cast drops the fraction, so a width of 200 (5.7) gives 5 points before the UI scale;
        // a negative width is clamped to 0.
        const double points = std::clamp(width / kWidthPerFontPoint, 0.0, double(kMaxInitializingFontSize));
        field->mFontSize = uiScaler::scaleValue(static_cast<int>(points));
        field->updateBox(mBox, false);
    }
    qorUIObjectRect::onPaintOpenGLContext();
}

void initializeObject::setInfo(const std::string& text)
{
    {
        // The inner scope releases the mutex before setNeedsDisplay, so the request for a repaint
        // is not made while holding the lock that painting takes.
        qorMutexLocker hold(mMutex);
        mInfo = text;
        if (std::shared_ptr<qorUITextField> field = getTextField(0))
            field->setText(text);
    }
    setNeedsDisplay();
}

std::shared_ptr<qorUIObject> createInitializeObjectType(std::shared_ptr<qorLayerMaster> master,
                                                        std::shared_ptr<qorUIObject> object)
{
    return std::make_shared<initializeObject>(std::move(master), std::move(object));
}

// ---- progressObject --------------------------------------------------------------

progressObject::progressObject(std::shared_ptr<qorLayerMaster> master) : qorUITextField(std::move(master), nullptr)
{
    mAlign = "center";
    mCenterVertically = true;
    mColor = {1, 1, 1, 1};
}

progressObject::~progressObject() = default;

void progressObject::setEnable(bool on) { mEnabled = on; }

void progressObject::loadBackground(const qorRect& rect) { mBackgroundRect = rect; }

void progressObject::paintGL(const qorRect& rect)
{
    if (!mEnabled)
        return;
    // The text is rebuilt from mValue at each paint, so a caller just changes the field and asks
    // for a repaint.
    setText(std::to_string(mValue) + (mShowPercent ? "%" : ""));
    // The box keeps the background's size and sits in the middle of the rectangle; a
    // background never set fills the rectangle.
    double width = mBackgroundRect.right - mBackgroundRect.left;
    double height = mBackgroundRect.bottom - mBackgroundRect.top;
    if (width <= 0 || height <= 0) {
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
    }
    const double centreX = (rect.left + rect.right) / 2, centreY = (rect.top + rect.bottom) / 2;
    // The rectangle's fields run top, left, bottom, right. A 40 by 20 background in a rectangle
    // 200 wide and 100 high at the origin gives left 80, top 40, right 120, bottom 60.
    qorRect box{centreY - height / 2, centreX - width / 2, centreY + height / 2, centreX + width / 2};
    mBox.mParentRect = box;
    mBox.mAbsolute = box;
    render();
    // The second image takes the same box as the number and is drawn after it, so it lies on top.
    if (mShowSecondImage && mSecondImage) {
        mSecondImage->updateBox(box, false);
        mSecondImage->render();
    }
}
