// The program's sound events: registered with the system's sound scheme and
// played when a transmission fails, ends or stops at a breakpoint.
// They go to the shared sound output (soundout.h).
#pragma once

// Registers the three transmission events; one already there is kept.
void RegisterSoundEvents();
void RegisterSoundEvent(const char* label, const char* name);
// The event's sound file (at most 260 bytes), empty when none is set;
// returns the registry's result.
long GetEventSound(char* buffer, const char* name);
// Plays the file asynchronously; an empty path or a failed play beeps.
void PlaySoundFile(const char* path);
void PlayTransmitErrorSound();
void PlayTransmitReadySound();
void PlayBreakpointSound();
// The given file when there is one, else the sound of "WarningBeep".
void PlayWarningBeep(const char* path);
