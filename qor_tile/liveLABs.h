// What the display really shows at a few screen points, in CIE L*a*b*: the canvas and the
// colour widgets ask for points, the next painted frame reads the screen there (right
// after the images are drawn) and converts through the display's own profile, and the
// users pick the results up afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/qorGeometry.h"
#include "foundation/qorMutex.h"

class liveLABs {
public:
    liveLABs();

    // A point (GL window coordinates, origin bottom left) to read at the next frame.
    void addPoint(qorVector2 point, int32_t displayId);
    // Forgets the pending points; the users call it under their own control.
    void clear();
    // Prepares the conversion from the display's profile to Lab, unless it is prepared
    // for that profile already.
    void init(int32_t displayId);
    // Reads every pending point as a block of size x size pixels from the buffer the current
    // GL context draws into (a double-buffered window's back buffer, read after the images
    // are drawn and before the swap), then forgets the points. Nothing happens without points.
    // True when points were read: new results are there for the users to show.
    bool readPoints(int32_t size);
    // One display colour (0..255 per channel) in L*a*b* through the prepared conversion.
    qorVector3 rgb2lab(qorVector3 rgb);

    // The results of the last read; past the end: zeros, 0 and the last text handed out.
    qorVector3 lab(size_t index);
    float delta(size_t index);
    std::string labInfo(size_t index);
    // Puts the first result's text on the clipboard.
    void writeToClipboard();

    // The text of one reading: each number cut to two decimals.
    static std::string formatInfo(qorVector3 lab, bool showDelta, float delta);

    int32_t mDisplayId = 0;
    std::string mProfilePath;
    std::vector<qorVector2> mPoints;
    std::vector<qorVector3> mRGBs;
    std::vector<qorVector3> mLabs;
    std::vector<std::string> mInfos;
    std::vector<float> mDeltas;
    std::string mLastInfo;
    float mReference[3] = {0, 0, 0};
    bool mShowDelta = false;
    bool mWidgetOwned = true; // for the users (the colour widget sets it); not read here
    qorMutex mMutex{""};
};
