// The channels panel's panes over the cover proof: four process inks and two spots under a
// print process of the proof's own, no pane open, the overlay live.
#pragma once

#include "proofPanelSupport.h"

#include "server/qorPrintProcess.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/qorPanelsState.h"

#include <gtest/gtest.h>

#include <memory>

namespace viewertest {

class ChannelPanesFixture : public ProofImageOpen {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        openProof("cover.tif");
        linkPage();
        proof->printProcess.changeTo("Press A", false, false);
        setChannels(*img, {"Cyan", "Magenta", "Yellow", "Black", "Gold 50 20 -10", "Silver"});
        viewer->mPanels->mMeasurePaneChannel = viewer->mPanels->mEditColorPaneChannel = -1;
        ASSERT_NO_FATAL_FAILURE(enableOverlay(*viewer));
    }
    void TearDown() override
    {
        viewer->removeGroup("channels");
        viewer->mPanels->mMeasurePaneChannel = viewer->mPanels->mEditColorPaneChannel = -1;
        ViewerImages::TearDown();
    }
    std::shared_ptr<qorChannelsPanel> openPanel()
    {
        viewer->togglePanel("channels", true);
        auto panel = viewer->getChannelsPanel();
        EXPECT_TRUE(panel);
        return panel;
    }
};

} // namespace viewertest
