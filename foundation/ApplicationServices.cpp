// Named log files, black list, database and general logs; sleeping and the clock.
#include "foundation/ApplicationServices.h"

#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/mediaClock.h"
#include "foundation/qorPathFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

std::vector<std::string> ApplicationServices::logsBlackList;
qorMutex ApplicationServices::sLogMutex("");
bool ApplicationServices::dbLogEnabled = false;

namespace {

// Writes the dated line to the file, or to standard error when there is none.
void writeDatedLine(std::FILE* file, const char* format, va_list args)
{
    std::FILE* out = file ? file : stderr;
    std::fprintf(out, "%s: ", MiscServices::getCurrentLocalDateTime().c_str());
    std::vfprintf(out, format, args);
    if (file)
        std::fclose(file);
}

std::string logFilePath(const std::string& name)
{
    return qorDir(ApplicationServices::sharedLogsFolder()).filePath(name);
}

} // namespace

std::string ApplicationServices::sharedLogsFolder() { return commonFolders::getSharedSupportPath("KX/logs", false); }

std::FILE* ApplicationServices::openLogFile(const std::string& path)
{
    // A log folder is shared by every user of the machine, so a link planted under a
    // log's name must not redirect the write.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (std::FILE* f = fdopen(fd, "a+"))
            return f;
        ::close(fd);
    }
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (std::FILE* f = fdopen(fd, "w+"))
            return f;
        ::close(fd);
    }
    return nullptr;
}

void ApplicationServices::appendLog(const std::string& name, const char* format, ...)
{
    if (isLogFileInBlackList(name))
        return;

    va_list args;
    va_start(args, format);
    va_list forGeneralLog;
    va_copy(forGeneralLog, args);

    {
        qorMutexLocker hold(sLogMutex, false, "appendLog");
        writeDatedLine(openLogFile(logFilePath(name)), format, args);
    }
    va_end(args);

    // After the unlock: the general log takes the same, non-recursive mutex.
    appendGeneralLog(name, format, forGeneralLog);
    va_end(forGeneralLog);
}

void ApplicationServices::appendGeneralLog(const std::string& name, const char* format, va_list args)
{
    if (logz::sDebugLevel < 2)
        return;
    qorMutexLocker hold(sLogMutex, false, "appendGeneralLog");
    if (std::FILE* file = openLogFile(generalLogPath())) {
        va_list copy;
        va_copy(copy, args);
        std::fprintf(file, "%s:[%s] ", MiscServices::getCurrentLocalDateTime().c_str(), name.c_str());
        std::vfprintf(file, format, copy);
        va_end(copy);
        std::fclose(file);
    }
}

std::string ApplicationServices::generalLogPath() { return sharedLogsFolder() + "ALL.log"; }

bool ApplicationServices::isLogFileInBlackList(const std::string& name)
{
    return std::find(logsBlackList.begin(), logsBlackList.end(), name) != logsBlackList.end();
}

void ApplicationServices::addLogFile2BlackList(const std::string& name)
{
    if (isLogFileInBlackList(name))
        return;
    logsBlackList.push_back(name);
    clearLog(name);
}

void ApplicationServices::clearLog(const std::string& name, int /*unused*/)
{
    // The folder is not created just to find nothing in it.
    std::string path = commonFolders::getSharedSupportPath() + "KX/logs/" + name;
    if (access(path.c_str(), F_OK) == 0)
        unlink(path.c_str());
}

void ApplicationServices::checkEnableDbLog()
{
    dbLogEnabled = qorFileInfo(commonFolders::getSharedSupportPath("LOG.txt", true)).existsAsFile();
}

void ApplicationServices::dbLog(const char* format, ...)
{
    if (!dbLogEnabled)
        return;
    va_list args;
    va_start(args, format);
    writeDatedLine(openLogFile(logFilePath("DBLOG.log")), format, args);
    va_end(args);
}

void ApplicationServices::sleep(int64_t milliseconds)
{
    // Requested in microseconds as a 32-bit count, as the system always has.
    usleep(static_cast<uint32_t>(milliseconds * 1000));
}

int64_t ApplicationServices::millisecondTime() { return static_cast<int64_t>(mediaClockSeconds() * 1000.0); }

float ApplicationServices::secondsTime() { return static_cast<float>(mediaClockSeconds()); }
