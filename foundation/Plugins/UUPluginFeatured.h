// The feature flags of a device plug-in: kFeatureCount flags in the plug-in's record, set,
// cleared, asked, listed and described by name. The instrument and monitor plug-in bases
// build on it; each says where its record keeps the flags and what its features are called.
#pragma once

#include <cstdint>

#include "foundation/Plugins/UUPlugin.h"

class UUPluginFeatured : public UUPlugin {
public:
    static constexpr long kFeatureCount = 256;

    // Without a record: set and clear answer 7004 (through mError), ask answers false
    // after reporting it. A number outside 0 to kFeatureCount - 1 is never set.
    virtual long mSetFeature(long feature);
    virtual long mClearFeature(long feature);
    virtual bool mHasFeature(long feature);
    // Writes "<name> Features:" and then, as messages, every feature with its flag
    // (mode 2), every named feature with its flag (mode 1), or the set ones (any other mode).
    virtual long mDumpFeatures(long mode);
    // text holds kUUPluginDescriptionSize bytes; 1 when the feature has a text.
    virtual long mGetFeatureDescription(long feature, char* text);

protected:
    // The record's kFeatureCount flags (1: supported); null while there is no record.
    virtual uint8_t* mFeatureFlags() const = 0;
    // The feature's name; "" when it has none.
    virtual const char* mFeatureName(long feature) const = 0;

private:
    // The flag of `feature` made `value`, as mSetFeature and mClearFeature answer.
    long mPutFeature(long feature, uint8_t value);
};
