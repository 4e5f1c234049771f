// A dialog with a title strip, a title-strip object and a tooltip over the dialog, built
// from descriptions and painted by the UI-objects layer into a GL window on one X screen
// (Xvfb), read back; then the dialog is dragged by its strip through the layer's mouse
// routing and read back at its new place.
#include <gtest/gtest.h>

#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorTooltip.h"
#include "qor_overdraw/qorUIObjectDialog.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITitleBar.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/testSupport.h"
#include "windowTestSupport.h"

#include <FL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

using namespace window_test;

namespace {

bool near(uint32_t got, uint32_t want, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        const int a = int((got >> shift) & 0xff), b = int((want >> shift) & 0xff);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

TEST(DialogWindow, DialogStripAndTooltipPaintedAndTheDialogDragged)
{
    lumivane_test::TempDir resources;
    std::filesystem::create_directories(resources.path() / "assets");
    for (const char* state : {"up", "down", "over"}) {
        Bitmap red;
        red.setData(16, 16, 3, 8, nullptr, true);
        red.colorType = Bitmap::kColorRGB;
        for (int i = 0; i < 16 * 16; ++i) {
            red.data[i * 3] = 255;
            red.data[i * 3 + 1] = red.data[i * 3 + 2] = 0;
        }
        TIFFOutput tiff((resources.path() / "assets" / ("hide_" + std::string(state) + ".tif")).string());
        ASSERT_TRUE(tiff.writeBitmapToFile(red, 1, 72, false));
    }

    const int width = 480, height = 320;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    auto& window = shown.window;
    auto master = shown.master;
    auto layer = panelLayer(shown, resources.path().string(), false);
    // Dialogs are the base of the viewer's own dialog classes, which register themselves.
    layer->addCreateCustomObjectElement(
        "dialog",
        [](std::shared_ptr<qorLayerMaster> m, std::shared_ptr<qorUIObject> parent) -> std::shared_ptr<qorUIObject> {
            return std::make_shared<qorUIObjectDialog>(m, parent);
        });

    // A green dialog with a blue strip and a hide button; a blue strip object along the top.
    auto dialog = std::dynamic_pointer_cast<qorUIObjectDialog>(layer->createUIObjectFromXml(
        "dialog", "settings",
        R"x(<root><HBox x="100" y="80" width="200" height="120" color="rgba(0%,100%,0%,100%)"/>)x"
        R"x(<titleBar x="0" y="0" width="100%" height="24" hideButton="true" background="rgba(0%,0%,100%,100%)"/>)x"
        R"x(</root>)x",
        nullptr, true));
    auto strip = layer->createUIObjectFromXml(
        "titleBar", "strip",
        R"x(<root><HBox x="0" y="0" width="100%" height="20"/><titleBar x="0" y="0" width="100%" height="20")x"
        R"x( background="rgba(0%,0%,100%,100%)" draggable="false"/></root>)x",
        nullptr, true);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(std::dynamic_pointer_cast<qorUIObjectTitleBar>(strip));
    dialog->show(true);
    dialog->setVisible(true);
    strip->show(true);
    strip->setVisible(true);

    // A white tooltip with a number over the dialog's lower right part.
    auto tip = std::make_shared<qorTooltip>(master);
    tip->init(qorRect{0, 0, 16, 60});
    tip->setText("<root boxWidth='60' boxHeight='16'><textField align='center' width='60' text='42'/></root>");
    tip->setPos(250, 170, false);

    shown.paintEachFrame(
        [&] {
            layer->containerPaint();
            tip->onPaintOpenGLContext();
        },
        false);

    auto pixel = [&](int x, int y) { return shown.pixel(x, y); };
    auto grab = [&](int x, int y, uint32_t colour) {
        return [&, x, y, colour] { return shown.grab() && pixel(x, y) == colour; };
    };
    ASSERT_TRUE(pumpUntil(grab(150, 150, 0x00ff00)));

    const qorRect button = dialog->mTitleBar->buttonRect();
    const std::vector<ColourProbe> probes = {
        {150, 150, 0x00ff00, "dialog body", 3},
        {150, 90, 0x0000ff, "dialog strip", 3},
        {int(button.left) + 8, int(button.top) + 8, 0xff0000, "hide button", 3},
        {90, 150, 0x000000, "left of the dialog", 3},
        {240, 10, 0x0000ff, "strip object", 3},
        {240, 40, 0x000000, "below the strip object", 3},
        {255, 172, 0xccffcc, "tooltip box: white at 0.8 over green", 3},
    };
    expectColours(shown, probes);
    int ink = 0; // the number inside the tooltip box
    for (int y = 172; y < 184; ++y)
        for (int x = 252; x < 308; ++x)
            ink += (pixel(x, y) & 0xff) < 0x80 ? 1 : 0;
    EXPECT_GT(ink, 5);

    // Dragged by its strip 60 pixels right and 40 down.
    const auto at = [&](float x, float y) { return qorTransformVector(x, y, false, true, master); };
    EXPECT_TRUE(layer->mousePressed(true, at(150, 90)));
    layer->mouseMoved(at(210, 130));
    layer->mousePressed(false, at(210, 130));
    EXPECT_DOUBLE_EQ(dialog->getRect(false).left, 160);
    EXPECT_DOUBLE_EQ(dialog->getRect(false).top, 120);
    shown.paints = 0;
    window->makeDirty();
    ASSERT_TRUE(pumpUntil(grab(120, 150, 0x000000)));
    EXPECT_TRUE(near(pixel(210, 200), 0x00ff00, 3)) << "dialog body at its new place";
    EXPECT_TRUE(near(pixel(210, 130), 0x0000ff, 3)) << "its strip";

    // The hide button hides it.
    const qorRect moved = dialog->mTitleBar->buttonRect();
    EXPECT_TRUE(layer->mousePressed(true, at(float(moved.left) + 8, float(moved.top) + 8)));
    layer->mousePressed(false, at(float(moved.left) + 8, float(moved.top) + 8));
    shown.paints = 0;
    window->makeDirty();
    ASSERT_TRUE(pumpUntil(grab(210, 200, 0x000000)));
    layer->destroyUIObjects();
}

} // namespace
