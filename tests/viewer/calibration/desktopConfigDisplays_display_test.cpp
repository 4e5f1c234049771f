// The desktop configuration dialog on a desktop of two monitors of different sizes (a
// private Xorg on the dummy driver): the dialog learns the displays from the X server,
// draws one swatch per monitor, shows the chosen monitor's number on it while the button
// is held, and APPLY on the second restarts the viewer there.
#include "calibrationViewerSupport.h"

#include "Profiling/DisplayServices.h"
#include "foundation/HandyServices.h"
#include "qor_overdraw/qorDisplayID.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"
#include "viewer/calibration/qorDesktopConfig.h"

using namespace calibui;

namespace {

// Main monitor 1024 x 768 at the origin, a second 800 x 600 to its right.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};

class DesktopConfigDisplays : public CalibrationViewer {
protected:
    static void SetUpTestSuite() { sXorg = std::make_unique<lumivane_test::DummyXorg>(kMonitors); }
    static void TearDownTestSuite() { sXorg.reset(); }

    void SetUp() override
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        DisplayServices::queryDisplays(true);
        ASSERT_EQ(DisplayServices::getNamedDisplays().size(), 2u);
        CalibrationViewer::SetUp();
    }
    void arrange() override
    {
        ASSERT_TRUE(
            viewer->createGroup(groupDocument("topLevel", "strip",
                                              "<root><HBox x='0' y='0' width='" + std::to_string(kWidth) +
                                                  "' height='" + std::to_string(kHeight) + "' visible='true'/></root>"),
                                true));
    }

    std::shared_ptr<qorDesktopConfigDialog> dialog()
    {
        auto group = viewer->findGroup("topLevel");
        return group ? std::dynamic_pointer_cast<qorDesktopConfigDialog>(group->findUIObject("desktopConfig"))
                     : nullptr;
    }

    static std::unique_ptr<lumivane_test::DummyXorg> sXorg;
};

std::unique_ptr<lumivane_test::DummyXorg> DesktopConfigDisplays::sXorg;

} // namespace

TEST_F(DesktopConfigDisplays, OneSwatchPerMonitorAndApplyRestartsOnTheChosenOne)
{
    viewer->mConfig.setFloating(false);
    viewer->mConfig.displays = {0};
    master->addDelayedAction("openDesktopConfig()");
    runQueue();
    paint();
    auto d = dialog();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->displays().size(), 2u);
    EXPECT_EQ(d->selectedDisplays(), std::vector<int32_t>({0}));

    // Drawn to scale: the desktop is wider than the dialog, so both hang below the title
    // bar (no top margin), and the second is the smaller.
    const auto units = [&](size_t n) {
        const auto& b = d->displays()[n]->mBox;
        return std::vector<std::string>({b.mX, b.mY, b.mW, b.mH});
    };
    EXPECT_EQ(units(0), std::vector<std::string>({"10", "48", "263", "196"}));
    EXPECT_EQ(units(1), std::vector<std::string>({"290", "48", "206", "153"}));

    // The press shows the number picture on that monitor; it goes after the release.
    commonFolders::customViewerResourcesPath = buildResources();
    master->showIcons = true;
    const qorRect second = d->displays()[1]->mBox.mAbsolute;
    press((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    EXPECT_EQ(d->selectedDisplays(), std::vector<int32_t>({1}));
    ASSERT_EQ(master->mDisplayIcons.size(), 1u);
    EXPECT_EQ(master->mDisplayIcons.front()->number(), 1);
    release((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    EXPECT_TRUE(master->mDisplayIcons.empty());
    EXPECT_EQ(master->shown, (std::vector<std::pair<int, bool>>{{1, true}}));

    viewer->saveDesktopConfig();
    EXPECT_EQ(viewer->mConfig.displays, std::vector<int32_t>({1}));
    EXPECT_EQ(master->queuedActions(), std::vector<std::string>({"~restartViewer(1)~calibrate()"}));
}
