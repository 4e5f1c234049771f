// What the tool bar's controls do: zoom by slider and typed magnification, rotation, the
// page field, the warning masks, the compare effects with their flash timer, the viewing
// booth's light and UV, the measure tool and its units, linked images and the effects mode.
#include "viewer/core/qorViewer.h"
#include "viewer/toolbar/qorToolbarState.h"

#include "app/qorViewerInstance.h"
#include "app/runtime/qorTimer.h"
#include "foundation/Base64.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorPermissions.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorThumbnailBar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The slider's floor: no zoom is set below it, whatever was typed or dragged.
constexpr float kMinimumZoom = 0.1f;
constexpr int64_t kFlashIntervalMs = 1200;

void flashTimerCallback(std::shared_ptr<qorViewer> viewer)
{
    if (viewer)
        viewer->flashTick();
}

std::string floatText(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

// ---- zoom ----

int32_t qorViewer::maxZoomPercent() const
{
    const qorPermissions* rights = permissions();
    return rights ? rights->zoomLimit() : qorPermissions::kDefaultMaxImageZoom;
}

float qorViewer::calcSliderZoom(float zoom) const
{
    const float top = static_cast<float>(maxZoomPercent()) / 100.0f;
    if (zoom < 1)
        return zoom * 0.5f;
    return (zoom - 1) / ((top - 1) * 2) + 0.5f;
}

float qorViewer::calcImageZoom(float position) const
{
    const float top = static_cast<float>(maxZoomPercent()) / 100.0f;
    if (position < 0.5f)
        return 2 * position;
    return (position - 0.5f) * ((top - 1) * 2) + 1;
}

namespace {

void setMagnificationField(qorViewer& viewer, float zoom)
{
    if (!viewer.layerMaster())
        return;
    auto bar = viewer.findGroup("toolbar");
    auto slider = bar ? bar->findUIObjectRect("zoomSlider") : nullptr;
    if (slider && !slider->textFields().empty())
        slider->textFields().front()->setText(std::to_string(uiUtils::wholePercent(double(zoom) * 100)));
}

// A field of the tool bar or of the panel header whose open input a proof update keeps:
// its group, the box it is laid out in and the field.
struct HeldInputPlace {
    std::shared_ptr<qorUIGroup> group;
    std::shared_ptr<qorUIObjectRect> box;
    std::shared_ptr<qorUITextField> field;
};

HeldInputPlace magnificationPlace(qorViewer& viewer)
{
    auto bar = viewer.findGroup("toolbar");
    auto slider = bar ? bar->findUIObjectRect("zoomSlider") : nullptr;
    if (!slider || slider->textFields().empty())
        return {};
    return {bar, slider, slider->textFields().front()};
}

HeldInputPlace searchPlace(qorViewer& viewer)
{
    auto header = viewer.getCurrentPanelHeader();
    auto box = header ? std::dynamic_pointer_cast<qorUIObjectRect>(header->findUIObject("searchImages")) : nullptr;
    return {header, box, box ? box->findTextField("search") : nullptr};
}

constexpr HeldInputPlace (*kHeldInputPlaces[])(qorViewer&) = {&magnificationPlace, &searchPlace};

} // namespace

void qorViewer::holdFieldInput()
{
    mToolbar->mHeldInput = {};
    if (!layerMaster())
        return;
    for (int i = 0; i < int(std::size(kHeldInputPlaces)); ++i) {
        auto field = kHeldInputPlaces[i](*this).field;
        // The input window holds the keys typed since the field last handed its text over.
        if (field && field->mEditing && field->mEditField) {
            mToolbar->mHeldInput = {i, field->editedText(), field->editedCursor()};
            return;
        }
    }
}

void qorViewer::resumeHeldFieldInput()
{
    const qorToolbarState::HeldInput held = std::move(mToolbar->mHeldInput);
    mToolbar->mHeldInput = {};
    if (held.field < 0 || held.field >= int(std::size(kHeldInputPlaces)) || !layerMaster())
        return;
    const HeldInputPlace place = kHeldInputPlaces[held.field](*this);
    // Only over a field the new build shows and lets the user type in.
    if (!place.box || !place.field || !place.box->isVisible() || !place.field->mEditable || place.field->mEditing)
        return;
    // The input window starts from the field's text, at the field's cursor.
    place.field->setText(held.text);
    if (held.cursor >= 0)
        place.field->mCursorPosition = held.cursor;
    // The field takes its place in its box as the group's first paint would place it (a bar
    // built anew has not placed the objects between its flexible spaces yet): the input
    // window opens over it, and follows the field when the bar is laid out again (once the
    // image item is set up, the bar showing its renderer's GPU or CPU mark).
    if (place.group)
        place.group->onAlignObjects();
    qorRect box = place.box->getRect(false);
    place.field->updateBox(box, false);
    place.field->startEditing(0);
}

void qorViewer::offerLifeSize(bool offered)
{
    mToolbar->mLifeSizeOffered = offered;
    setObjectProperty("fit", "visible", offered ? "false" : "true");
    setObjectProperty("lifeSize", "visible", offered ? "true" : "false");
}

void qorViewer::updateZoomSlider()
{
    // An image still setting up has no magnification yet: the bar keeps the one it shows
    // (the image's own comes once it is ready) instead of reading 0 %.
    if (!isSelectedImageReady())
        return;
    const float zoom = getZoomFactorRelativeToActualSize();
    setObjectProperty("zoomSlider", "value", floatText(calcSliderZoom(zoom)));
    setMagnificationField(*this, zoom);
}

void qorViewer::limitMagnificationField()
{
    auto bar = findGroup("toolbar");
    auto slider = bar ? bar->findUIObjectRect("zoomSlider") : nullptr;
    if (!slider || slider->textFields().empty())
        return;
    // The field takes every magnification up to the user's maximum, and one digit more: a
    // longer number is brought down to the maximum as it is typed, instead of losing its last
    // digits (1600 typed into a field of three digits read 160).
    const int32_t limit = maxZoomPercent();
    auto field = slider->textFields().front();
    field->mNumberMin = 0;
    field->mNumberMax = limit;
    field->mMaximumCount = static_cast<int>(std::to_string(std::max(limit, 0)).size()) + 1;
}

float qorViewer::sliderZoom() const
{
    const float position = static_cast<float>(std::atof(getObjectProperty("zoomSlider", "value").c_str()));
    const float zoom = calcImageZoom(position);
    return zoom >= kMinimumZoom ? zoom : kMinimumZoom;
}

void qorViewer::zoomSlider()
{
    const float zoom = sliderZoom();
    setZoomFactorRelativeToActualSize(zoom);
    setMagnificationField(*this, zoom);
}

float qorViewer::typedMagnificationZoom(const std::string& base64Text) const
{
    const int32_t percent = std::min(uiUtils::leadingInt(Base64::decode(base64Text)), maxZoomPercent());
    // The typed percentage is the zoom relative to actual size, exactly: 100 shows the picture
    // at its life size. The field and the navigator read it back as typed (wholePercent).
    const float zoom = static_cast<float>(percent) / 100.0f;
    // Nothing typed, zero or a negative number would give a vanishing or inverted image.
    return zoom >= kMinimumZoom ? zoom : kMinimumZoom;
}

void qorViewer::magnificationFieldEdited(const std::string& /*sliderId*/, const std::string& base64Text)
{
    const float zoom = typedMagnificationZoom(base64Text);
    // An image still setting up (the item a proof update made) takes no zoom, and its set-up
    // then puts back the zoom stored for it: what the user typed is kept for it instead.
    auto selected = mSelectedImg.lock();
    if (selected && !isSelectedImageReady()) {
        mToolbar->mZoomTypedDuringSetUp = {selected->proofImageId(), zoom};
        return;
    }
    mToolbar->mZoomTypedDuringSetUp = {};
    setZoomFactorRelativeToActualSize(zoom);
    updateZoomSlider();
}

void qorViewer::applyZoomTypedDuringSetUp()
{
    const qorToolbarState::TypedZoom typed = mToolbar->mZoomTypedDuringSetUp;
    auto selected = mSelectedImg.lock();
    if (typed.proofImageId < 0 || !selected || !isSelectedImageReady())
        return;
    mToolbar->mZoomTypedDuringSetUp = {};
    // Typed for another image: it does not apply to this one.
    if (selected->proofImageId() == typed.proofImageId)
        setZoomFactorRelativeToActualSize(typed.zoom);
}

// ---- rotation and the page field ----

void qorViewer::rotate90()
{
    const int32_t rotation = getRotation();
    setRotation(rotation < 270 ? rotation + 90 : rotation - 270);
}

void qorViewer::goToPage(const std::string& base64Page)
{
    if (!mCurrentProofImage)
        return;
    int32_t page = uiUtils::leadingInt(Base64::decode(base64Page));
    page = std::max(1, std::min(page, mCurrentProofImage->totalPages));
    setGoToPageValue(page);
    if (page == mCurrentProofImage->pageNumber)
        return;
    if (findGroup("thumbnails"))
        if (auto bar = thumbnailsBar())
            bar->runClickActionForThumb(mCurrentProofImage->parentFileID, page);
}

// ---- warnings ----

void qorViewer::checkGamutWarning()
{
    for (const auto& img : mImages)
        if (img && img->mView)
            img->mView->setGamutCheckEnabled(mGamutWarning);
}

void qorViewer::checkTICWarning()
{
    const int32_t coverage = mViewerParams ? mViewerParams->inkCoverage : 400;
    for (const auto& img : mImages)
        if (img && img->mView) {
            fprintf(stderr, "\n\nTIC enable=%s=%d\n\n\n", mToolbar->mTICWarning ? "yes" : "no", coverage);
            img->mView->setTotalInkCoverageCheckEnabled(mToolbar->mTICWarning, static_cast<float>(coverage) / 100.0f);
        }
}

// ---- compare effects (on the second image of the pair) ----

void qorViewer::stopFlashTimer() { mToolbar->mCompareFlashTimer.reset(); }

bool qorViewer::flashRunning() const
{
    return mToolbar->mCompareFlashTimer && mToolbar->mCompareFlashTimer->isRunning();
}

void qorViewer::resetCompareEffects()
{
    linkCompareImages(1, -1);
    setCompareMode(1, "showImage");
    for (const char* id : {"compareFlash", "compareDifferent", "compareSimilar"})
        setObjectProperty(id, "selected", "false");
    stopFlashTimer();
}

void qorViewer::compareFlash()
{
    stopFlashTimer();
    linkCompareImages(1, 0);
    setCompareMode(1, "flash");
    setObjectProperty("compareDifferent", "selected", "false");
    setObjectProperty("compareSimilar", "selected", "false");
    // The timer holds the viewer weakly: a closed viewer is not kept alive by its flash.
    mToolbar->mCompareFlashTimer = std::make_unique<qorTimer>(0, kFlashIntervalMs, &flashTimerCallback, self());
    mToolbar->mCompareFlashState = false;
    mToolbar->mCompareFlashTimer->start();
}

void qorViewer::flashTick()
{
    if (!mToolbar->mCompareFlashTimer)
        return;
    setCompareMode(1, mToolbar->mCompareFlashState ? "showImage" : "showSecondImage");
    mToolbar->mCompareFlashState = !mToolbar->mCompareFlashState;
    setNeedsDisplay();
}

namespace {

// The second image shown against the first in that mode; its toggle shows it on (also when
// a picked colour started it), the flash and the other of the two comparisons turn off.
void compareWithSecond(qorViewer& viewer, const std::string& mode, const std::string& toggle,
                       const std::string& otherToggle)
{
    viewer.stopFlashTimer();
    viewer.linkCompareImages(1, 0);
    viewer.setCompareMode(1, mode);
    viewer.setObjectProperty(toggle, "selected", "true");
    viewer.setObjectProperty("compareFlash", "selected", "false");
    viewer.setObjectProperty(otherToggle, "selected", "false");
}

} // namespace

void qorViewer::compareDiff()
{
    compareWithSecond(*this, "showDifferencesToSecondSource", "compareDifferent", "compareSimilar");
}

void qorViewer::compareSimilar()
{
    compareWithSecond(*this, "showSimilaritiesWithSecondSource", "compareSimilar", "compareDifferent");
}

namespace {

// The compare effects, each by its toggle on the bar and the operation that starts it; at
// most one is on.
struct CompareEffect {
    const char* toggle;
    void (qorViewer::*start)();
};

constexpr CompareEffect kCompareEffects[] = {
    {"compareFlash", &qorViewer::compareFlash},
    {"compareDifferent", &qorViewer::compareDiff},
    {"compareSimilar", &qorViewer::compareSimilar},
};

// The toggle of the effect that was on before `toggle` changed its state ("" for none): the
// pressed toggle itself when the press turned it off, else the one other toggle shown on.
std::string effectBeforePress(qorViewer& viewer, const std::string& toggle)
{
    if (viewer.getObjectProperty(toggle, "selected") == "false")
        return toggle;
    for (const CompareEffect& effect : kCompareEffects)
        if (toggle != effect.toggle && viewer.getObjectProperty(effect.toggle, "selected") == "true")
            return effect.toggle;
    return {};
}

// A press of a toggle whose hold opens a chooser acts at once; the toggle that was on before
// it is kept for the hold to put back.
void recordTogglePress(qorViewer& viewer, const std::string& toggle, const std::string& onBefore)
{
    viewer.mToolbar->mLastTogglePress = {toggle, onBefore};
}

// The toggle that was on before the last press of `toggle` ("" for none), taken once; none
// when the last press was of another toggle (or was taken already).
std::optional<std::string> takeTogglePress(qorViewer& viewer, const std::string& toggle)
{
    qorToolbarState::TogglePress& press = viewer.mToolbar->mLastTogglePress;
    if (press.toggle.empty() || press.toggle != toggle)
        return std::nullopt;
    std::string before = std::move(press.onBefore);
    press = {};
    return before;
}

// The toggles have changed their state when the command arrives: one turned off ends every
// comparison, one turned on starts its own. The press's effect is acted on at once, so the
// state before it is kept for a hold to put back.
void followCompareToggle(qorViewer& viewer, const char* toggle, void (qorViewer::*start)())
{
    recordTogglePress(viewer, toggle, effectBeforePress(viewer, toggle));
    if (viewer.getObjectProperty(toggle, "selected") == "false")
        viewer.resetCompareEffects();
    else
        (viewer.*start)();
}

} // namespace

void qorViewer::keepCompareEffectThroughHold(const std::string& toggle)
{
    // A hold of a mask button asks for its colour chooser: it is no click, so the mask the
    // press switched stays as it was before the press.
    const std::optional<std::string> taken = takeTogglePress(*this, toggle);
    if (!taken)
        return;
    const std::string& before = *taken;
    for (const CompareEffect& effect : kCompareEffects)
        if (before == effect.toggle) {
            setObjectProperty(effect.toggle, "selected", "true");
            (this->*effect.start)();
            return;
        }
    resetCompareEffects();
}

void qorViewer::toggleCompareFlash() { followCompareToggle(*this, "compareFlash", &qorViewer::compareFlash); }

void qorViewer::toggleCompareDiff() { followCompareToggle(*this, "compareDifferent", &qorViewer::compareDiff); }

void qorViewer::toggleCompareSimilar() { followCompareToggle(*this, "compareSimilar", &qorViewer::compareSimilar); }

void qorViewer::goBack()
{
    if (mViewMode == "compare")
        endCompareMode();
}

void qorViewer::showCompareDiffColorPicker()
{
    keepCompareEffectThroughHold("compareDifferent");
    setObjectProperty("colorDiffPicker", "visible", "true");
}

void qorViewer::showCompareSimilarColorPicker()
{
    keepCompareEffectThroughHold("compareSimilar");
    setObjectProperty("colorSimilarPicker", "visible", "true");
}

void qorViewer::colorDiffPicked(const std::string& colour) { setCompareColor(1, "differences", colour); }

void qorViewer::colorSimilarPicked(const std::string& colour) { setCompareColor(1, "similarities", colour); }

void qorViewer::checkEnableCompareFunctions()
{
    int32_t shown = 0;
    for (const auto& img : mImages)
        if (img && !img->mIsEmpty && !img->mIsTemporary)
            ++shown;
    bool possible = false;
    if (shown != 2 || mFxMode) {
        endCompareMode();
    } else {
        auto first = getImgInLayout(0), second = getImgInLayout(1);
        if (!first || !second) {
            endCompareMode();
        } else {
            auto a = proofImages::getProofImageByID(mViewerParams.get(), first->proofImageId());
            auto b = proofImages::getProofImageByID(mViewerParams.get(), second->proofImageId());
            if (!a || !b)
                resetCompareEffects();
            else if (a->width == b->width && a->height == b->height)
                possible = true;
            else
                endCompareMode();
        }
    }
    setObjectProperty("compareBut", "visible", possible ? "true" : "false");
}

// ---- the viewing booth ----

namespace {

void sendToBooth(const std::string& command, const std::string& logLine)
{
    fprintf(stderr, "%s\n", logLine.c_str());
    qorViewerInstance::callCalibratorFunction(command);
}

// The booth controls stand for a connected booth. Without one a click would only change the
// control's picture, which would then show a state the booth is not in: nothing is sent, the
// control shows what `keep` gives it, and the user is told that the booth could not be
// reached, with RETRY to connect it, or that no booth is set up when none is named.
bool boothConnected(qorViewer& viewer, void (*keep)(qorViewer&))
{
    if (viewer.viewboothConnected())
        return true;
    keep(viewer);
    viewer.showBoothControlAlert();
    return false;
}

// The booth button stays at monitor proofing, the booth's light out of the way.
bool boothConnected(qorViewer& viewer)
{
    return boothConnected(viewer, [](qorViewer& v) { v.setButtonBoothBright(2); });
}

} // namespace

void qorViewer::boothBright()
{
    if (!boothConnected(*this))
        return;
    sendToBooth("selectViewBoothHardcopyMode(true)", "selectViewBoothHardcopyMode(true)");
    setButtonBoothBright(1);
}

void qorViewer::boothDim()
{
    if (!boothConnected(*this))
        return;
    sendToBooth("turnViewBoothOff()", "turnViewBoothOff()");
    setButtonBoothBright(0);
}

void qorViewer::boothProof()
{
    if (!boothConnected(*this))
        return;
    sendToBooth("selectViewBoothHardcopyMode(false)", "selectViewBoothHardcopyMode(false) = Proofing mode");
    setButtonBoothBright(2);
}

bool qorViewer::toggleUVButton(bool* present)
{
    auto bar = findGroup("toolbar");
    if (present)
        *present = true;
    if (!bar)
        return true;
    auto button = bar->findUIObject("boothUV");
    if (!button) {
        if (present)
            *present = false;
        return false;
    }
    return bar->getObjectProperty("boothUV", "selected") == "true";
}

void qorViewer::toggleUV()
{
    bool present = false;
    const bool on = toggleUVButton(&present);
    // A bar without the UV switch has no state to send.
    if (!present)
        return;
    // The switch keeps showing the UV state last set.
    if (!boothConnected(
            *this, [](qorViewer& v) { v.setObjectProperty("boothUV", "selected", v.mConfig.uvOn ? "true" : "false"); }))
        return;
    mConfig.uvOn = on;
    fprintf(stderr, "enableViewBoothUVMode(%d)\n", on ? 1 : 0);
    qorViewerInstance::callCalibratorFunction("enableViewBoothUVMode(" + std::to_string(on ? 1 : 0) + ")");
}

// ---- the measure tool ----

void qorViewer::pressMeasureButton()
{
    // The button has changed its state when the command arrives; a hold puts back the other.
    const bool on = getObjectProperty("measureButton", "selected") == "true";
    recordTogglePress(*this, "measureButton", on ? "" : "measureButton");
    toggleMeasureNote();
}

void qorViewer::showMeasureUnits()
{
    // A hold of the measure button asks for the units: it is no click, so the measure the
    // press started or ended is as it was before the press.
    if (const std::optional<std::string> before = takeTogglePress(*this, "measureButton")) {
        setObjectProperty("measureButton", "selected", before->empty() ? "false" : "true");
        toggleMeasureNote();
    }
    setObjectProperty("measureUnits", "visible", "true");
}

void qorViewer::toggleMeasureNote()
{
    setObjectProperty("measureUnits", "visible", "false");
    auto img = selectedImg();
    if (auto master = img ? img->mLayerMaster.lock() : nullptr)
        master->setGlobalProperty("measurementsUnit", mUserServerPrefs.mUnits);
    if (getObjectProperty("measureButton", "selected") == "true") {
        // More than full intensity: the measure draws white.
        startDrawAnnotation("measure", "tempExclusive", 255, 255, 255, 1);
    } else {
        deleteAnnotationWithID("tempExclusive");
        endDrawAnnotation(nullptr);
    }
}

void qorViewer::measureUnitsChanged(const std::string& unit)
{
    mUserServerPrefs.mUnits = unit;
    setObjectProperty("measureUnits", "visible", "false");
    setObjectProperty("measureButton", "selected", "false");
    auto img = selectedImg();
    if (auto master = img ? img->mLayerMaster.lock() : nullptr)
        master->setGlobalProperty("measurementsUnit", mUserServerPrefs.mUnits);
    setObjectProperty("measureButton", "selected", "true");
    toggleMeasureNote();
}

// ---- linked images, effects, resolution ----

void qorViewer::toggleLinkImages()
{
    mConfig.imagesSynchEnabled = getObjectProperty("linkImages", "selected") == "true";
    if (mConfig.imagesSynchEnabled)
        synchAllImagesWith(selectedImg());
}

void qorViewer::toggleFX(bool on, bool switchPanel)
{
    mFxMode = on;
    auto img = selectedImg();
    if (switchPanel) {
        togglePanel(on ? "fx" : "infos", true);
        fxPanelSwitched();
    } else {
        setObjectProperty("fxtoggle", "selected", on ? "true" : "false");
    }
    setObjectProperty("fx", "visible", on ? "true" : "false");
    if (img)
        img->setShowFx(mFxMode);
    checkEnableCompareFunctions();
    if (!mFxMode)
        unSplitAnyFx();
}

void qorViewer::keepEffectsView(qorImg& replaced, qorImg& fresh)
{
    if (!mFxMode || !replaced.mShowFx)
        return;
    // The pose as the replaced item's view shows it now (or as it kept it while it had none).
    if (replaced.mObjectView)
        replaced.saveFXData();
    fresh.mFxData = replaced.mFxData;
    fresh.mShowFxOnceSetUp = true;
}

bool qorViewer::resumeEffectsView(qorImg& img)
{
    if (!img.mShowFxOnceSetUp)
        return false;
    img.mShowFxOnceSetUp = false;
    // Switched off meanwhile, the mode stays off and the image flat.
    if (!mFxMode)
        return false;
    // An image left without spot channels switches FX mode off, its switch and its panel.
    img.setShowFx(true);
    return mFxMode && img.mShowFx;
}
