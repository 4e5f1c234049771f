// The desktop configuration dialog: its swatches and toggles, painting and clicks, and the
// viewer's operations that open, apply and cancel it.
#include "viewer/calibration/qorDesktopConfig.h"

#include "QOR_CalSDK/src/QORCalibrator.h"
#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorAlertDialog.h"
#include "viewer/core/qorViewer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

logz gDesktopLog("desktopConfig", "", true);

// The objects of the open dialog in the group "topLevel", in the order they are made.
constexpr const char* kDialogId = "desktopConfig";
// The ids serve for making the objects, for finding them again and for removing them in
// closeDesktopConfig(). An object added to the dialog needs its id in that list as well, or it
// stays behind after closing.
constexpr const char* kLowBorderId = "desktopConfigLowBorder";
constexpr const char* kCancelId = "desktopConfigCancel";
constexpr const char* kSaveId = "desktopConfigSave";

// How long the identification icons stay after the release of a display of its own size.
constexpr auto kIconLinger = std::chrono::milliseconds(500);

// Swatch and number colours.
constexpr qorVector4 kSwatchColour{0.5f, 0.5f, 0.5f, 1};
constexpr qorVector4 kSwatchBorder{0.7f, 0.7f, 0.7f, 1};
// The two colours below replace kSwatchColour at each paint, depending on the selection.
constexpr qorVector4 kSelectedSwatch{0.7f, 0, 0, 1};
constexpr qorVector4 kPlainSwatch{0.7f, 0.7f, 0.7f, 1};
constexpr int kNumberFontSize = 30;
// Half the font size of 30. Taken off the middle of a swatch, it moves the text's top left corner
// so that a one-digit number sits about in the centre.
constexpr int kNumberOffset = 15;

std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

std::string num(int value) { return std::to_string(value); }

qorTransformVector windowPoint(qorViewPoint p, const std::shared_ptr<qorLayerMaster>& master)
{
    return qorTransformVector(p.x, p.y, false, false, master);
}

// Left and top belong to the rectangle, right and bottom do not. With left 10 and right 20, x = 10
// is inside and x = 20 is not, so two swatches that share an edge never both claim a point.
bool rectContains(const qorRect& r, qorViewPoint p)
{
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// The four descriptions of the dialog; pos is the horizontal anchor ("25%" or "50%").
std::string dialogDescription(const std::string& pos)
{
    // The offsets are half the size of 500 by 300, which centres the dialog on its anchor. With
    // "25%" that is the middle of the window's left half. The translated title is escaped because
    // it stands inside a quoted attribute.
    return "<root><HBox x='" + pos +
           "-250' y='50%-150' width='500' height='300' needsAlignment='true'"
           " align='absolute' spacing='4' cornerSize='0' shadow='on' shadowSize='10'"
           " color='rgba(20%,20%,20%,100%)' fadeEffect='true' content=' '/>"
           "<titleBar hideButton='false' draggable='false' text='" +
           xmlEscape(tr("Desktop Configuration")) +
           "' x='0' y='0' width='500' height='28' align='left' spacing='4'"
           " background='rgba(10%,10%,10%,100%)' color='rgba(90%,90%,90%,100%)'/></root>";
}

std::string lowBorderDescription(const std::string& pos)
{
    // The strip closes off the dialog's lower edge: 116 + 34 = 150, half the dialog's height.
    return "<root><HBox needsAlignment='true' align='absolute' x='" + pos +
           "-250' y='50%+116' width='500' height='34' shadow='off' color='rgba(15%,15%,15%,100%)'/></root>";
}

std::string buttonDescription(bool cancel, const std::string& pos)
{
    // CANCEL spans +30 to +125 and APPLY +130 to +225, which leaves 5 units between them and keeps
    // both inside the dialog's right edge at +250. The names in onClick must match those in
    // desktopConfigCommands().
    const std::string head =
        cancel ? "<VBox needsAlignment='true' align='absolute' x='" + pos +
                     "+30' y='50%+120' onClick='cancelDesktopConfig()'"
               : "<VBox align='absolute' x='" + pos + "+130' y='50%+120' onClick='saveDesktopConfig()'";
    return "<root>" + head +
           " width='95' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)'"
           " overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>"
           "<textField id='label' y='0' height='15' margin='0' width='100%' align='center' color='white'"
           " fontSize='13' notexture='false' text=' " +
           xmlEscape(tr(cancel ? "CANCEL" : "APPLY")) + "'/></root>";
}

std::shared_ptr<qorUIGroup> topLevelGroup(const std::shared_ptr<qorUIObjectsLayer>& layer)
{
    return layer ? layer->findUIGroup("topLevel") : nullptr;
}

// The open dialog of the viewer; null without an overlay or an open dialog.
std::shared_ptr<qorDesktopConfigDialog> openDialog(qorViewer& viewer)
{
    auto topLevel = viewer.layerMaster() ? topLevelGroup(viewer.ui()) : nullptr;
    return topLevel ? std::dynamic_pointer_cast<qorDesktopConfigDialog>(topLevel->findUIObject(kDialogId)) : nullptr;
}

int32_t argumentNumber(const std::vector<std::string>& args)
{
    // A missing argument gives 0, and so does text that does not begin with a number; "2" gives 2.
    return args.empty() ? 0 : static_cast<int32_t>(std::strtol(args.front().c_str(), nullptr, 10));
}

} // namespace

// ---- display swatch ----------------------------------------------------------------------

qorDesktopDisplay::qorDesktopDisplay(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner,
                                     int displayIndex)
    : qorUIColorSwatch(std::move(master), std::move(owner)), mDisplayIndex(displayIndex)
{}

qorDesktopDisplay::~qorDesktopDisplay() { qorDesktopDisplay::term(); }

// Runs twice for a swatch of a closed dialog, once from the dialog's term() and once from the
// destructor, so everything in it has to bear a second call. The toggle is in no group, which is
// why the swatch ends it here.
void qorDesktopDisplay::term()
{
    termParts(mToggle);
    qorUIColorSwatch::term();
}

bool qorDesktopDisplay::mousePressed(bool down, qorViewPoint point)
{
    // The toggle lies on top of the swatch and is asked first. A press it takes does not reach the
    // swatch.
    if (mToggle && mToggle->mousePressed(down, windowPoint(point, layerMaster())))
        return true;
    return qorUIColorSwatch::mousePressed(down, point);
}

// True means that the toggle took the click. The result of the swatch's own handling is dropped
// and false returned, so that the dialog goes on and works out the selection itself.
bool qorDesktopDisplay::onClick(qorViewPoint point, bool down)
{
    if (mToggle && mToggle->onClick(windowPoint(point, layerMaster()), down))
        return true;
    qorUIColorSwatch::onClick(point, down);
    return false;
}

// ---- layout --------------------------------------------------------------------------------

qorDesktopSwatchLayout desktopSwatchLayout(const std::vector<qorRect>& normalized)
{
    constexpr int kWidth = qorDesktopConfigDialog::kWidth;
    constexpr int kHeight = qorDesktopConfigDialog::kHeight;
    constexpr int kBorder = qorDesktopConfigDialog::kLowBorder;
    // A display that reaches into the title bar's height pushes every display down: by
    // 35 units when it touches the top, 34 otherwise.
    int b = 0;
    // The tops are fractions of the desktop's height, scaled here to dialog units. The largest
    // need sets one shift for all displays, which keeps their places relative to each other.
    for (const qorRect& r : normalized)
        if (r.top * kHeight < kBorder)
            b = std::max(b, static_cast<int>(kBorder + 1 - r.top));
    qorDesktopSwatchLayout layout;
    layout.topMargin = b;
    layout.heightScale = b != 0 ? kHeight - (b + kBorder + 1) : kHeight;
    // Whole-number arithmetic: a shift of 35 gives 175 / 6 + 10 = 39 here, the same as yOffset,
    // and takes 175 / 3 + 30 = 88 off the width. Without a shift the offsets are 10 and 4, and the
    // width loses 30.
    layout.xOffset = 5 * b / 6 + 10;
    layout.yOffset = b + 4;
    layout.widthFactor = kWidth - (5 * b / 3 + 30);
    layout.heightFactor = layout.heightScale - 20;
    return layout;
}

// ---- dialog --------------------------------------------------------------------------------

desktopConfiguration (*qorDesktopConfigDialog::sDesktopConfiguration)() =
    &ExtendedDisplayServices::getDesktopConfiguration;

qorDesktopConfigDialog::qorDesktopConfigDialog(std::shared_ptr<qorLayerMaster> master,
                                               std::shared_ptr<qorUIObject> parent)
    : qorUIObjectDialog(std::move(master), std::move(parent))
{}

qorDesktopConfigDialog::~qorDesktopConfigDialog() { qorDesktopConfigDialog::term(); }

// The swatches are ended before they are let go, since they end their toggles in turn. An empty
// mDisplays also lets initMore() build them again.
void qorDesktopConfigDialog::term()
{
    for (auto& swatch : mDisplays)
        if (swatch)
            swatch->term();
    mDisplays.clear();
    mDisplayManaged = nullptr;
    qorUIObjectDialog::term();
}

// Makes one swatch with its toggle per display. The dialog's box must be placed and
// setDisplayManaged() called beforehand, because both are read only while the swatches are being
// made. A second call with swatches present does nothing.
void qorDesktopConfigDialog::initMore()
{
    auto master = layerMaster();
    if (!mDisplays.empty() || !master)
        return;
    const desktopConfiguration config = sDesktopConfiguration ? sDesktopConfiguration() : desktopConfiguration{};
    const std::vector<qorRect> norm = config.getNormalizedConfiguration(kWidth, kHeight);
    if (norm.empty())
        return;
    const qorDesktopSwatchLayout layout = desktopSwatchLayout(norm);
    const size_t nameCount = qorSDK ? qorSDK->displays(false).size() : 0;
    auto layer = master->findUIObjects();
    // Needs a dialog already held by a shared pointer, so this cannot move into the constructor.
    auto self = std::static_pointer_cast<qorUIObject>(shared_from_this());
    qorRect dialogBox = mBox.mAbsolute;

    // The displays and their normalized rectangles are matched by position, and the shorter list
    // ends the loop.
    for (size_t i = 0; i < config.displays.size() && i < norm.size(); ++i) {
        const qorRect& r = norm[i];
        const int displayIndex = config.displays[i].index;
        auto swatch = std::make_shared<qorDesktopDisplay>(master, self, displayIndex);
        swatch->mColor = kSwatchColour;
        swatch->mBorderColor = kSwatchBorder;
        // Positions scale with the full width but widths with the smaller widthFactor, which
        // leaves gaps between neighbours. For two equal displays side by side without a shift, the
        // first ends at kWidth / 2 - 5 and the second begins at kWidth / 2 + 10.
        const int x = static_cast<int>(r.left * kWidth + layout.xOffset);
        const int y = static_cast<int>(r.top * layout.heightScale + layout.yOffset);
        swatch->mBox.mX = num(x);
        swatch->mBox.mY = num(y);
        swatch->mBox.mW = num(static_cast<int>((r.right - r.left) * layout.widthFactor));
        swatch->mBox.mH = num(static_cast<int>((r.bottom - r.top) * layout.heightFactor));
        swatch->updateBox(dialogBox, false);

        // The swatch draws its box through a plain box object of its own.
        swatch->mDrawingBox = std::make_shared<qorUIObjectRect>(master, nullptr);
        swatch->mDrawingBox->setOpacity(mOpacity);
        swatch->mDrawingBox->mLayer = layer;

        // An index the calibrator does not list falls back to 0: with two names, display 2 uses 0.
        // setManageDisplayToggle() maps its argument the same way, and the two must stay alike.
        const int k = displayIndex >= 0 && static_cast<size_t>(displayIndex) < nameCount ? displayIndex : 0;
        // Without a query set, a display counts as managed.
        const bool managed = !mDisplayManaged || mDisplayManaged(k);
        uiBuilder builder;
        // The toggle is on for a managed display and sits 5 units right of and 3 below the
        // swatch's corner. A click sends the command with k in it; the caption appears only while
        // the toggle is off.
        builder.addToggleButton(true, managed, "setManageDisplayToggle" + num(k),
                                "setManageDisplayToggle(" + num(k) + ")", tr("Lock Option"),
                                num(static_cast<int>(r.left * kWidth + layout.xOffset + 5)),
                                num(static_cast<int>(r.top * layout.heightScale + layout.yOffset + 3)), 32, 28, true,
                                false, true, "", managed ? "" : tr("Unmanaged"), 40, 5, 12, "black", false);
        // The toggle belongs to its swatch, not to a group or to the layer's free objects.
        auto toggle =
            layer ? std::dynamic_pointer_cast<qorUIObjectButton>(layer->createUIObjectFromXml(
                        "button", "calibrationToggle" + num(static_cast<int>(i)), builder.mContent, nullptr, false))
                  : nullptr;
        if (toggle)
            toggle->updateBox(dialogBox, true);
        swatch->setToggle(toggle);
        mDisplays.push_back(swatch);
    }
}

// Clears the old selection first, then marks the first swatch with each given index. An index
// without a swatch is ignored, and a repeated one changes nothing.
void qorDesktopConfigDialog::setSelection(const std::vector<int32_t>& displayIndices)
{
    for (auto& swatch : mDisplays)
        swatch->setSelected(false);
    for (const int32_t index : displayIndices)
        for (auto& swatch : mDisplays)
            if (swatch->displayIndex() == index) {
                swatch->setSelected(true);
                break;
            }
}

// The result follows the order of the swatches, not the order in which they were clicked.
std::vector<int32_t> qorDesktopConfigDialog::selectedDisplays() const
{
    std::vector<int32_t> selected;
    for (const auto& swatch : mDisplays)
        if (swatch->isSelected())
            selected.push_back(swatch->displayIndex());
    return selected;
}

void qorDesktopConfigDialog::onPaintOpenGLContext()
{
    if (!qorLayerItem::mVisible || !isVisible())
        return;
    qorUIObjectDialog::onPaintOpenGLContext();
    auto master = layerMaster();
    qorRect dialogBox = mBox.mAbsolute;
    bool anySelected = false;
    for (auto& swatch : mDisplays) {
        anySelected = anySelected || swatch->isSelected();
        // The colour is derived from the selection at every paint, so a colour set elsewhere does
        // not last.
        swatch->mColor = swatch->isSelected() ? kSelectedSwatch : kPlainSwatch;
        swatch->updateBox(dialogBox, true);
        swatch->renderColorSwatch();
        const qorRect& r = swatch->mBox.mAbsolute;
        // Displays are numbered from one on screen, so index 0 shows as 1. The number is drawn
        // after the swatch and the toggle last, which puts them on top of it.
        drawText(num(swatch->displayIndex() + 1), master, static_cast<int>((r.left + r.right) / 2 - kNumberOffset),
                 static_cast<int>((r.top + r.bottom) / 2 - kNumberOffset));
        if (const auto& toggle = swatch->toggle()) {
            toggle->onUpdateProperties();
            toggle->updateBox(dialogBox, true);
            toggle->onPaintOpenGLContext();
        }
    }
    auto topLevel = master ? topLevelGroup(master->findUIObjects()) : nullptr;
    // APPLY is an object of the group and not of the dialog, hence the search by id. It is shown
    // only while at least one display is selected.
    if (auto save = topLevel ? topLevel->findUIObject(kSaveId) : nullptr)
        save->setVisible(anySelected);
}

bool qorDesktopConfigDialog::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (contains(point)) {
        if (pressed)
            setMouseClickState();
        else
            setMouseReleaseState();
        const bool handled = onClick(point, pressed);
        if (pressed || handled)
            return pressed ? handled : true;
        return onClick(point, false);
    }
    // Outside the dialog the mouse state always goes back to released. A press there is left to
    // others, while a release is still passed on to onClick().
    setMouseReleaseState();
    return pressed ? false : onClick(point, false);
}

// First offers the click to the swatches, whose toggles may take it, and then works out the
// selection. Displays of equal size can be selected together; as soon as sizes differ, or with a
// single display, a press selects just the one under the pointer.
bool qorDesktopConfigDialog::onClick(const qorTransformVector& point, bool pressed)
{
    const qorViewPoint p = viewPointOf(point);
    std::vector<bool> wasSelected;
    wasSelected.reserve(mDisplays.size());
    for (auto& swatch : mDisplays) {
        // Noted before the swatch handles the click, because that may change its state. The flip
        // further down has to start from the state before the click.
        wasSelected.push_back(swatch->isSelected());
        if (swatch->onClick(p, pressed))
            return true;
    }
    size_t selectedCount = 0;
    for (auto& swatch : mDisplays)
        selectedCount += swatch->isSelected() ? 1 : 0;
    // One display of another size is enough to make this false: 200 by 100 twice and 160 by 100
    // once means single choice.
    bool equalSizes = mDisplays.size() >= 2;
    if (equalSizes) {
        const qorRect& first = mDisplays.front()->mBox.mAbsolute;
        for (auto& swatch : mDisplays) {
            const qorRect& r = swatch->mBox.mAbsolute;
            if (r.right - r.left != first.right - first.left || r.bottom - r.top != first.bottom - first.top)
                equalSizes = false;
        }
    }
    // Only with two or more selected may a press take a display out of the selection. In the other
    // branch the pressed display ends up selected, so a press cannot empty the selection there.
    const bool multi = selectedCount >= 2 && equalSizes;

    auto master = layerMaster();
    std::shared_ptr<qorDesktopDisplay> pressedSwatch;
    for (size_t i = 0; i < mDisplays.size(); ++i) {
        auto& swatch = mDisplays[i];
        if (!rectContains(swatch->mBox.mAbsolute, p))
            continue;
        if (pressed) {
            if (multi) {
                swatch->setSelected(!wasSelected[i]);
            } else {
                swatch->setSelected(true);
                if (!equalSizes && master)
                    master->showDisplayIconID(swatch->displayIndex(), true);
            }
            // Set on a press only, so a release never deselects the other displays below.
            pressedSwatch = swatch;
        } else if (!equalSizes && swatch->isSelected()) {
            // The identification shows while the button is held and a moment after.
            std::this_thread::sleep_for(kIconLinger);
            if (master)
                master->freeDisplayIconIDs();
        }
    }
    if (!equalSizes && pressedSwatch)
        for (auto& swatch : mDisplays)
            if (swatch != pressedSwatch)
                swatch->setSelected(false);
    return qorUIObjectDialog::onClick(point, pressed);
}

std::shared_ptr<qorUIObject> createDesktopConfigDialog(std::shared_ptr<qorLayerMaster> master,
                                                       std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorDesktopConfigDialog>(std::move(master), std::move(parent));
}

void drawText(const std::string& text, const std::shared_ptr<qorLayerMaster>& master, int x, int y)
{
    if (!master)
        return;
    auto field = std::make_shared<qorUITextField>(master, nullptr);
    field->setTextColor({1, 1, 1, 1});
    field->mFontSize = kNumberFontSize;
    // The order is top, left, bottom, right. The text is aligned left in a box of 1000 by 100, so
    // only the corner at x, y decides where it appears.
    field->mBox.mAbsolute = {static_cast<double>(y), static_cast<double>(x), static_cast<double>(y + 100),
                             static_cast<double>(x + 1000)};
    field->mAlign = "left";
    field->setText(text);
    field->render();
    field->term();
}

// ---- the viewer's operations -----------------------------------------------------------

void qorViewer::openDesktopConfig()
{
    // The toggles change mConfig.unmanaged as soon as they are clicked. This copy is what
    // cancelDesktopConfig() goes back to, so it is taken before the new dialog can change
    // anything.
    mConfig.unmanagedBackup.assign(mConfig.unmanaged.begin(), mConfig.unmanaged.end());
    auto layer = mLayerMaster ? ui() : nullptr;
    auto topLevel = topLevelGroup(layer);
    if (!topLevel) {
        gDesktopLog.printf("no overlay group to show the desktop configuration in\n");
        return;
    }
    // Opening again replaces the open dialog.
    closeDesktopConfig();
    // With several displays configured, the dialog is centred on the window's first quarter
    // instead of its middle.
    const std::string pos = mConfig.displays.size() > 1 ? "25%" : "50%";
    // The factories have to be registered before createUIObjectFromXml() is asked for a
    // "desktopConfig" below.
    layer->addCreateCustomObjectElement("titledObject", &createTitledObject);
    layer->addCreateCustomObjectElement("desktopConfig", &createDesktopConfigDialog);
    topLevel->mAlign = kGroupAlignAbsolute;

    struct Entry {
        const char* type;
        const char* id;
        std::string description;
    };
    const Entry entries[] = {
        {"desktopConfig", kDialogId, dialogDescription(pos)},
        {"rect", kLowBorderId, lowBorderDescription(pos)},
        {"rect", kCancelId, buttonDescription(true, pos)},
        {"rect", kSaveId, buttonDescription(false, pos)},
    };
    for (const Entry& entry : entries)
        if (auto object = layer->createUIObjectFromXml(entry.type, entry.id, entry.description, nullptr, true))
            topLevel->addObjectRef(object, layer, -1);

    // Looked up again because making an entry may have failed; without the dialog there is nothing
    // to fill.
    auto dialog = std::dynamic_pointer_cast<qorDesktopConfigDialog>(topLevel->findUIObject(kDialogId));
    if (!dialog)
        return;
    // The swatches are placed in the dialog's box, so the group places the dialog first.
    topLevel->onUpdateProperties();
    qorRect groupRect = topLevel->getRect();
    dialog->updateBox(groupRect, true);
    // The closure keeps only a weak reference, so the dialog does not prolong the viewer's life
    // through it. Once the viewer is gone, a display is reported as managed.
    dialog->setDisplayManaged([viewer = std::weak_ptr<qorViewer>(self())](int32_t displayIndex) {
        auto v = viewer.lock();
        return !v || v->mConfig.isDisplayManaged(displayUIName(displayIndex));
    });
    dialog->initMore();
    // Has to follow initMore(): it marks existing swatches, and before that call there are none.
    dialog->setSelection(mConfig.displays);
    topLevel->setNeedsDisplay();
}

void qorViewer::setManageDisplayToggle(int32_t displayIndex)
{
    const size_t nameCount = qorSDK ? qorSDK->displays(false).size() : 0;
    const int32_t k = displayIndex >= 0 && static_cast<size_t>(displayIndex) < nameCount ? displayIndex : 0;
    const std::string name = displayUIName(k);
    // Stays true when no dialog is open or no toggle matches, and the name is then taken off the
    // unmanaged list.
    bool managed = true;
    if (auto dialog = openDialog(*this)) {
        for (const auto& swatch : dialog->displays()) {
            if (swatch->displayIndex() != k || !swatch->toggle())
                continue;
            // The toggle's own state decides, and the configuration follows it. Nothing is written
            // out here; that is left to saveDesktopConfig().
            managed = swatch->toggle()->selected();
            if (auto label = swatch->toggle()->getTextField(0))
                label->setText(managed ? "" : ApplicationServices::translate("Unmanaged"));
        }
    }
    if (managed)
        mConfig.unmanaged.remove(name);
    else
        mConfig.unmanaged.add(name);
}

void qorViewer::saveDesktopConfig()
{
    // Collected here and queued at the very end, so that the restart comes after the configuration
    // is saved and the dialog closed.
    std::string action;
    if (auto dialog = openDialog(*this)) {
        // Read before closeDesktopConfig(), which drops the swatches and the selection with them.
        const std::vector<int32_t> selected = dialog->selectedDisplays();
        // With no display chosen (APPLY is hidden then) the configured displays stay and
        // the viewer is not restarted.
        if (!selected.empty()) {
            mConfig.displays = selected;
            // A floating layout with several displays keeps the new list but neither restarts nor
            // changes lastSelectedDisplayIndex.
            if (!mConfig.floating() || selected.size() <= 1) {
                // Several displays are written as -1. A selection of display 1 alone queues
                // "~restartViewer(1)~calibrate()", while displays 0 and 1 together queue
                // "~restartViewer(-1)~calibrate()".
                const int32_t a = selected.size() > 1 ? -1 : selected.front();
                mConfig.lastSelectedDisplayIndex = a;
                action = "~restartViewer(" + std::to_string(a) + ")~calibrate()";
            }
        }
    }
    if (mViewerParams)
        mConfig.layoutProofID = mViewerParams->proofID;
    mConfig.save(false, false);
    closeDesktopConfig();
    // Comes after the new displays are stored, since the button's picture is worked out from
    // mConfig.displays.
    updateCalibrateIconStatus();
    if (!action.empty())
        addDelayedAction(action);
}

// Only the unmanaged list needs restoring. The selection lives in the swatches until it is saved,
// so closing the dialog is enough to discard it.
void qorViewer::cancelDesktopConfig()
{
    closeDesktopConfig();
    mConfig.unmanaged.assign(mConfig.unmanagedBackup.begin(), mConfig.unmanagedBackup.end());
}

// Ids that are not found are skipped, so openDesktopConfig() can call this whether or not a dialog
// is open.
void qorViewer::closeDesktopConfig()
{
    auto topLevel = mLayerMaster ? topLevelGroup(ui()) : nullptr;
    if (!topLevel)
        return;
    for (const char* id : {kDialogId, kLowBorderId, kSaveId, kCancelId})
        if (auto object = topLevel->findUIObject(id)) {
            // The local pointer keeps the object alive after the group has let it go, so that
            // term() can still run on it.
            topLevel->removeObject(object);
            // The dialog holds the viewer: letting it go breaks that cycle.
            object->term();
        }
    topLevel->setNeedsDisplay();
}

qorViewerCommands qorViewer::desktopConfigCommands()
{
    using C = qorViewerCommand;
    // These are the names that the buttons' onClick texts and the toggles built in initMore()
    // send. Renaming one here means changing it there too.
    return {
        C::simple("setManageDisplayToggle", 1,
                  [](qorViewer& v, const C::Args& a) { v.setManageDisplayToggle(argumentNumber(a)); }),
        C::call("saveDesktopConfig", &qorViewer::saveDesktopConfig),
        C::call("openDesktopConfig", &qorViewer::openDesktopConfig),
        C::call("cancelDesktopConfig", &qorViewer::cancelDesktopConfig),
    };
}
