// The feature flags of a device plug-in, kept in its record.
#include "foundation/Plugins/UUPluginFeatured.h"

#include <cstdio>

#include "foundation/UniversalUtilities/UUError.h"
#include "foundation/utils.h"

long UUPluginFeatured::mSetFeature(long feature) { return mPutFeature(feature, 1); }

long UUPluginFeatured::mClearFeature(long feature) { return mPutFeature(feature, 0); }

long UUPluginFeatured::mPutFeature(long feature, uint8_t value)
{
    uint8_t* flags = mFeatureFlags();
    if (!flags)
        return mError(kUUERR_nilPtr);
    if (feature >= 0 && feature < kFeatureCount)
        flags[feature] = value;
    return 0;
}

bool UUPluginFeatured::mHasFeature(long feature)
{
    const uint8_t* flags = mFeatureFlags();
    if (!flags) {
        mError(kUUERR_nilPtr);
        return false;
    }
    return feature >= 0 && feature < kFeatureCount && flags[feature];
}

long UUPluginFeatured::mDumpFeatures(long mode)
{
    char line[600];
    std::snprintf(line, sizeof line, "%s Features:", mRecord ? mRecord->name : "");
    mMessage(line);
    for (long n = 0; n < kFeatureCount; ++n) {
        const char* name = mFeatureName(n);
        const bool set = mHasFeature(n);
        if (mode == 2 || (mode == 1 && *name))
            std::snprintf(line, sizeof line, "%s: %ld", name, set ? 1L : 0L);
        else if (mode != 1 && mode != 2 && set)
            std::snprintf(line, sizeof line, "%s: 1", name);
        else
            continue;
        mMessage(line);
    }
    return 0;
}

long UUPluginFeatured::mGetFeatureDescription(long feature, char* text)
{
    const char* name = mFeatureName(feature);
    if (*name) {
        if (text)
            copyBounded(text, name, kUUPluginDescriptionSize - 1);
        return 1;
    }
    if (text)
        std::snprintf(text, kUUPluginDescriptionSize, "Feature %ld", feature);
    return 0;
}
