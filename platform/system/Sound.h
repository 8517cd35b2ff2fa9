// Sound: a wave file played on the default sound device, and the desktop's
// bell.  A machine without a sound device is no failure: the calls answer
// false and return at once.
#pragma once

#include <string>

namespace win {

// Plays a wave file of integer PCM samples (see WaveFile.h) and returns
// when it has played.  False when the file cannot be read, is not such a
// file or is damaged, or when no sound device takes it.
bool PlaySound(const std::string& fileName);

// Rings the desktop's bell; false when the process has no GUI application
// (and so no desktop to ring).
bool MessageBeep();

}  // namespace win
