// Fixtures of the viewer runtime host's tests: private folders for the whole test
// program, a recording page (thread-safe, the viewer thread calls it), sample proof
// descriptions with any number of images, and a reset of the host's process-wide state.
#pragma once

#include "viewer/viewerImagesFixture.h"

#include "app/runtime/qorTimer.h"
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "support/testSupport.h"
#include "viewer/core/qorViewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace host_test {

// Every folder root of the test program below one temporary folder (the viewer suites' own).
using viewertest::PrivateFolders;

// The page as the host reaches it: scripts and downloads, recorded.
struct RecordingPage {
    static RecordingPage& get()
    {
        static RecordingPage page;
        return page;
    }
    static bool runScript(const std::string& script)
    {
        auto& page = get();
        std::lock_guard<std::mutex> guard(page.mutex);
        page.scripts.push_back(script);
        page.changed.notify_all();
        return true;
    }
    static void download(const std::string& id, const std::string& url)
    {
        auto& page = get();
        std::lock_guard<std::mutex> guard(page.mutex);
        page.downloads.push_back(id + " " + url);
    }
    std::vector<std::string> takeScripts()
    {
        std::lock_guard<std::mutex> guard(mutex);
        auto out = scripts;
        scripts.clear();
        return out;
    }
    // Waits (bounded) until the page has run this script.
    bool waitForScript(const std::string& script)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& s : scripts)
                if (s == script)
                    return true;
            return false;
        });
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex);
        scripts.clear();
        downloads.clear();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> scripts;
    std::vector<std::string> downloads;
};

inline std::string sampleDescription()
{
    return lumivane_test::readFile(lumivane_test::testDataDir() / "proof" / "description.xml");
}

// The sample proof with one image for each proof image id given (the first keeps the
// sample's notes; the others have none).
inline std::string descriptionWithImages(const std::vector<int>& proofImageIDs)
{
    const std::string sample = sampleDescription();
    const size_t open = sample.find("<images>");
    const size_t close = sample.find("</images>");
    const std::string image = sample.substr(open + 8, close - open - 8);
    std::string images;
    bool first = true;
    for (int id : proofImageIDs) {
        std::string one = image;
        if (!first)
            one = std::regex_replace(one, std::regex("<notes>.*</notes>"), "<notes></notes>");
        one =
            std::regex_replace(one, std::regex("proofImageID=\"2001\""), "proofImageID=\"" + std::to_string(id) + "\"");
        one = std::regex_replace(one, std::regex("imageID=\"3001\""), "imageID=\"" + std::to_string(id + 1000) + "\"");
        one = std::regex_replace(one, std::regex("sample_cmyk.tiles/"), "image" + std::to_string(id) + ".tiles/");
        images += one;
        first = false;
    }
    return sample.substr(0, open + 8) + images + sample.substr(close);
}

// Brings the host back to its start: no viewer, no instance, no pending open, no hook.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetHost();
        qorViewer::installInHost();
        qorViewerInstance::sCallJavascriptV6Callback = &RecordingPage::runScript;
        qorViewerInstance::sBrowserDownloadByIdCallback = &RecordingPage::download;
    }
    void TearDown() override
    {
        // A viewer still running is closed the way the program closes it.
        if (kxViewerInstance && kxViewerInstance->KXGetViewer()) {
            kxViewerInstance->terminateDesktopViewer();
            for (int i = 0; i < 6 && qorViewerInstance::getExistingKXGetViewer(); ++i)
                manageEventOnViewerThreadCallback();
            RecordingPage::get().waitForScript("window.quitBrowserAppIfSession()");
        }
        resetHost();
    }
    static void resetHost()
    {
        for (const auto& instance : qorViewerInstance::instances())
            qorViewerInstance::removeInstanceRef(instance);
        kxViewerInstance.reset();
        qorViewerInstance::mProofOpenSynch.afterClosingProof();
        qorViewerInstance::enableEverything();
        qorViewerInstance::sCallJavascriptV6Callback = nullptr;
        qorViewerInstance::sBrowserDownloadByIdCallback = nullptr;
        qorViewerInstance::sCallCalibratorFunctionCallback = nullptr;
        ApplicationServices::sViewerThreadEventsCallback = nullptr;
        kxEscapeKeyEvent(false);
        RecordingPage::get().clear();
    }
    // Passes of the main loop's hook.
    static void passes(int count)
    {
        for (int i = 0; i < count; ++i)
            manageEventOnViewerThreadCallback();
    }
};

} // namespace host_test
