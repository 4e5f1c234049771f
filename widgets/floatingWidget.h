// The base of the small tool windows ("floating widgets") and their registry: each widget
// owns a layer master registered with its runtime instance under the widget's name, so
// that the actions queued for that name reach the widget's dispatcher on the main thread.
// The widgets are drawn into their layer master; this base keeps no native window of its
// own and records the visibility and placement it is asked for.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "foundation/logz.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qorLayerMaster;
class qorUIGroup;
class qorUIObjectsLayer;
class qorViewerInstance;

// What a widget is opened with: its name (the target of its actions), its size in
// UI-scaled pixels, its window title and the label of its closing button.
struct floatingWidgetParams {
    std::string name;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    bool centered = false;
    std::string title;
    std::string closeButtonLabel;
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

    // Takes the parameters, makes the layer master (named after the widget) with its
    // UI-objects layer and routes its actions to dispatchAction. False without an instance.
    virtual bool create(const floatingWidgetParams& params);
    // Drops the UI and the layer master and leaves the registry.
    virtual void term();
    virtual void closeWidget() {}
    virtual void setNativeWindowTitle(const std::string& title) { mWindowTitle = title; }
    virtual void getAsyncData(bool firstQuery);
    virtual void getAsyncDataReturn(const std::string& /*text*/) {}
    virtual void reloadData() {}
    virtual void buildUI() {}
    // The base commands: "closeWidget" with this widget's name, "minimizeWidget",
    // "postUpdateTriggers".
    virtual bool dispatchAction(const std::string& command, const std::vector<std::string>& args);
    virtual void maximizeWidget() {}
    virtual void restoreWidget() {}
    virtual bool isWidgetMaximized() { return false; }
    virtual void resizeUI(int32_t width, int32_t height);
    virtual void makeDirty();
    virtual void createContextMenu(int32_t /*x*/, int32_t /*y*/) {}
    virtual void closeContextMenu() {}
    virtual void doUpdate() {}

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

    // Runs one action text ("command(args)") through dispatchAction.
    void performAction(const std::string& action);

    // ---- the registry of open widgets ----
    using Factory = std::function<std::shared_ptr<floatingWidget>(std::shared_ptr<qorViewerInstance>)>;
    // Makes the widget registered under that name, gives it its parameters at x, y and
    // creates it; empty for an unknown name or a widget that cannot be created. A widget
    // of that name already open is returned as it is: one layer master per name.
    static std::shared_ptr<floatingWidget> startWidget(const std::shared_ptr<qorViewerInstance>& instance,
                                                       const std::string& name, int32_t x, int32_t y);
    // A kind of widget: its factory and the parameters it opens with.
    static void registerWidget(const std::string& name, Factory factory, const floatingWidgetParams& params);
    static std::shared_ptr<floatingWidget> findWidget(const std::string& name);
    // Lets the proof-server client open widgets (on the "Viewer" instance) and ask a new
    // widget for its data once its start-up queries are done.
    static void installInServerClient();
    static std::vector<std::shared_ptr<floatingWidget>> openWidgets();

    floatingWidgetParams mParams;
    std::string mResourcesPath;
    std::shared_ptr<qorUIGroup> mUIGroup;
    // The widget's current display, 0-based.
    int32_t mCurrentDisplayIndex = 0;
    bool mFirstQuery = false;

protected:
    std::shared_ptr<qorLayerMaster> mLayerMaster;
    logz mBaseLog{"floatingWidget"};

private:
    bool mVisible = false;
    bool mCentered = false;
    std::string mWindowTitle;
};
