// The dispatch on the program's own services: the viewer runtime host's instances, its
// delayed actions, and calibrator commands sent by the viewer.
#include "app/kxNativeDispatch.h"
#include "app/kxShellLinks.h"
#include "app/kxShellLinksWiring.h"
#include "app/qorViewerInstance.h"
#include "dispatchFakes.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using dispatch_test::dispatch;

namespace {

class DispatchWiring : public ::testing::Test {
protected:
    DispatchWiring()
    {
        dir.pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME"});
        kxInstallShellLinks();
    }
    ~DispatchWiring() override
    {
        kxResetLinks();
        lumivane_test::unsetFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME"});
    }
    lumivane_test::TempDir dir;
};

} // namespace

TEST_F(DispatchWiring, OpeningAWidgetMakesTheViewerInstanceThatLaterCallsNeed)
{
    EXPECT_FALSE(kxLinks().host->hasInstance());
    EXPECT_TRUE(dispatch("viewer_openWidget", {std::string("profiles")}));
    ASSERT_NE(kxViewerInstance, nullptr);
    EXPECT_TRUE(kxLinks().host->hasInstance());
    EXPECT_FALSE(kxLinks().host->hasViewer());
    // Calibrator commands that the viewer sends reach the command table.
    ASSERT_NE(qorViewerInstance::sCallCalibratorFunctionCallback, nullptr);
    EXPECT_TRUE(qorViewerInstance::sCallCalibratorFunctionCallback("turnViewBoothOff()"));
    EXPECT_FALSE(qorViewerInstance::sCallCalibratorFunctionCallback("turnViewBoothOff"));
    EXPECT_TRUE(dispatch("viewer_startDesktopViewer",
                         {std::string("https://srv"), 1, std::string(""), std::string(""), std::string("")}));
    EXPECT_EQ(qorViewerInstance::sClientVersion, "5.0.8");
}
