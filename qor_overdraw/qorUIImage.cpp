// Image elements: finding and loading the picture, the per-user download cache, placing
// the picture in its box, presses, and the timed frames of animated images.
#include "qor_overdraw/qorUIImage.h"

#include "app/runtime/qorTimer.h"
#include "foundation/Base64.h"
#include "qor_2D/Bitmap.h"
#include "foundation/HandyServices.h"
#include "foundation/mediaClock.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "foundation/urlSegments.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Makes the path independent of the working directory; if the system reports an error, the input
// comes back unchanged. Normalizing works on the text alone, so "x/./b/../c" becomes "x/c" without
// following links on disk.
std::string absolutePath(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

} // namespace

// Maps an address to its place in the per-user cache: the folder with a closing "/" when
// folderOnly is set, otherwise the file itself. An empty result means the address was refused.
// Even a mere lookup creates the cache folder.
std::string makeLocalPathFromURL(const std::string& url, bool folderOnly)
{
    // Folder part and file name, split at the last separator.
    const size_t cut = url.find_last_of("/\\");
    const std::string folderText = cut == std::string::npos ? std::string() : url.substr(0, cut);
    const std::string fileName = cut == std::string::npos ? url : url.substr(cut + 1);
    const size_t first = folderText.find_first_of("/\\");
    // In an https address the first separator is at index 6, and 6 + 2 = 8 is where the host name
    // starts, so the host becomes the first cache folder. Other text loses everything up to its
    // first separator: "a/b/c.png" gives the folder "b".
    const size_t skip = first == std::string::npos ? 0 : first + (url.rfind("http", 0) == 0 ? 2 : 1);
    // substr throws when its start lies past the end. That would happen when the file name
    // directly follows the scheme: the folder text "http:/" has 6 characters while skip is 7.
    const std::string relative = skip <= folderText.size() ? folderText.substr(skip) : std::string();

    // The server names the folders and the file; each must stay a plain name below the
    // cache, whatever its encoding.
    std::string folder;
    size_t start = 0;
    while (true) {
        const size_t end = relative.find_first_of("/\\", start);
        // Splitting comes before decoding, so an encoded separator stays inside its segment, where
        // the plain-name test gets to see it.
        const std::string segment =
            percentDecode(relative.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!isPlainPathSegment(segment))
            return "";
        folder += (folder.empty() ? "" : "/") + segment;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string name = percentDecode(fileName);
    if (!folderOnly && !isPlainPathSegment(name))
        return "";

    const std::string root = commonFolders::getUserTmpPath("", false);
    std::string cacheFolder = commonFolders::getUserTmpPath(folder + "/", false);
    if (cacheFolder.empty() || cacheFolder.back() != '/')
        cacheFolder += "/";
    const std::string result = folderOnly ? cacheFolder : cacheFolder + name;
    // The check below compares plain text, so both paths are first brought to the same normal
    // form.
    const std::string normalRoot = fs::path(root).lexically_normal().string();
    const std::string normalResult = fs::path(result).lexically_normal().string();
    if (normalResult.compare(0, normalRoot.size(), normalRoot) != 0)
        return "";
    std::error_code ec;
    // An error here is dropped, so a returned path does not prove that its folder exists.
    fs::create_directories(cacheFolder, ec);
    return result;
}

// Timer entry point for startAnimation. The result of animate() can be ignored because animate()
// itself asks for a redraw when the frame changes.
void animatedTimerCallback(std::shared_ptr<qorUIAnimatedImage> image)
{
    if (image)
        image->animate();
}

// ---- qorUIImage -------------------------------------------------------------------------

qorUIImage::qorUIImage(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUIRender(master, std::move(owner))
{}

// Virtual calls no longer reach derived classes during destruction, so each class cleans up its
// own part. An explicit term() may already have run, so the cleanup has to tolerate being
// repeated.
qorUIImage::~qorUIImage() { qorUIImage::term(); }

void qorUIImage::term()
{
    qorUIRender::term();
    termParts(mWidget);
}

// Reads the whole element again, with defaults for absent attributes. Without a node or a living
// layer master nothing changes. The picture is not loaded here but on the next renderImage.
void qorUIImage::updateProperties(xmlNodePtr node)
{
    if (!node || !layerMaster())
        return;
    mId = stringProp(node, "id", "");
    mOnClick = stringProp(node, "onClick", "");
    mOnRightClick = stringProp(node, "onRightClick", "");
    mOnRelease = stringProp(node, "onRelease", "");
    mOnHold = stringProp(node, "onHold", "");
    mHoldDelay = floatProp(node, "holdTriggerDelay", 0.4f, 1);
    mTransferAction = boolProp(node, "transferAction", false);
    mMargin = intPropScaled(node, "margin", 0, 1);
    mSource = stringProp(node, "source", "");
    // The encoded form is only consulted when the plain attribute is absent or empty.
    if (mSource.empty())
        mSource = Base64::decode(stringProp(node, "source64", ""));
    mDownImage = stringProp(node, "down", "");
    mDisabledImage = stringProp(node, "disabled", "");
    mNoTexture = boolProp(node, "dontusetexture", false);
    mPreserveRatio = boolProp(node, "preserveRatio", false);
    mOriginalSize = boolProp(node, "originalSize", false);
    mAlign = stringProp(node, "align", "left");
    mIsDown = boolProp(node, "isDown", false);
    mToggle = boolProp(node, "toggle", false);
    mVisible = boolProp(node, "visible", true);
    mEnabled = boolProp(node, "enabled", true);
    setOpacity(intProp(node, "opacity", 255, 1));
    setTooltip(stringProp(node, "tooltip", ""), stringProp(node, "tooltipPos", ""));
    // This flag makes checkDownloadImage use the preview hook instead of the download hook, and
    // lets rotation() return the preview's angle.
    mPreviewImage = stringProp(node, "origin", "") == "renderPreview";
    mBox.mMargin = mMargin;
    mBox.init(node);
    qorRect parent = getParentBoxRect();
    updateBox(parent, false);
}

// Computes the drawn rectangle from the box, then the alignment, then the bitmap's proportions.
// The last step needs a loaded bitmap, which is why renderImage loads first and calls this
// afterwards.
void qorUIImage::calculateRect()
{
    // An overloaded box with a width wins over alignment, margin and proportions.
    if (mBox.mOverloaded.right - mBox.mOverloaded.left != 0) {
        mBox.mAbsolute = mDrawRect = mBox.mOverloaded;
        return;
    }
    const qorRect p = getParentBoxRect();
    mBox.mParentRect = p;
    mBox.update(false);
    const qorRect r = mBox.mAbsolute;
    float h = static_cast<float>(r.bottom - r.top), w = static_cast<float>(r.right - r.left);
    float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
    // The first three alignments replace only the horizontal position from the box, and "vertical"
    // only the vertical one. Any other value keeps the box position as it is.
    if (mAlign == "left" || mAlign == "relative") {
        x = static_cast<float>(p.left) + mMargin;
    } else if (mAlign == "right") {
        x = static_cast<float>(p.right) - w - mMargin;
    } else if (mAlign == "center") {
        x = static_cast<float>(p.left + (p.right - p.left) * 0.5) - w * 0.5f;
    } else if (mAlign == "vertical") {
        y = static_cast<float>(p.top + (p.bottom - p.top) * 0.5) - h * 0.5f;
    }
    if (mWidget && mWidget->mCurrentBitmap && mWidget->mCurrentBitmap->source) {
        const float bw = static_cast<float>(mWidget->mCurrentBitmap->source->getWidth());
        const float bh = static_cast<float>(mWidget->mCurrentBitmap->source->getHeight());
        if (mOriginalSize) {
            w = bw;
            h = bh;
        } else if (mPreserveRatio) {
            // The picture is fitted inside the box and centred. A 200 by 100 picture in a 100 by
            // 100 box has ratio 2 against 1, so its height becomes 50 and y moves down by 25. A
            // 100 by 100 picture in a 200 by 100 box gets width 100 and x moves right by 50.
            const float boxRatio = h != 0 ? w / h : 1;
            const float imageRatio = bh != 0 ? bw / bh : 1;
            if (boxRatio < imageRatio && imageRatio != 0) {
                const float nh = w / imageRatio;
                y += (h - nh) / 2;
                h = nh;
            } else if (boxRatio > imageRatio) {
                const float nw = h * imageRatio;
                x += (w - nw) / 2;
                w = nw;
            }
        }
    }
    // The rectangle's order is top, left, bottom, right.
    mDrawRect = {y, x, y + h, x + w};
    mBox.mAbsolute = mDrawRect;
}

int qorUIImage::rotation()
{
    // A preview turns with the picture it previews; the owner that shows previews sets it.
    return mPreviewImage ? static_cast<int>(mPreviewRotation) : 0;
}

// Runs on each paint of a visible image. Once mResolvedSource matches the source, the file lookups
// are skipped. Lookup order is the path as given, then the assets folder, then the download cache.
void qorUIImage::checkLoadImage()
{
    auto master = layerMaster();
    if (mSource.empty() || !master)
        return;
    std::string s = mSource;
    bool found = false;
    if (s != mResolvedSource) {
        if (s.rfind("file:///", 0) == 0)
            s = s.substr(8);
        else if (s.rfind("file://", 0) == 0)
            s = s.substr(7);
        if (s == mResolvedSource) {
            found = true;
        } else {
            std::string path;
            if (fileExists(s)) {
                mResolvedSource = mLocalFile = s;
                found = true;
            } else if (!master->mResourcesPath.empty() && fileExists(master->mResourcesPath + "/assets/" + s)) {
                mLocalFile = absolutePath(master->mResourcesPath + "/assets/" + s);
                mResolvedSource = s;
                found = true;
            } else if (s.rfind("http", 0) == 0) {
                const std::string cached = makeLocalPathFromURL(s, false);
                if (fileExists(cached)) {
                    mLocalFile = absolutePath(cached);
                    mResolvedSource = s;
                    found = true;
                }
            }
        }
    }
    // A source resolved earlier with no download pending goes on to the setup below. A new source
    // that was not found, or one still pending, goes to the download path.
    if (!found && !(s == mResolvedSource && !mDownloadPending)) {
        checkDownloadImage(s);
        return;
    }
    // An existing widget is kept, so the file is not decoded again on every paint. If setup
    // failed, mWidget is empty and the next paint tries again.
    if (!mWidget && setupImage(mLocalFile, mDrawRect, rotation()))
        loadRemainingStates();
}

// Called repeatedly from painting: the first call for a source makes the request, and later calls
// count checks until the file appears or the limit is passed.
void qorUIImage::checkDownloadImage(const std::string& url)
{
    auto master = layerMaster();
    if (!master)
        return;
    if (!(!mLocalFile.empty() && url == mResolvedSource && !mDownloadPending)) {
        // A pending state belongs to the previous address, so a changed one starts its own
        // request.
        if (url != mResolvedSource)
            mDownloadPending = false;
        mResolvedSource = url;
        if (mDownloadPending) {
            // The counter is compared before it grows. With a limit of 2, the checks at 0, 1 and 2
            // wait and the fourth gives up. Clearing mResolvedSource makes the next paint treat
            // the source as new and request it again.
            if (mDownloadChecks++ > mDownloadCheckLimit) {
                mDownloadPending = false;
                mResolvedSource.clear();
            }
        } else if (mPreviewImage) {
            auto owner = master->mPreviewHookOwner.lock();
            if (master->mPreviewHook && owner) {
                mLocalFile = master->mPreviewHook(owner, url, 100, 100, false, true);
                mDownloadPending = true;
                mDownloadChecks = 0;
                mDownloadCheckLimit = 1;
                master->setNeedsDisplay();
            }
        } else {
            auto owner = master->mDownloadHookOwner.lock();
            const std::string folder = makeLocalPathFromURL(url, true);
            // Only web addresses are fetched: a missing local picture or asset is no request.
            // A URL that cannot have a place inside the cache is never requested.
            if (master->mDownloadHook && owner && url.rfind("http", 0) == 0 && !folder.empty() &&
                !makeLocalPathFromURL(url, false).empty()) {
                mLocalFile = master->mDownloadHook(owner, url, folder, true);
                mDownloadPending = true;
                mDownloadChecks = 0;
                mDownloadCheckLimit = 2;
                master->setNeedsDisplay();
            }
        }
    }
    // Tested even right after the request, as the hook may name a file that is already there. If
    // setup fails, the pending flag stays as it is.
    if (fileExists(mLocalFile) && setupImage(mLocalFile, mDrawRect, rotation())) {
        loadRemainingStates();
        if (auto owner = std::dynamic_pointer_cast<qorUIObjectRect>(mOwner.lock()))
            owner->doneLoadingImage(std::static_pointer_cast<qorUIImage>(shared_from_this()));
        mDownloadPending = false;
    }
}

// Replaces mWidget with a new one for this file. When init reports failure the widget is dropped
// again, because other methods take a non-empty mWidget as a usable picture.
bool qorUIImage::setupImage(const std::string& path, qorRect rect, int rotation)
{
    auto master = layerMaster();
    if (!master)
        return false;
    mWidget = std::make_shared<qorLayerWidget>(master);
    if (mNoTexture)
        mWidget->mUseTexture = false;
    mWidget->mOwnViewport = *viewport();
    if (auto layer = master->findUIObjects())
        mWidget->mLayer = layer;
    // No target size is imposed here; calculateRect takes width and height from the bitmap
    // instead.
    if (mOriginalSize)
        rect = {};
    try {
        // Only the size matters at this point, so the rectangle is moved to the origin.
        // renderImage sets the position on each paint.
        if (!mWidget->init({0, 0, rect.bottom - rect.top, rect.right - rect.left}, path, false, rotation)) {
            mWidget.reset();
            return false;
        }
    } catch (...) {
        mDownloadPending = true;
    }
    master->setNeedsDisplay();
    return true;
}

// Must follow a successful setupImage, since the down and disabled pictures are refused until the
// main bitmap is loaded.
void qorUIImage::loadRemainingStates()
{
    auto master = layerMaster();
    if (!master)
        return;
    std::string path;
    if (!mDownImage.empty() && qorFindImagePath(master, mDownImage, path))
        setupDownImage(absolutePath(path));
    if (!mDisabledImage.empty() && qorFindImagePath(master, mDisabledImage, path))
        setupDisabledImage(absolutePath(path));
    if (mWidget) {
        // State 2 is the pressed look and 1 the normal one, as in onClick.
        if (mIsDown)
            mWidget->setBitmapState(2);
        if (!mEnabled)
            mWidget->setDisableState();
    }
}

bool qorUIImage::setupDownImage(const std::string& path) { return isImageLoaded() && mWidget->loadDownBitmap(path); }

bool qorUIImage::setupDisabledImage(const std::string& path)
{
    return isImageLoaded() && mWidget->loadDisabledBitmap(path);
}

bool qorUIImage::isImageLoaded() { return mWidget && mWidget->mCurrentBitmap; }

void qorUIImage::setUpState()
{
    if (isImageLoaded())
        mWidget->setMouseClickState();
}

void qorUIImage::setDownState()
{
    if (isImageLoaded())
        mWidget->setMouseReleaseState();
}

void qorUIImage::renderImage()
{
    if (!mVisible)
        return;
    checkLoadImage();
    if (!mWidget)
        return;
    calculateRect();
    auto master = layerMaster();
    if (!master)
        return;
    mWidget->setRect(mDrawRect, false, false);
    // Copied anew on each paint so that the widget follows changes of the viewport.
    mWidget->mOwnViewport = *viewport();
    mWidget->setPos(
        qorTransformVector(static_cast<float>(mDrawRect.left), static_cast<float>(mDrawRect.top), false, false, master),
        false);
    mWidget->setOpacity(mOpacity);
    if (mLiveRotation != 0)
        mWidget->mLiveRotation = mLiveRotation;
    mWidget->onPaintOpenGLContext();
}

// Only records whether the pointer is inside; the move is never reported as handled.
bool qorUIImage::mouseMoved(qorViewPoint point)
{
    if (mVisible && mEnabled)
        mMouseOver = contains(point);
    return false;
}

// The stored flag is a quick first test. The last known pointer position is then tested again,
// because the image may have moved since the last mouse move.
bool qorUIImage::isMouseOver()
{
    if (!mVisible || !mMouseOver)
        return false;
    // A copy, so converting it to view coordinates leaves the shared position untouched.
    qorTransformVector p = qorLayerMaster::sLastMousePosition;
    if (p.mIsImage)
        p.image2View();
    return contains({p.mPoint.x, p.mPoint.y});
}

bool qorUIImage::mousePressed(bool down, qorViewPoint point)
{
    if (!mVisible || !mEnabled || !contains(point))
        return false;
    // The owner has taken the actions over and handles the press itself.
    if (mTransferAction && mOwner.lock())
        return false;
    return onClick(point, down);
}

// Returns true only when the element has an action and the point is inside it. The action is
// handed to the layer master as text and not run here.
bool qorUIImage::onClick(qorViewPoint point, bool down)
{
    auto master = layerMaster();
    if (!master || !mEnabled || !mVisible)
        return false;
    const bool hasAction = !mOnClick.empty() || !mOnRelease.empty();
    // A release whose press went elsewhere must not fire this element's action.
    if (!down && !mPressed)
        return false;
    // Recorded before the action test, so a press is remembered even when only a release action
    // exists.
    mPressed = down;
    if (!hasAction || !contains(point))
        return false;
    if (mWidget) {
        // A toggle changes on the press alone, from 2 to 1 or from anything else to 2, and ignores
        // the release. Other images show 2 while held and 1 afterwards.
        if (mToggle) {
            if (down)
                mWidget->setBitmapState(mWidget->state() == 2 ? 1 : 2);
        } else {
            mWidget->setBitmapState(down ? 2 : 1);
        }
    }
    const std::string& action = down ? mOnClick : mOnRelease;
    // The redraw request is sent even if this half of the click has no action, because the bitmap
    // state may have changed.
    std::string text = "~setNeedsDisplay~";
    if (!action.empty())
        text += qorUIUtils::injectParametersToAction(shared_from_this(), action, getOnClickParameter());
    master->addDelayedAction(text);
    return true;
}

// ---- qorUIAnimatedImage -------------------------------------------------------------------

double (*qorUIAnimatedImage::sClock)() = &mediaClockSeconds;

qorUIAnimatedImage::qorUIAnimatedImage(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUIImage(std::move(master), std::move(owner))
{
    mStartTime = mCurrentTime = getCurrentTime();
}

qorUIAnimatedImage::~qorUIAnimatedImage() { qorUIAnimatedImage::term(); }

// The clock is reached through a static pointer and can therefore be replaced for all animated
// images at once.
float qorUIAnimatedImage::getCurrentTime() { return static_cast<float>(sClock()); }

void qorUIAnimatedImage::term()
{
    termAll(mFrames);
    mTimer.reset();
    qorUIRender::term();
}

// The source names one picture, but every .tif, .jpg and .png file in its folder becomes a frame;
// the endings are case-sensitive. Frames are appended, so mFrames should be empty on entry, as
// renderImage ensures.
bool qorUIAnimatedImage::setupImage(const std::string& source, qorRect rect, int rotation)
{
    auto master = layerMaster();
    if (!master)
        return false;
    std::string path;
    if (!qorFindImagePath(master, source, path))
        return false;
    const fs::path folder = fs::path(absolutePath(path)).parent_path();

    std::ifstream in(folder / "properties.xml", std::ios::binary);
    // Without this file the current settings stay. If it loads, absent attributes get the defaults
    // given here.
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        myXmlDoc doc;
        if (doc.load(text.str(), false) && doc.mDoc)
            if (xmlNodePtr root = xmlDocGetRootElement(doc.mDoc)) {
                mLoop = boolProp(root, "loop", false);
                mUseTimer = boolProp(root, "useTimer", true);
                mTimeLength = floatProp(root, "timeLength", 0.5f, 1);
            }
    }

    // Directory order is arbitrary; the frames are numbered by name.
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        auto endsWith = [&](const char* ext) {
            const std::string e(ext);
            return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
        };
        if (endsWith(".tif") || endsWith(".jpg") || endsWith(".png"))
            files.push_back(entry.path());
    }
    // Names are compared as text, so "10.png" comes before "2.png"; frame numbers need leading
    // zeros to play in order.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });

    bool all = true;
    for (const auto& file : files) {
        auto frame = std::make_shared<qorUIImage>(master, mOwner.lock());
        // A frame that fails is left out and the result becomes false, but the others stay in
        // mFrames and are used by later paints.
        if (!frame->setupImage(file.string(), rect, rotation)) {
            all = false;
            continue;
        }
        frame->mBox = mBox;
        frame->mSource = file.string();
        mFrames.push_back(frame);
    }
    master->setNeedsDisplay();
    return all;
}

// Restarts from the beginning and cancels a fade in progress. The object must be held by a
// shared_ptr, since the timer is given one.
void qorUIAnimatedImage::startAnimation()
{
    auto master = layerMaster();
    if (!master)
        return;
    mStartTime = mCurrentTime = getCurrentTime();
    mRunning = true;
    mFading = false;
    if (mUseTimer) {
        // No frame has index -1, so the first animate() counts as a change and requests a redraw
        // even for frame 0. Until then nothing is drawn. Without a timer, frame 0 shows at once.
        mFrameIndex = -1;
        mTimer.reset();
        mTimer = std::make_unique<qorTimer>(master->mContainer, 20, &animatedTimerCallback,
                                            std::static_pointer_cast<qorUIAnimatedImage>(shared_from_this()));
        mTimer->start();
    } else {
        mFrameIndex = 0;
    }
    master->setNeedsDisplay();
}

// Only sets the time span of the fade. The timer keeps running, because animate() needs its ticks
// to lower the opacity and stops it after mFadeEnd.
void qorUIAnimatedImage::stopAnimation(float seconds)
{
    mFading = true;
    mFadeStart = getCurrentTime();
    mFadeEnd = mFadeStart + seconds;
}

// Picks the frame from the elapsed time rather than counting ticks, so late ticks skip frames
// instead of slowing playback. Returns true if the frame or the opacity changed.
bool qorUIAnimatedImage::animate()
{
    const float t = mRunning ? (mCurrentTime = getCurrentTime()) : mCurrentTime;
    float e = t - mStartTime;
    if (mLoop) {
        // Whole rounds are moved into the start time. With a length of 0.5 and 1.2 elapsed, n is
        // 2, the start advances by 1.0 and 0.2 remains.
        const int n = mTimeLength != 0 ? static_cast<int>(e / mTimeLength) : 0;
        if (n != 0) {
            mStartTime += n * mTimeLength;
            e -= n * mTimeLength;
        }
        // Catches a remainder that rounding has left at a full round.
        if (mTimeLength != 0 && e >= mTimeLength) {
            mStartTime += mTimeLength;
            e -= mTimeLength;
        }
    }
    bool changed = false;
    const int count = static_cast<int>(mFrames.size());
    if (count > 0) {
        int index = 0;
        if (count > 1) {
            // Four frames over 0.5 last 0.125 each, so 0.3 elapsed gives index 2. The bound holds
            // the last frame when a run without looping is over.
            const float d = mTimeLength / count;
            while (index < count - 1 && (index + 1) * d <= e)
                ++index;
        }
        if (index != mFrameIndex) {
            mFrameIndex = index;
            if (auto master = layerMaster())
                master->setNeedsDisplay();
            changed = true;
        }
    }
    if (mFading) {
        if (t <= mFadeEnd) {
            const float span = mFadeEnd - mFadeStart;
            // Opacity falls linearly: 0.5 into a fade of 2 gives 255 - 63.75, cut to 191. The span
            // test avoids dividing by zero.
            setOpacity(span > 0 ? static_cast<int>(255 - (t - mFadeStart) * 255 / span) : 0);
            changed = true;
        } else if (mTimer) {
            mTimer->stop();
            mTimer.reset();
        }
    }
    return changed;
}

void qorUIAnimatedImage::renderImage()
{
    if (mFrames.empty()) {
        // setupImage takes the size from mDrawRect, so the rectangle must be computed before the
        // frames are loaded.
        calculateRect();
        if (mSource.empty() || !setupImage(mSource, mDrawRect, 0))
            return;
    }
    calculateRect();
    // Frames may be loaded before the animation starts, or the index may still be -1; in both
    // cases nothing is drawn.
    if (!mRunning || mFrameIndex < 0 || mFrameIndex >= static_cast<int>(mFrames.size()))
        return;
    auto& frame = mFrames[mFrameIndex];
    // Frames are images of their own, so rotation, box and opacity are passed on at each paint; a
    // fade would otherwise not show.
    frame->setLiveRotation(mLiveRotation);
    frame->mBox = mBox;
    frame->setOpacity(mOpacity);
    frame->renderImage();
}
