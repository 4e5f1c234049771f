// Display profile base names and the date text appended to them.
#include "QOR_CalSDK/src/calibratorProfileNames.h"

#include "QOR_CalSDK/src/calibrationResults.h"
#include "QOR_CalSDK/src/calibratorRecords.h"
#include "QOR_Display/displayParams.h"
#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"

#include <algorithm>

std::string qorDisplayProfileBaseName(const std::string& displayName, int displayIndex,
                                      const qorCalibrationParameters& targets)
{
    // The name becomes part of a file name: it is filtered like display folder names.
    std::string name = qorSafeDisplayFileName(displayName);
    if (ddcParams::displayNameIndexString(name).empty())
        name = ddcParams::displayNameAddIndexString(name, displayIndex + 1);

    const qorIlluminantParameter& white = targets.mIlluminant;
    // The booth code and the primaries text come from outside as well: the whole name is
    // kept one path component.
    return qorSafeDisplayFileName(ApplicationServices::makeProfileString(
        name, white.mType, static_cast<int>(targets.mLuminance), static_cast<float>(targets.mGamma),
        targets.mAbsoluteBlackPoint, static_cast<float>(targets.mContrastRatio), white.mKelvin,
        static_cast<float>(white.mWhitePoint[0]), static_cast<float>(white.mWhitePoint[1]), white.mViewboothCode,
        targets.mRGBPrimaries, false));
}

std::string qorProfileNameDateText()
{
    std::string date = MiscServices::getCurrentDateTime();
    std::replace(date.begin(), date.end(), ':', '.');
    return date;
}
