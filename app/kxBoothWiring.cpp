// The shell's booth link over the current booth driver of the viewing-booth library.
#include "app/kxBoothWiring.h"

#include "QOR_Display/booths/viewBoothDevice.h"
#include "app/kxShellLinks.h"

namespace {

// Read again on every call, so the link follows a change of the current booth without being told.
viewBoothDevice* current() { return viewBoothDevice::mCurrentBooth; }

// Keeps no state: each call goes to the booth that is current at that moment. Without one, the
// setters do nothing and the getters answer an empty name or 0, so a level of 0 alone does not
// tell a dark booth from a missing one; hasCurrentBooth does.
class ViewBoothLink : public kxBoothLink {
public:
    bool hasCurrentBooth() const override { return current() != nullptr; }
    std::string modelName() const override { return current() ? current()->mName : std::string(); }
    float storedLevel() const override { return current() ? current()->mLightLuminance : 0.0f; }
    void setStoredLevel(float level) override
    {
        if (current())
            current()->mLightLuminance = level;
    }
    void setHardcopyFlag(bool on) override
    {
        if (current())
            current()->mHardcopyMode = on;
    }
    void setUVFlag(bool on) override
    {
        if (current())
            current()->mUVMode = on;
    }
    void setLightLum(float level, bool force) override
    {
        if (current())
            current()->setLightLum(level, force);
    }
    float getLightLum() const override { return current() ? current()->getLightLum() : 0.0f; }
    void storeLightLum(float level) override
    {
        if (current())
            current()->storeLightLum(level);
    }
    void setLightLumForceUpdate() override
    {
        if (current())
            current()->setLightLumForceUpdate();
    }
    void setLight(int16_t code) override
    {
        if (current())
            current()->setLight(code);
    }
    void setUV(bool on) override
    {
        if (current())
            current()->setUV(on);
    }
    void selectIlluminant(const std::string& illuminant) override
    {
        if (current())
            current()->selectIlluminant(illuminant);
    }
    // Goes to the driver's static function and so needs no current booth, unlike the calls guarded
    // by current().
    bool selectViewBoothModel(const std::string& model, bool initialise) override
    {
        return viewBoothDevice::selectViewBoothModel(model, initialise);
    }
    void setEnvironmentalOffset(int offset, bool reload) override
    {
        viewBoothDevice::setEnvironmentalOffset(offset, reload);
    }
};

} // namespace

kxBoothLink& kxViewBoothLink()
{
    // Built at the first call and kept until the program ends, so the address stored in kxLinks()
    // stays valid and installing twice stores the same one.
    static ViewBoothLink link;
    return link;
}

void kxInstallBoothLink() { kxLinks().booth = &kxViewBoothLink(); }
