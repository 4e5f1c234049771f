// Planned measurements: the readings the virtual instrument gives for each patch colour,
// the colour of the patch being shown, and an optional source that computes readings in
// place of the planned ones.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "Profiling/xyz.h"

// The colour of the patch on screen: red, green, blue on the scale 0 to 255. The
// calibrator writes it whenever it shows a patch.
extern float gPATCH_COLORS[3];

class measurementsSet {
public:
    struct Entry {
        float rgb[3];                // 0 to 255, as the patch colour
        XYZCol xyz;                  // the first reading
        std::vector<XYZCol> repeats; // further readings of the same colour, by count
    };
    // Computes the reading of a colour (0 to 255); false when it has none. Installed
    // behind the set, it answers in place of the planned entries.
    using Source = std::function<bool(const float rgb[3], XYZCol& xyz)>;

    void clear();
    void add(const Entry& entry);
    size_t size() const;

    // The colour the next reading belongs to; a new colour starts its repeats again.
    void setCurrentColor(const float rgb[3]);
    void currentColor(float rgb[3]) const;

    // The index of the entry within 1e-4 of the colour, searched from the cursor (the entry
    // last found) to the end; the cursor moves to it. The cursor only moves forward: the
    // entries are in the order the calibration shows its patches, so an entry it has passed
    // is not found again. -1 (the cursor stays) when none.
    long findMeasurement(const float rgb[3]);
    // The next reading of the current colour: each call counts one more reading of it and
    // gives the repeat at that count while the entry's repeats reach it, then the entry's
    // own reading (with three repeats: the second, the third, then the entry's own). False
    // (XYZ 0, 0, 0) when the colour has no entry.
    bool findNextMeasurement(XYZCol& xyz);

    void setSource(Source source);

private:
    mutable std::mutex mMutex;
    std::vector<Entry> mEntries;
    float mCurrent[3] = {-1.0f, -1.0f, -1.0f};
    size_t mSearchStart = 0;
    size_t mRepeat = 0;
    Source mSource;
};

// The set the virtual instrument reads and the calibrator fills.
extern measurementsSet UUPluginInstrument_Virtual_Measurements;
