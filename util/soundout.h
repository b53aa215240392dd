// Where the tools' beeps and sound files go: the system's output through
// winmm unless another one is set (a recording output in tests; Wine is
// silent headless anyway).
#pragma once

#include <windows.h>

class ISoundOutput {
 public:
  virtual ~ISoundOutput() {}
  // The system's beep of the type (MB_ICONEXCLAMATION, ...).
  virtual void Beep(UINT type) = 0;
  // Plays the file without waiting; a sound already playing is left to
  // end unless interrupt is set. 0 when the file could not be played.
  virtual int PlayFile(const char* path, bool interrupt) = 0;
  // Ends the sound being played.
  virtual void StopSound() = 0;
};

ISoundOutput& SystemSound();
// The output the tools use now; null sets the system's again.
ISoundOutput& SoundOutput();
void UseSoundOutput(ISoundOutput* output);
