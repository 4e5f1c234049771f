// The base of the library widgets (colours, papers, white points): what their lists,
// server answers, upload queues, downloads, overlays and menus do alike. Each widget gives
// the ids, names and actions that differ and keeps only what is its own.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qorUIGroup.h"
#include "widgets/floatingWidget.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _xmlNode;
class liveLABs;
class qorUIObjectListView;
class uiBuilder;

class libraryListWidget : public floatingWidget {
public:
    explicit libraryListWidget(std::shared_ptr<qorViewerInstance> instance);
    ~libraryListWidget() override;

    // Whether the upload queue of the widget's present mode is empty.
    virtual bool done() = 0;
    // The list's progress bar for the file being uploaded: shown from 0 to 99, hidden at
    // 100 and below 0.
    virtual void setProgressValue(int percent, const std::string& name) = 0;
    virtual void setEnableCancel(bool on);
    using floatingWidget::reloadData;
    virtual void reloadData(bool firstLoad) = 0;

    // One file of an upload queue has arrived: after the last the lists are read again,
    // else `nextAction` sends the next file once the present event is over.
    void fileUploaded(const char* nextAction);
    // A failed upload ends its queue: the rest dropped, the bar hidden, Cancel off.
    void endFailedUpload(std::vector<std::string>& queue, const std::string& uploading);

    template <class T>
    std::shared_ptr<T> findObjectAs(const std::string& id) const
    {
        return mUIGroup ? std::dynamic_pointer_cast<T>(mUIGroup->findUIObject(id)) : nullptr;
    }

protected:
    // The queue's first file, taken off it, its base name in `uploading`; none when the queue
    // is empty, which turns Cancel off.
    std::optional<std::string> takeNextUpload(std::vector<std::string>& queue, std::string& uploading);
    // The files of an upload chosen while the widget is hidden (the chooser would open behind
    // its window), then the first of them sent.
    void chooseAndUpload(const std::function<void()>& choose, const std::function<void()>& sendFirst);
    // The progress bar of the list `listId` (see setProgressValue).
    void showListProgress(const std::string& listId, int percent, const std::string& label);

    // Starts the download of one of the widget's files ("icon", "profile") unless one of the
    // same address is still under way; `path` is given `target(url)`, where it lands.
    void startOwnDownload(const char* kind, const std::string& url, std::string& path,
                          const std::function<std::string(const std::string&)>& target);

    // The live reading put on a colour patch at `patch` (the widget's window must be there):
    // the point measured stands 20 right of its left and 40 below its top, in the view's
    // bottom-up pixels, on the widget's display.
    liveLABs& placeLiveReading(const qorRect& patch);

    // Rows of the one shape the library lists use, given to a list (or combo) with its first
    // row selected, unannounced.
    static void fillList(const std::shared_ptr<qorUIObjectListView>& list, const std::vector<std::string>& texts,
                         const std::vector<std::string>& values, const std::vector<std::string>& tags,
                         int32_t rowHeight);

    // A hidden rectangle over the panel that holds what `content` writes into the builder.
    struct overlayBox {
        std::string id, x, y, width, height, color;
    };
    static void addOverlay(uiBuilder& builder, const overlayBox& box, const std::function<void()>& content = {});

    // A context menu of rows (shown text before translation, action) at the pointer; none
    // without rows.
    using menuRow = std::pair<const char*, const char*>;
    void openContextMenu(const char* id, int32_t x, int32_t y, const std::vector<menuRow>& rows);

    // Whether a command that needs an argument has one (else it is refused, with a line on
    // standard error).
    static bool argumentGiven(const std::vector<std::string>& args);

    static bool inside(const qorRect& r, int32_t x, int32_t y);

    // The element reached from the root of an answer's XML along `path` (element names),
    // shown to `use`; nothing when the text does not parse or lacks one of them.
    static void readXmlElement(const std::string& xml, const char* source, std::initializer_list<const char*> path,
                               const std::function<void(_xmlNode*)>& use);
    // The child elements of that name, in order.
    static void forEachChild(_xmlNode* parent, const char* name, const std::function<void(_xmlNode*)>& use);
    static std::string attributeOf(_xmlNode* node, const char* name, bool* present = nullptr);
};

// The upload API's callbacks for one upload queue of the widget class W: `uploading` names
// the file under way on the progress bar, `nextAction` sends the queue's next file, and a
// failure ends the queue.
template <class W, auto queue, auto uploading, const char* nextAction>
struct libraryUploadCallbacks {
    static void progress(const std::shared_ptr<floatingWidget>& widget, int percent)
    {
        if (auto library = std::dynamic_pointer_cast<W>(widget))
            library->setProgressValue(percent, (*library).*uploading);
    }
    static void uploaded(const std::shared_ptr<floatingWidget>& widget, const std::string&)
    {
        if (auto library = std::dynamic_pointer_cast<W>(widget))
            library->fileUploaded(nextAction);
    }
    static void failed(const std::shared_ptr<floatingWidget>& widget, const std::string&)
    {
        if (auto library = std::dynamic_pointer_cast<W>(widget))
            library->endFailedUpload((*library).*queue, (*library).*uploading);
    }
};
