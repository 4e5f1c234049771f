// The retries of a file that does not come: attempts with doubling pauses, the failure
// after the last one and its reason, one failed file asked for again now and then while
// the server is silent, and the attempts given back when the server delivers again.
#include "server/downloadRetries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Answer = downloadRetries::Answer;
using Failure = downloadRetries::Failure;

// One event of a file's history: the owner asks whether to fetch it (and expects an
// answer), or an attempt ends with a file or with nothing (and gives back so many files).
struct Step {
    enum Kind { ask, nothing, delivered } kind;
    int64_t at;
    const char* key = "a";
    Answer answer = Answer::request;
    size_t givenBack = 0;
};

Step ask(int64_t at, Answer answer, const char* key = "a") { return {Step::ask, at, key, answer}; }
Step nothing(int64_t at, const char* key = "a") { return {Step::nothing, at, key}; }
Step delivered(int64_t at, const char* key = "a", size_t givenBack = 0)
{
    return {Step::delivered, at, key, Answer::request, givenBack};
}

// Four attempts at each file, every attempt ending 1 ms after the requests with nothing (or
// with a file that cannot be read, for a file whose outcome is `delivered`), the pauses of
// the default limits between them, and each file given up once the last pause is over; then
// the steps `after`.
std::vector<Step> fourFailedAttempts(const std::vector<std::pair<const char*, Step::Kind>>& files,
                                     const std::vector<Step>& after)
{
    std::vector<Step> steps;
    for (int64_t at : {0, 500, 1500, 3500}) {
        for (const auto& file : files)
            steps.push_back(ask(at, Answer::request, file.first));
        for (const auto& file : files)
            steps.push_back(file.second == Step::delivered ? delivered(at + 1, file.first)
                                                           : nothing(at + 1, file.first));
    }
    for (const auto& file : files)
        steps.push_back(ask(7500, Answer::gaveUp, file.first));
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    // How each file stands at the end.
    std::vector<std::pair<const char*, Failure>> failures;
};

// The default limits: 4 attempts, pauses of 0.5, 1 and 2 s after them, the first check of
// a silent server 4 s after the failure, then 8, 16, 32 and at most 60 s apart.
const std::vector<Case> kCases = {
    {"a file that comes is asked for once",
     {ask(0, Answer::request), delivered(20), ask(30, Answer::wait)},
     {{"a", Failure::none}}},
    {"nothing comes: four attempts with doubling pauses, then failed for want of an answer",
     {ask(0, Answer::request), nothing(10), ask(499, Answer::wait), ask(500, Answer::request), nothing(510),
      ask(1499, Answer::wait), ask(1500, Answer::request), nothing(1510), ask(3499, Answer::wait),
      ask(3500, Answer::request), nothing(3510), ask(7499, Answer::wait), ask(7500, Answer::gaveUp),
      ask(7501, Answer::failed)},
     {{"a", Failure::noAnswer}}},
    {"a file that keeps coming unreadable fails for that, and is never asked for again",
     {ask(0, Answer::request), delivered(10), ask(500, Answer::request), delivered(510), ask(1500, Answer::request),
      delivered(1510), ask(3500, Answer::request), delivered(3510), ask(7500, Answer::gaveUp),
      ask(11500, Answer::failed), ask(600000, Answer::failed)},
     {{"a", Failure::unreadable}}},
    {"while the server is silent a failed file goes out again after 4 s, then 8, 16, 32 and 60 s at most",
     fourFailedAttempts({{"a", Step::nothing}},
                        {ask(11499, Answer::failed), ask(11500, Answer::request), nothing(11510),
                         ask(19499, Answer::failed), ask(19500, Answer::request), nothing(19510),
                         ask(35500, Answer::request), nothing(35510), ask(67499, Answer::failed),
                         ask(67500, Answer::request), nothing(67510), ask(127499, Answer::failed),
                         ask(127500, Answer::request), nothing(127510), ask(187500, Answer::request)}),
     {{"a", Failure::noAnswer}}},
    {"one failed file at a time is asked for again",
     fourFailedAttempts({{"a", Step::nothing}, {"b", Step::nothing}},
                        {ask(11500, Answer::request, "b"), ask(11500, Answer::failed, "a"), nothing(11700, "b"),
                         ask(19500, Answer::failed, "a"), ask(19500, Answer::request, "b")}),
     {{"a", Failure::noAnswer}, {"b", Failure::noAnswer}}},
    {"the server delivers again: files that failed for want of an answer start afresh, unreadable ones stay failed",
     fourFailedAttempts({{"a", Step::nothing}, {"c", Step::delivered}},
                        {ask(9000, Answer::request, "b"), delivered(9010, "b", 1), ask(9020, Answer::request, "a"),
                         ask(9020, Answer::failed, "c"), nothing(9030, "a"), ask(9520, Answer::request, "a")}),
     {{"a", Failure::none}, {"b", Failure::none}, {"c", Failure::unreadable}}},
    {"the check of a silent server that brings a file gives the attempts back",
     fourFailedAttempts({{"a", Step::nothing}},
                        {ask(11500, Answer::request), delivered(11510, "a", 1), ask(11520, Answer::request)}),
     {{"a", Failure::none}}},
};

std::string text(Answer answer)
{
    switch (answer) {
    case Answer::request: return "request";
    case Answer::wait: return "wait";
    case Answer::gaveUp: return "gaveUp";
    case Answer::failed: return "failed";
    }
    return "?";
}

TEST(DownloadRetries, FollowEachFilesHistory)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        downloadRetries retries;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(step.at) + " ms, file " + step.key);
            if (step.kind == Step::ask)
                EXPECT_EQ(text(retries.ask(step.key, step.at)), text(step.answer));
            else
                EXPECT_EQ(retries.outcome(step.key, step.kind == Step::delivered, step.at), step.givenBack);
        }
        size_t failed = 0;
        for (const auto& [key, failure] : c.failures) {
            EXPECT_EQ(int(retries.failure(key)), int(failure)) << key;
            EXPECT_EQ(retries.hasFailed(key), failure != Failure::none) << key;
            failed += failure != Failure::none ? 1 : 0;
        }
        EXPECT_EQ(retries.failedCount(), failed);
    }
}

TEST(DownloadRetries, ClearingGivesEveryFileItsAttemptsBack)
{
    downloadRetries retries({2, 100, 100, 1000, 1000});
    for (int64_t at : {0, 100}) {
        ASSERT_EQ(retries.ask("a", at), Answer::request);
        retries.outcome("a", false, at + 1);
    }
    ASSERT_EQ(retries.ask("a", 200), Answer::gaveUp);
    retries.clear();
    EXPECT_FALSE(retries.hasFailed("a"));
    EXPECT_EQ(retries.ask("a", 201), Answer::request);
    // A file never asked for has not failed.
    EXPECT_EQ(retries.failure("never"), Failure::none);
}

} // namespace
