// How often a file the viewer needs is asked for again when it does not come, or comes
// unreadable: a few attempts with a growing pause between them, then the file counts as
// failed. A file that failed because the server sent nothing is asked for again now and
// then (one at a time, with a growing pause), and every such file gets its attempts back
// as soon as the server delivers anything again. A file that came unreadable stays failed.
// Times are milliseconds on any steady clock the caller chooses. Not locked: one owner's
// thread (the main thread for the viewer's downloads).
#pragma once

#include <cstdint>
#include <map>
#include <string>

class downloadRetries {
public:
    struct Limits {
        // Downloads of one file before it counts as failed.
        int attempts = 4;
        // Pause after the first failed attempt; it doubles after each further one.
        int64_t firstPauseMs = 500;
        int64_t longestPauseMs = 4000;
        // While files failed because nothing came: the pause before one of them is asked
        // for again; it doubles after each of those that brings nothing.
        int64_t firstProbeMs = 4000;
        int64_t longestProbeMs = 60000;
    };

    enum class Answer {
        request, // ask for the file now (the attempt is counted)
        wait,    // not yet: the pause after the last attempt is not over
        gaveUp,  // the file has just counted as failed (answered once per failure)
        failed,  // the file counts as failed
    };

    // Why a file failed.
    enum class Failure { none, noAnswer, unreadable };

    downloadRetries() = default;
    explicit downloadRetries(const Limits& limits) : mLimits(limits) {}

    // Whether to ask for the file now; the pause before the next attempt counts from here.
    // The caller does not ask while the file is in flight.
    Answer ask(const std::string& key, int64_t now);
    // The outcome of the attempt in flight: `delivered` when the server sent a file (which
    // may still prove unreadable, in which case the file is asked for again), false when
    // nothing came. A delivery means that the server answers: every file that failed for
    // want of an answer gets its attempts back. Answers how many did.
    size_t outcome(const std::string& key, bool delivered, int64_t now);

    Failure failure(const std::string& key) const;
    bool hasFailed(const std::string& key) const { return failure(key) != Failure::none; }
    // Files that count as failed now, for either reason.
    size_t failedCount() const;
    // Forgets every file (the image was set up anew).
    void clear();

    const Limits& limits() const { return mLimits; }

private:
    struct Entry {
        int attempts = 0;
        int64_t nextAt = 0;
        bool delivered = false; // the last attempt brought a file
        Failure failure = Failure::none;
    };
    int64_t pauseAfter(int attempts) const;
    size_t serverAnswers();

    Limits mLimits;
    std::map<std::string, Entry> mEntries;
    // The one failed file asked for again to learn whether the server answers, and when
    // the next may be.
    std::string mProbe;
    int64_t mNextProbeAt = -1;
    int64_t mProbePause = 0;
};
