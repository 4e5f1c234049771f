// The system alert sound as the utility library asks for it: a sound file or a note.
// The desktop offers no alert sound service here, so both report that nothing played.
#pragma once

namespace alertsound {

// Plays the sound file at path, waiting for its end when wait is set. False: nothing played.
bool playFile(const char* path, bool wait);
// Plays a note of the given frequency (Hz) for the given time (seconds). False: nothing played.
bool playNote(double frequency, double seconds);

} // namespace alertsound
