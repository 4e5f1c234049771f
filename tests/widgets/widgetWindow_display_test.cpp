// The floating widget's window on the X server: created hidden and shown once the
// widget's data is there, without a title bar for style 1, maximised over its display and
// restored with a title bar, moved to its recorded position; its mouse routed to the overlay
// first and then to the widget; and the window's update callback without a view.
#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uirender.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/DODizIdivaviv.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "support/waitUntil.h"
#include "widgets/floatingWidget.h"
#include "widgets/infoWidget.h"
#include "widgets/widgetDesktopWindowLite.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using lumivane_test::kWaitLimit;
using lumivane_test::waitUntil;

// A widget whose data request is answered at once (the base forms), in a window of the
// style it is given.
class plainWidget : public floatingWidget {
public:
    plainWidget(std::shared_ptr<qorViewerInstance> instance, int style) : floatingWidget(std::move(instance))
    {
        mWindowStyle = style;
    }
    bool isWidgetMaximized() override { return mMaximized; }
};

// A widget that records what of the mouse reaches it past its overlay.
class mouseWidget : public plainWidget {
public:
    using plainWidget::plainWidget;
    bool mouseClicked(int32_t x, int32_t y) override
    {
        log.push_back("clicked " + std::to_string(x));
        return floatingWidget::mouseClicked(x, y);
    }
    bool mouseRightPressed(bool pressed, int32_t x, int32_t y) override
    {
        log.push_back("right key " + std::to_string(qorUIRender::mPressedKey));
        return floatingWidget::mouseRightPressed(pressed, x, y);
    }
    bool mouseReleased(int32_t x, int32_t y) override
    {
        log.push_back("released");
        return floatingWidget::mouseReleased(x, y);
    }
    void createContextMenu(int32_t, int32_t) override { log.push_back("menu"); }
    void closeContextMenu() override { log.push_back("close menu"); }
    std::vector<std::string> log;
};

int gNextStyle = 2;
std::vector<const floatingWidget*> gLinkedCallsFor;

class WidgetWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            LUMIVANE_SKIP_UNLESS_CI() << "no X display";
        mInstance = qorViewerInstance::createInstance("Viewer");
        floatingWidget::registerWidget("colorsOnly", [](std::shared_ptr<qorViewerInstance> instance) {
            return std::static_pointer_cast<floatingWidget>(
                std::make_shared<plainWidget>(std::move(instance), gNextStyle));
        });
        floatingWidget::installInServerClient();
        floatingWidget::sStartLinkedCalls = [](const std::shared_ptr<floatingWidget>& widget) {
            gLinkedCallsFor.push_back(widget.get());
        };
    }
    void TearDown() override
    {
        for (const auto& widget : wizMan.widgets())
            widget->term();
        floatingWidget::sStartLinkedCalls = &DODizIdivaviv::startLinkedCalls;
        DODizIdivaviv::sStartWidget = nullptr;
        DODizIdivaviv::sGetAsyncData = nullptr;
        qorViewerInstance::deleteInstanceById("Viewer");
        Fl::check();
    }
    std::shared_ptr<plainWidget> open(int style)
    {
        gNextStyle = style;
        return std::dynamic_pointer_cast<plainWidget>(floatingWidget::startWidget(mInstance, "colorsOnly", 600, 400));
    }
    static Fl_Window* native(const floatingWidget& widget)
    {
        return reinterpret_cast<Fl_Window*>(widget.windowHandle());
    }
    // The last linked call's data request, then the main loop's passes until the window
    // is mapped.
    void deliverData(const std::shared_ptr<plainWidget>& widget)
    {
        DODizIdivaviv::sGetAsyncData(widget, true);
        mInstance->performDelayedActionsMainThread();
    }
    static bool mapped(Fl_Window* window)
    {
        return waitUntil([&] { return window->shown() && window->visible(); }, kWaitLimit, [] { Fl::wait(0.01); });
    }

    std::shared_ptr<qorViewerInstance> mInstance;
};

TEST_F(WidgetWindow, IsHiddenUntilItsDataIsThereAndThenShown)
{
    auto widget = open(2);
    ASSERT_NE(widget, nullptr);
    Fl_Window* window = native(*widget);
    ASSERT_NE(window, nullptr) << "no native window";
    Fl::check();
    EXPECT_FALSE(window->visible());
    EXPECT_EQ(gLinkedCallsFor.back(), widget.get());
    deliverData(widget);
    EXPECT_TRUE(widget->isShown());
    EXPECT_TRUE(mapped(window));
    // Centred on the point it was opened at, with its scaled size.
    EXPECT_EQ(window->w(), widget->mParams.width);
    EXPECT_EQ(window->h(), widget->mParams.height);
    EXPECT_EQ(widget->mPositionX, 600 - widget->mParams.width / 2);
    EXPECT_EQ(widget->mPositionY, 400 - widget->mParams.height / 2);
    EXPECT_TRUE(window->border());
}

TEST_F(WidgetWindow, StyleOneHasNoTitleBarAndRestoringGivesOneBack)
{
    auto widget = open(1);
    ASSERT_NE(widget, nullptr);
    Fl_Window* window = native(*widget);
    ASSERT_NE(window, nullptr);
    deliverData(widget);
    ASSERT_TRUE(mapped(window));
    EXPECT_FALSE(window->border());
    const int width = window->w(), height = window->h();

    widget->maximizeWidget();
    Fl::check();
    EXPECT_TRUE(widget->isWidgetMaximized());
    const qorRect display = DisplayServices::getDisplayRectFromIndexTopDown(widget->mCurrentDisplayIndex);
    EXPECT_EQ(window->w(), static_cast<int>(display.right - display.left));
    EXPECT_EQ(window->h(), static_cast<int>(display.bottom - display.top));
    EXPECT_EQ(widget->mParams.width, window->w());

    // Escape while maximised asks for a restore; a second maximise restores as well.
    wizMan.keyEvent(27);
    EXPECT_EQ(widget->layerMaster()->queuedActions(), std::vector<std::string>{"restoreWidget()"});
    widget->maximizeWidget();
    Fl::check();
    EXPECT_FALSE(widget->isWidgetMaximized());
    EXPECT_EQ(window->w(), width);
    EXPECT_EQ(window->h(), height);
    EXPECT_TRUE(window->border());
    EXPECT_EQ(widget->mParams.width, width);
}

TEST_F(WidgetWindow, MovingInTheDesktopTakesTheWindowToItsRecordedPosition)
{
    auto widget = open(2);
    ASSERT_NE(widget, nullptr);
    Fl_Window* window = native(*widget);
    ASSERT_NE(window, nullptr);
    widget->moveInContainer(10, 20);
    EXPECT_EQ(window->x(), 10);
    EXPECT_EQ(window->y(), 20);
    window->position(300, 300);
    widget->moveInDesktop(100, 100);
    EXPECT_EQ(window->x(), 10);
    EXPECT_EQ(window->y(), 20);
    // Centred on its display, which fills the rectangle it is centred in.
    widget->center();
    const qorRect display = DisplayServices::getDisplayRectFromIndexTopDown(widget->mCurrentDisplayIndex);
    EXPECT_EQ(widget->mContainerRect.right, display.right);
    EXPECT_EQ(window->x(), static_cast<int>(display.left + (display.right - display.left - window->w()) / 2));
}

TEST_F(WidgetWindow, TheInformationWidgetIsShownOnceBuiltAndMovesWhereItIsAsked)
{
    infoWidget::installInHost();
    const size_t linkedCallsBefore = gLinkedCallsFor.size();
    auto first = floatingWidget::startWidget(mInstance, "info", 300, 300);
    auto info = std::dynamic_pointer_cast<infoWidget>(floatingWidget::startWidget(mInstance, "info", 600, 400));
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info, first);
    EXPECT_EQ(wizMan.widgets().size(), 1u);
    EXPECT_EQ(gLinkedCallsFor.size(), linkedCallsBefore) << "it asks the server for nothing";
    Fl_Window* window = native(*info);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(mapped(window));
    EXPECT_FALSE(window->border());
    EXPECT_EQ(window->w(), uiScaler::scaleResizing(250));
    EXPECT_TRUE(info->mParams.title.empty());

    auto text = [&] {
        auto object = info->mUIGroup
                          ? std::dynamic_pointer_cast<qorUIObjectRect>(info->mUIGroup->findUIObject("infoText"))
                          : nullptr;
        auto field = object ? object->getTextField(0) : nullptr;
        return field ? field->text() : std::string("<none>");
    };
    EXPECT_EQ(text(), "Initializing...");
    EXPECT_TRUE(info->dispatchAction("setInfo", {"Ready"}));
    EXPECT_EQ(text(), "Initializing...");

    info->moveInDesktop(100, 100);
    EXPECT_EQ(window->x(), 100);
    EXPECT_EQ(window->y(), 100);
    EXPECT_EQ(info->mPositionX, 100);

    EXPECT_FALSE(info->dispatchAction("closeWidget", {"colors"}));
    EXPECT_EQ(wizMan.findWidgetByName("info"), info);
    EXPECT_TRUE(info->dispatchAction("closeWidget", {"info"}));
    EXPECT_EQ(wizMan.findWidgetByName("info"), nullptr);
}

// The window's mouse goes to the widget's overlay first: a press the overlay takes goes no
// further, a right click and a release go on to the widget whether taken or not; the right
// click opens the context menu with the pressed key cleared, the release closes it.
TEST_F(WidgetWindow, TheOverlayTakesPressesFirstAndRightClicksAndReleasesGoOn)
{
    floatingWidget::registerWidget("papersOnly", [](std::shared_ptr<qorViewerInstance> instance) {
        return std::static_pointer_cast<floatingWidget>(std::make_shared<mouseWidget>(std::move(instance), 2));
    });
    auto widget =
        std::dynamic_pointer_cast<mouseWidget>(floatingWidget::startWidget(mInstance, "papersOnly", 600, 400));
    ASSERT_NE(widget, nullptr);
    deliverData(widget);
    ASSERT_TRUE(mapped(native(*widget)));
    auto window = widget->window();
    ASSERT_NE(window, nullptr);
    auto layer = widget->ui();
    ASSERT_NE(layer, nullptr);
    // A box over the window's left 100 pixels that takes presses.
    const std::string group =
        "<root><HBox align='absolute' x='0' y='0' width='100' height='100' visible='true'/></root>";
    const std::string box = "<root><VBox x='0' y='0' width='100' height='100' color='rgba(0,0,0,0)'/></root>";
    ASSERT_NE(layer->createGroup("<root><groupBox id='mouseBox' type='strip' content='" + Base64::encode(group) +
                                     "'/><object64 id='box' type='rect' content='" + Base64::encode(box) + "'/></root>",
                                 true, nullptr, nullptr),
              nullptr);
    // A paint lays the box out.
    window->updateGL();
    auto master = widget->layerMaster();
    ASSERT_NE(master, nullptr);
    master->clearDelayedActions();

    const auto route = [&](int type, int x, int state) {
        widget->log.clear();
        handleMouseEventsWidgetWithFlags(window, type, x, 50, x, 50, state);
        return widget->log;
    };
    using Log = std::vector<std::string>;
    EXPECT_EQ(route(kMouseLeftDown, 50, 0), Log{}) << "the overlay took the press";
    EXPECT_EQ(route(kMouseLeftDown, 300, 0), Log{"clicked 300"});
    // The master sees the right click (it keeps the last point it was given) before the widget.
    EXPECT_EQ(route(kMouseRightDown, 70, FL_SHIFT), (Log{"right key 0", "menu"}));
    EXPECT_EQ(qorLayerMaster::sLastMousePosition.mPoint.x, 70.0f);
    EXPECT_EQ(qorUIRender::mPressedKey, 0);
    EXPECT_EQ(route(kMouseUp, 50, 0), (Log{"released", "close menu"}));
    EXPECT_EQ(route(kMouseUp, 300, 0), (Log{"released", "close menu"}));
    master->clearDelayedActions();
}

TEST(WidgetWindowUpdate, WithoutAViewTheBufferIsClearedToTheGrey)
{
    lumivane_test::EglOffscreenContext context(8, 8);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL: " << context.error();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    updateGLViewWidgetCallback(nullptr, 0.5f);
    glFinish();
    EXPECT_TRUE(lumivane_test::pixelNear(lumivane_test::readPixel(4, 4), {128, 128, 128, 255}, 1));
}

} // namespace
