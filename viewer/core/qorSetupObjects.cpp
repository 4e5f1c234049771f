// The set-up overlay, the progress object and the info-text worker record.
#include "viewer/core/qorSetupObjects.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <algorithm>

namespace {

// The overlay's text grows with its width up to this size (before the UI scale).
constexpr int kMaxInitializingFontSize = 18;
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
    qorRect parent = qorUIObject::mBox.mParentRect;
    updateBox(parent, false);
    mBox = calcRect();
    const double width = mBox.right - mBox.left;
    if (width == 0)
        return;
    if (std::shared_ptr<qorUITextField> field = getTextField(0)) {
        const double points = std::clamp(width / kWidthPerFontPoint, 0.0, double(kMaxInitializingFontSize));
        field->mFontSize = uiScaler::scaleValue(static_cast<int>(points));
        field->updateBox(mBox, false);
    }
    qorUIObjectRect::onPaintOpenGLContext();
}

void initializeObject::setInfo(const std::string& text)
{
    {
        qorMutexLocker hold(mMutex);
        // The same text again (a step that waits, frame after frame) changes nothing to draw.
        if (text == mInfo)
            return;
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

std::shared_ptr<progressObject> progressObject::make(const std::shared_ptr<qorLayerMaster>& master, bool spinner)
{
    auto object = std::make_shared<progressObject>(master);
    object->mShowSecondImage = spinner;
    object->loadBackground(qorRect{0, 0, 256, 256});
    return object;
}

bool progressObject::show(int32_t value, bool percent)
{
    mValue = value;
    mShowPercent = percent;
    setEnable(true);
    return value != 0;
}

// The badge itself (its pictures and painting) is drawn by the caching progress code.
