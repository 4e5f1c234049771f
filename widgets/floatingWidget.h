// The base of the small tool windows ("floating widgets") and their registry: each widget
// has a window of its own (widgetDesktopWindowLite) and an overlay layer master for it,
// registered with its runtime instance under the widget's name, so that the actions
// queued for that name reach the widget's dispatcher on the main thread. The widget's
// panel is drawn by its layer master into the window. Without an X display the window
// has no native window: the widget then only records visibility and placement.
//
// The page opens a widget by its page name (`startWidget`); the registry `wizMan` holds
// every open widget, at most one per registry name.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "app/kxWidgetAnswers.h"
#include "foundation/logz.h"
#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QORImageViewGL;
class qorBrowserDownloadObject;
class qorLayerMaster;
class qorUIGroup;
class qorUIObjectsLayer;
class qorViewerInstance;
class widgetDesktopWindowLite;
struct uiGroupParams;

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

    // Takes the parameters (raised to their minimum size), makes the hidden window centred
    // on the parameters' point and wires it (enableOverdraw). A widget that wants server data then starts the server client's
    // seven linked calls, the last of which asks for the widget's data on the main thread;
    // any other builds its UI at once. False without an instance.
    virtual bool create(const floatingWidgetParams& params);
    // Closes the widget: text inputs closed, hidden, out of the registry (which unwires it).
    virtual void term();
    virtual void closeWidget() {}
    virtual void setNativeWindowTitle(const std::string& title);
    // The base forms serve a widget without server data: the data is there at once, the
    // UI is built and the window shown.
    virtual void getAsyncData(bool firstQuery);
    virtual void getAsyncDataReturn(const std::string& text);
    virtual void reloadData() {}
    virtual void buildUI() {}
    // The base commands: "closeWidget" with this widget's name, "minimizeWidget",
    // "postUpdateTriggers"; and the internal start of the first data request.
    virtual bool dispatchAction(const std::string& command, const std::vector<std::string>& args);
    // The display under the window's centre into mCurrentDisplayIndex.
    virtual void detectCurrentDisplay();
    // Covers the current display; a maximised widget is restored instead.
    virtual void maximizeWidget();
    // The size saved when maximising, centred on the current display, with a title bar.
    virtual void restoreWidget();
    virtual bool isWidgetMaximized() { return false; }
    // Escape (27) on a maximised widget queues "restoreWidget()" for it.
    virtual void keyEvent(int key);
    virtual void resizeUI(int32_t width, int32_t height);
    // Moves the window to mPosition (the arguments are not used).
    virtual void moveInDesktop(int32_t x, int32_t y);
    // Asks the window to redraw; off the main thread, through the layer master's next pass.
    virtual void makeDirty();
    // A mouse event at content position (x, y) offered to the widget's UI objects; true
    // when one took it. False without a window or overlay object.
    virtual bool mouseClicked(int32_t x, int32_t y);
    virtual bool mouseRightPressed(bool pressed, int32_t x, int32_t y);
    virtual bool mouseReleased(int32_t x, int32_t y);
    virtual bool mouseMoved(int32_t x, int32_t y);
    virtual void createContextMenu(int32_t /*x*/, int32_t /*y*/) {}
    // A finished download the widget started, of kind "profile" or "icon", copied from the
    // browser's file to the per-user temporary folder of the address's host (no part of
    // the address leaves that folder). A profile that is missing or an HTML error page is
    // told to the user and stays pending; a missing icon is replaced by the stock picture.
    // True when the file was taken.
    virtual bool streamDownloadAsFile(qorBrowserDownloadObject* download, const std::string& url,
                                      const std::string& localFile);
    // The download of that address is no longer pending (arrived, refused, or the browser's
    // failure notice came), so it may be asked for again.
    void forgetPendingDownload(const std::string& url);
    // Where streamDownloadAsFile puts the file of an address; "" when the address is refused.
    static std::string downloadTargetFor(const std::string& url);
    virtual void closeContextMenu() {}
    virtual void doUpdate() {}

    // Unwires the window (disableOverdraw), drops the UI and has the instance destroy the
    // window's overlay object; only the registry calls it, never while holding its mutex.
    void destroy();
    // The window's drawing lock (held by its paint); nothing without a window.
    void lock();
    void unlock();
    void setMaster(std::shared_ptr<qorLayerMaster> master) { mLayerMaster = std::move(master); }
    // Wires the window, a new layer master with its UI-objects layer and the widget
    // together: the overlay paint hook, the window's callbacks, the master's action and
    // redraw callbacks. Nothing without a window.
    void enableOverdraw();
    // Unwires them again, under the window's drawing lock so that no paint is in progress.
    void disableOverdraw();
    // Moves the window's content to the container (desktop) position (x, y).
    void moveInContainer(int32_t x, int32_t y);
    // Centres the window on the current display.
    void center();
    void show(bool visible);
    bool isShown() const { return mVisible; }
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
    std::shared_ptr<widgetDesktopWindowLite> window() const { return mWindow; }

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
    // How long a widget waits for its data (the linked calls and its own request) before it
    // is closed with a message saying so; replaceable for tests.
    static std::chrono::milliseconds sDataWait;
    // Starts the seven linked calls for a widget that wants server data (the server
    // client's); replaceable for tests.
    static void (*sStartLinkedCalls)(const std::shared_ptr<floatingWidget>& widget);

    floatingWidgetParams mParams;
    std::string mResourcesPath;
    std::shared_ptr<qorUIGroup> mUIGroup;
    // The widget's current display, 0-based.
    int32_t mCurrentDisplayIndex = 0;
    // The window's top-left corner in desktop coordinates.
    int32_t mPositionX = 0, mPositionY = 0;
    // The current display's rectangle (top, left, bottom, right), filled by center.
    qorRect mContainerRect{0, 0, 0, 0};
    // The screen position of the last mouse event.
    float mMouseX = 0, mMouseY = 0;
    bool mMaximized = false;
    int32_t mRestoreWidth = 0, mRestoreHeight = 0;
    bool mFirstQuery = false;
    // True: create starts the server requests; false: create builds the UI at once.
    bool mWantsServerData = true;
    // 2: a window with title bar; 1: without.
    int32_t mWindowStyle = 2;
    int32_t mMinimumWidth = 150, mMinimumHeight = 150;
    // The numbers of the widget's data requests; answers to older ones are dropped.
    kxWidgetRequests mRequests;
    // Server file addresses whose download the widget started and that have not arrived.
    qorMutex mDownloadMutex{"widgetDownload"};
    qorMutex mPendingMutex{"widgetPendingDownloads"};
    std::set<std::string> mPendingDownloads;

protected:
    // The panel group over the widget's whole window with its strip of that colour. The
    // builder's group box is hidden by default, and a hidden group paints none of its
    // objects: this one is shown.
    static uiGroupParams wholeWindowGroup(const std::string& id, const std::string& stripColour);
    // The list actions (saved colour sortings and the like) work on this widget's master
    // and resources from now on.
    void bindListActions();
    // Runs the command of that name from the table; false when the table has none.
    struct namedCommand {
        const char* name;
        std::function<void()> run;
    };
    static bool runNamed(const std::string& command, std::initializer_list<namedCommand> commands);

    std::shared_ptr<qorLayerMaster> mLayerMaster;
    std::shared_ptr<widgetDesktopWindowLite> mWindow;
    qorMutex* mWindowMutex = nullptr;
    logz mBaseLog{"floatingWidget"};
    int64_t mWindowHandle = 0;
    // Read by the registry on any thread.
    std::atomic<const void*> mWindowTarget{nullptr};
    // Set by the last linked call; the main thread then asks for the data.
    std::atomic<bool> mFirstDataRequestDue{false};

public:
    // While the widget waits for its data (main thread): until the window is shown.
    bool mAwaitingData = false;
    std::chrono::steady_clock::time_point mDataDeadline;

protected:
private:
    bool mVisible = false;
    std::string mWindowTitle;
};

// The window's callbacks, with the window's view as their target. Mouse events (0 press,
// 1 release, 2 move, 4 right press) go to the layer master first: a press or move it takes
// goes no further, a release or right press always reaches the widget. The flags are the
// window layer's modifier state: Control (Command) makes the pressed key 17, else Shift 16.
void handleMouseEventsWidgetWithFlags(std::shared_ptr<QORImageViewGL> view, int type, int x, int y, int sx, int sy,
                                      int fltkState);
void handleMouseEventsWidget(std::shared_ptr<QORImageViewGL> view, int type, int x, int y, int sx, int sy);
// Paints the view; without one clears the current buffer to the grey.
void updateGLViewWidgetCallback(std::shared_ptr<QORImageViewGL> view, float grey);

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
    // The first widget with that native window handle (never 0), or with that window
    // object (the view the window's callbacks carry); empty if none.
    std::shared_ptr<floatingWidget> findWidgetByHandle(int64_t handle);
    std::shared_ptr<floatingWidget> findWidgetByTarget(const void* target);
    // The widget registered last under that name; empty if none.
    std::shared_ptr<floatingWidget> findWidgetByName(const std::string& name);
    // Hands a key to every registered widget, in order of registration.
    virtual void keyEvent(int key);
    // Closes every widget still waiting for its data at that time, telling the user.
    void closeUnansweredWidgets(std::chrono::steady_clock::time_point now);
    std::vector<std::shared_ptr<floatingWidget>> widgets();

private:
    qorMutex mMutex{"widgetsManager"};
    std::vector<std::shared_ptr<floatingWidget>> mWidgets;
};

extern widgetsManager& wizMan;
