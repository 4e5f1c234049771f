// The base of the small tool windows ("floating widgets") and their registry: each widget
// owns a layer master registered with its runtime instance under the widget's name, so
// that the actions queued for that name reach the widget's dispatcher on the main thread.
// The widgets are drawn into their layer master; this base keeps no native window of its
// own and records the visibility and placement it is asked for.
//
// The page opens a widget by its page name (`startWidget`); the registry `wizMan` holds
// every open widget, at most one per registry name.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "app/kxWidgetAnswers.h"
#include "foundation/logz.h"
#include "foundation/qorMutex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class qorLayerMaster;
class qorUIGroup;
class qorUIObjectsLayer;
class qorViewerInstance;

// What a widget is opened with: its registry name (the target of its actions), where its
// centre goes, its size in UI-scaled pixels (never below the minimum), its window title
// and the label of its closing button (both empty for the information widget).
struct floatingWidgetParams {
    std::string name;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    int32_t minWidth = 0, minHeight = 0;
    int32_t displayIndex = 0;
    bool onDisplay = false;
    std::string title;
    std::string closeButtonLabel;
};

// One page name the page may open: the registry name it opens under, the size before
// UI scaling and whether it has a title bar with title and closing label.
struct floatingWidgetPage {
    const char* page;
    const char* name;
    int32_t width, height;
    const char* title; // untranslated; null: no title and no closing label
};

class floatingWidget : public qorViewerObject {
public:
    explicit floatingWidget(std::shared_ptr<qorViewerInstance> instance);
    ~floatingWidget() override;
    floatingWidget(const floatingWidget&) = delete;
    floatingWidget& operator=(const floatingWidget&) = delete;

    std::shared_ptr<floatingWidget> selfWidget()
    {
        return std::static_pointer_cast<floatingWidget>(shared_from_this());
    }

    // Takes the parameters (raised to their minimum size), makes the layer master (named
    // after the widget) with its UI-objects layer and routes its actions to
    // dispatchAction. A widget that wants server data then starts the server client's
    // seven linked calls, the last of which asks for the widget's data on the main thread;
    // any other builds its UI at once. False without an instance.
    virtual bool create(const floatingWidgetParams& params);
    // Closes the widget: text inputs closed, hidden, out of the registry (which unwires it).
    virtual void term();
    virtual void closeWidget() {}
    virtual void setNativeWindowTitle(const std::string& title) { mWindowTitle = title; }
    virtual void getAsyncData(bool firstQuery);
    virtual void getAsyncDataReturn(const std::string& /*text*/) {}
    virtual void reloadData() {}
    virtual void buildUI() {}
    // The base commands: "closeWidget" with this widget's name, "minimizeWidget",
    // "postUpdateTriggers"; and the internal start of the first data request.
    virtual bool dispatchAction(const std::string& command, const std::vector<std::string>& args);
    virtual void maximizeWidget() {}
    virtual void restoreWidget() {}
    virtual bool isWidgetMaximized() { return false; }
    // Escape (27) on a maximised widget queues "restoreWidget()" for it.
    virtual void keyEvent(int key);
    virtual void resizeUI(int32_t width, int32_t height);
    virtual void makeDirty();
    virtual void createContextMenu(int32_t /*x*/, int32_t /*y*/) {}
    virtual void closeContextMenu() {}
    virtual void doUpdate() {}

    // The layer master's redraw request, made while the master holds its redraw mutex:
    // the widget is looked up in the registry (so the registry mutex is taken second).
    void setNeedsDisplayOS() override;

    // Unwires the widget from its layer master and drops both; only the registry calls
    // it, never while holding its own mutex.
    void destroy();
    void lock();
    void unlock();
    void setMaster(std::shared_ptr<qorLayerMaster> master) { mLayerMaster = std::move(master); }

    void center() { mCentered = true; }
    void show(bool visible) { mVisible = visible; }
    bool isShown() const { return mVisible; }
    bool isCentered() const { return mCentered; }
    const std::string& windowTitle() const { return mWindowTitle; }
    void destroyUI();
    std::shared_ptr<qorUIObjectsLayer> ui() const;
    std::shared_ptr<qorLayerMaster> layerMaster() const { return mLayerMaster; }
    std::shared_ptr<qorViewerInstance> instance() const { return viewerInstance(); }
    // Window width in pixels.
    int32_t windowWidth() const { return mParams.width; }
    // The native window's handle; 0 while the widget has none.
    int64_t windowHandle() const { return mWindowHandle; }
    // The object the widget's layer master was made for (the object its callbacks carry).
    const void* windowTarget() const { return mWindowTarget.load(); }

    // Runs one action text ("command(args)") through dispatchAction.
    void performAction(const std::string& action);

    // ---- opening by page name ----
    using Factory = std::function<std::shared_ptr<floatingWidget>(std::shared_ptr<qorViewerInstance>)>;
    // The page names: "profiles", "colorsOnly" (as "colors"), "papersOnly" (as "papers"),
    // "whitePoint", "displays", "info"; matched exactly.
    static const std::vector<floatingWidgetPage>& pages();
    // Opens the widget of a page name at the centre point (x, y): an open widget of the
    // same registry name is closed first, the new one is registered and created. Lets the
    // main loop serve widgets and clears the pause flags on every path. Empty for a name
    // that is not a page name, or whose widget class is not installed.
    static std::shared_ptr<floatingWidget> startWidget(const std::shared_ptr<qorViewerInstance>& instance,
                                                       const std::string& name, int32_t x, int32_t y);
    // Each widget class registers the page name it opens for when the program starts.
    static void registerWidget(const std::string& pageName, Factory factory);
    // Lets the proof-server client open widgets (on the "Viewer" instance) and ask a new
    // widget for its data once its start-up queries are done, on the main thread.
    static void installInServerClient();
    // Starts the seven linked calls for a widget that wants server data (the server
    // client's); replaceable for tests.
    static void (*sStartLinkedCalls)(const std::shared_ptr<floatingWidget>& widget);

    floatingWidgetParams mParams;
    std::string mResourcesPath;
    std::shared_ptr<qorUIGroup> mUIGroup;
    // The widget's current display, 0-based.
    int32_t mCurrentDisplayIndex = 0;
    bool mFirstQuery = false;
    // True: create starts the server requests; false: create builds the UI at once.
    bool mWantsServerData = true;
    // 2: a window with title bar; 1: without.
    int32_t mWindowStyle = 2;
    int32_t mMinimumWidth = 150, mMinimumHeight = 150;
    // The numbers of the widget's data requests; answers to older ones are dropped.
    kxWidgetRequests mRequests;
    // Server file addresses whose download the widget started and that have not arrived.
    qorMutex mPendingMutex{"widgetPendingDownloads"};
    std::set<std::string> mPendingDownloads;

protected:
    std::shared_ptr<qorLayerMaster> mLayerMaster;
    logz mBaseLog{"floatingWidget"};
    int64_t mWindowHandle = 0;
    // Read by the registry on any thread.
    std::atomic<const void*> mWindowTarget{nullptr};
    // Set by the last linked call; the main thread then asks for the data.
    std::atomic<bool> mFirstDataRequestDue{false};

private:
    bool mVisible = false;
    bool mCentered = false;
    std::string mWindowTitle;
};

// The registry of open widgets, in order of registration. Every operation holds its mutex;
// removeWidget unwires the widget (destroy) only after releasing it, because the redraw
// path holds a layer master's redraw mutex while it looks a widget up here.
class widgetsManager {
public:
    widgetsManager() = default;
    virtual ~widgetsManager() = default;
    widgetsManager(const widgetsManager&) = delete;
    widgetsManager& operator=(const widgetsManager&) = delete;

    void addWidget(const std::shared_ptr<floatingWidget>& widget);
    // A widget that is not registered is left alone (not destroyed).
    void removeWidget(const std::shared_ptr<floatingWidget>& widget);
    // The first widget with that native window handle (never 0), or whose layer master was
    // made for that object; empty if none.
    std::shared_ptr<floatingWidget> findWidgetByHandle(int64_t handle);
    std::shared_ptr<floatingWidget> findWidgetByTarget(const void* target);
    // The widget registered last under that name; empty if none.
    std::shared_ptr<floatingWidget> findWidgetByName(const std::string& name);
    // Hands a key to every registered widget, in order of registration.
    virtual void keyEvent(int key);
    std::vector<std::shared_ptr<floatingWidget>> widgets();

private:
    qorMutex mMutex{"widgetsManager"};
    std::vector<std::shared_ptr<floatingWidget>> mWidgets;
};

extern widgetsManager wizMan;
