// The shell's rules that need no display: command line, mail links, the load-error
// page, download names, window rectangles, timers, cache clearing and start without X.
#include "app/cefsimple.h"
#include "app/kxBrowserCache.h"
#include "foundation/HandyServices.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellPaths.h"
#include "app/qorQuitFlag.h"
#include "app/simple_app.h"
#include "app/simple_handler.h"
#include "support/testSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// Points every per-user and shared root into a temporary folder for one test.
class TempRoots {
public:
    TempRoots()
    {
        dir.pointFolders({"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR", "LUMIVANE_SHARED_DIR"});
        fs::create_directories(dir.path() / "Downloads");
    }
    ~TempRoots()
    {
        lumivane_test::unsetFolders({"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR", "LUMIVANE_SHARED_DIR"});
    }
    fs::path downloads() const { return dir.path() / "Downloads" / "Lumivane"; }
    TempDir dir;
};

std::vector<std::string> names(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(CommandLine, ArgumentsAreJoinedWithBlanksUnchanged)
{
    struct Case {
        std::vector<std::string> args;
        std::string joined;
    };
    const Case cases[] = {
        {{"lumivane-client"}, ""},
        {{"lumivane-client", "x y", "z"}, "x y z"},
        {{"lumivane-client", "kxclient://server/?proofID=12&user=a"}, "kxclient://server/?proofID=12&user=a"},
        {{"lumivane-client", "", "a"}, " a"},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (auto& a : c.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        EXPECT_EQ(kxJoinCommandLine(static_cast<int>(argv.size()), argv.data()), c.joined);
    }
}

TEST(CommandLine, TicketsAndPasswordsStayOutOfTheSessionLog)
{
    const struct {
        const char* link;
        const char* logged;
    } cases[] = {
        {"kxclient://s/?securityTicket=ABC123&proofID=7", "kxclient://s/?securityTicket=***&proofID=7"},
        {"kxclient:?server=s&password=pw&showBrowser=1", "kxclient:?server=s&password=***&showBrowser=1"},
        {"plain words", "plain words"},
        // A blank inside a secret does not end it.
        {"kxclient:?s&securityTicket=SECRET1 SECRET2&proofID=7", "kxclient:?s&securityTicket=***&proofID=7"},
        {"kxclient:?s&securityTicket=SECRET1 SECRET2", "kxclient:?s&securityTicket=***"},
        // A line break cannot forge a line of its own.
        {"kxclient:?s&proofID=7\n~2026-12-16 00:00:00: start: FORGED LINE",
         "kxclient:?s&proofID=7?~2026-12-16 00:00:00: start: FORGED LINE"},
        {"kxclient:?s\r\n\tx=1\x7f", "kxclient:?s???x=1?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxCommandLineForLog(c.link), c.logged) << c.link;
}

TEST(QuitFlag, QuitMessageLoopOnlyRaisesTheFlag)
{
    QORMustQuitSet(false);
    EXPECT_FALSE(QORMustQuit());
    CefQuitMessageLoop();
    EXPECT_TRUE(QORMustQuit());
    QORMustQuitSet(false);
}

TEST(Navigation, MailtoAddressesAreCleanedAndOthersPass)
{
    struct Case {
        const char* url;
        const char* mailto;
    };
    const Case cases[] = {
        {"mailto:ann@example.com/?subject=Proof", "mailto:ann@example.com?subject=Proof"},
        {"mailto:ann@example.com?subject=a/&body=b", "mailto:ann@example.com?subject=a&body=b"},
        {"http://mailto:ann@example.com", "mailto:ann@example.com"},
        {"https://mailto:ann@example.com/spa", "mailto:ann@example.com"},
        {"mailto:a/", "mailto:a/"}, // the last character is always kept
        {"https://server/ZevozOdidir/spa", ""},
        {"file:///tmp/mailto:x", ""},
        {"MAILTO:x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxMailtoAddress(c.url), c.mailto) << c.url;
}

// The page for a session whose server could not be reached tells the user in words: the
// server and the page asked for, that it did not answer, what to try; never the page's
// query (it holds the ticket), nor an error code (the log keeps that).
TEST(LoadError, UnansweredSessionPageSaysInWordsWhatHappenedAndWhatToTry)
{
    const std::string page =
        kxMakeUnansweredSessionPage("https://proofs.example.test:8443/ZevozOdidir/direct.html?jobID=1&t=SECRET<");
    for (const char* words : {"The proof server did not answer", "https://proofs.example.test:8443 did not answer",
                              "https://proofs.example.test:8443/ZevozOdidir/direct.html", "What to try",
                              "connected to the network", "administrator"})
        EXPECT_NE(page.find(words), std::string::npos) << words << "\n" << page;
    for (const char* absent : {"SECRET", "jobID", "(-"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent << "\n" << page;
    EXPECT_EQ(kxMakeUnansweredSessionPage("https://h/<b>").find("<b>"), std::string::npos);
}

TEST(LoadError, PageEscapesAddressAndTextAndTravelsAsBase64DataAddress)
{
    const std::string page = kxMakeLoadErrorPage("http://h/<script>&\"x\"", "Bad <b>", -105);
    EXPECT_EQ(page, "<html><body bgcolor=\"white\"><h2>Failed to load URL http://h/&lt;script&gt;&amp;&quot;x&quot; "
                    "with error Bad &lt;b&gt; (-105).</h2></body></html>");
    const std::string url = kxMakeLoadErrorDataUrl(page);
    const std::string prefix = "data:text/html;base64,";
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    const std::string encoded = url.substr(prefix.size());
    EXPECT_EQ(encoded.find_first_of("+/= "), std::string::npos); // URI-encoded
    gchar* unescaped = g_uri_unescape_string(encoded.c_str(), nullptr);
    gsize len = 0;
    guchar* bytes = g_base64_decode(unescaped, &len);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), len), page);
    g_free(bytes);
    g_free(unescaped);
}

TEST(Downloads, NamesStayInTheFolderAndNeverReplaceAFile)
{
    TempRoots roots;
    struct Case {
        const char* suggested;
        const char* saved;
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf"}, {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},    {"..\\..\\win.ini", "win.ini"},
        {"a\nb\x01.txt", "ab.txt"},   {"", "download"},
        {"..", "download"},           {"sub/", "download"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimpleHandler::GetDownloadPath(c.suggested), (roots.downloads() / c.saved).string()) << c.suggested;
    EXPECT_TRUE(fs::is_directory(roots.downloads()));

    std::ofstream(roots.downloads() / "report.pdf") << "first";
    EXPECT_EQ(SimpleHandler::GetDownloadPath("report.pdf"), (roots.downloads() / "report (1).pdf").string());
    std::ofstream(roots.downloads() / "report (1).pdf") << "second";
    EXPECT_EQ(SimpleHandler::GetDownloadPath("report.pdf"), (roots.downloads() / "report (2).pdf").string());
    std::ofstream(roots.downloads() / ".bashrc") << "x";
    EXPECT_EQ(SimpleHandler::GetDownloadPath(".bashrc"), (roots.downloads() / ".bashrc (1)").string());
    fs::create_symlink("/nonexistent", roots.downloads() / "link.txt");
    EXPECT_EQ(SimpleHandler::GetDownloadPath("link.txt"), (roots.downloads() / "link (1).txt").string());
}

TEST(Downloads, OnlyPagesOfTheSessionServerMayDownload)
{
    kxSetSessionServer("https://Proofs.Example.com:8443/ZevozOdidir/spa");
    struct Case {
        const char* page;
        bool allowed;
    };
    const Case cases[] = {
        {"https://proofs.example.com:8443/ZevozOdidir/direct.html", true},
        {"HTTPS://PROOFS.EXAMPLE.COM:8443", true},
        {"https://user@proofs.example.com:8443/x", true},
        {"https://proofs.example.com/x", false},
        {"http://proofs.example.com:8443/x", false},
        {"https://proofs.example.com.evil:8443/x", false},
        {"file:///tmp/x.htm", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxIsSessionServerPage(c.page), c.allowed) << c.page;
    EXPECT_EQ(kxUrlOrigin("http://h:80/a"), "http://h");
    kxSetSessionServer("");
    EXPECT_FALSE(kxIsSessionServerPage("https://proofs.example.com:8443/"));
}

TEST(WindowPosition, AcceptedWhenTheTopLeftAndAnotherCornerLieOnDisplays)
{
    const std::vector<kxDisplayRect> two = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1200}};
    struct Case {
        int x, y, w, h;
        bool ok;
        int hAfter;
    };
    const Case cases[] = {
        {100, 100, 1200, 750, true, 750},   {1000, 50, 1200, 800, true, 800}, // top-right on the second display
        {-50, 100, 1200, 750, false, 750},                                    // top-left on no display
        {2000, 0, 1200, 2000, true, 1050},                                    // too tall for a 1200-high display
        {100, 100, 1200, 1000, true, 930},                                    // the first display is 1080 high
        {5000, 100, 1200, 750, false, 750},
    };
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        EXPECT_EQ(kxCheckWindowPosition(two, c.x, c.y, w, h), c.ok) << c.x << "," << c.y;
        EXPECT_EQ(h, c.hAfter) << c.x << "," << c.y;
        EXPECT_EQ(w, c.w);
    }
}

TEST(WindowPosition, SavedLineRoundTripsAndAbsentOrEmptyFileGivesTheDefault)
{
    TempRoots roots;
    int x = 7, y = 8, w = 9, h = 10;
    EXPECT_FALSE(kxGetDefaultWindowPosition(x, y, w, h));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(h, 10);
    kxSaveDefaultWindowPosition(0, 10, 20, 1300, 800);
    const fs::path file = roots.dir.path() / "data" / "lumivane" / "KX Ovit Desktop" / "last_position.txt";
    EXPECT_EQ(lumivane_test::readFile(file), "0 10 20 1300 800\n");
    EXPECT_EQ(makeUserTempPath("last_position.txt"), file.string());
    std::ofstream(file, std::ios::trunc) << "";
    EXPECT_FALSE(kxGetDefaultWindowPosition(x, y, w, h));
    EXPECT_EQ(x, 7);
}

TEST(WindowPosition, MinimumSizeAppliesOnlyAboveScaleOne)
{
    struct Case {
        double scale;
        int w, h, wAfter, hAfter;
    };
    const Case cases[] = {
        {2.0, 2000, 1400, 2200, 1500}, {2.0, 2400, 1600, 2400, 1600}, {1.0, 800, 600, 800, 600},
        {0.5, 800, 600, 800, 600},     {1.5, 1650, 1125, 1650, 1125}, // exactly 1100 by 750 unscaled
    };
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        kxApplyMinimumWindowSize(c.scale, w, h);
        EXPECT_EQ(w, c.wAfter) << c.scale << " " << c.w;
        EXPECT_EQ(h, c.hAfter) << c.scale << " " << c.h;
    }
}

TEST(WindowPosition, StartRectangleIsTheDefaultWithoutASavedOne)
{
    TempRoots roots;
    const CefWindowInfo info = kxMakeMainWindowInfo(true, 1.0);
    EXPECT_EQ(info.window_name, "Lumivane Client");
    EXPECT_TRUE(info.hidden);
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, 1100);
    EXPECT_EQ(info.height, 750);
}

TEST(RunLoopTimer, FirstFiringIsTheIntervalInWholeSecondsButAtLeastOne)
{
    struct Case {
        int64_t interval, first;
    };
    const Case cases[] = {{500, 1000}, {0, 1000}, {1000, 1000}, {1500, 1000}, {2999, 2000}, {15000, 15000}};
    for (const auto& c : cases)
        EXPECT_EQ(qorTimer4Cef::firstFiringDelayMs(c.interval), c.first) << c.interval;
}

TEST(RunLoopTimer, ListKeepsCreationOrderAndLosesDestroyedTimers)
{
    ASSERT_TRUE(qorTimer4Cef::sTimers.empty());
    auto* a = new qorTimer4Cef(1, 500, nullptr, nullptr);
    auto* b = new qorTimer4Cef(2, 500, nullptr, nullptr);
    auto* c = new qorTimer4Cef(3, 500, nullptr, nullptr);
    EXPECT_EQ(qorTimer4Cef::sTimers, (std::vector<qorTimer4Cef*>{a, b, c}));
    delete b;
    EXPECT_EQ(qorTimer4Cef::sTimers, (std::vector<qorTimer4Cef*>{a, c}));
    layerTimerProc4Cef(12345, nullptr); // a firing of no live timer is ignored
    delete a;
    delete c;
    EXPECT_TRUE(qorTimer4Cef::sTimers.empty());
}

TEST(BrowserCache, DiskCacheIsInTheCacheRootAndSiteDataInThePerUserFolder)
{
    TempRoots roots;
    EXPECT_EQ(fs::path(kxGetCachePath()), roots.dir.path() / "cache" / "lumivane" / "kxClientcache");
    EXPECT_EQ(fs::path(kxGetBrowserDataPath()),
              roots.dir.path() / "data" / "lumivane" / "KX Ovit Desktop" / "kxClientcache");
    EXPECT_TRUE(fs::is_directory(kxGetCachePath()));
    EXPECT_TRUE(fs::is_directory(kxGetBrowserDataPath()));
}

// Both clearings act alike on the disk cache folder and on the site data folder, which
// held the disk cache before it moved to the cache root.
TEST(BrowserCache, LightClearingRemovesOnlyTheCacheFolder)
{
    TempRoots roots;
    for (const fs::path& folder : {fs::path(kxGetCachePath()), fs::path(kxGetBrowserDataPath())}) {
        fs::create_directories(folder / "Cache" / "WebKitCache");
        std::ofstream(folder / "Cache" / "WebKitCache" / "blob") << "x";
        fs::create_directories(folder / "Code Cache");
        std::ofstream(folder / "cookies.db") << "x";
    }
    kxClearBrowserCacheFilesOnly();
    for (const fs::path& folder : {fs::path(kxGetCachePath()), fs::path(kxGetBrowserDataPath())})
        EXPECT_EQ(names(folder), (std::vector<std::string>{"Code Cache", "cookies.db"})) << folder;
}

TEST(BrowserCache, FullClearingKeepsOtherFoldersWithTheirContents)
{
    TempRoots roots;
    for (const fs::path& folder : {fs::path(kxGetCachePath()), fs::path(kxGetBrowserDataPath())}) {
        fs::create_directories(folder / "Cache" / "x");
        fs::create_directories(folder / "Code Cache" / "js");
        fs::create_directories(folder / "storage" / "deep");
        std::ofstream(folder / "storage" / "deep" / "kept.txt") << "x";
        std::ofstream(folder / "top.db") << "x";
        std::ofstream(folder / "Local State") << "x";
    }
    kxClearBrowserCacheEx();
    for (const fs::path& folder : {fs::path(kxGetCachePath()), fs::path(kxGetBrowserDataPath())}) {
        EXPECT_EQ(names(folder), (std::vector<std::string>{"storage"})) << folder;
        EXPECT_TRUE(fs::exists(folder / "storage" / "deep" / "kept.txt")) << folder;
    }
}

TEST(BrowserCache, WorkFolderKeepsProfilesConfigsAndOtherFiles)
{
    TempRoots roots;
    const fs::path work = roots.dir.path() / "data" / "lumivane" / "RUV";
    for (const char* folder : {"Profiles/p", "Configs", "Images/x", "old.tif", "profiles"})
        fs::create_directories(work / folder);
    std::ofstream(work / "Profiles" / "p" / "kept.icc") << "x";
    for (const char* file : {"a.TIF", "b.txt", "c.xml", "d.Icc", "e.csv", "f.cie", "g.bin", "h", "i.tiff"})
        std::ofstream(work / file) << "x";
    kxClearCache();
    EXPECT_EQ(names(work), (std::vector<std::string>{"Configs", "Profiles", "c.xml", "h", "i.tiff"}));
    EXPECT_TRUE(fs::exists(work / "Profiles" / "p" / "kept.icc"));
}

TEST(BrowserCache, DownloadedImagesBelowTheCacheRootAreCleared)
{
    TempRoots roots;
    const fs::path downloaded = roots.dir.path() / "cache" / "lumivane" / "RUV";
    fs::create_directories(downloaded / "proofs.example" / "ProofImages" / "101" / "a.tiles" / "TIF");
    std::ofstream(downloaded / "proofs.example" / "ProofImages" / "101" / "a.tiles" / "ImageProperties.xml") << "x";
    EXPECT_EQ(commonFolders::getUserCacheTmpPath("proofs.example/ProofImages"),
              (downloaded / "proofs.example" / "ProofImages").string() + "/");
    kxClearCache();
    EXPECT_EQ(names(downloaded), std::vector<std::string>{});
}

TEST(BrowserCache, ListingHasOneLevelWithDotsAndMarksFolders)
{
    TempDir dir;
    fs::create_directories(dir.path() / "sub" / "inner");
    std::ofstream(dir.path() / "file.txt") << "x";
    std::map<std::string, std::string> seen;
    for (const auto& e : getEntriesForDirectoryAtPath4Cef(dir.str()))
        seen[e.at("filename")] = e.at("isDir");
    EXPECT_EQ(seen, (std::map<std::string, std::string>{
                        {".", "true"}, {"..", "true"}, {"file.txt", "false"}, {"sub", "true"}}));
    EXPECT_TRUE(getEntriesForDirectoryAtPath4Cef((dir.path() / "missing").string()).empty());
}

TEST(Program, ExitsWithOneWhenThereIsNoDisplay)
{
    TempRoots roots;
    const std::string client = (lumivane_test::binDir() / "lumivane-client").string();
    const auto r = lumivane_test::runProcess({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", client, "x"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("cannot start"), std::string::npos) << r.err;
}
