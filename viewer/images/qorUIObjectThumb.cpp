/*
 * Draws the tiles of the thumbnail bar and the floating copy dragged out of it, and turns mouse
 * input on them into actions. A tile starts from a plain record that is enough for layout and
 * filtering; its picture and labels are read from a description when a paint in view, or a call
 * that needs them, reaches buildContent. A press arms a hold: a release before it fires runs the
 * click action, while a hold that fires queues a drag action instead. onDrag puts a floating copy
 * in the "topLevel" group, and that copy queues its own move, validate and discard actions. Tiles
 * are numbered by a shared counter that restarts with the bar's group, so the group has to be
 * created before its tiles.
 */
#include "viewer/core/qorUIObjectThumb.h"

#include "app/runtime/qorTimer.h"
#include "foundation/Base64.h"
#include "foundation/atomicFile.h"
#include "qor_overdraw/qorMasterLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/core/customElements.h"
#include "viewer/core/thumbDescriptions.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorViewer.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

// The number the next created tile receives. createThumbnailBarGroup sets it back to 0 and
// createThumbnailObject advances it, so a tile's index is simply its creation order since the last
// bar.
int32_t gThumbIndexInList = 0;

namespace {

// How long the mouse must be held on a tile before it is dragged.
constexpr float kThumbHoldSeconds = 0.3f;
// A cached picture this long or longer is taken as a picture without looking at it.
constexpr size_t kBrokenPictureLimit = 500;
// The floating tile must leave its start by this much, vertically, to be dropped.
constexpr double kDropDistance = 20;
// A fixed id allows at most one floating tile to be found per group: onDrag looks up the leftover
// of an earlier drag by it before adding a new one.
constexpr const char* kFloatingThumbId = "floatingTest";

// Floating-point numbers in actions are written as the standard streams write them.
std::string number(float value)
{
    // Default stream formatting keeps six significant digits and drops trailing zeros, so 340.5
    // gives "340.5" and 1234.5678 gives "1234.57".
    std::ostringstream out;
    out << value;
    return out.str();
}

// Returns false when the file can't be opened or a read fails badly. An empty file counts as read
// and leaves bytes empty, which check4BrokenThumbnail then treats as a text answer.
bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool overlaps(const qorRect& a, const qorRect& b)
{
    // The comparisons are strict, so rectangles that only share an edge don't overlap: a tile
    // whose right edge is 100 lies outside a bar whose left edge is 100.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Bytes a text answer (an error page, a message) is made of.
bool isTextByte(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E); }

} // namespace

// ---- qorUIObjectThumb ---------------------------------------------------------------------

qorUIObjectThumb::qorUIObjectThumb(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}

qorUIObjectThumb::~qorUIObjectThumb() = default;

void qorUIObjectThumb::term() { qorUIObjectRect::term(); }

// Null while the tile is in no group, once the group is gone, or when the group is of another
// type; callers have to test the result.
std::shared_ptr<qorThumbnailBar> qorUIObjectThumb::bar() const
{
    return std::dynamic_pointer_cast<qorThumbnailBar>(mGroup.lock());
}

// The button sits flush with the tile's right edge and is centred vertically. For a tile with top
// 0, bottom 100 and right 120 and a 20 by 20 button, top is 40 and the result is {40, 100, 60,
// 120}, in the order top, left, bottom, right. Painting and hit testing both use this, so they
// agree on the place.
qorRect qorUIObjectThumb::fileButtonRect()
{
    if (!mFileButton)
        return {};
    const qorRect r = getRect(false);
    const double w = mFileButton->width(), h = mFileButton->height();
    const double top = r.top + (r.bottom - r.top - h) / 2;
    return {top, r.right - w, top + h, r.right};
}

bool qorUIObjectThumb::init()
{
    if (!qorUIObjectRect::init())
        return false;
    // Only sets the length of the hold; onClick starts it on a press.
    if (mHoldTrigger)
        mHoldTrigger->enableTimer(true, kThumbHoldSeconds);
    return true;
}

// Fills the tile without reading any description, so that a bar with many images can be laid out
// before their pictures are made. parseHeaderBox and checkAddImage set the same fields from a
// description, so a field changed here has to be kept in step there.
void qorUIObjectThumb::initFromRecord(const qorThumbRecord& record, std::function<std::string()> describe)
{
    // What the tile's description gives the tile itself: its box and visibility, what it
    // stands for (on its picture element), and the click action its picture hands it.
    mEnabled = true;
    mVisible = record.visible;
    mBox.mX = "0";
    mBox.mY = "0";
    mBox.mW = std::to_string(record.width);
    mBox.mH = std::to_string(record.height);
    qorRect view = uiViewport().mViewport;
    updateBox(view, true);
    mUrl = record.url;
    mImageName = record.imageName;
    mFolderName = record.folderName;
    // An image name is what tells an image tile from a folder tile; the way back to the root has
    // none either and so counts as a folder.
    mIsFolder = mImageName.empty();
    mFileID = record.fileId;
    mPageNumber = record.pageNumber;
    mProofImageID = record.proofImageId;
    mFolderID = record.folderId;
    mHome = record.home;
    mFileOpenIcon = record.fileOpenIcon;
    mFileCloseIcon = record.fileCloseIcon;
    mOnClick = record.onClick;
    // Calls the base version directly: the override in this class returns early for a tile with
    // neither a picture nor a stored description, and the description is stored only on the next
    // line.
    qorLayerItem::setOpacity(255);
    mDescribe = std::move(describe);
}

// Makes the picture and labels once. Whatever uses mImages, mTextFields or mFileButton calls this
// first, and after the first call it returns at once.
void qorUIObjectThumb::buildContent()
{
    if (!mDescribe)
        return;
    // The description is taken out and cleared before it is read, so a nested call to buildContent
    // while setDefinition runs finds nothing left to do.
    const std::function<std::string()> describe = std::move(mDescribe);
    mDescribe = nullptr;
    // Reading the description sets the box as it was made; the bar has since laid the
    // tile out, faded it and filtered it.
    const qorUIObjectBox box = mBox;
    const bool visible = mVisible;
    const bool shown = qorLayerItem::mVisible;
    const int opacity = mOpacity;
    // Saved because reading the description puts its own imageName back through parseHeaderBox; a
    // tile renamed in the meantime would lose its new name.
    const std::string name = mImageName;
    setDefinition(describe());
    mBox = box;
    mVisible = visible;
    qorLayerItem::mVisible = shown;
    setOpacity(opacity);
    // Goes through setPropertyValue now that the text fields exist, so both mImageName and the
    // visible label get the saved name.
    if (mRenamed) {
        mRenamed = false;
        setPropertyValue("thumbName", name);
    }
}

bool qorUIObjectThumb::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mUrl = stringProp(node, "url", "");
    mImageName = stringProp(node, "imageName", "");
    mFolderName = stringProp(node, "folderName", "");
    mIsFolder = mImageName.empty();
    return true;
}

bool qorUIObjectThumb::checkAddImage(xmlNodePtr node)
{
    if (!qorUIObjectRect::checkAddImage(node))
        return false;
    mFileID = intProp(node, "fileID", 0, 0);
    mPageNumber = intProp(node, "pageNumber", 1, 0);
    mProofImageID = intProp(node, "proofImageID", 0, 0);
    mFolderID = intProp(node, "folderID", 0, 0);
    mHome = boolProp(node, "home", false);
    mFileOpenIcon = stringProp(node, "fileOpenIcon", "");
    mFileCloseIcon = stringProp(node, "fileCloseIcon", "");
    // In the bar's records, only the first page of a file with two or more pages carries icon
    // names; the other tiles arrive here with empty ones.
    setupButton(mFileOpenIcon, mFileButton);
    setupButtonDown(mFileCloseIcon, mFileButton);
    return true;
}

// A new name reaches the field used by search and sorting by name, and each label with the id
// "thumbName". Before the labels exist, mRenamed remembers that buildContent has to apply it.
void qorUIObjectThumb::setPropertyValue(const std::string& name, const std::string& value)
{
    if (name == "thumbName") {
        mImageName = value;
        // A tile still to make its labels shows the name once it makes them.
        mRenamed = mRenamed || mDescribe;
        for (auto& field : mTextFields)
            if (field && field->mId == "thumbName")
                field->setText(value);
    }
    qorUIObjectRect::setPropertyValue(name, value);
}

std::string qorUIObjectThumb::getPropertyValue(const std::string& name)
{
    if (name == "thumbName" && !mImageName.empty())
        return mImageName;
    return qorUIObjectRect::getPropertyValue(name);
}

void qorUIObjectThumb::setOpacity(int opacity)
{
    // Folder and image tiles fade with their pictures; a tile without one keeps its opacity.
    // A tile whose picture is still to be made has one.
    if (mImages.empty() && !mDescribe)
        return;
    qorUIObjectRect::setOpacity(opacity);
}

// More than a query: for an image tile outside the current folder it also clears mVisible. Opacity
// 0 hides a tile as well, which is why a bar that is faded out takes no clicks through its tiles.
bool qorUIObjectThumb::isVisible()
{
    if (mOpacity == 0 || !mVisible)
        return false;
    auto owner = bar();
    if (!owner)
        return true;
    // Folder tiles show only at the root, where mCurrentFolder is 0, and the way back only inside
    // a folder. With folder 7 open, the folder tiles are hidden and the home tile follows the
    // bar's visibility.
    if (mIsFolder) {
        if (!mHome)
            return owner->mCurrentFolder == 0;
        return owner->mCurrentFolder != 0 && owner->isVisible();
    }
    if (mFolderID == owner->mCurrentFolder)
        return owner->isVisible();
    // A tile of another folder stays hidden until the bar shows its folder again.
    mVisible = false;
    return false;
}

// Turns a long press into a drag. Stopping the trigger leaves it unarmed, which is how onClick
// knows at the release that this press was no click. The drag itself is queued as text, for
// example "delayedOnDragThumbAction(12,1,340.5,20)" for page 1 of file 12.
bool qorUIObjectThumb::holdingTimerTimedOut(qorVector2 position)
{
    std::fprintf(stderr, "holdingTimerTimedOut\n");
    if (mHoldTrigger)
        mHoldTrigger->stopTimer();
    setNeedsDisplay();
    if (auto master = layerMaster())
        master->addDelayedAction("delayedOnDragThumbAction(" + std::to_string(mFileID) + "," +
                                 std::to_string(mPageNumber) + "," + number(position.x) + "," + number(position.y) +
                                 ")");
    return true;
}

// Creates the floating copy under the pointer. The content is built first because the copy takes
// its picture source from the tile's first image; an image already in the layout is not dragged
// again.
bool qorUIObjectThumb::onDrag(const qorTransformVector& point)
{
    if (!isVisible())
        return false;
    buildContent();
    if (mInLayout)
        return true;
    auto layer = masterUILayer(*this);
    if (!layer)
        return false;
    const std::string source = mImages.empty() || !mImages.front() ? std::string() : mImages.front()->mSource;
    const qorRect r = getRect(false);
    // The rectangle and pointer are in view units, while a description holds unscaled ones, hence
    // reverseScaleValue below. With the pointer at x 200 and a tile 120 wide, the left edge is 140
    // before that conversion.
    const double w = r.right - r.left;
    const double h = r.bottom - r.top;
    const qorViewPoint p = viewPointOf(point);
    // Centred on the pointer, as wide as the tile and without its name strip.
    const float x = uiScaler::reverseScaleValue(static_cast<float>(p.x - w / 2));
    const float y = uiScaler::reverseScaleValue(static_cast<float>(p.y - h / 2));
    const float width = uiScaler::reverseScaleValue(static_cast<float>(w));
    const float height = uiScaler::reverseScaleValue(static_cast<float>(h - 15));
    uiBuilder builder;
    const std::string description =
        buildFloatingThumbObjectW(builder, source, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                  static_cast<int32_t>(width), static_cast<int32_t>(height));
    // A floating tile left from an earlier drag goes first, from its group as well.
    auto topLevel = layer->findUIGroup("topLevel");
    if (topLevel)
        if (auto old = topLevel->findUIObject(kFloatingThumbId)) {
            topLevel->removeObject(old);
            old->term();
        }
    auto object = layer->createUIObjectFromXml("floatingThumb", kFloatingThumbId, description, nullptr, true);
    auto floating = std::dynamic_pointer_cast<qorUIObjectFloatingThumb>(object);
    if (!floating)
        return false;
    if (topLevel)
        topLevel->addObjectRef(floating, layer, -1);
    // Carried along so that setEndMoving can name the tile the copy came from.
    floating->mSourceIndex = mIndexInList;
    floating->setStartMoving(static_cast<int>(p.x), static_cast<int>(p.y));
    setNeedsDisplay();
    return false;
}

// Handles both halves of a click, told apart by pressed. The file button is tested before the
// tile, as it lies inside the tile's rectangle and would otherwise also start a hold.
bool qorUIObjectThumb::onClick(const qorTransformVector& point, bool pressed)
{
    if (!isVisible())
        return false;
    buildContent();
    auto master = layerMaster();
    auto viewer = master ? master->KXGetViewer() : nullptr;
    if (!viewer)
        return false;
    viewer->cancelLayoutSelection();
    if (viewer->editingPrintProcess())
        return false;

    const qorViewPoint p = viewPointOf(point);
    if (mFileButton) {
        const qorRect b = fileButtonRect();
        // Press and release on the button are both consumed, but only the press toggles, so one
        // click changes the state once. State 2 means the file is open.
        if (insideRect(b, p)) {
            if (pressed)
                setFileOpened(mFileButton->state() != 2);
            return true;
        }
    }

    if (pressed) {
        if (!contains(point))
            return false;
        mReleased = false;
        if (mInLayout) {
            // Already shown: a click selects its image, and there is nothing to drag.
            if (mHoldTrigger)
                mHoldTrigger->stopTimer();
            viewer->selectImgById(std::to_string(mProofImageID));
            return true;
        }
        // The press arms the hold that turns into a drag; the click action runs when the
        // button comes up before the hold fires, so that a drag never navigates first.
        mPressPosition = {p.x, p.y};
        if (mHoldTrigger)
            mHoldTrigger->startTimer(master->mContainer, std::static_pointer_cast<qorUIObjectRect>(shared_from_this()),
                                     &holdingTimerCallback);
        return true;
    }

    mReleased = true;
    // A trigger that is no longer armed has fired (the press became a drag) or was never
    // armed by a press on this tile: no click either way.
    const bool clicked = mHoldTrigger && mHoldTrigger->isArmed();
    if (mHoldTrigger)
        mHoldTrigger->stopTimer();
    if (mInLayout)
        return true;
    if (!clicked || !contains(point))
        return false;
    return checkRunAction(false, true);
}

// The hold is stopped before the action runs, so it can't fire later and start a drag. The content
// is built first because the record holds only the click action, while an image tile's description
// also carries a second one.
bool qorUIObjectThumb::checkRunAction(bool rightClick, bool click)
{
    buildContent();
    mReleased = true;
    if (mHoldTrigger)
        mHoldTrigger->stopTimer();
    return qorUIObjectRect::checkRunAction(rightClick, click);
}

bool qorUIObjectThumb::mouseRightPressed(bool, const qorTransformVector& point)
{
    if (!isVisible() || !contains(point))
        return false;
    buildContent();
    auto master = layerMaster();
    if (!master)
        return false;
    // The pointer's x is stored before the action is queued, since the action text carries only
    // the tile's index.
    qorThumbnailBar::mClickedThumbLeft = static_cast<int32_t>(viewPointOf(point).x);
    master->addDelayedAction("openLayoutSelection(" + std::to_string(mIndexInList) + ")");
    return true;
}

bool qorUIObjectThumb::mousePressed(bool pressed, const qorTransformVector& point)
{
    // Built before the base class handles the press, so that the elements it may route to exist.
    // Tiles away from the pointer stay unbuilt.
    if (mDescribe && isVisible() && contains(point))
        buildContent();
    return qorUIObjectRect::mousePressed(pressed, point);
}

bool qorUIObjectThumb::mouseMoved(const qorTransformVector& point)
{
    if (!isVisible())
        return false;
    if (mDescribe && contains(point))
        buildContent();
    if (auto badge = statusBadge()) {
        const qorViewPoint p = viewPointOf(point);
        badge->checkTooltipActivation(p);
    }
    return qorUIObjectRect::mouseMoved(point);
}

// Switches the button's picture, 2 for open and 1 for closed, and tells the bar, which keeps the
// open state by file id. A tile without a button changes nothing, not even in the bar.
void qorUIObjectThumb::setFileOpened(bool open)
{
    buildContent();
    if (!mFileButton)
        return;
    mFileButton->setBitmapState(open ? 2 : 1);
    if (auto owner = bar())
        owner->setFileOpen(mFileID, open);
}

void qorUIObjectThumb::setFolderText(const std::string& text)
{
    buildContent();
    if (auto field = findTextField("folderName"))
        field->setText(text);
}

void qorUIObjectThumb::setFolderInfo(const std::string& text)
{
    buildContent();
    if (auto field = findTextField("folderInfo"))
        field->setText(text);
}

// Only records the wanted badge under the paint mutex; statusBadge makes it at the next paint or
// mouse move. A second mark set before then replaces the first, and an empty icon name leaves the
// present badge as it is.
void qorUIObjectThumb::setStatusMark(const std::string& iconName, const std::string& tooltip)
{
    if (iconName.empty() || !layerMaster())
        return;
    qorMutexLocker lock(mPaintMutex);
    mBadgeIcon = iconName;
    mBadgeTooltip = tooltip;
    mBadgePending = true;
}

// Takes mPaintMutex itself when a badge is pending. makeStatusBadge tests the flag again under the
// lock, because another caller may have made the badge in between.
std::shared_ptr<qorUIImage> qorUIObjectThumb::statusBadge()
{
    if (mBadgePending) {
        qorMutexLocker lock(mPaintMutex);
        makeStatusBadge();
    }
    return mStatusBadge;
}

// Expects the caller to hold mPaintMutex. Without a layer master the request stays pending and is
// tried again at the next call.
void qorUIObjectThumb::makeStatusBadge()
{
    if (!mBadgePending)
        return;
    auto master = layerMaster();
    if (!master)
        return;
    mBadgePending = false;
    auto badge = std::make_shared<qorUIImage>(master, self());
    badge->mSource = master->mResourcesPath + "/assets/toolbar/" + mBadgeIcon + ".png";
    badge->setVisible(true);
    badge->setOpacity(255);
    badge->setTooltip(mBadgeTooltip, "bottom");
    badge->mBox.mX = "3";
    badge->mBox.mY = "6";
    badge->mBox.mW = "16";
    badge->mBox.mH = "16";
    qorRect view = uiViewport().mViewport;
    badge->updateBox(view, true);
    // The former badge is ended before its pointer is replaced, so a tile has one badge at a time.
    if (mStatusBadge)
        mStatusBadge->term();
    mStatusBadge = badge;
}

// Finds a cached file that holds a server's message instead of a picture and overwrites it with
// the missing-picture icon. A 120-byte plain "Not Found" page is replaced; a 300-byte JPEG is
// kept, since its first byte, 0xFF, is no text byte.
void qorUIObjectThumb::check4BrokenThumbnail()
{
    if (mChecked || mReplaced || mImages.empty() || !mImages.front())
        return;
    const std::string cached = makeLocalPathFromURL(mImages.front()->mSource, false);
    std::string bytes;
    if (cached.empty() || !readWholeFile(cached, bytes))
        return; // not downloaded yet: looked at again at the next paint
    if (bytes.size() >= kBrokenPictureLimit)
        return;
    for (unsigned char c : bytes)
        if (!isTextByte(c)) {
            mChecked = true;
            return;
        }
    // A short text answer stands where the picture should be.
    mReplaced = true;
    auto master = layerMaster();
    std::string missing;
    if (master && readWholeFile(master->mResourcesPath + "/assets/toolbar/missing_icon.jpg", missing))
        writeFileAtomically(cached, missing.data(), missing.size());
}

void qorUIObjectThumb::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    auto owner = bar();
    const bool clip = owner && owner->mClip;
    if (mDescribe) {
        // A tile scrolled out of the clipping bar shows nothing: its picture and labels
        // are made once it comes into view.
        if (clip && !overlaps(getRect(false), owner->getRect()))
            return;
        buildContent();
    }
    // Called before the lock below because it locks the same mutex when a badge is pending.
    statusBadge();
    qorMutexLocker lock(mPaintMutex);
    // No path leaves the method between here and the matching call at the end, so clipping is
    // turned off again; a return added in between would leave it on for whatever is painted next.
    if (clip)
        enableGroupBoxScissor(true);
    check4BrokenThumbnail();
    qorUIObjectRect::onPaintOpenGLContext();

    const qorRect r = getRect(false);
    const qorRect frame{r.top + 3, r.left + 2, r.bottom - 1, r.right - 2};
    // Selection wins over being in the layout: a selected tile gets the green frame, one merely
    // shown in the layout the grey one.
    if (mSelected)
        renderBoxBorder(frame, {0, 1, 0, 1}, 0, 3);
    else if (mInLayout)
        renderBoxBorder(frame, {0.8f, 0.8f, 0.8f, 1}, 0, 3);

    if (mFileButton) {
        auto master = layerMaster();
        if (master)
            if (auto layer = master->findUIObjects())
                mFileButton->mLayer = layer;
        // The button is placed anew at each paint, since the tile moves as the bar scrolls, and it
        // takes the tile's opacity so that both fade together.
        mFileButton->mOwnViewport.mViewport = uiViewport().mViewport;
        const qorRect b = fileButtonRect();
        mFileButton->setPos(
            qorTransformVector(static_cast<float>(b.left), static_cast<float>(b.top), false, false, mMaster), false);
        mFileButton->setOpacity(mOpacity);
        mFileButton->onPaintOpenGLContext();
    }
    if (mStatusBadge) {
        qorRect box = r;
        // Laying the badge out against the tile's rectangle makes its box of x 3 and y 6 an offset
        // from the tile's corner, so it follows the tile.
        mStatusBadge->updateBox(box, false);
        mStatusBadge->calculateRect();
        mStatusBadge->setOpacity(mOpacity);
        mStatusBadge->render();
    }
    if (clip)
        enableGroupBoxScissor(false);
}

// ---- qorUIObjectFloatingThumb ---------------------------------------------------------------

qorUIObjectFloatingThumb::qorUIObjectFloatingThumb(std::shared_ptr<qorLayerMaster> master,
                                                   std::shared_ptr<qorUIObject> parent)
    : qorFloatingCopy(std::move(master), std::move(parent))
{}

qorUIObjectFloatingThumb::~qorUIObjectFloatingThumb() = default;

std::string qorUIObjectFloatingThumb::sourceText()
{
    if (mImages.empty() || !mImages.front())
        return "";
    return thumbSourceForLayout(mImages.front()->mSource);
}

void qorUIObjectFloatingThumb::setStartMoving(int x, int y)
{
    qorFloatingCopy::setStartMoving(x, y);
    std::fprintf(stderr, "***Start moving %d %d\n", x, y);
}

// Each move queues the copy's centre rather than the pointer position: a copy from left 100 to
// right 220 reports x 160.
void qorUIObjectFloatingThumb::setMoving(int x, int y)
{
    qorFloatingCopy::setMoving(x, y);
    const qorRect r = getRect(false);
    const float cx = static_cast<float>((r.left + r.right) / 2);
    const float cy = static_cast<float>((r.top + r.bottom) / 2);
    if (auto master = layerMaster())
        master->addDelayedAction("moveFloatingThumb(" + number(cx) + "," + number(cy) + "," + sourceText() + ")");
}

// A copy let go near its start is discarded; elsewhere its picture source and tile index are
// queued for validation. This calls qorUIObjectRect directly, past qorFloatingCopy.
void qorUIObjectFloatingThumb::setEndMoving()
{
    qorUIObjectRect::setEndMoving();
    auto master = layerMaster();
    if (!master)
        return;
    if (nearStart(kDropDistance))
        master->addDelayedAction("discardFloatingThumb()");
    else
        master->addDelayedAction("validateFloatingThumb(" + sourceText() + "," + std::to_string(mSourceIndex) + ")");
}

// Removes the copy by the way it is held: as a member of "topLevel" it is taken out and ended
// here, otherwise the layer destroys it. The local pointer keeps the object alive until the method
// returns.
void qorUIObjectFloatingThumb::dropped()
{
    auto layer = masterUILayer(*this);
    if (!layer)
        return;
    // Nothing paints it or routes to it any more.
    auto me = std::static_pointer_cast<qorUIObject>(shared_from_this());
    auto topLevel = layer->findUIGroup("topLevel");
    if (topLevel && topLevel->findUIObject(mId) == me) {
        topLevel->removeObject(me);
        term();
    } else {
        layer->destroyUIObject(me);
    }
}

void qorUIObjectFloatingThumb::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // Set again at each paint, so the copy stays see-through (80 of 255) whatever opacity its
    // group hands it.
    qorUIObjectRect::setOpacity(80);
    qorUIObjectRect::onPaintOpenGLContext();
    paintFrame();
}

// ---- factories and actions --------------------------------------------------------------------

std::shared_ptr<qorUIObject> createThumbnailObject(std::shared_ptr<qorLayerMaster> master,
                                                   std::shared_ptr<qorUIObject> parent)
{
    auto thumb = std::make_shared<qorUIObjectThumb>(std::move(master), std::move(parent));
    thumb->mIndexInList = gThumbIndexInList++;
    return thumb;
}

std::shared_ptr<qorUIObject> createFloatingThumbnailObject(std::shared_ptr<qorLayerMaster> master,
                                                           std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorUIObjectFloatingThumb>(std::move(master), std::move(parent));
}

std::shared_ptr<qorUIGroup> createThumbnailBarGroup(std::shared_ptr<qorLayerMaster> master)
{
    // The bar's group element comes before its tiles: they are numbered from 0.
    gThumbIndexInList = 0;
    return std::make_shared<qorThumbnailBar>(master);
}

void registerThumbnailTypes(const std::shared_ptr<qorUIObjectsLayer>& layer)
{
    // These names are the type values used in descriptions and by onDrag, so they have to match
    // exactly. Registration has to come before any such object is created.
    addCustomElements(layer, {{"thumbBar", &createThumbnailBarGroup}},
                      {{"thumb", &createThumbnailObject}, {"floatingThumb", &createFloatingThumbnailObject}});
}

// Cuts a source after the first ".tiles", so "a/b.tiles/0/0.jpg" becomes "a/b.tiles"; a source
// without it is returned whole.
std::string thumbSourceForLayout(const std::string& source)
{
    static const std::string marker = ".tiles";
    const size_t at = source.find(marker);
    return at == std::string::npos ? source : source.substr(0, at + marker.size());
}

// Base64 text holds no commas or parentheses, so a key with such characters can't break up the
// action; thumbImageKeyFromArgument turns it back.
std::string thumbClickAction(const std::string& imageKey) { return "changeURL(" + Base64::encode(imageKey) + ")"; }

std::string thumbSecondAction(const std::string& imageKey) { return "(" + Base64::encode(imageKey) + ")"; }

std::string thumbImageKeyFromArgument(const std::string& argument)
{
    // Whole groups of four, the alphabet only, "=" padding at most twice at the end.
    if (argument.empty() || argument.size() % 4 != 0)
        return "";
    // The length is at least 4 here, so end - 1 stays in range. For "YWI=" end becomes 3, the
    // first character outside the alphabet is also at 3, and the text decodes to "ab". In "YW=I"
    // that character is at 2, before end 4, so the result is empty.
    size_t end = argument.size();
    for (int pad = 0; pad < 2 && argument[end - 1] == '='; ++pad)
        --end;
    if (argument.find_first_not_of(Base64::Base64Table) < end)
        return "";
    return Base64::decode(argument);
}
