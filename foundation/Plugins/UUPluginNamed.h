// The plug-in classes that are a family's common class under the plug-in's own name.
#pragma once

// A plug-in's own class over the common class of its family: named as the plug-in, at
// version 1.1, when made, and named so again after each set-up (which names the family
// and clears the version); with versionAfterInit the version comes back as well.
template <class Common>
class UUPlugin_Named : public Common {
public:
    long mInit(short level) override
    {
        const long result = Common::mInit(level);
        this->mSetClassName(mOwnName);
        if (mVersionAfterInit)
            this->mImplementationVersion = kVersion;
        return result;
    }

protected:
    UUPlugin_Named(const char* ownName, bool versionAfterInit) : mOwnName(ownName), mVersionAfterInit(versionAfterInit)
    {
        this->mSetClassName(ownName);
        this->mImplementationVersion = kVersion;
    }

private:
    static constexpr double kVersion = 1.1;
    const char* mOwnName;
    bool mVersionAfterInit;
};
