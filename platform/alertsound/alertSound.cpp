// No alert sound service: requests are accepted and nothing is played.
#include "platform/alertsound/alertSound.h"

namespace alertsound {

bool playFile(const char*, bool) { return false; }

bool playNote(double, double) { return false; }

} // namespace alertsound
