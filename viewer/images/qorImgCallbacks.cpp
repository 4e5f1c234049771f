// The image item's overlay callbacks: pixel read-out and clipboard for the markup layer,
// markup events turned into viewer actions, the preview file and the visible rectangle
// for the view's layer master, and the view's notification hook.
#include "viewer/core/qorImgCallbacks.h"

#include "app/qorViewerInstance.h"
#include "foundation/qorPathFormat.h"
#include "platform/clipboard/clipboard.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"

#include <sys/stat.h>

#include <cmath>
#include <utility>

namespace {

// The displayed size of the image (its sides swapped when it is turned a quarter) and its
// rotation in whole degrees; false when the item has no view, no image or no size.
struct Displayed {
    double width = 0, height = 0;
    int rotation = 0;
};

bool displayedImage(const qorImg& img, Displayed& out)
{
    QORImage* image = img.mView ? img.mView->getImage() : nullptr;
    if (!image || image->mWidth == 0 || image->mHeight == 0)
        return false;
    out.rotation = static_cast<int>(image->mRotation);
    out.width = image->mWidth;
    out.height = image->mHeight;
    if (out.rotation == 90 || out.rotation == 270)
        std::swap(out.width, out.height);
    return true;
}

// A preview name is a file of the item's own folder: one plain path element.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

std::string getPixelDataString_Callback(std::shared_ptr<QORImageViewGL> view, int x, int y, bool forTooltip)
{
    if (!view)
        return {};
    auto instance = view->viewerInstance();
    if (!instance)
        return {};
    // The view's own overlay, else the instance's first one.
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORGetOverdrawObject(view.get()));
    if (!master)
        master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORGetOverdrawObject(nullptr));
    if (!master)
        return {};
    // The stored (unrotated) image pixel drawn at the view point.
    const qorImagePixel pixel = storedPixelAt(x, y, master);
    return view->getPixelDataString(pixel.x, pixel.y, forTooltip);
}

void writeToClipboard_Callback(std::shared_ptr<QORImageViewGL> view, const std::string& text)
{
    if (!view)
        return;
    // Without a display there is no clipboard: it stays as it was.
    clipboard::setText(text);
}

void annotationEventsCallback(std::shared_ptr<qorImg> img, const std::string& markupID, const std::string& event)
{
    auto layout = img ? img->getParentLayout() : nullptr;
    if (!layout)
        return;
    if (event == "creationComplete")
        layout->addDelayedAction(markupID == "tempExclusive" ? "toggleMeasureNote()" : "untoggleOrRetoggleNoteIcons()",
                                 0);
    else if (event == "selected")
        layout->addDelayedAction("selectNoteWithIDandCenter(" + markupID + ")", 0);
}

std::string renderPreview_Callback(std::shared_ptr<qorImg> img, const std::string& name, int /*width*/, int /*height*/,
                                   bool /*flagA*/, bool /*flagB*/)
{
    if (!img || !isPlainFileName(name))
        return {};
    std::string path = img->localFolder() + "/" + name;
    if (name.find('.') == std::string::npos)
        path += ".tif";
    return fileExists(path) ? path : std::string();
}

std::vector<double> getViewrect_Callback(std::shared_ptr<qorImg> img)
{
    Displayed d;
    if (!img || !displayedImage(*img, d))
        return {};
    const QORImageViewGL::ViewRectEx r = img->mView->getViewRectEx(false);
    if (r.zoom == 0)
        return {};
    double x = r.x, y = r.y;
    const double w = r.width / r.zoom, h = r.height / r.zoom;
    const double fullW = std::trunc(d.width), fullH = std::trunc(d.height);
    // The scroll position is in the image as it is stored; map it into the displayed frame,
    // which the view turns clockwise: a quarter turn puts the image's top edge down the
    // right side, three quarters down the left side.
    const double t = (w - h) / 2;
    const double ox = x, oy = y;
    switch (d.rotation) {
    case 90:
        x = fullW - w - oy + t;
        y = ox + t;
        break;
    case 180:
        x = fullW - w - ox;
        y = fullH - h - oy;
        break;
    case 270:
        x = oy - t;
        y = fullH - h - ox - t;
        break;
    default: break;
    }
    QORImage* image = img->mView->getImage();
    // The view counts its rows from the top, as the navigator does.
    return {x / d.width,
            y / d.height,
            w / d.width,
            h / d.height,
            static_cast<double>(img->mView->getZoomFactorRelativeToActualSize()),
            static_cast<double>(image->mRotation)};
}

void setViewrect_Callback(std::shared_ptr<qorImg> img, double left, double top, double width, double height)
{
    Displayed d;
    if (!img || !displayedImage(*img, d))
        return;
    const double w = width * d.width, h = height * d.height;
    const double y = top * d.height, x = left * d.width;
    const double t = (w - h) / 2;
    const double fullW = std::trunc(d.width), fullH = std::trunc(d.height);
    double scrollX = x, scrollY = y;
    switch (d.rotation) {
    case 90:
        scrollX = y - t;
        scrollY = fullW - w - x + t;
        break;
    case 180:
        scrollX = fullW - w - x;
        scrollY = fullH - h - y;
        break;
    case 270:
        scrollX = fullH - h - y - t;
        scrollY = x + t;
        break;
    default: break;
    }
    img->mView->setScrollPosition(scrollX, scrollY);
    if (auto layout = img->getParentLayout())
        layout->synchAllImagesWith(img);
}

void handleNotifyJavascript(void* /*owner*/, int /*what*/) {}

void installImageItemCallbacks(const std::shared_ptr<qorImg>& img, const std::shared_ptr<qorLayerMaster>& master)
{
    if (!img || !master)
        return;
    if (auto markups = master->findAnnotations()) {
        markups->mPixelDataHook = &getPixelDataString_Callback;
        markups->mPixelDataHookOwner = img->mView;
        markups->mClipboardHook = &writeToClipboard_Callback;
        markups->mClipboardHookOwner = img->mView;
        markups->mMarkupEventHook = &annotationEventsCallback;
        markups->mMarkupEventHookOwner = img;
    }
    master->mPreviewHook = &renderPreview_Callback;
    master->mPreviewHookOwner = img;
    master->mGetViewRectHook = &getViewrect_Callback;
    master->mGetViewRectHookOwner = img;
    master->mSetViewRectHook = &setViewrect_Callback;
    master->mSetViewRectHookOwner = img;
}

void removeImageItemCallbacks(const std::shared_ptr<qorLayerMaster>& master)
{
    if (!master)
        return;
    if (auto markups = master->findAnnotations()) {
        markups->mPixelDataHook = nullptr;
        markups->mPixelDataHookOwner.reset();
        markups->mClipboardHook = nullptr;
        markups->mClipboardHookOwner.reset();
        markups->mMarkupEventHook = nullptr;
        markups->mMarkupEventHookOwner.reset();
    }
    master->mPreviewHook = nullptr;
    master->mPreviewHookOwner.reset();
    master->mGetViewRectHook = nullptr;
    master->mGetViewRectHookOwner.reset();
    master->mSetViewRectHook = nullptr;
    master->mSetViewRectHookOwner.reset();
}
