// The floating widgets' base: its layer master and UI-objects layer, the base commands,
// the opening by page name and the registry of the open widgets.
#include "widgets/floatingWidget.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "server/DODizIdivaviv.h"

#include <algorithm>
#include <map>

widgetsManager wizMan;

void (*floatingWidget::sStartLinkedCalls)(const std::shared_ptr<floatingWidget>&) = &DODizIdivaviv::startLinkedCalls;

namespace {

// The widget classes by page name; main thread only, like the widgets themselves.
std::map<std::string, floatingWidget::Factory>& factories()
{
    static std::map<std::string, floatingWidget::Factory> table;
    return table;
}

// The internal action by which the last linked call hands the first data request to the
// main thread.
constexpr const char* kFirstDataRequest = "firstDataRequest";

} // namespace

floatingWidget::floatingWidget(std::shared_ptr<qorViewerInstance> instance) : qorViewerObject(std::move(instance))
{
    mResourcesPath = qorViewerInstance::sResourcesFolder;
}

floatingWidget::~floatingWidget()
{
    if (mLayerMaster)
        mLayerMaster->term();
}

bool floatingWidget::create(const floatingWidgetParams& params)
{
    mParams = params;
    mMinimumWidth = params.minWidth;
    mMinimumHeight = params.minHeight;
    mParams.width = std::max(mParams.width, mParams.minWidth);
    mParams.height = std::max(mParams.height, mParams.minHeight);
    auto instance = viewerInstance();
    if (!instance)
        return false;
    // The widget's master must be the toolkit's kind: it holds the UI objects.
    qorLayerMaster::installInHost();
    mLayerMaster = std::dynamic_pointer_cast<qorLayerMaster>(
        instance->QORCreateOverdrawObject(shared_from_this(), mParams.name, mWindowHandle));
    if (!mLayerMaster)
        return false;
    mWindowTarget = this;
    mLayerMaster->mViewportRect = {0, 0, static_cast<double>(mParams.height), static_cast<double>(mParams.width)};
    mLayerMaster->mOwnViewport.mViewport = mLayerMaster->mViewportRect;
    mLayerMaster->mOwnViewport.mContainer = mLayerMaster->mViewportRect;
    if (!mResourcesPath.empty())
        mLayerMaster->mResourcesPath = mResourcesPath;
    std::weak_ptr<floatingWidget> weak = selfWidget();
    mLayerMaster->setPlainActionCallback(
        [weak](const std::string& action, void*) {
            if (auto widget = weak.lock())
                widget->performAction(action);
        },
        nullptr);
    mLayerMaster->createUIObjectsLayer(mWindowHandle);
    if (!mWantsServerData) {
        buildUI();
        return true;
    }
    if (sStartLinkedCalls)
        sStartLinkedCalls(selfWidget());
    return true;
}

void floatingWidget::term()
{
    auto self = selfWidget();
    if (kxInputManager* inputs = kxInputManager::mFLTKManager) {
        inputs->mCloseRequested = true;
        inputs->checkCloseActives();
        inputs->closeActives();
    }
    show(false);
    wizMan.removeWidget(self);
}

void floatingWidget::destroy()
{
    // Start-up calls still waiting for their turn are not made for a closed widget.
    DODizIdivaviv::dropLinkedCalls(this);
    if (!mLayerMaster)
        return;
    // Closed: no more actions are queued, and workers waiting for it give up.
    mLayerMaster->mClosing = true;
    // A redraw request in progress holds the master's redraw mutex: the master is
    // unwired only once it is done.
    mLayerMaster->mMainThreadEventLock.lock(false, "floatingWidget::destroy");
    mLayerMaster->setPlainActionCallback(nullptr, nullptr);
    mLayerMaster->mMainThreadEventLock.unlock("floatingWidget::destroy");
    destroyUI();
    if (auto instance = viewerInstance())
        instance->QORDestroyOverdrawObject(this, true);
    mLayerMaster->term();
}

void floatingWidget::lock() {}

void floatingWidget::unlock() {}

void floatingWidget::setNeedsDisplayOS()
{
    if (auto widget = wizMan.findWidgetByTarget(this))
        widget->makeDirty();
}

void floatingWidget::getAsyncData(bool firstQuery)
{
    mFirstQuery = firstQuery;
    getAsyncDataReturn("");
}

bool floatingWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    if (command == kFirstDataRequest) {
        // Only the request the last linked call handed over, once.
        if (mFirstDataRequestDue.exchange(false))
            getAsyncData(true);
        return true;
    }
    if (command == "closeWidget" && !args.empty() && args.front() == mParams.name) {
        term();
        return true;
    }
    if (command == "minimizeWidget") {
        show(false);
        return true;
    }
    return command == "postUpdateTriggers";
}

void floatingWidget::keyEvent(int key)
{
    if (key == 27 && mLayerMaster && isWidgetMaximized())
        mLayerMaster->addDelayedAction("restoreWidget()");
}

void floatingWidget::resizeUI(int32_t width, int32_t height)
{
    mParams.width = width;
    mParams.height = height;
    if (mLayerMaster) {
        mLayerMaster->mViewportRect = {0, 0, static_cast<double>(height), static_cast<double>(width)};
        mLayerMaster->mOwnViewport.mViewport = mLayerMaster->mViewportRect;
        mLayerMaster->mOwnViewport.mContainer = mLayerMaster->mViewportRect;
    }
    makeDirty();
}

void floatingWidget::makeDirty()
{
    if (mLayerMaster)
        mLayerMaster->setNeedsDisplay();
}

void floatingWidget::destroyUI()
{
    if (mUIGroup) {
        if (auto layer = ui())
            layer->destroyUIGroup(mUIGroup);
        mUIGroup.reset();
    }
}

std::shared_ptr<qorUIObjectsLayer> floatingWidget::ui() const
{
    return mLayerMaster ? mLayerMaster->findUIObjects() : nullptr;
}

void floatingWidget::performAction(const std::string& action)
{
    const std::vector<std::string> args = uiUtils::actionArgs(action);
    // An answer to a request older than the widget's latest one is dropped.
    if (!mRequests.isCurrent(kxWidgetAnswerNumber(args)))
        return;
    dispatchAction(uiUtils::actionCommand(action), args);
}

// ---- opening by page name ----

const std::vector<floatingWidgetPage>& floatingWidget::pages()
{
    static const std::vector<floatingWidgetPage> table = {
        {"profiles", "profiles", 550, 600, "Profiles List"},
        {"colorsOnly", "colors", 850, 700, "Colors List"},
        {"papersOnly", "papers", 850, 700, "Papers List"},
        {"whitePoint", "whitePoint", 850, 700, "White Point"},
        {"displays", "displays", 700, 700, "Displays Calibration"},
        {"info", "info", 250, 250, nullptr},
    };
    return table;
}

std::shared_ptr<floatingWidget> floatingWidget::startWidget(const std::shared_ptr<qorViewerInstance>& instance,
                                                            const std::string& name, int32_t x, int32_t y)
{
    qorLayerWidget::sDisableDraw = false;
    // The main loop serves the widgets even while no viewer is open.
    installViewerEventsHook();
    std::shared_ptr<floatingWidget> widget;
    const auto& table = pages();
    const auto page = std::find_if(table.begin(), table.end(), [&](const auto& p) { return name == p.page; });
    const auto factory = factories().find(name);
    if (page != table.end() && factory != factories().end() && factory->second)
        widget = factory->second(instance);
    if (widget) {
        floatingWidgetParams params;
        params.name = page->name;
        params.x = x;
        params.y = y;
        params.width = params.minWidth = uiScaler::scaleResizing(page->width);
        params.height = params.minHeight = uiScaler::scaleResizing(page->height);
        if (page->title) {
            params.title = ApplicationServices::translate(page->title);
            params.closeButtonLabel = ApplicationServices::translate("CLOSE");
        }
        // One widget per name: the open one closes before the new one is registered.
        if (auto open = wizMan.findWidgetByName(params.name))
            open->term();
        wizMan.addWidget(widget);
        widget->create(params);
    }
    qorViewerInstance::enableEverything();
    return widget;
}

void floatingWidget::registerWidget(const std::string& pageName, Factory factory)
{
    factories()[pageName] = std::move(factory);
}

void floatingWidget::installInServerClient()
{
    DODizIdivaviv::sStartWidget = [](const std::shared_ptr<qorServiceInstance>&, const std::string& name, int x,
                                     int y) { return startWidget(kxViewerInstance, name, x, y); };
    // The last linked call runs on a worker: the widget asks for its data on the main
    // thread, through its own action queue.
    DODizIdivaviv::sGetAsyncData = [](const std::shared_ptr<floatingWidget>& widget, bool) {
        if (!widget || !widget->mLayerMaster || widget->mLayerMaster->mClosing)
            return;
        widget->mFirstDataRequestDue = true;
        widget->mLayerMaster->addDelayedAction(std::string(kFirstDataRequest) + "()");
    };
    gWidgetsKeyEvent = [](int key) { wizMan.keyEvent(key); };
}

// ---- the registry ----

void widgetsManager::addWidget(const std::shared_ptr<floatingWidget>& widget)
{
    qorMutexLocker hold(mMutex, false, "addWidget");
    mWidgets.push_back(widget);
}

void widgetsManager::removeWidget(const std::shared_ptr<floatingWidget>& widget)
{
    std::shared_ptr<floatingWidget> removed;
    {
        qorMutexLocker hold(mMutex, false, "removeWidget");
        const auto it = std::find(mWidgets.begin(), mWidgets.end(), widget);
        if (it == mWidgets.end())
            return;
        removed = *it;
        mWidgets.erase(it);
    }
    // After the registry mutex is released: the redraw path takes the two the other way.
    removed->destroy();
}

std::shared_ptr<floatingWidget> widgetsManager::findWidgetByHandle(int64_t handle)
{
    qorMutexLocker hold(mMutex, false, "findWidgetByHandle");
    if (handle == 0)
        return nullptr;
    for (const auto& widget : mWidgets)
        if (widget->windowHandle() == handle)
            return widget;
    return nullptr;
}

std::shared_ptr<floatingWidget> widgetsManager::findWidgetByTarget(const void* target)
{
    qorMutexLocker hold(mMutex, false, "findWidgetByTarget");
    if (!target)
        return nullptr;
    for (const auto& widget : mWidgets)
        if (widget->windowTarget() == target)
            return widget;
    return nullptr;
}

std::shared_ptr<floatingWidget> widgetsManager::findWidgetByName(const std::string& name)
{
    qorMutexLocker hold(mMutex, false, "findWidgetByName");
    std::shared_ptr<floatingWidget> found;
    for (const auto& widget : mWidgets)
        if (widget->mParams.name == name)
            found = widget;
    return found;
}

void widgetsManager::keyEvent(int key)
{
    qorMutexLocker hold(mMutex, false, "keyEvent");
    for (const auto& widget : mWidgets)
        widget->keyEvent(key);
}

std::vector<std::shared_ptr<floatingWidget>> widgetsManager::widgets()
{
    qorMutexLocker hold(mMutex, false, "widgets");
    return mWidgets;
}
