// The splash logo window and its link into the shell.
#include "viewer/core/kxSplashLogo.h"

#include "Profiling/DisplayServices.h"
#include "app/kxShellLinks.h"
#include "qor_overdraw/qorDisplayID.h"

std::unique_ptr<qorDisplayID> gLogo;

void KXCreateLogo(const char* picturePath, int displayID)
{
    KXRemoveLogo();
    if (!picturePath)
        return;
    int32_t index = DisplayServices::getDisplayIndexFromID(static_cast<uint32_t>(displayID));
    // A display that is not online (unplugged since it was named) shows the logo on the main one.
    if (index < 0)
        index = DisplayServices::findDisplayIndexFromID(DisplayServices::getMainDisplayID());
    double display[4] = {0, 0, 0, 0}; // top, left, bottom, right
    DisplayServices::getDisplayRectFromIndexTopDown(index, display);
    // The centre of the display, placed as the display-number windows are.
    const qorVector2 centre{static_cast<float>(display[1] + (display[3] - display[1]) / 2),
                            static_cast<float>(display[0] + (display[2] - display[0]) / 2)};
    gLogo = std::make_unique<qorDisplayID>(1);
    // A picture that does not load leaves no window; the logo is then not shown.
    if (!gLogo->init(picturePath, centre)) {
        gLogo.reset();
        return;
    }
    gLogo->show(true);
    gLogo->makeDirty();
}

void KXLogoOpacity(int opacity)
{
    if (gLogo)
        gLogo->setOpacity(opacity);
}

void KXRemoveLogo()
{
    if (!gLogo)
        return;
    gLogo->show(false);
    gLogo.reset();
}

namespace {

class SplashLogoLink : public kxLogoLink {
public:
    void createLogo(const std::string& picturePath, int displayID) override
    {
        KXCreateLogo(picturePath.c_str(), displayID);
    }
    void setOpacity(int opacity) override { KXLogoOpacity(opacity); }
    void removeLogo() override { KXRemoveLogo(); }
};

} // namespace

void kxInstallLogoLink()
{
    static SplashLogoLink link;
    kxLinks().logo = &link;
}
