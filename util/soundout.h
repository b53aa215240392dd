// Where the programs' beeps and sound files go: the system's output through
// winmm unless another one is set. A machine without a sound device (a
// headless one, Wine without audio) can have the sounds written as lines to
// the file that the environment variable TELLARC_SOUND_LOG names instead:
// "beep <type>", "play <path>", "play-data <bytes> <name>" and "stop", one
// a line.
#pragma once

#include <windows.h>

class ISoundOutput {
 public:
  virtual ~ISoundOutput() {}
  // The system's beep of the type (MB_OK, MB_ICONEXCLAMATION, ...).
  virtual void Beep(UINT type) = 0;
  // Plays the file without waiting; a sound already playing is left to
  // end unless interrupt is set. 0 when the file could not be played.
  virtual int PlayFile(const char* path, bool interrupt) = 0;
  // The same with the file's content held in memory, which must stay until
  // the sound has ended; name is the file it was read from (for the log).
  // An output that cannot play from memory answers 0.
  virtual int PlayData(const void* data, unsigned long size, const char* name, bool interrupt) {
    (void)data, (void)size, (void)name, (void)interrupt;
    return 0;
  }
  // Ends the sound being played.
  virtual void StopSound() = 0;
};

ISoundOutput& SystemSound();
// The output that writes the sounds as lines to a file (appended, the file
// closed after each line so another process can read it at once).
ISoundOutput& SoundLog(const char* path);
// The output in use: the one set, else the log the environment names when
// the process started, else the system's.
ISoundOutput& SoundOutput();
// Null sets the default again.
void UseSoundOutput(ISoundOutput* output);
