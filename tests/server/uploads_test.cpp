// Chunked uploads: chunk counts and texts, progress, the known-profile shortcut, and the
// widget hearing of every way an upload can stop.
#include "wsclientTestSupport.h"

#include "foundation/Base64.h"
#include "foundation/MiscServices.h"
#include "foundation/OSXServices.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace lumivane_test;

namespace {

// What the widget callbacks heard, in order.
struct Heard {
    std::vector<int> progress;
    std::vector<std::string> done;
    std::vector<std::string> failed;
    int profileID = 0;
    std::string md5;
    const floatingWidget* widget = nullptr;
};
Heard* gHeard = nullptr;

void onProgress(const std::shared_ptr<floatingWidget>& w, int percent)
{
    gHeard->progress.push_back(percent);
    gHeard->widget = w.get();
}
void onProfile(const std::shared_ptr<floatingWidget>& w, const std::string& path, int id, const std::string& md5)
{
    gHeard->done.push_back(path);
    gHeard->profileID = id;
    gHeard->md5 = md5;
    gHeard->widget = w.get();
}
void onFile(const std::shared_ptr<floatingWidget>& w, const std::string& path)
{
    gHeard->done.push_back(path);
    gHeard->widget = w.get();
}
void onFailure(const std::shared_ptr<floatingWidget>& w, const std::string& path)
{
    gHeard->failed.push_back(path);
    gHeard->widget = w.get();
}

// The value of a quoted argument of a program, unescaped only as far as chunk texts need.
std::string quotedArgument(const std::string& program, const std::string& name)
{
    const std::string key = name + ":'";
    const size_t at = program.find(key);
    if (at == std::string::npos)
        return "<none>";
    const size_t end = program.find('\'', at + key.size());
    return program.substr(at + key.size(), end - at - key.size());
}

std::string bytes(size_t n, char seed = 0)
{
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xff);
    return b;
}

struct UploadFixture : ::testing::Test {
    void SetUp() override
    {
        resetClient(instance);
        gHeard = &heard;
        previousAlert = OSXServices::setAlertPresenter(
            [this](const std::string& title, const std::string& message, const std::vector<std::string>&) {
                boxes.push_back(title + "|" + message);
                return 1;
            });
    }
    void TearDown() override
    {
        OSXServices::setAlertPresenter(previousAlert);
        uploadFile::sDigestFor = &MiscServices::getMD5DigestFor;
        resetClient(nullptr);
        gHeard = nullptr;
    }
    std::shared_ptr<RecordingInstance> instance = std::make_shared<RecordingInstance>();
    std::shared_ptr<floatingWidget> widget = std::make_shared<floatingWidget>("profiles");
    Heard heard;
    TempDir dir;
    std::vector<std::string> boxes;
    OSXServices::AlertPresenter previousAlert;
};

} // namespace

TEST(UploadRecord, ChunkCountsAndTexts)
{
    TempDir dir;
    const struct {
        size_t size;
        int chunks;
    } cases[] = {{1, 1}, {2560000, 1}, {2560001, 2}, {5120000, 2}, {5120001, 3}};
    for (const auto& c : cases) {
        const std::string content = bytes(c.size);
        const std::string path = dir.write("f.bin", content).string();
        uploadColorFile u;
        ASSERT_TRUE(u.setFilePath(path)) << c.size;
        EXPECT_EQ(u.chunkCount, c.chunks) << c.size;
        EXPECT_EQ(u.fileSize, static_cast<int>(c.size));
        EXPECT_TRUE(u.inProgress);
        std::string joined;
        for (int i = 0; i < c.chunks; ++i) {
            u.currentChunk = i;
            const std::string chunk = u.nextChunk();
            if (i + 1 < c.chunks) {
                EXPECT_EQ(chunk.size(), 3413336u);
            }
            joined += Base64::decode(chunk);
        }
        EXPECT_EQ(joined, content) << c.size;
    }
    uploadColorFile none;
    EXPECT_FALSE(none.setFilePath(dir.write("empty.bin", "").string()));
    EXPECT_FALSE(none.setFilePath((dir.path() / "missing.bin").string()));
    EXPECT_FALSE(none.inProgress);
    EXPECT_TRUE(none.filePath.empty());
}

TEST_F(UploadFixture, ProfileOfTwoChunks)
{
    const std::string content = bytes(2560001, 7);
    const std::string path = dir.write("My Profile.icc", content).string();
    DODizIdivaviv::wsUploadProfile(path, onProfile, onProgress, widget, onFailure);
    const std::string md5 = MiscServices::getMD5DigestFor(path, true);
    ASSERT_EQ(md5.size(), 32u);
    ASSERT_EQ(instance->scriptCount(), 1u);
    EXPECT_NE(instance->lastScript().find("proxy.S_APIGetProfileIDV6({MD5Hex:'" + md5 + "'},true,"), std::string::npos)
        << instance->lastScript();

    DODizIdivaviv::wsGetProfileIDFromMD5Returned(0);
    EXPECT_NE(instance->lastScript().find("proxy.S_APIAddProfileRecordV6({profileName:'My Profile',MD5Hex:'" + md5 +
                                          "',securityTicket:ticket},true,"),
              std::string::npos)
        << instance->lastScript();

    kxGetClientState().setSecurityTicket("STORED"); // the chunk call still takes the page's ticket
    DODizIdivaviv::wsAddProfileRecordReturned(77);
    std::string first = instance->lastScript();
    EXPECT_NE(first.find("proxy.S_APIUploadProfileChunkV6({profileID:'77',chunk64:'"), std::string::npos);
    EXPECT_NE(first.find("',current:0,total:2,securityTicket:ticket},true,"), std::string::npos);
    EXPECT_EQ(Base64::decode(quotedArgument(first, "chunk64")), content.substr(0, 2560000));

    DODizIdivaviv::wsProfileChunkUploadedToServer(0);
    std::string second = instance->lastScript();
    EXPECT_NE(second.find("',current:1,total:2,securityTicket:ticket},true,"), std::string::npos);
    EXPECT_EQ(Base64::decode(quotedArgument(second, "chunk64")), content.substr(2560000));
    EXPECT_TRUE(heard.done.empty());

    DODizIdivaviv::wsProfileChunkUploadedToServer(1);
    EXPECT_EQ(heard.progress, (std::vector<int>{50, 100}));
    EXPECT_EQ(heard.done, std::vector<std::string>{path});
    EXPECT_EQ(heard.profileID, 77);
    EXPECT_EQ(heard.md5, md5);
    EXPECT_EQ(heard.widget, widget.get());
    EXPECT_FALSE(DODizIdivaviv::mProfileUpload.inProgress);
    EXPECT_EQ(DODizIdivaviv::mProfileUpload.widget, nullptr);
    EXPECT_EQ(instance->scriptCount(), 4u);
    EXPECT_TRUE(heard.failed.empty());
}

TEST_F(UploadFixture, KnownProfileSendsNoChunk)
{
    const std::string path = dir.write("known.icc", bytes(1000)).string();
    DODizIdivaviv::wsUploadProfile(path, onProfile, onProgress, widget);
    DODizIdivaviv::wsGetProfileIDFromMD5Returned(12);
    EXPECT_EQ(instance->scriptCount(), 1u);
    EXPECT_EQ(heard.done, std::vector<std::string>{path});
    EXPECT_EQ(heard.profileID, 12);
    EXPECT_TRUE(heard.progress.empty());
    EXPECT_EQ(DODizIdivaviv::mProfileUpload.widget, nullptr);
}

TEST_F(UploadFixture, ProfileStartsOnlyWithAFileAndItsDigest)
{
    const std::string empty = dir.write("empty.icc", "").string();
    const std::string missing = (dir.path() / "missing.icc").string();
    DODizIdivaviv::wsUploadProfile(empty, onProfile, onProgress, widget, onFailure);
    DODizIdivaviv::wsUploadProfile(missing, onProfile, onProgress, widget, onFailure);
    uploadFile::sDigestFor = [](const std::string&, bool) { return std::string(); };
    const std::string noDigest = dir.write("nodigest.icc", "abc").string();
    DODizIdivaviv::wsUploadProfile(noDigest, onProfile, onProgress, widget, onFailure);
    EXPECT_EQ(instance->scriptCount(), 0u);
    EXPECT_FALSE(DODizIdivaviv::mProfileUpload.inProgress);
    EXPECT_TRUE(heard.done.empty());
    // Each file that cannot be sent ends its upload at once, so that the owner's queue
    // does not wait for an answer that never comes.
    EXPECT_EQ(heard.failed, (std::vector<std::string>{empty, missing, noDigest}));
    EXPECT_EQ(DODizIdivaviv::mProfileUpload.widget, nullptr);
}

TEST_F(UploadFixture, RefusedProfileRecordTellsTheUserAndTheWidget)
{
    const std::string path = dir.write("p.icc", bytes(10)).string();
    DODizIdivaviv::wsUploadProfile(path, onProfile, onProgress, widget, onFailure);
    DODizIdivaviv::wsGetProfileIDFromMD5Returned(0);
    DODizIdivaviv::wsAddProfileRecordReturned(-1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Lumivane|Profile upload failed"});
    EXPECT_EQ(heard.failed, std::vector<std::string>{path});
    EXPECT_EQ(heard.widget, widget.get());
    EXPECT_FALSE(DODizIdivaviv::mProfileUpload.inProgress);
    EXPECT_EQ(instance->scriptCount(), 2u);
}

TEST_F(UploadFixture, ColourFileUpload)
{
    const std::string content = bytes(2560001, 3);
    const std::string path = dir.write("Spots 'A'.xml", content).string();
    kxGetClientState().setSecurityTicket("TK");
    DODizIdivaviv::wsUploadColorFile(path, "Lib 'One'", true, onFile, onProgress, widget, onFailure);
    ASSERT_EQ(instance->scriptCount(), 1u);
    EXPECT_NE(instance->lastScript().find("proxy.S_APIUploadColorFileChunk({filename:'Spots \\'A\\'.xml',chunk64:'"),
              std::string::npos);
    EXPECT_NE(instance->lastScript().find("',current:0,total:2,securityTicket:'TK'},true,"), std::string::npos);
    DODizIdivaviv::wsColorFileChunkUploadedToServer(0);
    EXPECT_NE(instance->lastScript().find("',current:1,total:2,"), std::string::npos);
    DODizIdivaviv::wsColorFileChunkUploadedToServer(0);
    EXPECT_NE(
        instance->lastScript().find("proxy.S_APIImportColorLibrary({filePath:'Spots \\'A\\'.xml',libraryName:'Lib "
                                    "\\'One\\'',isPaper:true,securityTicket:'TK'},true,"),
        std::string::npos)
        << instance->lastScript();
    EXPECT_TRUE(heard.done.empty());
    DODizIdivaviv::wsColorFileUploadedToServer();
    EXPECT_EQ(heard.progress, (std::vector<int>{50, 100}));
    EXPECT_EQ(heard.done, std::vector<std::string>{path});
    EXPECT_EQ(DODizIdivaviv::mColorUpload.widget, nullptr);
}

TEST_F(UploadFixture, SubstrateFileUpload)
{
    const std::string path = dir.write("paper.cxf", bytes(100)).string();
    DODizIdivaviv::wsUploadSubstrateFile(path, "Matte", 4, onFile, nullptr, widget, onFailure);
    EXPECT_NE(instance->lastScript().find("proxy.S_APIUploadSubstrateFileChunk({filename:'paper.cxf',chunk64:'"),
              std::string::npos);
    EXPECT_NE(instance->lastScript().find("',current:0,total:1,securityTicket:ticket},true,"), std::string::npos);
    DODizIdivaviv::wsSubstrateFileChunkUploadedToServer(0);
    EXPECT_NE(instance->lastScript().find("proxy.S_APIImportSubstrate({filePath:'paper.cxf',substrateName:'Matte',"
                                          "companyId:'4',securityTicket:ticket},true,"),
              std::string::npos);
    DODizIdivaviv::wsSubstrateFileUploadedToServer();
    EXPECT_EQ(heard.done, std::vector<std::string>{path});
}

// A file that goes away between two chunks: nothing more is sent, and the widget hears.
TEST_F(UploadFixture, ReadFailureSendsNothingAndTellsTheWidget)
{
    const struct {
        std::string kind;
        std::function<void(const std::string&)> start;
        std::function<void()> acknowledge;
        std::function<const uploadFile&()> record;
    } cases[] = {
        {"profile",
         [this](const std::string& p) {
             DODizIdivaviv::wsUploadProfile(p, onProfile, onProgress, widget, onFailure);
             DODizIdivaviv::wsGetProfileIDFromMD5Returned(0);
             DODizIdivaviv::wsAddProfileRecordReturned(5);
         },
         [] { DODizIdivaviv::wsProfileChunkUploadedToServer(0); },
         []() -> const uploadFile& { return DODizIdivaviv::mProfileUpload; }},
        {"colour",
         [this](const std::string& p) {
             DODizIdivaviv::wsUploadColorFile(p, "L", false, onFile, onProgress, widget, onFailure);
         },
         [] { DODizIdivaviv::wsColorFileChunkUploadedToServer(0); },
         []() -> const uploadFile& { return DODizIdivaviv::mColorUpload; }},
        {"substrate",
         [this](const std::string& p) {
             DODizIdivaviv::wsUploadSubstrateFile(p, "S", 1, onFile, onProgress, widget, onFailure);
         },
         [] { DODizIdivaviv::wsSubstrateFileChunkUploadedToServer(0); },
         []() -> const uploadFile& { return DODizIdivaviv::mSubstrateUpload; }},
    };
    for (const auto& c : cases) {
        instance->clear();
        heard = Heard{};
        const std::string path = dir.write(c.kind + ".bin", bytes(2560001)).string();
        c.start(path);
        const size_t sent = instance->scriptCount();
        std::filesystem::remove(path);
        c.acknowledge();
        EXPECT_EQ(instance->scriptCount(), sent) << c.kind << ": " << instance->lastScript().substr(0, 200);
        EXPECT_EQ(heard.failed, std::vector<std::string>{path}) << c.kind;
        EXPECT_EQ(heard.widget, widget.get()) << c.kind;
        EXPECT_TRUE(heard.done.empty()) << c.kind;
        EXPECT_FALSE(c.record().inProgress) << c.kind;
        EXPECT_EQ(c.record().widget, nullptr) << c.kind;
    }
}

// A failed call reaches the widget through the bridge function its failure script calls;
// the page's alert stays.
TEST_F(UploadFixture, FailedCallsReachTheWidget)
{
    const std::string path = dir.write("c.bin", bytes(10)).string();
    DODizIdivaviv::wsUploadColorFile(path, "L", false, onFile, onProgress, widget, onFailure);
    const std::string program = instance->lastScript();
    EXPECT_NE(program.find("alert('color file upload failed');if (typeof window.viewer_colorFileUploadFailed=="
                           "'function') window.viewer_colorFileUploadFailed();"),
              std::string::npos)
        << program;
    DODizIdivaviv::wsColorFileUploadFailed();
    EXPECT_EQ(heard.failed, std::vector<std::string>{path});
    DODizIdivaviv::wsColorFileUploadFailed(); // idle now: told once only
    EXPECT_EQ(heard.failed.size(), 1u);

    heard = Heard{};
    DODizIdivaviv::wsUploadProfile(path, onProfile, onProgress, widget, onFailure);
    EXPECT_NE(instance->lastScript().find("alert('profile id query failed');"), std::string::npos);
    DODizIdivaviv::wsProfileUploadFailed();
    EXPECT_EQ(heard.failed, std::vector<std::string>{path});

    heard = Heard{};
    DODizIdivaviv::wsUploadSubstrateFile(path, "S", 2, onFile, onProgress, widget, onFailure);
    DODizIdivaviv::wsSubstrateFileChunkUploadedToServer(0);
    EXPECT_NE(instance->lastScript().find("alert('S_APIImportSubstrate failed');if (typeof "
                                          "window.viewer_substrateFileUploadFailed=='function')"),
              std::string::npos);
    DODizIdivaviv::wsSubstrateFileUploadFailed();
    EXPECT_EQ(heard.failed, std::vector<std::string>{path});
    EXPECT_TRUE(heard.done.empty());
}
