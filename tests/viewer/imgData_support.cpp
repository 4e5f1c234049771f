// Stand-ins and fixtures of the image item's profile, download and channel tests.
#include "imgDataTestSupport.h"

#include "support/proofServerProcess.h"

#include <lcms2.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace imgdata_test {

namespace fs = std::filesystem;

void writeRGBProfile(const std::string& path)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
}

void writeLabProfile(const std::string& path)
{
    cmsHPROFILE profile = cmsCreateLab4Profile(nullptr);
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
}

// channels must be 5 to 8, because it indexes the signature table: 6 picks entry 1, the six-colour
// space. An empty list leaves its tag out of the profile; a non-empty inks needs one Lab triple
// per channel.
void writeNColorProfile(const std::string& path, int channels, const std::vector<std::string>& colorants,
                        const std::vector<std::string>& namedColors, const std::vector<std::array<double, 3>>& inks)
{
    static const cmsColorSpaceSignature spaces[] = {cmsSigMCH5Data, cmsSigMCH6Data, cmsSigMCH7Data, cmsSigMCH8Data};
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, spaces[channels - 5]);
    cmsSetPCS(profile, cmsSigLabData);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "n-colour test profile");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    // Only the names matter to the readers of these lists, so all entries share one mid-range
    // connection-space value and zero device values. The caller frees the list, which it can do
    // right after cmsWriteTag since the profile keeps its own copy.
    auto list = [](const std::vector<std::string>& names, int deviceChannels) {
        cmsNAMEDCOLORLIST* l =
            cmsAllocNamedColorList(nullptr, cmsUInt32Number(names.size()), cmsUInt32Number(deviceChannels), "", "");
        for (const std::string& n : names) {
            cmsUInt16Number pcs[3] = {0x8000, 0x8000, 0x8000};
            cmsUInt16Number device[cmsMAXCHANNELS] = {};
            cmsAppendNamedColor(l, n.c_str(), pcs, device);
        }
        return l;
    };
    if (!colorants.empty()) {
        cmsNAMEDCOLORLIST* l = list(colorants, 0);
        cmsWriteTag(profile, cmsSigColorantTableTag, l);
        cmsFreeNamedColorList(l);
    }
    if (!namedColors.empty()) {
        cmsNAMEDCOLORLIST* l = list(namedColors, channels);
        cmsWriteTag(profile, cmsSigNamedColor2Tag, l);
        cmsFreeNamedColorList(l);
    }
    if (!inks.empty()) {
        // A 2-point grid: every node mixes the inks that are on (L multiplies, a and b add).
        const int nodes = 1 << channels;
        std::vector<cmsUInt16Number> table(size_t(nodes) * 3);
        for (int node = 0; node < nodes; ++node) {
            double L = 100, a = 0, b = 0;
            // The first channel is the highest bit, because the table's first input varies
            // slowest. With 5 channels, node 16 (binary 10000) has only channel 0 on, and node 17
            // has channels 0 and 4.
            for (int c = 0; c < channels; ++c)
                if (node & (1 << (channels - 1 - c))) {
                    // Inks of L 50 and L 40 together give 100 * 0.5 * 0.4 = 20; node 0, with no
                    // ink, stays at L 100.
                    L *= inks[size_t(c)][0] / 100.0;
                    a += inks[size_t(c)][1];
                    b += inks[size_t(c)][2];
                }
            // Sums can leave the encodable range: three inks with a = 60 add up to 180, which is
            // held at 127.
            cmsCIELab lab = {L, std::clamp(a, -127.0, 127.0), std::clamp(b, -127.0, 127.0)};
            cmsFloat2LabEncoded(&table[size_t(node) * 3], &lab);
        }
        cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3);
        // The A-to-B form wants curves on both sides of the table: identity ones.
        cmsPipelineInsertStage(pipeline, cmsAT_END,
                               cmsStageAllocToneCurves(nullptr, cmsUInt32Number(channels), nullptr));
        cmsPipelineInsertStage(pipeline, cmsAT_END,
                               cmsStageAllocCLut16bit(nullptr, 2, cmsUInt32Number(channels), 3, table.data()));
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
        cmsWriteTag(profile, cmsSigAToB1Tag, pipeline);
        // The pipeline owns the stages inserted into it, so this frees them too; both tags hold
        // their own copies.
        cmsPipelineFree(pipeline);
        cmsCIEXYZ white = {0.9642, 1.0, 0.8249};
        cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);
    }
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
}

// ---- the proof server ----------------------------------------------------------------------

namespace {

// An HTTP error still counts as an answer: its body is saved and its code printed. A refused
// connection or a timeout is not caught, so the script ends with a non-zero exit status.
const char* const kFetch = "import sys, urllib.request, urllib.error\n"
                           "try:\n"
                           "    r = urllib.request.urlopen(sys.argv[1], timeout=20)\n"
                           "    data, status = r.read(), r.status\n"
                           "except urllib.error.HTTPError as e:\n"
                           "    data, status = e.read(), e.code\n"
                           "open(sys.argv[2], 'wb').write(data)\n"
                           "print(status)\n";

const char* const kRequests = "import sys, json, urllib.request\n"
                              "for r in json.load(urllib.request.urlopen(sys.argv[1], timeout=20)):\n"
                              "    print(r['method'], r['path'])\n";

} // namespace

// Port 0 asks the system for a free port, so the address is known only from the http_url reported
// back. If that is absent, mUrl is left as it was.
TestProofServer::TestProofServer()
{
    const fs::path script = lumivane_test::testDataDir().parent_path() / "proofserver" / "server.py";
    // The server writes the ready file once it listens (the sample is generated first).
    const auto server = lumivane_test::startProofServer({"python3", "-B", script.string(), "--port", "0", "--http-port",
                                                         "0", "--data", (mDir.path() / "data").string()},
                                                        mDir.path(), {"http_url", "pid"}, std::chrono::seconds(120),
                                                        lumivane_test::ShortPause{std::chrono::milliseconds(20)});
    mPid = server.pid;
    if (server.ready.count("http_url"))
        mUrl = server.ready.at("http_url");
}

TestProofServer::~TestProofServer() { lumivane_test::stopProofServer(mPid); }

// Returns the HTTP status, or 0 when no answer came or the file could not be written. A 404
// returns 404, with the error page in the file.
int TestProofServer::fetch(const std::string& url, const std::string& file) const
{
    const auto run = lumivane_test::runProcess({"/usr/bin/python3", "-c", kFetch, url, file});
    return run.exitStatus == 0 ? std::atoi(run.out.c_str()) : 0;
}

std::vector<std::string> TestProofServer::requests() const
{
    const auto run = lumivane_test::runProcess({"/usr/bin/python3", "-c", kRequests, mUrl + "/__test/requests"});
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// ---- the browser stand-in ------------------------------------------------------------------

namespace {

BrowserStandIn* gBrowser = nullptr;

bool recordStart(const std::string& id, const std::string& url)
{
    gBrowser->starts.emplace_back(id, url);
    return true;
}

} // namespace

BrowserStandIn::BrowserStandIn()
{
    gBrowser = this;
    qorBrowserDownloadObject::sStartDownloadCallback = recordStart;
    downloader().suspended = false;
    downloader().clear();
}

BrowserStandIn::~BrowserStandIn()
{
    qorBrowserDownloadObject::sStartDownloadCallback = nullptr;
    downloader().clear();
    gBrowser = nullptr;
}

// Handles the starts not yet delivered and returns their number, failed and skipped ones included.
// With 3 starts and delivered at 1 it returns 2; a start added meanwhile has index 3 and waits.
// scratchFolder must exist, or every fetch yields 0.
size_t BrowserStandIn::deliverAll(const TestProofServer& server, const std::string& scratchFolder)
{
    size_t count = 0;
    // Completions may start further downloads; those wait for the next call.
    const size_t end = starts.size();
    for (; delivered < end; ++delivered, ++count) {
        // Copied, not referenced: routing a completion may add to starts and move its elements.
        const auto [id, url] = starts[delivered];
        const std::string file = scratchFolder + "/download" + id;
        const int status = server.fetch(url, file);
        qorBrowserDownloadObject* object = downloader().findObjectById(id);
        if (!object)
            continue;
        // The browser fails a request answered with an "Error 404" text (the short HTML
        // page of a missing tile is handed over like any file).
        if (status == 0 || (status >= 400 && lumivane_test::readFile(file).find("Error 404") != std::string::npos)) {
            routeLayoutDownload(*object, url, "", false);
            continue;
        }
        // As the browser's completion does for layout downloads: hand over, then forget.
        routeLayoutDownload(*object, url, file, true);
        // Looked up again by id, since the routing may already have removed the object and left
        // the earlier pointer dangling.
        if (qorBrowserDownloadObject* still = downloader().findObjectById(id))
            downloader().removeObject(still);
    }
    return count;
}

} // namespace imgdata_test
