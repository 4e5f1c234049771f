// Named log files, black list, database and general logs, log rotation and the named mutex.
#include "foundation/ApplicationServices.h"
#include "foundation/logRotation.h"

#include "foundation/foundationTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/quietRegex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using lumivane_test::readFile;
using lumivane_test::ScopedFolderRoots;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Checks the shape of a date and not its value: 9999-99-99 99:99:99 would match too, so no test
// depends on the clock. It holds no groups or anchors, which lets the tests paste it several times
// into a longer pattern.
const char kDate[] = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

// Starts every test with an empty black list and the database log off.
class LogFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The list and the flag are statics of the whole program, so what one test sets would
        // still be there in the next one.
        ApplicationServices::logsBlackList.clear();
        ApplicationServices::dbLogEnabled = false;
    }
    void TearDown() override
    {
        ApplicationServices::logsBlackList.clear();
        ApplicationServices::dbLogEnabled = false;
        // Tests that raise the level to 2 leave it there. Without this line a later test would
        // find its lines copied to ALL.log, and the checks that this file is missing would depend
        // on the order of the tests.
        logz::sDebugLevel = -1;
    }
    std::string log(const std::string& name) const { return roots.logs() + "/" + name; }
    // googletest builds a new fixture object for each test, so each one gets its own set of roots.
    // As a member it outlives TearDown.
    ScopedFolderRoots roots;
};

// Stamps access and modification time alike, in whole seconds. The file must exist already, and
// any later write would stamp it with the present again, so callers fill the file first.
void setModificationTime(const std::string& path, std::time_t when)
{
    timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

TEST_F(LogFiles, AppendLogWritesDatedLines)
{
    ApplicationServices::appendLog("session.log", "start %s %d\n", "client", 0);
    ApplicationServices::appendLog("session.log", "half ");
    ApplicationServices::appendLog("session.log", "end\n");
    std::string text = readFile(log("session.log"));
    std::string d = kDate;
    // Three calls make two lines, as each call puts its own date in front even in the middle of a
    // line: the second one reads date, half, date, end. regex_match spans the whole text, so the
    // file may hold nothing else.
    EXPECT_TRUE(std::regex_match(text, std::regex(d + ": start client 0\n" + d + ": half " + d + ": end\n"))) << text;
    // At the system's debug level the general log is never written.
    EXPECT_FALSE(fs::exists(log("ALL.log")));
    EXPECT_EQ(ApplicationServices::generalLogPath(), roots.logs() + "/ALL.log");
}

TEST_F(LogFiles, GeneralLogCopiesLinesAtHighDebugLevel)
{
    logz::sDebugLevel = 2;
    ApplicationServices::appendLog("QA.log", "measured %s=%d\n", "dE", 3);
    std::string all = readFile(log("ALL.log"));
    // In the general log the name of the source log follows the date in brackets, with no blank
    // after the colon.
    EXPECT_TRUE(std::regex_match(all, std::regex(std::string(kDate) + R"(:\[QA\.log\] measured dE=3\n)"))) << all;
}

TEST_F(LogFiles, BlackList)
{
    roots.temp().write("shared/KX/logs/viewer.log", "old\n");
    EXPECT_FALSE(ApplicationServices::isLogFileInBlackList("viewer.log"));
    ApplicationServices::addLogFile2BlackList("viewer.log");
    EXPECT_TRUE(ApplicationServices::isLogFileInBlackList("viewer.log"));
    EXPECT_FALSE(fs::exists(log("viewer.log"))); // deleted at once

    // At this level a line would also go to the general log, so the two checks below show that a
    // listed name is silenced in both places.
    logz::sDebugLevel = 2;
    ApplicationServices::appendLog("viewer.log", "silenced\n");
    EXPECT_FALSE(fs::exists(log("viewer.log")));
    EXPECT_FALSE(fs::exists(log("ALL.log")));

    // Listing again deletes nothing; names are compared exactly.
    roots.temp().write("shared/KX/logs/viewer.log", "made elsewhere\n");
    ApplicationServices::addLogFile2BlackList("viewer.log");
    EXPECT_TRUE(fs::exists(log("viewer.log")));
    // The second listing left one entry and not two, and the file made in between stayed: only the
    // step from unlisted to listed deletes.
    EXPECT_EQ(ApplicationServices::logsBlackList.size(), 1u);
    ApplicationServices::appendLog("Viewer.log", "loud\n");
    EXPECT_TRUE(fs::exists(log("Viewer.log")));
}

TEST_F(LogFiles, ClearLog)
{
    roots.temp().write("shared/KX/logs/old.log", "x");
    ApplicationServices::clearLog("old.log", 0);
    // Clearing removes the file itself rather than leaving an empty one.
    EXPECT_FALSE(fs::exists(log("old.log")));
    ApplicationServices::clearLog("missing.log"); // nothing to do, no error
}

TEST_F(LogFiles, DatabaseLogNeedsTheMarkerFile)
{
    // With the flag off the message is dropped and not kept for later; the final match over the
    // whole of DBLOG.log would show it otherwise.
    ApplicationServices::dbLog("before %d\n", 1);
    ApplicationServices::checkEnableDbLog();
    ApplicationServices::dbLog("no marker %d\n", 2);
    EXPECT_FALSE(ApplicationServices::dbLogEnabled);
    EXPECT_FALSE(fs::exists(log("DBLOG.log")));

    // An empty file is enough, and it lies in the shared root, not in the logs folder. It takes
    // effect only through the next checkEnableDbLog, so the order is marker, check, then dbLog.
    roots.temp().write("shared/LOG.txt", "");
    ApplicationServices::checkEnableDbLog();
    EXPECT_TRUE(ApplicationServices::dbLogEnabled);
    ApplicationServices::addLogFile2BlackList("DBLOG.log"); // the database log ignores the list
    ApplicationServices::dbLog("query %s\n", "SELECT 1");
    EXPECT_TRUE(std::regex_match(readFile(log("DBLOG.log")), std::regex(std::string(kDate) + ": query SELECT 1\n")));
}

TEST_F(LogFiles, LogFilesAreNeverOpenedThroughALink)
{
    // Nothing has logged yet, so the folder that is to hold the link has to be made by hand.
    fs::create_directories(roots.logs());
    auto target = roots.temp().write("victim.txt", "precious\n");
    fs::create_symlink(target, log("session.log"));
    CaptureStderr();
    ApplicationServices::appendLog("session.log", "line %d\n", 1);
    std::string err = GetCapturedStderr();
    // The line is not lost: it goes to standard error with its date. The search allows other text
    // around it, such as a message about the refused file.
    EXPECT_TRUE(std::regex_search(err, std::regex(std::string(kDate) + ": line 1\n"))) << err;
    EXPECT_EQ(readFile(target), "precious\n");
}

TEST_F(LogFiles, ConcurrentWritersKeepLinesWhole)
{
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                ApplicationServices::appendLog("busy.log", "thread %d line %d\n", t, i);
        });
    // All writers must be done before the file is read, or the count would come out short.
    for (auto& w : writers)
        w.join();
    std::istringstream in(readFile(log("busy.log")));
    std::string line;
    int count = 0;
    // One digit is enough for the thread number, as it runs from 0 to 7; more than ten threads
    // would need a wider pattern.
    const std::regex whole(std::string(kDate) + R"(: thread \d line \d+)");
    while (std::getline(in, line)) {
        // The two checks complement each other: a line torn or mixed with another fails the
        // pattern, a lost line shows only in the count of 8 * 200 = 1600.
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

// ---- rotation ------------------------------------------------------------------------

TEST(logRotation, MonthTexts)
{
    // The index is the month number, 1 for January to 12 for December. The entries at 0 and 13
    // stand for the first values out of range on either side.
    const char* expected[] = {"ukn", "jan", "feb", "mar", "apr", "may", "jun",
                              "jul", "aug", "sep", "oct", "nov", "dec", "ukn"};
    for (int m = 0; m <= 13; ++m)
        EXPECT_EQ(getMonthText(m), expected[m]);
    EXPECT_EQ(getMonthText(-1), "ukn");
}

TEST_F(LogFiles, RotationStartsANewLogWithTheSeparator)
{
    checkLogFile("QA.log");
    std::string text = readFile(log("QA.log"));
    // A dash has no special meaning in a pattern outside brackets, so the same text serves as a
    // literal rule and as a part of the expression.
    const std::string rule(59, '-');
    const std::regex separator(std::string(kDate) + ": \n\n" + rule +
                               "\n\n (jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec) "
                               R"(\d{1,2}, \d\d:\d\d:\d\dZ)" +
                               "\n\n" + rule + "\n\n");
    EXPECT_TRUE(std::regex_match(text, separator)) << text;

    // Written today already: a second check changes nothing.
    checkLogFile("QA.log");
    EXPECT_EQ(readFile(log("QA.log")), text);
}

TEST_F(LogFiles, RotationCopiesALogOfAnEarlierMonth)
{
    std::time_t now = std::time(nullptr);
    std::time_t longAgo = now - 40 * 86400; // always in an earlier month
    std::tm then{};
    localtime_r(&longAgo, &then);
    // tm_mon counts from 0 and getMonthText from 1: a day in March has tm_mon 2 and gives
    // QA-mar.log. The name carries no year, which is why a copy from a year ago can be in the way.
    const std::string copy = log("QA-" + getMonthText(then.tm_mon + 1) + ".log");

    roots.temp().write("shared/KX/logs/QA.log", "last month's lines\n");
    roots.temp().write("shared/KX/logs/" + fs::path(copy).filename().string(), "a year older\n");
    // Has to come after the write, which stamps the file with the present time and would make it
    // look like today's log.
    setModificationTime(log("QA.log"), longAgo);
    checkLogFile("QA.log");
    EXPECT_EQ(readFile(copy), "last month's lines\n"); // the older copy is replaced
    std::string restarted = readFile(log("QA.log"));
    // The old lines live on only in the copy; the log itself starts again with the separator.
    EXPECT_EQ(restarted.find("last month"), std::string::npos);
    EXPECT_NE(restarted.find(std::string(59, '-')), std::string::npos);
}

TEST_F(LogFiles, RotationOnlyMarksAnotherDayOfTheSameMonth)
{
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    // On the first of a month yesterday belongs to the month before, which is the case of the
    // copying test above.
    if (today.tm_mday == 1)
        GTEST_SKIP() << "no earlier day in this month";
    roots.temp().write("shared/KX/logs/Debug.log", "yesterday\n");
    setModificationTime(log("Debug.log"), now - 86400);
    checkLogFile("Debug.log");
    std::string text = readFile(log("Debug.log"));
    // rfind with position 0 looks only at the start of the text: the old line is still first and
    // the separator follows it.
    EXPECT_EQ(text.rfind("yesterday\n", 0), 0u);
    EXPECT_NE(text.find(std::string(59, '-')), std::string::npos);
    // Looks for the prefix instead of one name, so a copy under any month would be noticed.
    for (const auto& entry : fs::directory_iterator(roots.logs()))
        EXPECT_EQ(entry.path().filename().string().find("Debug-"), std::string::npos);
}

TEST_F(LogFiles, RotationRespectsTheBlackList)
{
    ApplicationServices::addLogFile2BlackList("BenQ.log");
    // For a name that is not listed this call would create the missing file, as the test with the
    // separator shows.
    checkLogFile("BenQ.log");
    EXPECT_FALSE(fs::exists(log("BenQ.log")));
}

// ---- named mutex -----------------------------------------------------------------------

TEST(qorMutex, UncontendedLockReportsNothing)
{
    qorMutex m("display");
    EXPECT_EQ(m.mLog.mName, "display");
    CaptureStderr();
    // Even with true as the first argument nothing is printed, since the lock was free and there
    // was no wait to report.
    m.lock(true, "main");
    m.unlock("main");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(m.mBusy);
}

TEST(qorMutex, ContendedLockReportsOnceItHoldsTheMutex)
{
    qorMutex m("profiles");
    std::atomic<bool> waiting{false}, holding{false};
    // Taken before the worker starts, so that the worker is sure to find the mutex held.
    m.lock(false, "main");
    CaptureStderr();
    std::thread worker([&] {
        waiting = true;
        m.lock(true, "worker");
        holding = true;
        m.unlock("worker");
    });
    while (!waiting)
        std::this_thread::yield();
    // The worker sets its flag just before it calls lock, so the flag alone does not prove that it
    // waits there. These 50 ms give it time to arrive.
    usleep(50000);
    EXPECT_FALSE(holding); // still waiting for the main thread
    m.unlock("main");
    // The report is complete only when the worker has ended, so the captured text is read after
    // the join.
    worker.join();
    EXPECT_TRUE(holding);
    // Captured standard error is a file: no terminal colour codes.
    EXPECT_EQ(GetCapturedStderr(), ".got lock... from worker\n");
}

// The scoped guard gives the mutex back on every way out of its scope, once.
TEST(qorMutexLocker, ReleasesOnEveryPathOut)
{
    qorMutex m("guarded");
    // Probes the system mutex directly, past lock and unlock of qorMutex, and so leaves mBusy
    // alone. After a success it gives the mutex back at once, so the probe changes nothing.
    auto isFree = [&] {
        if (pthread_mutex_trylock(&m.mMutex) != 0)
            return false;
        pthread_mutex_unlock(&m.mMutex);
        return true;
    };
    // The differing results, 1 and 2, prove which way out was taken.
    auto early = [&](bool leave) {
        qorMutexLocker hold(m, false, "early");
        if (leave)
            return 1;
        return 2;
    };
    const struct {
        const char* path;
        std::function<void()> run;
    } paths[] = {
        {"early return", [&] { EXPECT_EQ(early(true), 1); }},
        {"normal return", [&] { EXPECT_EQ(early(false), 2); }},
        {"exception",
         [&] {
             try {
                 qorMutexLocker hold(m, false, "throw");
                 // Unwinding destroys the guard before the handler runs, so the mutex is free
                 // again by the end of the catch.
                 throw std::runtime_error("refused");
             } catch (const std::runtime_error&) {}
         }},
        {"unlocked before the end",
         [&] {
             qorMutexLocker hold(m, false, "handOver");
             hold.unlock();
             EXPECT_TRUE(isFree()); // the rest of the scope runs unlocked
             // The destructor still runs after this at the end of the scope, so the guard has to
             // remember that it no longer holds the mutex.
             hold.unlock();         // a second unlock is harmless
         }},
    };
    // All paths share one mutex, so it must be free and not busy after each before the next one
    // runs; the path's name tells which one kept it.
    for (const auto& p : paths) {
        p.run();
        EXPECT_TRUE(isFree()) << p.path;
        EXPECT_FALSE(m.mBusy) << p.path;
    }
}

TEST(qorMutex, SerialisesWriters)
{
    qorMutex m("counter");
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                m.lock(false, "t");
                // A plain long, read and written in two steps. Without the mutex two threads could
                // read the same value and one increment would be lost, leaving the sum below
                // 160000.
                counter = counter + 1;
                m.unlock("t");
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
}
