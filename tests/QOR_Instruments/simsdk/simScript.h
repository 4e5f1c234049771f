// The script behind a simulated vendor library: per routine, queued result codes (and
// queued throws), a queue of readings that repeats its last one, option texts to answer
// and option settings to refuse, and a log of the calls made. A simulated library keeps
// one script per routine set and exports C setters the tests find with dlsym.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace simsdk {

struct Reading {
    float v[3];
};

class Script {
public:
    void reset() { *this = Script(); }

    // The next call of routine answers code (after the ones queued before it).
    void queueResult(const std::string& routine, int32_t code) { mResults[routine].push_back(code); }
    // The next call of routine throws (i1Pro 3 style) instead of answering.
    void queueThrow(const std::string& routine) { mResults[routine].push_back(kThrow); }
    // Every call of routine answers code until changed (0 clears it).
    void setResult(const std::string& routine, int32_t code) { mFixed[routine] = code; }

    // Logs the call and gives its scripted result; throws when one was queued.
    int32_t call(const std::string& routine)
    {
        mCalls.push_back(routine);
        auto queued = mResults.find(routine);
        if (queued != mResults.end() && !queued->second.empty()) {
            const int32_t code = queued->second.front();
            queued->second.pop_front();
            if (code == kThrow)
                throw std::runtime_error("simulated " + routine + " failure");
            return code;
        }
        auto fixed = mFixed.find(routine);
        return fixed != mFixed.end() ? fixed->second : 0;
    }

    // Readings in order; the last one repeats once the queue is used up.
    void queueReading(float a, float b, float c) { mReadings.push_back(Reading{{a, b, c}}); }
    Reading nextReading()
    {
        if (mReadings.empty())
            return mLast;
        mLast = mReadings.front();
        mReadings.pop_front();
        return mLast;
    }
    size_t readingsLeft() const { return mReadings.size(); }

    // Texts the library answers for option keys (global and device options alike).
    void setText(const std::string& key, const std::string& text) { mTexts[key] = text; }
    const std::string* text(const std::string& key) const
    {
        auto found = mTexts.find(key);
        return found == mTexts.end() ? nullptr : &found->second;
    }
    // Setting key to value answers code (an empty value: any value).
    void refuseOption(const std::string& key, const std::string& value, int32_t code)
    {
        mRefused[key + "=" + value] = code;
    }
    int32_t setOption(const std::string& key, const std::string& value)
    {
        mCalls.push_back("set " + key + "=" + value);
        for (const std::string& probe : {key + "=" + value, key + "="}) {
            auto refused = mRefused.find(probe);
            if (refused != mRefused.end())
                return refused->second;
        }
        mOptions[key] = value;
        return 0;
    }
    std::string option(const std::string& key) const
    {
        auto found = mOptions.find(key);
        return found == mOptions.end() ? std::string() : found->second;
    }

    int count(const std::string& routine) const
    {
        int n = 0;
        for (const std::string& call : mCalls)
            n += call == routine;
        return n;
    }
    // The whole-number argument of each call of routine that was logged with one, in order.
    std::vector<int> arguments(const std::string& routine) const
    {
        std::vector<int> values;
        const std::string prefix = routine + " ";
        for (const std::string& call : mCalls)
            if (call.rfind(prefix, 0) == 0)
                values.push_back(std::atoi(call.c_str() + prefix.size()));
        return values;
    }
    // The calls made, one per line.
    const std::string& log()
    {
        mLogText.clear();
        for (const std::string& call : mCalls)
            mLogText += call + "\n";
        return mLogText;
    }

    bool present = true; // an instrument is attached
    int32_t samples = 1; // readings waiting after a trigger
    int32_t button = 0;  // what the button query answers

private:
    static constexpr int32_t kThrow = INT32_MIN;
    std::map<std::string, std::deque<int32_t>> mResults;
    std::map<std::string, int32_t> mFixed;
    std::deque<Reading> mReadings;
    Reading mLast{{0.0f, 0.0f, 0.0f}};
    std::map<std::string, std::string> mTexts;
    std::map<std::string, int32_t> mRefused;
    std::map<std::string, std::string> mOptions;
    std::vector<std::string> mCalls;
    std::string mLogText;
};

} // namespace simsdk
