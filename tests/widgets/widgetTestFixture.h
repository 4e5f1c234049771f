// What the widgets' tests share: a recording page in place of the proof server's, the
// shell's queueing of widget answers into the test's instance, and the fixture of the library
// widgets: the framework opened on an offscreen context, the server start-up calls left out.
#pragma once

#include "app/kxShellLinks.h"
#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "server/DODizIdivaviv.h"
#include "server/kxClientState.h"
#include "server/qorServiceInstance.h"
#include "support/glTestSupport.h"
#include "support/recordingPage.h"
#include "support/testSupport.h"
#include "widgets/floatingWidget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace widget_test {

// The page, and the programs it was asked to run that hold a part.
class RecordingPage : public lumivane_test::RecordingPage {
public:
    std::vector<std::string> with(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const auto& s : scripts)
            if (s.find(part) != std::string::npos)
                found.push_back(s);
        return found;
    }
};

// The shell's queueing of widget answers, into the test's instance.
class instanceHost : public kxViewerHostLink {
public:
    bool hasInstance() const override { return instance != nullptr; }
    void addDelayedAction(const std::string& action, const std::string& target) override
    {
        instance->addDelayedAction(action, target);
    }
    std::shared_ptr<qorViewerInstance> instance;
};

// The instance "Viewer", the recording page, the server's version and the signed-in user
// (a server and company administrator of `company`); actions go to the widget `mTarget`
// names. A test's fixture derives, opens its widget into mWidget after SetUp and undoes
// its own settings after TearDown.
template <class Widget>
class LibraryWidgetTest : public ::testing::Test {
protected:
    LibraryWidgetTest(const char* serverVersion, int company) : mServerVersion(serverVersion), mCompany(company) {}

    void SetUp() override
    {
        if (!mContext.ok()) {
            LUMIVANE_SKIP_UNLESS_CI() << "no offscreen GL context: " << mContext.error();
        }
        unsetenv("DISPLAY");
        mRoot.pointFolders({"XDG_DATA_HOME", "XDG_STATE_HOME", "LUMIVANE_SHARED_DIR", "HOME"});
        qorViewerInstance::sResourcesFolder = (lumivane_test::binDir().parent_path() / "resources").string();
        mInstance = qorViewerInstance::createInstance("Viewer");
        mSavedHost = kxLinks().host;
        mHost.instance = mInstance;
        kxLinks().host = &mHost;
        mPage = std::make_shared<RecordingPage>();
        DODizIdivaviv::vi = mPage;
        mSavedVersion = DODizIdivaviv::mServerVersion;
        DODizIdivaviv::mServerVersion = mServerVersion;
    }
    // Whether SetUp went through: a fixture's own set-up stops where it did not.
    bool setUpDone() const { return !IsSkipped() && !HasFatalFailure(); }

    void TearDown() override
    {
        for (const auto& widget : wizMan.widgets())
            widget->term();
        mWidget.reset();
        if (mInstance)
            qorViewerInstance::deleteInstanceById("Viewer");
        kxLinks().host = mSavedHost;
        DODizIdivaviv::vi.reset();
        DODizIdivaviv::mServerVersion = mSavedVersion;
        kxGetClientState().reset();
        floatingWidget::sStartLinkedCalls = &DODizIdivaviv::startLinkedCalls;
    }

    static void session(int company, bool serverAdmin, bool companyAdmin)
    {
        kxGetClientState().setLoggedInUserCompany(company);
        kxGetClientState().setServerAdministrator(serverAdmin);
        kxGetClientState().setCompanyAdministrator(companyAdmin);
    }
    // The session of the fixture's user, and the widgets' start-up calls left out.
    void startSession()
    {
        session(mCompany, true, true);
        floatingWidget::sStartLinkedCalls = [](const std::shared_ptr<floatingWidget>&) {};
    }

    void act(const std::string& action)
    {
        mInstance->addDelayedAction(action, mTarget);
        mInstance->performDelayedActionsMainThread();
    }
    // The page's answer, as the shell queues it: the server's text Base64-encoded again.
    void answer(const std::string& command, const std::string& serverText)
    {
        act(command + "(" + Base64::encode(serverText) + ")");
    }

    static constexpr int kSize = 700;
    const char* mServerVersion;
    int mCompany;
    lumivane_test::EglOffscreenContext mContext{kSize, kSize};
    lumivane_test::TempDir mRoot;
    std::shared_ptr<qorViewerInstance> mInstance;
    instanceHost mHost;
    kxViewerHostLink* mSavedHost = nullptr;
    std::shared_ptr<RecordingPage> mPage;
    std::string mSavedVersion;
    std::shared_ptr<Widget> mWidget;
    std::string mTarget;
};

} // namespace widget_test
