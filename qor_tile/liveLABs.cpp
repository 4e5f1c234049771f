/*
 * Reads small squares of the drawn GL frame at queued points and turns the mean colour of each
 * into Lab, a DeltaE against a reference and a line of text. addPoint fills the queue; readPoints,
 * which needs the GL context current and the images already drawn, replaces the earlier results
 * and empties the queue. The getters then serve the results by index, in queue order. addPoint,
 * readPoints and the getters share one mutex. The display's colour transform is kept until its
 * profile path changes.
 */
#include "qor_tile/liveLABs.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "Profiling/DisplayServices.h"
#include "Profiling/commonCMS.h"
#include "Profiling/deltaE.h"
#include "Profiling/lcms.h"
#include "platform/clipboard/clipboard.h"
#include "qor_2D/Bitmap.h"

namespace {

// Cut toward zero to two decimals; a cut that leaves -0 is written as 0.
float cutToHundredths(float v) { return std::trunc(v * 100.0f) / 100.0f + 0.0f; }

} // namespace

liveLABs::liveLABs() = default;

void liveLABs::addPoint(qorVector2 point, int32_t displayId)
{
    qorMutexLocker hold(mMutex);
    mPoints.push_back(point);
    // One display id serves the whole queue: the last point added decides the profile for all of
    // them.
    mDisplayId = displayId;
}

void liveLABs::clear() { mPoints.clear(); }

void liveLABs::init(int32_t displayId)
{
    mDisplayId = displayId;
    const int32_t index = DisplayServices::findDisplayIndexFromID(uint32_t(displayId));
    const std::string path = gCMS.lcms_GetSystemProfilePath(index < 0 ? 0 : index);
    // readPoints calls this for each point, so an unchanged path must return before the costly
    // rebuild of the transform.
    if (path == mProfilePath)
        return;
    gCMS.lcms_DeInitSystem2Lab();
    // Recorded before the open, so a profile that cannot be opened is not tried again at every
    // point.
    mProfilePath = path;
    gCMS.lcms_PrepareNullProfile();
    gCMS.lcms_PrepareNullXYZProfile();
    void* profile = gCMS.lcms_OpenProfileFromFile(path.c_str());
    if (!profile)
        return;
    commonInitSystem2Lab(profile);
    gCMS.lcms_CloseProfile(profile);
}

qorVector3 liveLABs::rgb2lab(qorVector3 rgb)
{
    // The layer's colours carry a spare fourth word each way.
    const uint16_t in[4] = {uint16_t(std::lround(rgb.x * 257.0f)), uint16_t(std::lround(rgb.y * 257.0f)),
                            uint16_t(std::lround(rgb.z * 257.0f)), 0};
    uint16_t out[4] = {0, 0, 0, 0};
    // A failed conversion gives Lab 0, 0, 0, which reads the same as black.
    if (commonSystem2Lab(in, out, 1) != 0)
        return {};
    // Undoes the 16-bit Lab encoding: 65535 is L 100, and for a and b 32768 is 0 and 65535 is
    // about 127.996. On the way in, 255 * 257 = 65535 fills the range.
    return {out[0] / 65535.0f * 100.0f, out[1] / 65535.0f * 255.99609375f - 128.0f,
            out[2] / 65535.0f * 255.99609375f - 128.0f};
}

std::string liveLABs::formatInfo(qorVector3 lab, bool showDelta, float delta)
{
    // Values are cut, not rounded: 52.349 prints as 52.34 and -0.004 as 0.
    std::ostringstream text;
    text << "L(" << cutToHundredths(lab.x) << ") A(" << cutToHundredths(lab.y) << ") B(" << cutToHundredths(lab.z)
         << ")";
    if (showDelta)
        text << " DeltaE = " << cutToHundredths(delta);
    return text.str();
}

bool liveLABs::readPoints(int32_t size)
{
    qorMutexLocker hold(mMutex);
    // With nothing queued the previous results stay readable.
    if (mPoints.empty() || size < 1)
        return false;
    mRGBs.clear();
    mLabs.clear();
    mInfos.clear();
    mDeltas.clear();
    for (const qorVector2& point : mPoints) {
        Bitmap raster;
        raster.setData(size, size, 3, 8, nullptr, true);
        init(mDisplayId);
        // The buffer the frame is being drawn into: in a double-buffered window the back
        // buffer, which holds the images just drawn and is what the swap shows next. Such a
        // window's front buffer is not the picture the user sees: read there, every point
        // came back black.
        GLint drawn = GL_BACK;
        glGetIntegerv(GL_DRAW_BUFFER, &drawn);
        glReadBuffer(GLenum(drawn));
        // With GL's default alignment of 4, a row of 5 pixels would take 16 bytes instead of 15
        // and the read would run past the end of `pixels`.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Rows come bottom first, packed: the raster's rows are exactly size x 3 bytes.
        std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 3);
        // The point is the lower left corner of the square, not its centre, counted from the
        // bottom of the window.
        glReadPixels(GLint(point.x), GLint(point.y), size, size, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        for (int32_t y = 0; y < size; ++y)
            std::copy_n(pixels.data() + size_t(y) * size_t(size) * 3, size_t(size) * 3,
                        raster.data + size_t(y) * size_t(raster.rowBytes));
        raster.flip();

        uint32_t sums[3] = {0, 0, 0};
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                for (int c = 0; c < 3; ++c)
                    sums[c] += raster.data[size_t(y) * size_t(raster.rowBytes) + size_t(x) * 3 + size_t(c)];
        // The integer division drops fractions: a sum of 1003 over 9 pixels gives 111. The 32-bit
        // sums hold for sizes up to 4104.
        const auto count = uint32_t(size) * uint32_t(size);
        const qorVector3 mean{float(sums[0] / count), float(sums[1] / count), float(sums[2] / count)};
        const qorVector3 lab = rgb2lab(mean);
        const float dE =
            DeltaE2000(LABCol{lab.x, lab.y, lab.z}, LABCol{mReference[0], mReference[1], mReference[2]}, nullptr);
        // The stored RGB is the raster's first pixel, while Lab and DeltaE come from the mean, so
        // the two can differ when size is above 1.
        mRGBs.push_back({float(raster.data[0]), float(raster.data[1]), float(raster.data[2])});
        mLabs.push_back(lab);
        mDeltas.push_back(dE);
        mInfos.push_back(formatInfo(lab, mShowDelta, dE));
    }
    mPoints.clear();
    return true;
}

qorVector3 liveLABs::lab(size_t index)
{
    qorMutexLocker hold(mMutex);
    return index < mLabs.size() ? mLabs[index] : qorVector3{};
}

float liveLABs::delta(size_t index)
{
    qorMutexLocker hold(mMutex);
    return index < mDeltas.size() ? mDeltas[index] : 0.0f;
}

std::string liveLABs::labInfo(size_t index)
{
    qorMutexLocker hold(mMutex);
    // An index out of range repeats the text last returned, even one from an earlier reading.
    if (index < mInfos.size())
        mLastInfo = mInfos[index];
    return mLastInfo;
}

// labInfo takes the mutex itself, so it is not locked here.
void liveLABs::writeToClipboard() { clipboard::setText(labInfo(0)); }
