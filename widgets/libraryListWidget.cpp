// The library widgets' shared parts: upload queues, progress bars, downloads, the live
// reading, list rows, overlays, menus, command tables and the answers' XML.
#include "widgets/libraryListWidget.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/downloadHandler.h"
#include "widgets/widgetDesktopWindowLite.h"

#include <libxml/tree.h>

#include <cstdio>

libraryListWidget::libraryListWidget(std::shared_ptr<qorViewerInstance> instance) : floatingWidget(std::move(instance))
{}

libraryListWidget::~libraryListWidget() = default;

void libraryListWidget::setEnableCancel(bool on)
{
    // The button is looked up by its id at each call, so a call made while the panel is not built,
    // or has no such object, does nothing.
    if (auto cancel = findObjectAs<qorUIObject>("cancelProfileUpload"))
        cancel->setEnable(on);
}

// ---- uploads ----

void libraryListWidget::fileUploaded(const char* nextAction)
{
    // takeNextUpload takes a file off the queue before it is sent, so an empty queue here means
    // that the file just arrived was the last. With three files, the first two arrivals queue
    // `nextAction` and the third reads the lists again.
    if (done()) {
        setEnableCancel(false);
        reloadData(false);
        return;
    }
    if (auto master = layerMaster())
        master->addDelayedAction(nextAction);
    makeDirty();
}

std::optional<std::string> libraryListWidget::takeNextUpload(std::vector<std::string>& queue, std::string& uploading)
{
    if (queue.empty()) {
        setEnableCancel(false);
        return std::nullopt;
    }
    // Copied before the erase, which destroys the queue's first element.
    std::string path = queue.front();
    // The file leaves the queue when its upload starts, not when it ends, so the queue holds just
    // the files still waiting. fileUploaded counts on this when it asks done().
    queue.erase(queue.begin());
    uploading = qorFileInfo(path).baseName();
    return path;
}

void libraryListWidget::endFailedUpload(std::vector<std::string>& queue, const std::string& uploading)
{
    queue.clear();
    // -1 lies below the shown range, so the bar is hidden whatever value it had reached.
    setProgressValue(-1, uploading);
    setEnableCancel(false);
}

void libraryListWidget::chooseAndUpload(const std::function<void()>& choose, const std::function<void()>& sendFirst)
{
    show(false);
    choose();
    show(true);
    makeDirty();
    // Runs even when nothing was chosen. A sender built on takeNextUpload then meets an empty
    // queue, turns Cancel off and sends nothing.
    sendFirst();
}

void libraryListWidget::showListProgress(const std::string& listId, int percent, const std::string& label)
{
    if (auto list = findObjectAs<qorUIObjectRect>(listId))
        if (auto bar = list->mProgressBar) {
            const bool shown = percent >= 0 && percent != 100;
            bar->setVisible(shown);
            // A hidden bar keeps its last value and label; both are written again with the next
            // shown percentage, so 0 starts it afresh.
            if (shown) {
                bar->mValue = percent;
                bar->mLabel = label;
            }
        }
    makeDirty();
}

// ---- downloads and the live reading ----

void libraryListWidget::startOwnDownload(const char* kind, const std::string& url, std::string& path,
                                         const std::function<std::string(const std::string&)>& target)
{
    downloader().suspended = false;
    std::fprintf(stderr, "downloading %s: %s\n", kind, url.c_str());
    {
        // The lock covers the insertion alone and is released before `target` and the download's
        // start run. An address already in the set ends the call with `path` left as it was.
        qorMutexLocker hold(mPendingMutex, false, "startOwnDownload");
        if (!mPendingDownloads.insert(url).second)
            return;
    }
    std::fprintf(stderr, "inserted...\n");
    // Stored before the download starts, so whoever handles the file's arrival can already read
    // where it lands.
    path = target(url);
    std::fprintf(stderr, "pathTo=%s\n", path.c_str());
    ::startDownload(std::make_unique<qorBrowserDownloadObjectWidget>(kind, selfWidget(), selfWidget(), url, ""));
}

liveLABs& libraryListWidget::placeLiveReading(const qorRect& patch)
{
    // The window is used without a test, so a caller checks mWindow first, as updateColorPatch
    // does. The reference returned is the window's own store, not a copy.
    liveLABs& store = mWindow->mLiveLABs;
    auto instance = viewerInstance();
    const qorRect view = instance ? instance->viewport().mViewport : qorRect{};
    store.clear();
    const float x = static_cast<float>(patch.left + 20);
    // Turns a top-down position into a bottom-up one. With a view from 50 to 1050 and a patch top
    // of 100, the point stands at 140, which is 90 below the view's top, so y is 1000 - 90 = 910.
    const float y = static_cast<float>((view.bottom - view.top) - ((patch.top + 40) - view.top));
    store.addPoint({x, y}, DisplayServices::getDeviceIndexFromMonitorIndex(mCurrentDisplayIndex));
    return store;
}

// ---- panel parts ----

void libraryListWidget::fillList(const std::shared_ptr<qorUIObjectListView>& list,
                                 const std::vector<std::string>& texts, const std::vector<std::string>& values,
                                 const std::vector<std::string>& tags, int32_t rowHeight)
{
    uiBuilder builder;
    list->setData("<root>" +
                  builder.buildListItemsCollection(texts, values, tags, "100%", rowHeight, "dark grey", "dark grey",
                                                   "white", 12) +
                  "</root>");
    // The rows must be built from the data before one can be selected. A caller that wants another
    // row selects it after this method returns, as updateProfilesListView does.
    list->buildFilteredList();
    list->selectItem(0, false);
}

void libraryListWidget::addOverlay(uiBuilder& builder, const overlayBox& box, const std::function<void()>& content)
{
    uiObjectParams overlay;
    overlay.id = box.id;
    overlay.type = "rect";
    overlay.box.align = "absolute";
    overlay.box.x = box.x;
    overlay.box.y = box.y;
    overlay.box.width = box.width;
    overlay.box.height = box.height;
    overlay.box.color = box.color;
    overlay.box.enabled = true;
    overlay.box.visible = false;
    builder.startObject64(overlay);
    // The rectangle's XML stays open while `content` runs, so what that appends to mContent
    // becomes a child of the rectangle. Both finish calls below must follow it to keep the nesting
    // balanced.
    builder.mContent += builder.startObjectXml(overlay, true);
    if (content)
        content();
    builder.mContent += builder.finishObjectXml();
    builder.finishObject64();
}

void libraryListWidget::openContextMenu(const char* id, int32_t x, int32_t y, const std::vector<menuRow>& rows)
{
    uiContextMenuGroupParams params;
    params.id = id;
    params.groupBox.x = std::to_string(uiScaler::reverseScaleValue(x));
    params.groupBox.y = std::to_string(uiScaler::reverseScaleValue(y));
    params.groupBox.width = "200";
    for (const auto& [text, action] : rows) {
        // The shown text alone is translated. The action stays as written, because dispatchAction
        // compares command names letter by letter in every language.
        uiContextMenuItem row("", ApplicationServices::translate(text), action, true, false, "", "", "", false, 0);
        row.box.height = "32";
        params.items.push_back(row);
    }
    if (!params.items.empty())
        if (auto layer = ui())
            layer->createContextMenu(params);
    makeDirty();
}

// ---- commands ----

bool libraryListWidget::argumentGiven(const std::vector<std::string>& args)
{
    if (!args.empty())
        return true;
    std::fprintf(stderr, "missing arguments\n");
    return false;
}

bool libraryListWidget::inside(const qorRect& r, int32_t x, int32_t y)
{
    // The right and bottom edges are outside: from left 10 to right 20, x counts from 10 to 19.
    // Two rectangles sharing an edge thus never both claim a point.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// ---- answers ----

void libraryListWidget::readXmlElement(const std::string& xml, const char* source,
                                       std::initializer_list<const char*> path,
                                       const std::function<void(_xmlNode*)>& use)
{
    if (xml.empty())
        return;
    xmlDocPtr doc = readOutsideXml(xml.data(), xml.size(), "UTF-8", kXmlParseRecoverOptions, source);
    if (!doc)
        return;
    // The walk starts below the root, whose own name is not checked: a path of "manifest",
    // "substrates" wants a "manifest" child of the root element.
    xmlNodePtr node = xmlDocGetRootElement(doc);
    for (const char* name : path) {
        xmlNodePtr found = nullptr;
        // forEachChild visits every match and cannot be stopped, so the test keeps the first of
        // several.
        forEachChild(node, name, [&](xmlNodePtr child) {
            if (!found)
                found = child;
        });
        // A missing element makes `node` null. forEachChild finds no children under null, so the
        // remaining names leave it null and `use` is not called.
        node = found;
    }
    if (node)
        use(node);
    // The nodes belong to the document and go with it, so `use` has to copy what it wants to keep.
    xmlFreeDoc(doc);
}

void libraryListWidget::forEachChild(_xmlNode* parent, const char* name, const std::function<void(_xmlNode*)>& use)
{
    // Text nodes, such as the white space between tags, are passed over. The next pointer is read
    // after `use` has run, so `use` must not free the node it is given.
    for (xmlNodePtr node = parent ? parent->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0)
            use(node);
}

std::string libraryListWidget::attributeOf(_xmlNode* node, const char* name, bool* present)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    // A missing attribute and an empty one both return an empty string; `present` is what tells
    // them apart.
    if (present)
        *present = value != nullptr;
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    // xmlGetProp hands over a copy that the caller owns, so it is released once its text is in the
    // std::string.
    xmlFree(value);
    return text;
}
