// The progress bar without drawing: how much of the track the value fills, the percentage
// text, the room of the percentage field and of the label, and the bar thickness.
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIProgressBar.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<qorUIProgressBar> progress(const std::shared_ptr<qorLayerMaster>& master, const std::string& attributes,
                                           const std::string& height = "20")
{
    auto bar = std::make_shared<qorUIProgressBar>(master, nullptr);
    bar->mParentRectOverride = {0, 0, 300, 400};
    myXmlDoc doc("<progressBar x='0' y='0' width='208' height='" + height + "' " + attributes + "/>");
    bar->updateProperties(xmlDocGetRootElement(doc.mDoc));
    return bar;
}

TEST(ProgressBar, FillPercentageAndRoom)
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    struct Case {
        const char* name;
        std::string attributes;
        double trackRight; // the track starts 4 pixels in, at 4
        double barRight;
        std::string text;
    };
    const Case cases[] = {
        {"a quarter", "value='50' range='200'", 204, 54, "25%"},
        {"over the range", "value='250' range='200'", 204, 204, "100%"},
        {"below zero", "value='-5'", 204, 4, "0%"},
        {"range 0 acts as 1, empty", "value='0' range='0'", 204, 4, "0%"},
        {"range 0 acts as 1, full", "value='1' range='0'", 204, 204, "100%"},
        {"percentage inside takes 58 + 4", "value='50' range='100' showPercentage='true' percentOutside='false'",
         208 - 58 - 4, 4 + (146 - 4) * 0.5, "50%"},
        {"percentage outside keeps the track", "value='50' showPercentage='true'", 204, 104, "50%"},
    };
    for (const Case& c : cases) {
        auto bar = progress(master, c.attributes);
        const auto l = bar->layout();
        EXPECT_EQ(l.track.left, 4) << c.name;
        EXPECT_EQ(l.track.right, c.trackRight) << c.name;
        EXPECT_DOUBLE_EQ(l.bar.right, c.barRight) << c.name;
        EXPECT_EQ(l.percentText, c.text) << c.name;
    }
    // The percentage field: just right of the element, or its last 58 pixels.
    EXPECT_EQ(progress(master, "showPercentage='true'")->layout().percentField.left, 208);
    auto inside = progress(master, "showPercentage='true' percentOutside='false'")->layout();
    EXPECT_EQ(inside.percentField.left, 150);
    EXPECT_EQ(inside.percentField.right, 208);
}

TEST(ProgressBar, ThicknessLabelAndTexts)
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    EXPECT_EQ(progress(master, "")->mBarThickness, 20); // as thick as the element
    EXPECT_EQ(progress(master, "barThickness='40'")->mBarThickness, 20);
    EXPECT_EQ(progress(master, "barThickness='6'")->mBarThickness, 6);

    // A label 20 high takes the top; the bar is centred in the height below.
    auto labelled = progress(master, "label='Uploading' labelHeight='20' barThickness='10'", "60");
    const auto l = labelled->layout();
    EXPECT_EQ(l.labelField.top, 0);
    EXPECT_EQ(l.labelField.bottom, 20);
    EXPECT_EQ(l.track.top, 20 + (40 - 10) / 2);
    EXPECT_EQ(l.track.bottom, l.track.top + 10);
    // The percentage font never exceeds the height below the label.
    EXPECT_EQ(progress(master, "labelHeight='20' fontSize='80'", "60")->layout().percentFontSize, 40);

    EXPECT_EQ(qorUIProgressBar::textDescription(12, "center", {1, 1, 1, 1}),
              "<textField x=\"4\" y=\"0\" height=\"12\" fontSize=\"12\" align=\"center\" "
              "color=\"rgba(100%,100%,100%,100%)\"/>");
}

} // namespace
