// The viewer's action dispatch as the main loop runs it: the host's own commands first,
// then the dispatchers of the viewer's dialogs, bars and panels in their fixed order,
// the first that takes a command ending the walk, then the viewer's remaining commands.
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/Base64.h"
#include "support/testSupport.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class PrivateFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        mRoot = std::make_unique<lumivane_test::TempDir>();
        setenv("XDG_DATA_HOME", (mRoot->str() + "/data").c_str(), 1);
        setenv("HOME", (mRoot->str() + "/home").c_str(), 1);
    }
    void TearDown() override { mRoot.reset(); }

private:
    std::unique_ptr<lumivane_test::TempDir> mRoot;
};
[[maybe_unused]] ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

// The order in which the viewer offers an action to its dispatchers.
const std::vector<std::string> kOrder = {"extra",   "print",    "email", "navigation", "toolbar", "notesPanel",
                                         "notebar", "signoffs", "info",  "meas",       "fx",      "channels"};

// A viewer whose dispatchers note each offer; the one named `taker` takes every command,
// the others answer as the viewer does.
class RecordingViewer : public qorViewer {
public:
    using qorViewer::qorViewer;

    bool offer(const std::string& name, bool answer)
    {
        offers.push_back(name);
        return name == taker || answer;
    }
    using Args = std::vector<std::string>;
    bool extraCheck(const std::string& c, const Args& a) override
    {
        return offer("extra", qorViewer::extraCheck(c, a));
    }
    bool printCheck(const std::string& c, const Args& a) override
    {
        return offer("print", qorViewer::printCheck(c, a));
    }
    bool emailCheck(const std::string& c, const Args& a) override
    {
        return offer("email", qorViewer::emailCheck(c, a));
    }
    bool navigationCheck(const std::string& c, const Args& a) override
    {
        return offer("navigation", qorViewer::navigationCheck(c, a));
    }
    bool toolbarCheck(const std::string& c, const Args& a, void* d, int64_t n) override
    {
        // The tool bar's own fallback to the extra commands is not an offer of the walk.
        offers.push_back("toolbar");
        const size_t before = offers.size();
        const bool answer = qorViewer::toolbarCheck(c, a, d, n);
        offers.resize(before);
        return taker == "toolbar" || answer;
    }
    bool notesPanelCheck(const std::string& c, const Args& a) override
    {
        return offer("notesPanel", qorViewer::notesPanelCheck(c, a));
    }
    bool notebarCheck(const std::string& c, const Args& a) override
    {
        return offer("notebar", qorViewer::notebarCheck(c, a));
    }
    bool signoffsPanelCheck(const std::string& c, const Args& a) override
    {
        return offer("signoffs", qorViewer::signoffsPanelCheck(c, a));
    }
    bool infoPanelCheck(const std::string& c, const Args& a) override
    {
        return offer("info", qorViewer::infoPanelCheck(c, a));
    }
    bool measPanelCheck(const std::string& c, const Args& a) override
    {
        return offer("meas", qorViewer::measPanelCheck(c, a));
    }
    bool fxPanelCheck(const std::string& c, const Args& a) override
    {
        return offer("fx", qorViewer::fxPanelCheck(c, a));
    }
    bool channelsPanelCheck(const std::string& c, const Args& a) override
    {
        return offer("channels", qorViewer::channelsPanelCheck(c, a));
    }

    std::string taker;
    std::vector<std::string> offers;
};

std::vector<std::string> upTo(const std::string& last)
{
    std::vector<std::string> prefix;
    for (const std::string& name : kOrder) {
        prefix.push_back(name);
        if (name == last)
            break;
    }
    return prefix;
}

class ViewerChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The overlay comes from the toolkit's factory, as in the program.
        qorLayerMaster::installInHost();
        qorHostedViewer::setFactory([](std::shared_ptr<qorViewerInstance> instance) {
            auto viewer = std::make_shared<RecordingViewer>(std::move(instance));
            return qorHostedViewer::Made{viewer, viewer};
        });
        instance = qorViewerInstance::createInstance("checks");
        viewer = std::dynamic_pointer_cast<RecordingViewer>(instance->KXCreateViewer_MainThread());
        ASSERT_TRUE(viewer);
        viewer->mViewRect = {0, 0, 600, 800};
        viewer->mViewerParams = std::make_shared<qorViewerParams>();
        viewer->enableOverdraw();
        viewer->setUIAction4ViewerCallback(&uiObjectAction4Viewer_Callback);
    }
    void TearDown() override
    {
        viewer.reset();
        qorViewerInstance::removeInstanceRef(instance);
        qorViewer::installInHost();
    }

    // Runs one action as the main loop would; what went to standard error.
    std::string dispatch(const std::string& action)
    {
        viewer->offers.clear();
        ::testing::internal::CaptureStderr();
        uiObjectAction4Viewer_Callback(viewer, action, nullptr, 0);
        return ::testing::internal::GetCapturedStderr();
    }

    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<RecordingViewer> viewer;
};

} // namespace

TEST_F(ViewerChecks, EachPanelsDispatcherIsOfferedTheActionInItsTurn)
{
    // A command that one panel's, bar's or dialog's dispatcher takes reaches none after it.
    for (const std::string& taker : kOrder) {
        SCOPED_TRACE(taker);
        viewer->taker = taker;
        dispatch("someCommandOf_" + taker + "(1,2)");
        EXPECT_EQ(viewer->offers, upTo(taker));
    }
}

TEST_F(ViewerChecks, TheViewersOwnCommandsStopWhereTheirDispatcherIs)
{
    struct Case {
        std::string action;
        std::vector<std::string> offers;
    };
    const Case cases[] = {
        // The toolkit's list commands come first, even before the host's own; a search also
        // goes on to the dispatchers.
        {"listItemImageClicked(panel,list,0)", {}},
        {"uploadSortedList(panel,list)", {}},
        {"searchFilterList(search,panel,list)", kOrder},
        // The host's own commands never reach a dispatcher.
        {"setNeedsDisplay()", {}},
        {"stopEverything()", {}},
        {"resetColorSpace(2)", {}},
        // The dialogs' and bars' commands.
        {"removeGroup(nothing)", upTo("extra")},
        {"openEmailDialog()", upTo("toolbar")},
        {"emailSubjectChanged(" + Base64::encode("s") + ")", upTo("email")},
        {"cancelEmail()", upTo("email")},
        {"updateNotesCallback(" + Base64::encode("<x/>") + ")", upTo("toolbar")},
        // The context menu's and the white-point actions belong to the extra commands; the
        // menu's file operations wait for the tool bar's dispatcher.
        {"closeContextMenu()", upTo("extra")},
        {"toggleTilesProgressFromMenu()", upTo("extra")},
        {"toggleSwitchProofWhitePoint()", upTo("extra")},
        {"saveLABToClipboard()", upTo("extra")},
        {"moveImgById(5)", kOrder},
        // The panel headers' and the thumbnail bar's commands come after every dispatcher.
        {"showPannelFrame4(infos)", kOrder},
        {"thumbImagesSearchFilterChanged(abc)", kOrder},
        {"togglePanel(notes)", kOrder},
        {"noSuchCommand()", kOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        viewer->taker.clear();
        dispatch(c.action);
        EXPECT_EQ(viewer->offers, c.offers);
    }
    EXPECT_EQ(viewer->emailOptions().subject, "s");
    EXPECT_EQ(viewer->panelSelected(), "notes");
    EXPECT_TRUE(viewer->findGroup("notes"));
}

TEST_F(ViewerChecks, ACommandWithoutItsArgumentWritesMissingArgumentsAndChangesNothing)
{
    viewer->togglePanel("infos", true);
    viewer->openEmailDialog();
    const std::string recipients = viewer->emailOptions().recipients = "ann";
    for (const char* action : {"togglePanel()", "showPannelFrame4()", "thumbImagesSearchFilterChanged()",
                               "thumbImagesSignoffFilterChanged()", "emailToChanged()", "resetColorSpace()"}) {
        SCOPED_TRACE(action);
        EXPECT_NE(dispatch(action).find("missing arguments\n"), std::string::npos);
    }
    EXPECT_EQ(viewer->panelSelected(), "infos");
    EXPECT_EQ(viewer->emailOptions().recipients, recipients);
    EXPECT_EQ(dispatch("emailContentChanged()"), "") << "the content may be emptied";
}
