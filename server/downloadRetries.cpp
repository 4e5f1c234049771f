// The retries of a file that does not come or comes unreadable.
#include "server/downloadRetries.h"

#include <algorithm>

// The first pause is doubled once for each attempt after the first: with the default limits,
// attempts 1 to 4 give 500, 1000, 2000 and 4000. The loop ends once the longest pause is reached,
// so a high attempt count does not go on doubling.
int64_t downloadRetries::pauseAfter(int attempts) const
{
    int64_t pause = mLimits.firstPauseMs;
    for (int i = 1; i < attempts && pause < mLimits.longestPauseMs; ++i)
        pause *= 2;
    // Cuts the last doubling back to the limit: a first pause of 3000 under a longest pause of
    // 4000 doubles to 6000 and is answered as 4000.
    return std::min(pause, mLimits.longestPauseMs);
}

downloadRetries::Answer downloadRetries::ask(const std::string& key, int64_t now)
{
    Entry& entry = mEntries[key];
    if (entry.failure == Failure::noAnswer) {
        // One failed file at a time goes out again to learn whether the server answers.
        if ((mProbe.empty() || mProbe == key) && now >= mNextProbeAt) {
            // The key stays the probe until a delivery or clear(), so other files that failed this
            // way are answered with failed meanwhile. With the default limits the waits between
            // probes run 4000, 8000, 16000, 32000, then 60000.
            mProbe = key;
            mProbePause = std::min(mProbePause * 2, mLimits.longestProbeMs);
            mNextProbeAt = now + mProbePause;
            return Answer::request;
        }
        return Answer::failed;
    }
    if (entry.failure != Failure::none)
        return Answer::failed;
    // Tested before the attempt count, so the last attempt gets its full pause too: by default,
    // requests can go out at 0, 500, 1500 and 3500, and the file gives up at 7500.
    if (entry.attempts > 0 && now < entry.nextAt)
        return Answer::wait;
    if (entry.attempts >= mLimits.attempts) {
        entry.failure = entry.delivered ? Failure::unreadable : Failure::noAnswer;
        // A negative time means that no probe is planned. Later files that fail this way share the
        // plan and do not push it back.
        if (entry.failure == Failure::noAnswer && mNextProbeAt < 0) {
            mProbePause = mLimits.firstProbeMs;
            mNextProbeAt = now + mProbePause;
        }
        return Answer::gaveUp;
    }
    ++entry.attempts;
    entry.nextAt = now + pauseAfter(entry.attempts);
    return Answer::request;
}

size_t downloadRetries::outcome(const std::string& key, bool delivered, int64_t)
{
    if (auto it = mEntries.find(key); it != mEntries.end())
        it->second.delivered = delivered;
    return delivered ? serverAnswers() : 0;
}

size_t downloadRetries::serverAnswers()
{
    // Erasing the entry is what gives the attempts back: the next ask() creates it anew with a
    // count of zero.
    const size_t given = static_cast<size_t>(
        std::erase_if(mEntries, [](const auto& entry) { return entry.second.failure == Failure::noAnswer; }));
    mProbe.clear();
    mNextProbeAt = -1;
    mProbePause = 0;
    return given;
}

downloadRetries::Failure downloadRetries::failure(const std::string& key) const
{
    const auto it = mEntries.find(key);
    return it == mEntries.end() ? Failure::none : it->second.failure;
}

size_t downloadRetries::failedCount() const
{
    return static_cast<size_t>(std::count_if(mEntries.begin(), mEntries.end(),
                                             [](const auto& entry) { return entry.second.failure != Failure::none; }));
}

void downloadRetries::clear()
{
    mEntries.clear();
    // No entry is left to erase here, so this call just resets the probe state.
    serverAnswers();
}
