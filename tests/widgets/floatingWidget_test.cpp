// The floating widgets' opening by page name, their registry, the routing of the page's
// answers to the request that asked, the first data request handed to the main thread,
// and the registry's lock order against redraw requests from workers.
#include "app/coreFunctions.h"
#include "app/kxShellLinks.h"
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "app/runtime/qorRunFlags.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "support/testSupport.h"
#include "support/waitUntil.h"
#include "widgets/floatingWidget.h"
#include "widgets/widgetDesktopWindowLite.h"
#include "widgets/widgetTestFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using lumivane_test::kWaitLimit;
using lumivane_test::waitUntil;

// A widget that fetches no server data unless told to, and records what reaches it.
class probeWidget : public floatingWidget {
public:
    explicit probeWidget(std::shared_ptr<qorViewerInstance> instance) : floatingWidget(std::move(instance))
    {
        mWantsServerData = false;
    }
    void getAsyncData(bool firstQuery) override
    {
        mFirstQuery = firstQuery;
        askerThread = std::this_thread::get_id();
        tags.push_back(mRequests.nextTag(mParams.name));
    }
    void getAsyncDataReturn(const std::string& text) override { answers.push_back(text); }
    bool dispatchAction(const std::string& command, const std::vector<std::string>& args) override
    {
        if (command == "getAsyncDataReturn" && !args.empty()) {
            getAsyncDataReturn(Base64::decode(args.front()));
            return true;
        }
        return floatingWidget::dispatchAction(command, args);
    }
    bool isWidgetMaximized() override { return maximized; }

    bool maximized = false;
    std::thread::id askerThread;
    std::vector<std::string> tags;
    std::vector<std::string> answers;
};

using widget_test::instanceHost;

const char* const kPages[] = {"profiles", "colorsOnly", "papersOnly", "whitePoint", "displays", "info"};

class FloatingWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        mInstance = qorViewerInstance::createInstance("Viewer");
        for (const char* page : kPages)
            floatingWidget::registerWidget(page, [](std::shared_ptr<qorViewerInstance> instance) {
                return std::static_pointer_cast<floatingWidget>(std::make_shared<probeWidget>(std::move(instance)));
            });
        mSavedHost = kxLinks().host;
        mHost.instance = mInstance;
        kxLinks().host = &mHost;
    }
    void TearDown() override
    {
        for (const auto& widget : wizMan.widgets())
            widget->term();
        kxLinks().host = mSavedHost;
        DODizIdivaviv::sGetAsyncData = nullptr;
        DODizIdivaviv::sStartWidget = nullptr;
        qorViewerInstance::deleteInstanceById("Viewer");
    }
    std::shared_ptr<probeWidget> open(const std::string& page)
    {
        return std::dynamic_pointer_cast<probeWidget>(floatingWidget::startWidget(mInstance, page, 400, 300));
    }
    void runActions() { mInstance->performDelayedActionsMainThread(); }

    std::shared_ptr<qorViewerInstance> mInstance;
    instanceHost mHost;
    kxViewerHostLink* mSavedHost = nullptr;
};

TEST_F(FloatingWidgets, EachPageNameOpensItsWidgetUnderItsRegistryName)
{
    struct Row {
        const char* page;
        const char* name;
        int width, height;
        const char* title;
        const char* close;
    };
    const Row rows[] = {
        {"profiles", "profiles", 550, 600, "Profiles List", "CLOSE"},
        {"colorsOnly", "colors", 850, 700, "Colors List", "CLOSE"},
        {"papersOnly", "papers", 850, 700, "Papers List", "CLOSE"},
        {"whitePoint", "whitePoint", 850, 700, "White Point", "CLOSE"},
        {"displays", "displays", 700, 700, "Displays Calibration", "CLOSE"},
        {"info", "info", 250, 250, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        auto widget = open(row.page);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->mParams.name, row.name);
        EXPECT_EQ(widget->mParams.x, 400);
        EXPECT_EQ(widget->mParams.y, 300);
        EXPECT_EQ(widget->mParams.width, uiScaler::scaleResizing(row.width));
        EXPECT_EQ(widget->mParams.height, uiScaler::scaleResizing(row.height));
        EXPECT_EQ(widget->mMinimumWidth, widget->mParams.width);
        EXPECT_EQ(widget->mParams.title, row.title);
        EXPECT_EQ(widget->mParams.closeButtonLabel, row.close);
        ASSERT_NE(widget->layerMaster(), nullptr);
        EXPECT_EQ(widget->layerMaster()->mName, row.name);
        EXPECT_EQ(wizMan.findWidgetByName(row.name), widget);
    }
    EXPECT_EQ(wizMan.widgets().size(), std::size(rows));
}

TEST_F(FloatingWidgets, ANameThatIsNoPageNameOpensNothingAndStillClearsThePauseFlags)
{
    for (const char* name : {"colors", "Profiles", "papers", ""}) {
        SCOPED_TRACE(name);
        qorRunFlags::sPauseRendering = qorRunFlags::sPauseDownloading = true;
        qorRunFlags::sCancelMeasuring = qorRunFlags::sCancelEditing = true;
        EXPECT_EQ(floatingWidget::startWidget(mInstance, name, 0, 0), nullptr);
        EXPECT_FALSE(qorRunFlags::sPauseRendering);
        EXPECT_FALSE(qorRunFlags::sPauseDownloading);
        EXPECT_FALSE(qorRunFlags::sCancelMeasuring);
        EXPECT_FALSE(qorRunFlags::sCancelEditing);
    }
    EXPECT_TRUE(wizMan.widgets().empty());
}

TEST_F(FloatingWidgets, OpeningANameAgainClosesTheOpenWidgetOfThatName)
{
    auto first = open("colorsOnly");
    auto papers = open("papersOnly");
    ASSERT_NE(first, nullptr);
    auto firstMaster = first->layerMaster();
    std::weak_ptr<widgetDesktopWindowLite> firstWindow = first->window();
    ASSERT_FALSE(firstWindow.expired());
    auto second = open("colorsOnly");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(wizMan.findWidgetByName("colors"), second);
    EXPECT_EQ(wizMan.widgets().size(), 2u);
    // The first is unwired: its master is closed and no longer the instance's, and its
    // window (with its native window) is gone.
    EXPECT_TRUE(firstMaster->mClosing);
    EXPECT_TRUE(firstWindow.expired());
    EXPECT_EQ(first->window(), nullptr);
    EXPECT_EQ(mInstance->QORGetOverdrawObject(second->window().get()), second->layerMaster());
    // Actions for "colors" reach the new widget only.
    mInstance->addDelayedAction("getAsyncDataReturn(" + Base64::encode("x") + ")", "colors");
    runActions();
    EXPECT_TRUE(first->answers.empty());
    EXPECT_EQ(second->answers, std::vector<std::string>{"x"});
    EXPECT_EQ(wizMan.findWidgetByName("papers"), papers);
}

TEST_F(FloatingWidgets, TheRegistryFindsTheLastOfANameAndLeavesUnregisteredWidgetsAlone)
{
    auto older = open("colorsOnly");
    // Registered directly, as nothing else does: two of one name.
    auto later = std::make_shared<probeWidget>(mInstance);
    later->mParams.name = "colors";
    wizMan.addWidget(later);
    EXPECT_EQ(wizMan.findWidgetByName("colors"), later);
    EXPECT_EQ(wizMan.findWidgetByTarget(static_cast<QORImageViewGL*>(older->window().get())), older);
    EXPECT_EQ(wizMan.findWidgetByTarget(older.get()), nullptr);
    EXPECT_EQ(wizMan.findWidgetByTarget(nullptr), nullptr);
    EXPECT_EQ(wizMan.findWidgetByHandle(0), nullptr);
    wizMan.removeWidget(later);
    EXPECT_EQ(wizMan.findWidgetByName("colors"), older);

    // Never registered: removing it changes nothing and does not unwire it.
    // (It shares a registered widget's master, as a widget handed the viewer's master does.)
    auto papers = open("papersOnly");
    auto unregistered = std::make_shared<probeWidget>(mInstance);
    unregistered->mParams.name = "papers";
    unregistered->setMaster(papers->layerMaster());
    wizMan.removeWidget(unregistered);
    EXPECT_FALSE(papers->layerMaster()->mClosing);
    EXPECT_EQ(wizMan.findWidgetByName("papers"), papers);
    EXPECT_EQ(wizMan.widgets().size(), 2u);
}

TEST_F(FloatingWidgets, CloseWidgetClosesOnlyTheWidgetItNames)
{
    auto colors = open("colorsOnly");
    EXPECT_FALSE(colors->dispatchAction("closeWidget", {"papers"}));
    EXPECT_FALSE(colors->dispatchAction("closeWidget", {}));
    EXPECT_EQ(wizMan.findWidgetByName("colors"), colors);
    EXPECT_TRUE(colors->dispatchAction("closeWidget", {"colors"}));
    EXPECT_EQ(wizMan.findWidgetByName("colors"), nullptr);
}

TEST_F(FloatingWidgets, EscapeQueuesARestoreOnlyForAMaximisedWidget)
{
    auto plain = open("colorsOnly");
    auto big = open("papersOnly");
    big->maximized = true;
    wizMan.keyEvent(27);
    wizMan.keyEvent(27);
    wizMan.keyEvent('a');
    EXPECT_TRUE(plain->layerMaster()->queuedActions().empty());
    EXPECT_EQ(big->layerMaster()->queuedActions(), std::vector<std::string>{"restoreWidget()"});
}

TEST_F(FloatingWidgets, TheFirstDataRequestIsMadeOnTheMainThread)
{
    floatingWidget::installInServerClient();
    auto widget = open("colorsOnly");
    std::thread worker([widget] { DODizIdivaviv::sGetAsyncData(widget, true); });
    worker.join();
    EXPECT_TRUE(widget->tags.empty());
    runActions();
    ASSERT_EQ(widget->tags.size(), 1u);
    EXPECT_EQ(widget->askerThread, std::this_thread::get_id());
    EXPECT_TRUE(widget->mFirstQuery);
    // The page queueing the internal action itself asks for nothing.
    mInstance->addDelayedAction("firstDataRequest()", "colors");
    runActions();
    EXPECT_EQ(widget->tags.size(), 1u);
}

TEST_F(FloatingWidgets, AnswersReachTheWidgetThatAskedAndStaleOnesAreDropped)
{
    auto colors = open("colorsOnly");
    auto papers = open("papersOnly");
    // Both ask at once; the colour-library receiver serves both.
    colors->getAsyncData(true);
    papers->getAsyncData(true);
    ASSERT_EQ(colors->tags, std::vector<std::string>{"colors:1"});
    ASSERT_EQ(papers->tags, std::vector<std::string>{"papers:1"});
    gWidgetName = "papers"; // the last one to ask, as a single shared name would have it
    colorsWidget_getAsyncDataReturn("paper list", papers->tags[0].c_str());
    colorsWidget_getAsyncDataReturn("colour list", colors->tags[0].c_str());
    runActions();
    EXPECT_EQ(colors->answers, std::vector<std::string>{"colour list"});
    EXPECT_EQ(papers->answers, std::vector<std::string>{"paper list"});

    // Asked again before the first answer came: the late answer to the first is dropped.
    papers->answers.clear();
    papers->getAsyncData(false);
    papers->getAsyncData(false);
    colorsWidget_getAsyncDataReturn("stale", papers->tags[1].c_str());
    colorsWidget_getAsyncDataReturn("fresh", papers->tags[2].c_str());
    // Without a tag the answer goes to the receiver's widget and is taken.
    colorsWidget_getAsyncDataReturn("untagged", nullptr);
    runActions();
    EXPECT_EQ(papers->answers, (std::vector<std::string>{"fresh", "untagged"}));
}

TEST_F(FloatingWidgets, WidgetsOpenAndCloseWhileAWorkerAsksForRedraws)
{
    // The redraw path holds a master's redraw mutex while it looks the widget up in the
    // registry; closing must not hold the registry while it waits for that mutex.
    std::atomic<bool> done{false};
    std::atomic<int> requests{0};
    std::thread worker([&] {
        while (!done) {
            for (const auto& widget : wizMan.widgets())
                if (auto master = widget->layerMaster()) {
                    master->setNeedsDisplayOS();
                    ++requests;
                }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 50; ++i) {
        open(i % 2 ? "colorsOnly" : "papersOnly");
        open("info");
        if (auto widget = wizMan.findWidgetByName("info"))
            widget->term();
    }
    EXPECT_TRUE(waitUntil([&] { return requests > 0; }, kWaitLimit));
    done = true;
    worker.join();
    EXPECT_EQ(wizMan.widgets().size(), 2u);
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return in ? all.str() : std::string("<missing>");
}

TEST_F(FloatingWidgets, FinishedDownloadsLandInTheUsersFolderOrAreToldAsMissing)
{
    lumivane_test::TempDir root;
    root.pointFolders(
        {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "LUMIVANE_SHARED_DIR", "HOME"});
    const std::string page404 = "<html><head><title>404 Not Found</title></head></html>\n";
    const auto good = root.write("browser/good.icc", "acsp profile");
    const auto errorPage = root.write("browser/error.htm", page404);
    root.write("resources/assets/toolbar/missing_icon.jpg", "stock picture");
    std::vector<std::string> alerts;
    auto savedPresenter = OSXServices::setAlertPresenter(
        [&](const std::string& title, const std::string& message, const std::vector<std::string>&) {
            alerts.push_back(title + "|" + message);
            return 0;
        });
    auto widget = open("profiles");
    widget->mResourcesPath = (root.path() / "resources").string();

    struct Case {
        const char* name;
        const char* kind; // null: no download object
        std::string url;
        std::filesystem::path local;
        bool taken;
        std::string landed; // what the target holds afterwards; empty: nothing is written
        bool stillPending;
        const char* alert;
    };
    const Case cases[] = {
        {"no download object", nullptr, "https://srv/p/a.icc", good, false, "", true, nullptr},
        {"a kind it does not take", "file", "https://srv/p/b.icc", good, false, "", true, nullptr},
        {"a profile", "profile", "https://srv/p/c.icc", good, true, "acsp profile", false, nullptr},
        {"a profile that is an error page", "profile", "https://srv/p/d.icc", errorPage, false, "", true,
         "Problem Downloading|Source profile d.icc is missing on the server."},
        {"a profile the browser did not write", "profile", "https://srv/p/e.icc", root.path() / "browser/none", false,
         "", true, "Problem Downloading|Source profile e.icc"},
        {"an icon that is an error page", "icon", "https://srv/i/f.png", errorPage, true, "stock picture", false,
         nullptr},
        // Only the host and the file name make the target, each a plain folder entry.
        {"an address with '..' parts", "profile", "https://srv/../../g.icc", good, true, "acsp profile", false,
         nullptr},
        {"a host that climbs out of the folder", "profile", "https://../h.icc", good, false, "", false, nullptr},
        {"a file name that climbs out", "icon", "https://srv/i/..", good, false, "", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        {
            qorMutexLocker hold(widget->mPendingMutex);
            widget->mPendingDownloads.insert(c.url);
        }
        std::unique_ptr<qorBrowserDownloadObject> object;
        if (c.kind)
            object = std::make_unique<qorBrowserDownloadObjectWidget>(c.kind, widget, widget, c.url, "");
        EXPECT_EQ(widget->streamDownloadAsFile(object.get(), c.url, c.local.string()), c.taken);
        const std::string target = floatingWidget::downloadTargetFor(c.url);
        if (!c.landed.empty())
            EXPECT_EQ(fileText(target), c.landed);
        else if (!target.empty())
            EXPECT_FALSE(std::filesystem::exists(target));
        if (!target.empty())
            EXPECT_EQ(target.rfind(root.str(), 0), 0u) << target;
        EXPECT_EQ(widget->mPendingDownloads.count(c.url), c.stillPending ? 1u : 0u);
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].rfind(c.alert, 0), 0u) << alerts[0];
        } else {
            EXPECT_TRUE(alerts.empty());
        }
    }
    // Nothing was written beside the per-user folder.
    for (const char* name : {"g.icc", "h.icc", "home/h.icc"})
        EXPECT_FALSE(std::filesystem::exists(root.path() / name)) << name;
    OSXServices::setAlertPresenter(savedPresenter);
}

TEST_F(FloatingWidgets, ADownloadTheBrowserGaveUpOnIsNoLongerPending)
{
    floatingWidget::installInServerClient();
    auto widget = open("profiles");
    widget->mPendingDownloads.insert("https://srv/p/x.icc");
    qorBrowserDownloadObjectWidget object("profile", widget, widget, "https://srv/p/x.icc", "");
    EXPECT_TRUE(routeWidgetDownload(object, "https://srv/p/x.icc", "", false));
    EXPECT_TRUE(widget->mPendingDownloads.empty());
    widget->term();
    widget.reset();
    EXPECT_FALSE(routeWidgetDownload(object, "https://srv/p/x.icc", "", false)) << "the widget is gone";
}

TEST_F(FloatingWidgets, AWidgetWhoseDataNeverComesIsClosedWithAMessage)
{
    auto savedWait = floatingWidget::sDataWait;
    floatingWidget::sDataWait = std::chrono::milliseconds(0);
    floatingWidget::sStartLinkedCalls = [](const std::shared_ptr<floatingWidget>&) {}; // the page never answers
    for (const char* page : {"colorsOnly", "papersOnly"})
        floatingWidget::registerWidget(page, [](std::shared_ptr<qorViewerInstance> instance) {
            auto widget = std::make_shared<probeWidget>(std::move(instance));
            widget->mWantsServerData = true;
            return std::static_pointer_cast<floatingWidget>(widget);
        });
    std::vector<std::string> alerts;
    auto savedPresenter = OSXServices::setAlertPresenter(
        [&](const std::string& title, const std::string& message, const std::vector<std::string>&) {
            alerts.push_back(title + "|" + message);
            return 0;
        });
    auto silent = open("colorsOnly");
    auto answered = open("papersOnly");
    auto without = open("info"); // asks for nothing
    answered->show(true);        // its data came and it was shown
    EXPECT_FALSE(silent->isShown());

    floatingWidget::installInServerClient();
    gWidgetsLoopPass(false);
    EXPECT_EQ(wizMan.findWidgetByName("colors"), nullptr);
    EXPECT_EQ(wizMan.findWidgetByName("papers"), answered);
    EXPECT_EQ(wizMan.findWidgetByName("info"), without);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Colors List|\"Colors List\" was closed: the server did not send its data", 0), 0u)
        << alerts[0];
    gWidgetsLoopPass(false);
    EXPECT_EQ(alerts.size(), 1u);

    OSXServices::setAlertPresenter(savedPresenter);
    floatingWidget::sDataWait = savedWait;
    floatingWidget::sStartLinkedCalls = &DODizIdivaviv::startLinkedCalls;
}

} // namespace
