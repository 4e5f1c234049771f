// A colour panel built from a window-level description: a palette, an HSL field, a colour
// strip with its cursor and an image strip showing two of its three pictures, painted into
// a GL window on one X screen (Xvfb) and read back; a pick and a drag sent through XTest
// reach the palette and the field.
#include <gtest/gtest.h>

#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectColorPicker.h"
#include "qor_overdraw/qorUIObjectHSLPicker.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "tiffPicture.h"
#include "windowTestSupport.h"

#include <FL/gl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace window_test;
namespace fs = std::filesystem;

namespace {

using panel_test::object64;

// An opaque picture of one colour, or (frame) a transparent one with a 3-pixel border.
void writePicture(const fs::path& path, int size, uint32_t rgb, bool frame)
{
    // The callback fills one row at a time, four bytes per pixel. The alpha is declared
    // unassociated, so the colour bytes are stored unmultiplied, even where alpha is 0 in the
    // middle of a frame.
    panel_test::writeRgbaTiff(path, size, size, EXTRASAMPLE_UNASSALPHA, [&](int y, uint8_t* row) {
        for (int x = 0; x < size; ++x) {
            // With size 26, columns and rows 0 to 2 and 23 to 25 are border, which leaves a
            // 20-pixel transparent middle.
            const bool border = x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
            uint8_t* p = &row[size_t(x) * 4];
            p[0] = uint8_t(rgb >> 16);
            p[1] = uint8_t(rgb >> 8);
            p[2] = uint8_t(rgb);
            p[3] = (!frame || border) ? 255 : 0;
        }
    });
}

TEST(PickersWindow, ColourPanelPaintsAndTakesAPickAndADrag)
{
    // The process id in the name keeps two runs at the same time from writing into, or removing,
    // each other's pictures.
    const fs::path folder = fs::temp_directory_path() / ("uiPickersWindow_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    writePicture(folder / "frame.tif", 26, 0xffffff, true);
    writePicture(folder / "p.tif", 20, 0xff00ff, false);
    writePicture(folder / "q.tif", 20, 0x00ffff, false);
    writePicture(folder / "r.tif", 20, 0xffff00, false);

    // The window has to hold every object: the field ends at y 80 + 360 = 440 and both strips at x
    // 400 + 200 = 600.
    const int width = 640, height = 460;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    auto& window = shown.window;
    auto layer = panelLayer(shown, "", true);

    // A grey palette of four 20-pixel swatches at (20, 20); the HSL field at (20, 80); a
    // colour strip of four 30-pixel swatches at (400, 20), its cursor three pixels beyond
    // the third; an image strip at (400, 100) with pictures P, Q and R.
    std::string palette = R"~(<root><HBox x="20" y="20" width="110" height="30" color="rgb(64,64,64)")~"
                          R"~( borderColor="rgb(64,64,64)" cornerSize="0"/>)~";
    const char* paletteColours[] = {"rgb(255,0,0)", "rgb(0,255,0)", "rgb(0,0,255)", "rgb(255,255,0)"};
    // Swatch positions are relative to the box at (20, 20). The third starts at 20 + 5 + 50 = 75
    // and is 20 wide, so its middle is (85, 35), which the probes and the later pick use.
    for (int i = 0; i < 4; ++i)
        palette += "<colorSwatch x=\"" + std::to_string(5 + 25 * i) +
                   "\" y=\"5\" width=\"20\" height=\"20\" borderColor=\"black\" onSelected=\"picked(?*)\" color=\"" +
                   paletteColours[i] + "\"/>";
    palette += "</root>";
    const std::string hsl = R"~(<root><HBox x="20" y="80" width="360" height="360" color="rgba(0,0,0,0)")~"
                            R"~( colorChanged="hsl(?*)"/></root>)~";
    std::string colourStrip = R"~(<root><HBox x="400" y="20" width="200" height="40" spacing="3")~"
                              R"~( color="rgba(0,0,0,0)" borderColor="rgba(0,0,0,0)"/><swatchCollection>)~";
    const char* stripColours[] = {"rgb(0,255,255)", "rgb(255,0,255)", "rgb(255,128,0)", "rgb(128,0,255)"};
    // The swatches start at window x 405, 445, 485 and 525. The third covers 485 to 515, so the
    // 36-pixel cursor picture around it covers 482 to 518, and its white border shows at 483 and
    // 516.
    for (int i = 0; i < 4; ++i)
        colourStrip += "<colorSwatch x=\"" + std::to_string(5 + 40 * i) +
                       "\" y=\"5\" width=\"30\" height=\"30\" cornerSize=\"0\" borderColor=\"" + stripColours[i] +
                       "\" color=\"" + stripColours[i] + "\"/>";
    colourStrip += "</swatchCollection><image x=\"0\" y=\"0\" width=\"36\" height=\"36\" source=\"" +
                   (folder / "frame.tif").string() + "\"/></root>";
    std::string imageStrip = R"~(<root><HBox x="400" y="100" width="200" height="30" spacing="4")~"
                             R"~( imageIds="P|Q|R" color="rgb(0,64,0)" borderColor="rgb(0,64,0)" cornerSize="0"/>)~"
                             R"~(<imageCollection count="3">)~";
    const char* pictures[] = {"p.tif", "q.tif", "r.tif"};
    // The pictures are listed in the order of imageIds, so P, Q and R first stand at x 404, 428
    // and 452. The step of 24 is the width of 20 plus the strip's spacing of 4.
    for (int i = 0; i < 3; ++i)
        imageStrip += "<image x=\"" + std::to_string(4 + 24 * i) +
                      "\" y=\"5\" width=\"20\" height=\"20\" align=\"absolute\" transferAction=\"true\" source=\"" +
                      (folder / pictures[i]).string() + "\" onClick=\"mark(" + std::to_string(i) + ")\"/>";
    imageStrip += "</imageCollection></root>";

    // Each object's own XML travels inside the group's description through object64. The ids given
    // here are the ones findUIObject looks up below.
    auto panel = layer->createGroup(panel_test::stripGroup("colours", panel_test::opaqueBox("rgb(0,0,64)"),
                                                           object64("palette", "colorPicker", palette) +
                                                               object64("field", "hslPicker", hsl) +
                                                               object64("measure", "colorStrip", colourStrip) +
                                                               object64("marks", "imageStrip", imageStrip)),
                                    true, nullptr, nullptr);
    ASSERT_TRUE(panel);
    auto picker = std::dynamic_pointer_cast<qorUIObjectColorPicker>(panel->findUIObject("palette"));
    auto field = std::dynamic_pointer_cast<qorUIObjectHSLPicker>(panel->findUIObject("field"));
    auto measure = std::dynamic_pointer_cast<qorUIObjectColorStrip>(panel->findUIObject("measure"));
    auto marks = std::dynamic_pointer_cast<qorUIObjectImageStrip>(panel->findUIObject("marks"));
    // A wrong type name would make a cast give null, so the test stops here before any of the four
    // pointers is used.
    ASSERT_TRUE(picker && field && measure && marks);
    // The field has to start from a known colour, because the cursor checks after the probes
    // expect the place of pure green.
    field->buildBitmap(field->setInitialColor({0, 1, 0, 1}));
    // The index counts from 0, so 2 is the third swatch, the orange one.
    measure->mCursorIndex = 2;
    // The id "p" is written in lower case on purpose: it still has to match "P". Two pictures and
    // one gap take 20 + 4 + 20 = 44 pixels, so the row starts at 400 + (200 - 44) / 2 = 478.
    marks->enableImages({"p", "R"}); // P at 478, R at 502; Q hidden

    shown.paintEachFrame([&] { layer->containerPaint(); }, true);

    auto pixel = [&](int x, int y) { return shown.pixel(x, y); };
    auto grab = [&] { return shown.grab(); };
    auto near = [](uint32_t got, uint32_t want, int tolerance) {
        for (int shift : {0, 8, 16}) {
            const int a = int((got >> shift) & 0xff), b = int((want >> shift) & 0xff);
            if (std::abs(a - b) > tolerance)
                return false;
        }
        return true;
    };
    // Everything is drawn once the image strip's last picture is.
    ASSERT_TRUE(pumpUntil([&] { return grab() && pixel(512, 115) == 0xffff00; }));

    // Field probes are written as the field's origin plus a saturation column and a hue row.
    // Column 180 of 360 is about half saturation, so at hue 300 red and blue come to about 0.75
    // (0xbf) and green to 0.25 (0x3f). The probe at x 443 would turn white if the cursor sat on
    // swatch 2, whose frame would start at 442.
    const std::vector<ColourProbe> probes = {
        {22, 22, 0x404040, "palette background", 0},
        {35, 35, 0xff0000, "first swatch", 0},
        {85, 35, 0x0000ff, "third swatch", 0},
        {110, 35, 0xffff00, "fourth swatch", 0},
        {200, 60, 0x000040, "panel between palette and field", 0},
        {20 + 359, 80 + 0, 0xfe0000, "field: hue 0 at full saturation", 2},
        {20 + 359, 80 + 240, 0x0000fe, "field: hue 240", 2},
        {20 + 0, 80 + 60, 0x7f7f7f, "field: no saturation", 1},
        {20 + 180, 80 + 300, 0xbf3fbf, "field: half saturation, hue 300", 2},
        {420, 40, 0x00ffff, "strip swatch 1", 0},
        {460, 40, 0xff00ff, "strip swatch 2", 0},
        {500, 40, 0xff8000, "strip swatch 3 under its cursor's open middle", 0},
        {483, 40, 0xffffff, "the cursor left of swatch 3", 0},
        {516, 40, 0xffffff, "the cursor right of swatch 3", 0},
        {443, 40, 0x000040, "no cursor beside swatch 1", 0},
        {488, 115, 0xff00ff, "picture P, centred", 0},
        {512, 115, 0xffff00, "picture R, centred", 0},
        {438, 115, 0x004000, "hidden Q leaves the strip's colour", 0},
        {410, 115, 0x004000, "P's first place is empty", 0},
    };
    expectColours(shown, probes);
    // The HSL cursor sits on green: full saturation, hue 120.
    EXPECT_EQ(int(field->mCursorX), 359);
    // One row stands for one degree of hue, so hue 120 is row 120.
    EXPECT_EQ(int(field->mCursorY), 120);

    // A pick and a drag through the X server.
    int rootX = 0, rootY = 0;
    // XTest moves the pointer in root window coordinates, so every point of the panel is shifted
    // by the window's origin.
    shown.rootOrigin(rootX, rootY);
    fakeMotion(rootX + 85, rootY + 35);
    fakeButton(1, true);
    fakeButton(1, false);
    // The events come back through the X server some time later, so the test pumps until the
    // action is queued instead of checking at once. The chosen colour replaces ?* in percent form.
    EXPECT_TRUE(pumpUntil([&] { return shown.queued("picked(0%,0%,100%)"); }));
    EXPECT_EQ(picker->getPropertyValue("color"), "rgb(0%,0%,100%)");
    EXPECT_FALSE(picker->isVisible());
    // The pick has hidden the palette, but the old pixels stay until a new frame is painted. The
    // third swatch must then give way to the group box's rgb(0,0,64), which is 0x000040.
    window->makeDirty();
    EXPECT_TRUE(pumpUntil([&] { return grab() && pixel(85, 35) == 0x000040; })) << "the picked palette hides";

    // The press lands at (100, 50) inside the field, and the drag must begin with the press alone,
    // before the pointer moves.
    fakeMotion(rootX + 20 + 100, rootY + 80 + 50);
    fakeButton(1, true);
    EXPECT_TRUE(pumpUntil([&] { return field->mDragging; }));
    // The field is drawn at one pixel per unit, so a pointer at (200, 240) from its origin must
    // put the cursor at exactly those values.
    fakeMotion(rootX + 20 + 200, rootY + 80 + 240);
    EXPECT_TRUE(pumpUntil([&] { return int(field->mCursorX) == 200 && int(field->mCursorY) == 240; }));
    fakeButton(1, false);
    EXPECT_TRUE(pumpUntil([&] { return !field->mDragging; }));
    // The expected text is built from the field's own click parameter, so this checks that the
    // release queues the current colour without fixing how it is written.
    EXPECT_TRUE(shown.queued("hsl(" + field->getOnClickParameter() + ")"));

    fs::remove_all(folder);
}

} // namespace
