// Keeps the displays awake while a calibration may measure them: the X screen saver is
// suspended and DPMS switched off until the hold is released, then both are restored.
#pragma once

// Takes the hold unless it is held; true when it is held afterwards. Without an X
// display, or when the server has neither extension, nothing is held.
bool displaySleepPrevent();
// Gives the hold back: the screen saver resumes and DPMS is switched on again when it
// was on before. Nothing when no hold is held.
void displaySleepAllow();
bool displaySleepPrevented();
