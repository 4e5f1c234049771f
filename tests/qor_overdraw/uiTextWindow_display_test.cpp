// Text elements in every alignment painted into a GL window on one X screen (Xvfb):
// read back from the window, ink lies only inside each element.
#include <gtest/gtest.h>

#include "qor_overdraw/qorLayerMaster.h"
#include "app/qorViewerInstance.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uitext.h"
#include "windowTestSupport.h"

#include <FL/gl.h>

#include <memory>
#include <vector>

using namespace window_test;

namespace {

TEST(TextWindow, EveryAlignmentDrawsInkOnlyInsideItsElement)
{
    const int width = 360, height = 240;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    qorGLViewX11* view = shown.view;
    auto master = shown.master;
    const char* aligns[] = {"left", "right", "center", "centerBoth"};
    std::vector<std::shared_ptr<qorUITextField>> fields;
    for (int i = 0; i < 4; ++i) {
        auto field = std::make_shared<qorUITextField>(master, nullptr);
        // The parent covers the whole window; height comes before width because the rect is
        // ordered top, left, bottom, right.
        field->mParentRectOverride = {0, 0, double(height), double(width)};
        // Rows start 56 pixels apart and are 44 high, leaving 12 free rows between elements; the
        // last ends at 178 + 44 = 222, inside the 240 of the window. No pixel can belong to two
        // elements.
        const std::string description = std::string("<textField text='Text ") + aligns[i] + "' align='" + aligns[i] +
                                        "' x='40' y='" + std::to_string(10 + i * 56) +
                                        "' width='260' height='44' backgroundMargin='0' color='white'" +
                                        // centerBoth centres by itself, on top of vertical centring
                                        (i == 3 ? " centerVertically='false'" : "") + "/>";
        myXmlDoc doc(description);
        field->updateProperties(xmlDocGetRootElement(doc.mDoc));
        fields.push_back(field);
    }

    shown.paintEachFrame(
        [&] {
            for (auto& field : fields)
                field->render();
        },
        false);
    // The corner lies outside every element, so black there shows the background is in place. The
    // checks below rely on this, as they take any nonzero pixel for ink.
    ASSERT_TRUE(pumpUntil([&] { return shown.paints > 0 && windowPixel(view, 0, 0) == 0x000000; }));

    // The whole window at once, after the paint reached the screen.
    const std::vector<uint32_t>& pixels = shown.pixels;
    // Since pixels is a reference, each grab is counted afresh. Grabbing repeats until more than
    // 200 pixels are inked, because a counted paint may not be on the screen yet.
    auto grab = [&] {
        if (!shown.grab())
            return false;
        size_t ink = 0;
        for (uint32_t p : pixels)
            ink += p != 0;
        return ink > 200;
    };
    ASSERT_TRUE(pumpUntil(grab));

    std::vector<size_t> inkPerField(fields.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (pixels[size_t(y) * width + x] == 0)
                continue;
            bool inside = false;
            for (size_t i = 0; i < fields.size(); ++i) {
                const qorRect r = fields[i]->getRect();
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                    ++inkPerField[i];
                    inside = true;
                }
            }
            EXPECT_TRUE(inside) << "ink outside every element at " << x << "," << y;
            // Stops at the first stray pixel, so a misplaced text gives one failure instead of
            // thousands.
            if (!inside)
                return;
        }
    // An element that drew nothing would pass the check above, so each must also have ink of its
    // own.
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_GT(inkPerField[i], 30u) << aligns[i];

    // Right-aligned ink ends near the right edge, left-aligned ink starts near the left.
    auto inkColumns = [&](size_t i, int& first, int& last) {
        const qorRect r = fields[i]->getRect();
        // These start values make any inked column replace them. Without ink they stay 360 and -1,
        // which fails each of the three checks below.
        first = width, last = -1;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x)
                if (pixels[size_t(y) * width + x] != 0)
                    first = std::min(first, x), last = std::max(last, x);
    };
    int first = 0, last = 0;
    inkColumns(0, first, last);
    // Elements span x 40 to 300: left-aligned ink must start before 48, right-aligned ink must
    // reach past 292, and centred ink must have its middle within 6 of 170.
    EXPECT_LT(first - fields[0]->getRect().left, 8);
    inkColumns(1, first, last);
    EXPECT_LT(fields[1]->getRect().right - last, 8);
    inkColumns(2, first, last);
    const double middle = (fields[2]->getRect().left + fields[2]->getRect().right) / 2;
    EXPECT_NEAR((first + last) / 2.0, middle, 6);
}

} // namespace
