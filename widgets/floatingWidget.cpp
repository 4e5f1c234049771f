// The floating widgets' base: its layer master and UI-objects layer, the base commands
// and the registry of the kinds of widget and of the open ones.
#include "widgets/floatingWidget.h"

#include "app/qorViewerInstance.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "server/DODizIdivaviv.h"

#include <map>

namespace {

struct widgetKind {
    floatingWidget::Factory factory;
    floatingWidgetParams params;
};

// Main thread only, like the widgets themselves.
std::map<std::string, widgetKind>& kinds()
{
    static std::map<std::string, widgetKind> table;
    return table;
}

std::vector<std::shared_ptr<floatingWidget>>& openList()
{
    static std::vector<std::shared_ptr<floatingWidget>> list;
    return list;
}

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
    auto instance = viewerInstance();
    if (!instance)
        return false;
    // The widget's master must be the toolkit's kind: it holds the UI objects.
    qorLayerMaster::installInHost();
    mLayerMaster = std::dynamic_pointer_cast<qorLayerMaster>(
        instance->QORCreateOverdrawObject(shared_from_this(), params.name, 0));
    if (!mLayerMaster)
        return false;
    mLayerMaster->mViewportRect = {0, 0, static_cast<double>(params.height), static_cast<double>(params.width)};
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
    mLayerMaster->createUIObjectsLayer(0);
    return true;
}

void floatingWidget::term()
{
    auto self = selfWidget();
    destroyUI();
    if (auto instance = viewerInstance())
        instance->QORDestroyOverdrawObject(this);
    if (mLayerMaster) {
        // Closed: no more actions are queued, and workers waiting for it give up.
        mLayerMaster->mClosing = true;
        mLayerMaster->term();
    }
    mVisible = false;
    auto& list = openList();
    std::erase(list, self);
}

void floatingWidget::getAsyncData(bool firstQuery)
{
    mFirstQuery = firstQuery;
    getAsyncDataReturn("");
}

bool floatingWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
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
    dispatchAction(uiUtils::actionCommand(action), uiUtils::actionArgs(action));
}

std::shared_ptr<floatingWidget> floatingWidget::startWidget(const std::shared_ptr<qorViewerInstance>& instance,
                                                            const std::string& name, int32_t x, int32_t y)
{
    if (auto open = findWidget(name))
        return open;
    auto kind = kinds().find(name);
    if (kind == kinds().end() || !kind->second.factory)
        return nullptr;
    std::shared_ptr<floatingWidget> widget = kind->second.factory(instance);
    if (!widget)
        return nullptr;
    floatingWidgetParams params = kind->second.params;
    params.x = x;
    params.y = y;
    if (!widget->create(params))
        return nullptr;
    openList().push_back(widget);
    return widget;
}

void floatingWidget::registerWidget(const std::string& name, Factory factory, const floatingWidgetParams& params)
{
    kinds()[name] = widgetKind{std::move(factory), params};
}

std::shared_ptr<floatingWidget> floatingWidget::findWidget(const std::string& name)
{
    for (const auto& widget : openList())
        if (widget->mParams.name == name)
            return widget;
    return nullptr;
}

std::vector<std::shared_ptr<floatingWidget>> floatingWidget::openWidgets() { return openList(); }

void floatingWidget::installInServerClient()
{
    DODizIdivaviv::sStartWidget = [](const std::shared_ptr<qorServiceInstance>&, const std::string& name, int x,
                                     int y) { return startWidget(kxViewerInstance, name, x, y); };
    DODizIdivaviv::sGetAsyncData = [](const std::shared_ptr<floatingWidget>& widget, bool firstQuery) {
        if (widget)
            widget->getAsyncData(firstQuery);
    };
}
