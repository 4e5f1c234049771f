// Planned measurements and the patch colour shared by the calibrator and the virtual
// instrument.
#include "QOR_Instruments/measurementsSet.h"

#include <cmath>

// Answers requests for readings from an ordered list of planned entries, or from an installed
// source, with one mutex around the shared state. The current colour selects the entry, while a
// forward-only cursor and a repeat counter remember how far the answers have got. A run therefore
// begins with clear, adds entries in the order their colours will be asked for, and sets the
// colour before asking for its readings.
float gPATCH_COLORS[3] = {0.0f, 0.0f, 0.0f};

measurementsSet UUPluginInstrument_Virtual_Measurements;

namespace {

constexpr float kColourTolerance = 1e-4f;

bool sameColour(const float a[3], const float b[3])
{
    // Written as a negated "within tolerance" test so that a NaN component counts as different.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kColourTolerance))
            return false;
    return true;
}

} // namespace

void measurementsSet::clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The current colour and the source survive a clear; only the plan and its progress go.
    mEntries.clear();
    mSearchStart = 0;
    mRepeat = 0;
}

void measurementsSet::add(const Entry& entry)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.push_back(entry);
}

size_t measurementsSet::size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.size();
}

void measurementsSet::setCurrentColor(const float rgb[3])
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!sameColour(rgb, mCurrent))
        mRepeat = 0;
    for (int i = 0; i < 3; ++i)
        mCurrent[i] = rgb[i];
}

void measurementsSet::currentColor(float rgb[3]) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (int i = 0; i < 3; ++i)
        rgb[i] = mCurrent[i];
}

long measurementsSet::findMeasurement(const float rgb[3])
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (size_t i = mSearchStart; i < mEntries.size(); ++i) {
        if (sameColour(mEntries[i].rgb, rgb)) {
            mSearchStart = i;
            return long(i);
        }
    }
    return -1;
}

bool measurementsSet::findNextMeasurement(XYZCol& xyz)
{
    xyz = XYZCol{0.0f, 0.0f, 0.0f};
    float colour[3];
    Source source;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (int i = 0; i < 3; ++i)
            colour[i] = mCurrent[i];
        // The source is copied under the lock and called after it is released, so it may use this
        // set without blocking on the mutex.
        source = mSource;
    }
    if (source)
        return source(colour, xyz);

    const long index = findMeasurement(colour);
    if (index < 0)
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    const Entry& entry = mEntries[size_t(index)];
    ++mRepeat;
    xyz = mRepeat < entry.repeats.size() ? entry.repeats[mRepeat] : entry.xyz;
    return true;
}

void measurementsSet::setSource(Source source)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSource = std::move(source);
}
