// The downloads the viewer starts from the proof server, kept instead of fetched, and answered
// by the test: with a file of its own for a path it serves, as a failure for any other.
#pragma once

#include "viewerImagesFixture.h"

#include "server/downloadHandler.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace viewertest {

struct Start {
    std::string id, url;
};
inline std::vector<Start> gStarts;
// The viewer's way to start a download, while a test keeps them.
inline bool recordStart(const std::string& id, const std::string& url)
{
    gStarts.push_back({id, url});
    return true;
}

// What the downloads asked of the server so far and how many of them were answered.
struct ServerDownloads {
    // Answers every download started and not yet answered: from `served` (a path after the
    // server's address, without the query) or as a failure; the overlay's queue runs first,
    // and again after each round while the answers ask for more, at most `passes` times.
    // With `cacheDefeat`, every address must carry the query that defeats caches.
    void serve(const std::map<std::string, std::string>& served, const lumivane_test::TempDir& cache, int passes,
               const std::function<void()>& runQueue, bool cacheDefeat)
    {
        for (int pass = 0; pass < passes; ++pass) {
            runQueue();
            if (gStarts.size() == answered)
                return;
            while (answered < gStarts.size()) {
                const Start start = gStarts[answered++];
                std::string path = start.url.substr(kServer.size());
                if (cacheDefeat)
                    EXPECT_NE(path.find("?cacheDefeat="), std::string::npos) << path;
                path = path.substr(0, path.find('?'));
                requested.push_back(path);
                qorBrowserDownloadObject* object = downloader().findObjectById(start.id);
                ASSERT_NE(object, nullptr) << path;
                const auto found = served.find(path);
                if (found == served.end()) {
                    routeLayoutDownload(*object, start.url, "", false);
                } else {
                    const auto file = cache.write("download/" + std::to_string(answered), found->second);
                    routeLayoutDownload(*object, start.url, file.string(), true);
                    downloader().removeObject(object);
                }
            }
        }
    }

    size_t answered = 0;
    std::vector<std::string> requested;
};

} // namespace viewertest
