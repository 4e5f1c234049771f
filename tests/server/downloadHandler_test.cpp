// Download bookkeeping: ids and the registry with its suspension, the pending set that
// keeps a download from starting twice, placing tiles (with the placeholder for missing
// ones), profiles and plain files, and the actions run once a file is there.
#include "wsclientTestSupport.h"

#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "server/downloadHandler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace lumivane_test;
namespace fs = std::filesystem;

namespace {

// The browser callback is a plain function and cannot capture the fixture, so it reaches the
// running test's list through this pointer. SetUp points it at the fixture's own vector and
// TearDown sets it back to null.
std::vector<std::pair<std::string, std::string>>* gStarts = nullptr;

// Stands in for the browser: it notes the request as (object id, URL) and transfers nothing, so a
// test decides when and how each download ends. It uses gStarts unchecked and may be installed
// only while that pointer is set.
bool recordStart(const std::string& id, const std::string& url)
{
    gStarts->emplace_back(id, url);
    return true;
}

// A server's error reply that arrives as an ordinary file. The tile test expects it to be swapped
// for the placeholder, the profile test expects it to be refused.
const char* const kErrorPage = "<html><head><title>404 Not Found</title></head>\n<body>404 Not Found</body></html>\n";

// Gives each test a fresh fileDownloader working in a temporary folder, an empty registry and a
// recorded browser. The registry outlives a single test, so both SetUp and TearDown lift its
// suspension and empty it; objects left over would shift the indexes and counts the tests compare.
struct DownloadFixture : ::testing::Test {
    void SetUp() override
    {
        // Set before the callback is installed, since recordStart writes through it.
        gStarts = &starts;
        qorBrowserDownloadObject::sStartDownloadCallback = recordStart;
        downloader().suspended = false;
        downloader().clear();
        files->plainFileFolder = (dir.path() / "files").string();
        files->tilesFolder = (dir.path() / "tiles").string();
        // A tile's address is this base plus the part of its local path below tilesFolder:
        // tilesFolder/TIF/a.tif is requested as tileBaseURL/TIF/a.tif.
        files->tileBaseURL = "https://proof.example/ProofImages/101/sample.tiles";
        files->placeholderFolder = (dir.path() / "placeholder").string();
        fs::create_directories(files->placeholderFolder);
        dir.write("placeholder/missing_tile.tif", "PLACEHOLDER");
    }
    void TearDown() override
    {
        qorBrowserDownloadObject::sStartDownloadCallback = nullptr;
        downloader().suspended = false;
        downloader().clear();
        gStarts = nullptr;
    }
    // What the browser reports for a start: the registered object, handed to its owner.
    void deliver(size_t start, const std::string& downloadedPath)
    {
        // The argument is the position in starts, counted from 0 over the whole test; at() throws
        // if no such download was started.
        qorBrowserDownloadObject* object = downloader().findObjectById(starts.at(start).first);
        ASSERT_NE(object, nullptr);
        // The object refers to its owner weakly. Locking keeps the owner alive for the whole call
        // below, and a null result means it is already gone.
        auto owner = object->receivingDownloader.lock();
        ASSERT_NE(owner, nullptr);
        owner->streamDownloadAsFile(*object, object->URL, downloadedPath);
        // Comes last because the call above still reads the object and its URL. The pointer must
        // not be used after this.
        downloader().removeObject(object);
    }
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> starts;
    std::shared_ptr<fileDownloader> files = std::make_shared<fileDownloader>();
};

} // namespace

TEST(DownloadObjects, IdsCountFromMinusOne)
{
    // Run on its own (one test a process), this is the first object of the run.
    downloader().clear();
    auto first = std::make_unique<qorBrowserDownloadObject>("tile", std::weak_ptr<fileDownloader>(),
                                                            std::weak_ptr<fileDownloader>(), "u1", "");
    // A different object type with a different kind of owner, yet it takes the next id: both types
    // draw from one counter, which gives -1 and then 0.
    auto second = std::make_unique<qorBrowserDownloadObjectWidget>("icon", std::weak_ptr<floatingWidget>(),
                                                                   std::weak_ptr<floatingWidget>(), "u2", "");
    EXPECT_EQ(first->id, "-1");
    EXPECT_EQ(second->id, "0");
    EXPECT_EQ(second->family, "widget");
    EXPECT_EQ(first->family, "");
}

TEST_F(DownloadFixture, RegistryFindsByIdUntilRemoved)
{
    // startDownload takes over the unique_ptr and hands back a plain pointer for looking at the
    // object; the registry holds it until removeObject.
    qorBrowserDownloadObject* a = startDownload(std::make_unique<qorBrowserDownloadObject>(
        "file", std::weak_ptr<fileDownloader>(files), std::weak_ptr<fileDownloader>(files), "https://x/a", ""));
    qorBrowserDownloadObject* b = startDownload(std::make_unique<qorBrowserDownloadObject>(
        "file", std::weak_ptr<fileDownloader>(files), std::weak_ptr<fileDownloader>(files), "https://x/b", ""));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(a->startTime, 0);
    EXPECT_EQ(downloader().findObjectId(b), 0); // newest first
    EXPECT_EQ(downloader().findObjectId(a), 1);
    EXPECT_EQ(downloader().findObjectById(a->id), a);
    // Copied first, because the object must not be read through a once it has been removed.
    const std::string idA = a->id;
    downloader().removeObject(a);
    EXPECT_EQ(downloader().findObjectById(idA), nullptr);
    EXPECT_EQ(downloader().count(), 1u);

    // Without the browser's callback nothing is sent and the object stays registered.
    qorBrowserDownloadObject::sStartDownloadCallback = nullptr;
    qorBrowserDownloadObject* c = startDownload(std::make_unique<qorBrowserDownloadObject>(
        "file", std::weak_ptr<fileDownloader>(files), std::weak_ptr<fileDownloader>(files), "https://x/c", ""));
    // startDownload still returns the object here, so a non-null result does not prove that a
    // request went out; the start time left at 0 shows that none did.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->startTime, 0);
    EXPECT_EQ(starts.size(), 2u);
}

TEST_F(DownloadFixture, SuspendedRegistryKeepsNothing)
{
    downloader().suspended = true;
    testing::internal::CaptureStderr();
    // Null although the request was sent: the browser is asked, but the suspended registry does
    // not take the object, so a reply to this id would find nothing.
    qorBrowserDownloadObject* made = startDownload(std::make_unique<qorBrowserDownloadObject>(
        "tile", std::weak_ptr<fileDownloader>(files), std::weak_ptr<fileDownloader>(files), "https://x/t", ""));
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(starts.size(), 1u); // the browser was still asked
    // This lookup also produces the findObjectById message checked below, so it has to run before
    // the captured output is fetched.
    EXPECT_EQ(downloader().findObjectById(starts[0].first), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("downloader suspended...insertObject()\n"), std::string::npos);
    EXPECT_NE(err.find("downloader suspended...findObjectById()\n"), std::string::npos);
    downloader().suspended = false;
    // Repeated with the suspension lifted: a suspended lookup finds nothing in any case, and only
    // this one shows that the object was not stored rather than just hidden.
    EXPECT_EQ(downloader().findObjectById(starts[0].first), nullptr);
    EXPECT_EQ(downloader().count(), 0u);
}

TEST_F(DownloadFixture, SameTileOnceInFlight)
{
    const std::string tile = files->tilesFolder + "/TIF/L0_Q0_Y00000_X00000.tif";
    files->appendTileToDownload(tile);
    files->appendTileToDownload(tile);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].second, files->tileBaseURL + "/TIF/L0_Q0_Y00000_X00000.tif");
    EXPECT_EQ(files->countTilesDownloading(), 1u);
    // The object takes its family from the downloader that starts it; the fixture sets none, so
    // this is the value a new fileDownloader begins with.
    EXPECT_EQ(downloader().findObjectById(starts[0].first)->family, "layout");

    deliver(0, dir.write("browser/tmp1", "TILEDATA").string());
    EXPECT_EQ(readFile(tile), "TILEDATA");
    EXPECT_EQ(files->countTilesDownloading(), 0u);
    // The pending entry alone holds back a second request. Once delivery has cleared it, the same
    // tile is requested again even though its file is now on disk.
    files->appendTileToDownload(tile);
    EXPECT_EQ(starts.size(), 2u);
}

TEST_F(DownloadFixture, TilePlacement)
{
    const struct {
        std::string name, reply;
        bool replyExists;
        std::string placed; // "" = no tile placed
    } cases[] = {
        {"good.tif", "TILE", true, "TILE"},
        {"missing.tif", kErrorPage, true, "PLACEHOLDER"},
        {"failed.tif", "", false, ""},
    };
    for (const auto& c : cases) {
        const std::string tile = files->tilesFolder + "/TIF/" + c.name;
        files->appendTileToDownload(tile);
        // For the failed case this is a path that was never created, as when the browser reports a
        // download without leaving a file.
        const std::string reply =
            c.replyExists ? dir.write("browser/" + c.name, c.reply).string() : (dir.path() / "gone").string();
        std::string target;
        // True in all three cases, even when no tile was placed, so the result cannot be read as
        // "the tile is there". The target is filled in each time as well.
        EXPECT_TRUE(files->tileDownloaded(files->tileBaseURL + "/TIF/" + c.name, reply, true, &target));
        EXPECT_EQ(target, tile);
        if (c.placed.empty()) {
            EXPECT_FALSE(fs::exists(tile)) << c.name;
        } else {
            EXPECT_EQ(readFile(tile), c.placed) << c.name;
        }
        // However the download ended the tile must stop being pending, or it could not be
        // requested again.
        EXPECT_FALSE(files->isPending(tile)) << c.name;
    }
}

TEST_F(DownloadFixture, PlainFilesAndTheirActions)
{
    const std::string url = "https://proof.example/Spots/My%20Lib.xml";
    files->addFileActionOnDownload(url, "gatherPaperDefinitions()");
    files->addFileActionOnDownload(url, "somethingElse()"); // the first action stays
    EXPECT_EQ(files->findFileActionOnDownload(url), "gatherPaperDefinitions()");
    // Looked up with a plain blank although it was stored with "%20": both spellings lead to the
    // same action.
    EXPECT_EQ(files->findFileActionOnDownload("https://proof.example/Spots/My Lib.xml"), "gatherPaperDefinitions()");

    files->appendFileToDownload(url);
    files->appendFileToDownload(url);
    ASSERT_EQ(starts.size(), 1u);
    // The pending entry is the local path, the plain file folder plus the last part of the
    // address, with "%20" left as it is.
    EXPECT_TRUE(files->isPending(files->plainFileFolder + "/My%20Lib.xml"));
    // It could not be fetched: the pending entry (blank as "%20") and the action go.
    files->fileNotDownloaded("https://proof.example/Spots/My Lib.xml");
    // Plain files are counted here too, in spite of the method's name.
    EXPECT_EQ(files->countTilesDownloading(), 0u);
    EXPECT_EQ(files->findFileActionOnDownload(url), "");

    files->appendFileToDownload("https://proof.example/Spots/manifest.xml");
    // Index 1, because the repeated request for My%20Lib.xml added no start: starts[0] is that
    // file and starts[1] the manifest.
    deliver(1, dir.write("browser/m", "<manifest/>").string());
    EXPECT_EQ(readFile(files->plainFileFolder + "/manifest.xml"), "<manifest/>");
    EXPECT_EQ(files->countTilesDownloading(), 0u);

    // A given local path is where the file goes.
    std::string target = (dir.path() / "elsewhere.xml").string();
    // The target is passed by reference and is not empty, so it takes precedence over
    // plainFileFolder. No request was made for this address; the call works without a pending
    // entry.
    files->fileDownloaded("https://proof.example/x.xml", dir.write("browser/x", "X").string(), target, true);
    EXPECT_EQ(readFile(target), "X");
}

TEST_F(DownloadFixture, ProfilesGoToTheHostsFolder)
{
    const std::string url = "https://proof.example/Profiles/2.icc";
    files->appendProfileToDownload(url);
    files->appendProfileToDownload(url);
    EXPECT_EQ(starts.size(), 1u);
    // An error page counts as a failed profile. Unlike a tile it gets no placeholder, and the
    // pending entry is dropped all the same.
    EXPECT_FALSE(files->profileDownloaded(url, dir.write("browser/err", kErrorPage).string(), true));
    EXPECT_FALSE(files->isPending(url));
    EXPECT_FALSE(files->profileDownloaded(url, (dir.path() / "none").string(), true));
    // Succeeds after two failures for the same address and with nothing pending any more, so an
    // earlier failure does not block a later reply.
    EXPECT_TRUE(files->profileDownloaded(url, dir.write("browser/p", "ICCDATA").string(), true));
    bool found = false;
    // The test program's private per-user folder (see the suite's folder set-up).
    const fs::path userRoot = folderRootPath(FolderRoot::userApplicationSupport);
    // Searches the whole tree and checks just the last two parts of the path, the host folder and
    // the file name, so the folders in between may change without breaking the test.
    for (const auto& entry : fs::recursive_directory_iterator(userRoot))
        if (entry.path().filename() == "2.icc" && entry.path().parent_path().filename() == "proof.example")
            found = readFile(entry.path()) == "ICCDATA";
    EXPECT_TRUE(found);
}

// A copy into the cache that ends half-way (the process killed while the source still
// streams in) leaves the target as it was, the old tile or none; the same copy let to finish
// leaves it whole. The source is a pipe, so the copy is held in the middle for certain.
TEST_F(DownloadFixture, ACopyCutShortLeavesTheOldTileOrNoneNeverPartOfTheNewOne)
{
    // 2 MiB, far more than a pipe normally buffers, so the parent's write can return only after
    // the child has read most of it.
    const std::string half(2 * 1048576, 'h');
    for (const bool killed : {true, false})
        for (const char* old : {"", "OLD TILE"}) {
            // An empty string stands for "no old tile", which is why *old, its first character,
            // serves as the condition throughout the loop.
            SCOPED_TRACE(std::string(killed ? "killed" : "finished") + (*old ? ", over an old tile" : ", no old tile"));
            const fs::path folder = dir.path() / "cache";
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path target = folder / "0_0.tif", source = dir.path() / "source.pipe";
            // mkfifo fails if the name exists, and the previous round left its pipe behind.
            fs::remove(source);
            ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
            if (*old)
                dir.write("cache/0_0.tif", old);

            const pid_t child = fork();
            ASSERT_GE(child, 0);
            // The child leaves with _exit so that it neither runs the parent's exit handlers nor
            // writes out buffered test output a second time. The copy's result travels back as
            // exit status 0 or 1.
            if (child == 0)
                _exit(fileDownloader::copyFile(target.string(), source.string()) ? 0 : 1);
            // Opening a pipe for writing blocks until a reader has opened it, so the child is
            // inside copyFile once this returns.
            const int pipe = open(source.c_str(), O_WRONLY);
            ASSERT_GE(pipe, 0);
            ASSERT_EQ(write(pipe, half.data(), half.size()), ssize_t(half.size()));
            // The first half has reached a file the child writes in the folder (named or not
            // yet named): the copy is under way.
            const fs::path descriptors = "/proc/" + std::to_string(child) + "/fd";
            // Goes through the child's open descriptors in /proc, so it needs Linux. It asks for 1
            // MiB of the 2 MiB sent, which leaves room for bytes still in the pipe or in a buffer
            // of the child.
            const auto copied = [&] {
                // The child may open or close descriptors during the walk; with an error code a
                // vanished entry is passed over instead of throwing.
                std::error_code error;
                for (const auto& entry : fs::directory_iterator(descriptors, error)) {
                    const std::string target = fs::read_symlink(entry.path(), error).string();
                    struct stat info {};
                    // rfind with position 0 is a prefix test. stat goes through the /proc entry
                    // and not through the link's text, so it reaches the open file even when that
                    // has no name in the folder.
                    if (!error && target.rfind(folder.string() + "/", 0) == 0 &&
                        stat(entry.path().c_str(), &info) == 0 && info.st_size >= 1048576)
                        return true;
                }
                return false;
            };
            ASSERT_TRUE(waitUntil(copied, kWaitLimit));
            if (killed) {
                // SIGKILL cannot be caught, so the child gets no chance to tidy up. The target
                // must be right from the order of the copy's steps alone.
                kill(child, SIGKILL);
            } else {
                ASSERT_EQ(write(pipe, half.data(), half.size()), ssize_t(half.size()));
            }
            // Closing the only write end is what gives the child its end of file; left open, the
            // finished case would wait in waitpid for good.
            close(pipe);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            if (killed) {
                EXPECT_TRUE(WIFSIGNALED(status));
                // No old tile means no target at all, so a cut-off copy must not show up under the
                // final name.
                EXPECT_EQ(fs::exists(target), *old != 0);
                if (*old)
                    EXPECT_EQ(readFile(target), old);
            } else {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                EXPECT_EQ(readFile(target), half + half);
            }
        }
}

TEST_F(DownloadFixture, CopyAndClear)
{
    const std::string path = dir.write("same.bin", "S").string();
    // Source and target are the same file: reported as success.
    EXPECT_TRUE(fileDownloader::copyFile(path, path));
    EXPECT_FALSE(fileDownloader::copyFile((dir.path() / "t").string(), (dir.path() / "missing").string()));
    // copyFile does not create missing folders; the caller has to make them first.
    EXPECT_FALSE(fileDownloader::copyFile((dir.path() / "no/such/folder/t").string(), path));
    // Three whole MiB and five bytes more, so a tail lost at the end of the copy would show in the
    // comparison.
    const std::string big(3 * 1048576 + 5, 'b');
    EXPECT_TRUE(fileDownloader::copyFile((dir.path() / "big.out").string(), dir.write("big.in", big).string()));
    EXPECT_EQ(readFile(dir.path() / "big.out"), big);

    files->appendTileToDownload(files->tilesFolder + "/TIF/a.tif");
    files->appendProfileToDownload("https://x/p.icc");
    // One tile and one profile: both kinds share this count, and clearFilesToDownload drops both.
    EXPECT_EQ(files->countTilesDownloading(), 2u);
    files->clearFilesToDownload();
    EXPECT_EQ(files->countTilesDownloading(), 0u);

    fs::create_directories(files->tilesFolder + "/TIF");
    dir.write("tiles/TIF/x.tif", "x");
    testing::internal::CaptureStderr();
    files->clearTIFFFolder();
    // Compared as a whole, so any other line on stderr during the call fails the test too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "deleteFolderAtPath:" + files->tilesFolder + "/TIF\n");
    EXPECT_FALSE(fs::exists(files->tilesFolder + "/TIF"));
}

TEST_F(DownloadFixture, ResultOfAGoneDownloaderFindsNoOwner)
{
    auto temporary = std::make_shared<fileDownloader>();
    temporary->family = "renderer";
    temporary->appendFileToDownload("https://x/f.txt");
    qorBrowserDownloadObject* object = downloader().findObjectById(starts.at(0).first);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->family, "renderer");
    // Drops the last strong reference. The registered object refers to its downloader weakly and
    // so does not keep it alive.
    temporary.reset();
    EXPECT_EQ(object->receivingDownloader.lock(), nullptr);
    // The object outlives its owner in the registry and has to be taken out explicitly.
    downloader().removeObject(object);
    EXPECT_EQ(downloader().count(), 0u);
}

// Local paths made of server text (the host and file name of a profile address, the parts
// of a folder below the temporary folder) never lead outside the user's temporary folder.
TEST_F(DownloadFixture, PathsFromServerTextStayInTheTemporaryFolder)
{
    const std::string root = commonFolders::getUserTmpPath(std::string(), false);
    struct {
        const char* url;
        bool kept;
    } profiles[] = {
        {"https://proof.example/Profiles/2.icc", true},
        {"https://proof.example:8443/Profiles/My%20Profile.icc", true},
        {"https://proof.example/Profiles/..", false},
        {"https://proof.example/Profiles/.", false},
        {"https://../Profiles/2.icc", false},
        {"https://./Profiles/2.icc", false},
        {"https:///Profiles/2.icc", false},
        {"https://proof.example/Profiles/", false},
        {"https://a\\..\\b/Profiles/2.icc", true}, // read as host "a": still inside
        {"ftp://x/2.icc", true},                   // kept in the "localhost" folder
    };
    for (const auto& p : profiles) {
        SCOPED_TRACE(p.url);
        const std::string local = localProfilePathFor(p.url, false);
        // An empty path is how a refused address is reported, so callers must test for it before
        // using the result.
        EXPECT_EQ(!local.empty(), p.kept);
        if (!local.empty()) {
            EXPECT_EQ(local.compare(0, root.size(), root), 0);
            // The prefix test alone is not enough: root + "/../x" also begins with root but lies
            // outside it.
            EXPECT_EQ(local.find("/../"), std::string::npos);
        }
        // A refused address is reported like a profile missing on the server.
        EXPECT_EQ(files->profileDownloaded(p.url, dir.write("browser/p", "ICC").string(), true), p.kept);
    }
    // The local path is the host plus the file name, with the blank written as "%20"; the Profiles
    // folder of the address is left out.
    EXPECT_EQ(localProfilePathFor("https://proof.example/Profiles/a b.icc", true),
              commonFolders::getUserTmpPath(std::string("proof.example/a%20b.icc"), true));

    // The path is taken or refused as a whole, not repaired: an empty, "." or ".." part, a leading
    // slash or nothing at all refuses it, while a single slash at the end is allowed. Backslashes
    // do not hide a "..", as the last row shows.
    struct {
        const char* relative;
        bool kept;
    } folders[] = {
        {"proof.example/ProofImages/101/a.tiles", true},
        {"proof.example/ProofImages/", true},
        {"proof.example/../../etc", false},
        {"/etc/passwd", false},
        {"proof.example//a", false},
        {"", false},
        {"proof.example/./a", false},
        {"a\\..\\..\\b", false},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.relative);
        const std::string path = userTmpPathFromServerText(f.relative, false);
        EXPECT_EQ(!path.empty(), f.kept);
        if (!path.empty()) {
            EXPECT_EQ(path.compare(0, root.size(), root), 0);
        }
    }
}

// The description files: a download to the given path when missing (or forced), the
// owner's completion at once when already there.
TEST_F(DownloadFixture, SpecialFilesAreFetchedOnlyWhenMissing)
{
    // Logs each completion before passing it on to the real method. The accept flag tells the two
    // routes apart: true for a file the browser delivered, false for one that was already in
    // place.
    struct Recorder : fileDownloader {
        std::vector<std::string> completed;
        bool fileDownloaded(const std::string& url, const std::string& downloadedPath, std::string& target,
                            bool accept) override
        {
            completed.push_back(url + " -> " + target + (accept ? " (copied)" : " (local)"));
            return fileDownloader::fileDownloaded(url, downloadedPath, target, accept);
        }
    };
    auto owner = std::make_shared<Recorder>();
    owner->plainFileFolder = (dir.path() / "image/clone/").string();
    const std::string remote = "https://proof.example/ProofImages/101/a.tiles/clone//ImageProperties.xml";
    const std::string local = (dir.path() / "image/clone/ImageProperties.xml").string();

    // The result tells whether a download was started. False therefore covers several cases:
    // already in flight, already on disk, or no owner.
    EXPECT_TRUE(checkSpecialFileDownload(owner, remote, local, "applyProperties()", false));
    EXPECT_FALSE(checkSpecialFileDownload(owner, remote, local, "", false)) << "in flight already";
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].second.rfind(remote + "?cacheDefeat=", 0), 0u);
    // "?cacheDefeat=" is 13 characters long, so this checks that some value follows it.
    EXPECT_GT(starts[0].second.size(), remote.size() + 13);
    EXPECT_TRUE(fs::is_directory(dir.path() / "image/clone")) << "the folder is made before the download";
    EXPECT_TRUE(owner->isPending(local));
    // The action is found under the local path here, whereas the plain file test looks it up by
    // address.
    EXPECT_EQ(owner->findFileActionOnDownload(local), "applyProperties()");
    EXPECT_TRUE(owner->completed.empty());

    deliver(0, dir.write("browser/props", "<IMAGEPROPERTIES/>").string());
    EXPECT_EQ(readFile(local), "<IMAGEPROPERTIES/>");
    EXPECT_FALSE(owner->isPending(local));

    // Already there: no download, the completion at once; forced: fetched again.
    EXPECT_FALSE(checkSpecialFileDownload(owner, remote, local, "", false));
    // Two entries: the first from the delivery above, the second made during the call itself
    // because the file was found on disk.
    ASSERT_EQ(owner->completed.size(), 2u);
    EXPECT_EQ(owner->completed[1], remote + " -> " + local + " (local)");
    EXPECT_EQ(starts.size(), 1u);
    // Nothing is pending after the delivery, so forcing has just the existing file to override.
    EXPECT_TRUE(checkSpecialFileDownload(owner, remote, local, "", true));
    EXPECT_EQ(starts.size(), 2u);
    // Without an owner nothing is started, even when forced.
    EXPECT_FALSE(checkSpecialFileDownload(nullptr, remote, local, "", true));
}
