// Log rotation by month and day separators.
#include "foundation/logRotation.h"

#include "foundation/ApplicationServices.h"
#include "foundation/qorPathFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

// Reads the whole log and writes it in one piece over the copy; links are not followed
// on either side, since the folder is shared by every user.
bool copyLog(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    std::string data;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0)
        data.append(buf, static_cast<size_t>(n));
    ::close(in);
    if (n < 0)
        return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    size_t written = 0;
    while (written < data.size()) {
        ssize_t w = ::write(out, data.data() + written, data.size() - written);
        if (w <= 0)
            break;
        written += static_cast<size_t>(w);
    }
    bool ok = ::close(out) == 0 && written == data.size();
    return ok;
}

} // namespace

std::string getMonthText(int month)
{
    static const char* const kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
    return month >= 1 && month <= 12 ? kMonths[month - 1] : "ukn";
}

void checkLogFile(const std::string& logName)
{
    const qorDir folder(ApplicationServices::sharedLogsFolder());
    const std::string path = folder.filePath(logName);

    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);

    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::tm written{};
        localtime_r(&st.st_mtime, &written);
        bool writtenToday =
            written.tm_year >= today.tm_year && written.tm_mon >= today.tm_mon && written.tm_mday >= today.tm_mday;
        if (writtenToday)
            return;
        bool earlierMonth =
            written.tm_year < today.tm_year || (written.tm_year == today.tm_year && written.tm_mon < today.tm_mon);
        if (earlierMonth) {
            qorFileInfo log(path);
            std::string copy =
                folder.filePath(log.baseName() + "-" + getMonthText(written.tm_mon + 1) + log.extension());
            // The log starts again only once its copy is safely written.
            if (copyLog(path, copy))
                unlink(path.c_str());
        }
    } else if (lstat(path.c_str(), &st) == 0) {
        return; // something other than a file under the log's name: left alone
    }

    const std::string rule(59, '-');
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02dZ", today.tm_hour, today.tm_min, today.tm_sec);
    std::string separator = "\n\n" + rule + "\n" + "\n" + " " + getMonthText(today.tm_mon + 1) + " " +
                            std::to_string(today.tm_mday) + ", " + clock + "\n\n" + rule + "\n";
    ApplicationServices::appendLog(logName, "%s\n", separator.c_str());
}
