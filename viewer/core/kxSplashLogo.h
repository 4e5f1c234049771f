// The splash logo: a borderless picture window centred on one display while the program
// starts, faded out and closed by the shell. At most one is shown at a time.
#pragma once

#include <memory>
#include <string>

class qorDisplayID;

// The logo shown; empty when none is.
extern std::unique_ptr<qorDisplayID> gLogo;

// Shows the picture centred on the display with that identifier (an unknown identifier
// falls back to the first display), replacing a logo already shown.
void KXCreateLogo(const char* picturePath, int displayID);
// Sets the opacity (0 to 255) of the logo shown.
void KXLogoOpacity(int opacity);
// Closes the logo shown; nothing when none is.
void KXRemoveLogo();

// Puts these operations behind the shell's logo link.
void kxInstallLogoLink();
