// The information widget's panel and commands.
#include "widgets/infoWidget.h"

#include "foundation/ApplicationServices.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"
#include "widgets/widgetDesktopWindowLite.h"

namespace {
constexpr const char* kGroupId = "infoWidget";
constexpr const char* kWhite = "rgba(100%,100%,100%,100%)";
} // namespace

infoWidget::infoWidget(std::shared_ptr<qorViewerInstance> instance) : floatingWidget(std::move(instance))
{
    mWantsServerData = false;
    mWindowStyle = 1;
    mMinimumWidth = mMinimumHeight = 200;
}

infoWidget::~infoWidget() = default;

void infoWidget::installInHost()
{
    floatingWidget::registerWidget(kPageName, [](std::shared_ptr<qorViewerInstance> instance) {
        return std::static_pointer_cast<floatingWidget>(std::make_shared<infoWidget>(std::move(instance)));
    });
}

void infoWidget::buildUI()
{
    uiBuilder::sDisableTextFieldTextures = true;
    destroyUI();

    uiGroupParams group = wholeWindowGroup(kGroupId, kWhite);
    group.groupBox.fadeEffect = false;

    uiBuilder builder;
    builder.startGroup(group);
    builder.addTextField(true, "infoText", "0", "50%", "200", "24", ApplicationServices::translate("Initializing..."),
                         0, 22, "black", kWhite, "center", uiBuilder::sDisableTextFieldTextures);
    builder.finishGroup();

    if (auto layer = ui()) {
        if (auto old = layer->findUIGroup(kGroupId))
            layer->destroyUIGroup(old);
        mUIGroup = layer->createGroup(builder.mDocument, true, nullptr, nullptr);
    }
    uiBuilder::sDisableTextFieldTextures = false;
}

bool infoWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    bindListActions();
    uiActions actions;
    if (actions.dispatchAction(command, args))
        return true;
    if (command == "setInfo")
        return true;
    return floatingWidget::dispatchAction(command, args);
}

void infoWidget::moveInDesktop(int32_t x, int32_t y)
{
    if (!mWindow)
        return;
    mPositionX = x;
    mPositionY = y;
    mWindow->moveTo(static_cast<float>(x), static_cast<float>(y));
}
