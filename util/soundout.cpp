// The system's sound output through winmm, and the sound log.
#include "soundout.h"

#include <mmsystem.h>
#include <stdio.h>

#include <string>

namespace {

// Plays beeps and sounds through the system, or writes them as log lines, behind one interface.
// SoundOutput hands out the output set with UseSoundOutput, else the default, which DefaultOutput
// chooses from the environment on its first call and then keeps. The two built-in outputs are
// single static objects.
class TSystemSound : public ISoundOutput {
 public:
  void Beep(UINT type) override { MessageBeep(type); }
  int PlayFile(const char* path, bool interrupt) override {
    if (!path || !*path) return 0;
    // SND_NODEFAULT keeps the system's default sound from replacing a missing file; SND_NOSTOP
    // makes the call fail while another sound plays.
    DWORD flags = SND_ASYNC | SND_FILENAME | SND_NODEFAULT | (interrupt ? 0 : SND_NOSTOP);
    return PlaySoundA(path, nullptr, flags) ? 1 : 0;
  }
  int PlayData(const void* data, unsigned long size, const char*, bool interrupt) override {
    if (!data || !size) return 0;
    DWORD flags = SND_ASYNC | SND_MEMORY | SND_NODEFAULT | (interrupt ? 0 : SND_NOSTOP);
    return PlaySoundA((const char*)data, nullptr, flags) ? 1 : 0;
  }
  void StopSound() override { PlaySoundA(nullptr, nullptr, 0); }
};

class TSoundLog : public ISoundOutput {
 public:
  void Beep(UINT type) override { Line("beep " + std::to_string(type)); }
  // A file that does not exist cannot be played, as with the system's.
  int PlayFile(const char* path, bool) override {
    if (!path || !*path) return 0;
    int exists = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    Line(std::string(exists ? "play " : "missing ") + path);
    return exists;
  }
  int PlayData(const void* data, unsigned long size, const char* name, bool) override {
    if (!data || !size) return 0;
    Line("play-data " + std::to_string(size) + " " + (name ? name : ""));
    return 1;
  }
  void StopSound() override { Line("stop"); }
  std::string path;

 private:
  void Line(const std::string& text) {
    // When the file cannot be opened the line is dropped, and the caller's result does not change.
    if (FILE* file = fopen(path.c_str(), "ab")) {
      fprintf(file, "%s\n", text.c_str());
      fclose(file);
    }
  }
};

ISoundOutput* g_output = nullptr;

ISoundOutput& DefaultOutput() {
  static ISoundOutput* chosen = nullptr;
  if (!chosen) {
    char path[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("TELLARC_SOUND_LOG", path, sizeof path);
    // The call gives 0 for an unset variable and the needed size for a path too long for the
    // buffer; both lead to the system's output.
    chosen = n && n < sizeof path ? &SoundLog(path) : &SystemSound();
  }
  return *chosen;
}

}  // namespace

ISoundOutput& SystemSound() {
  static TSystemSound system;
  return system;
}

// There is one log object, so a new path also redirects references handed out earlier.
ISoundOutput& SoundLog(const char* path) {
  static TSoundLog log;
  log.path = path ? path : "";
  return log;
}

ISoundOutput& SoundOutput() { return g_output ? *g_output : DefaultOutput(); }

// Only the pointer is kept: the output must live until another is set.
void UseSoundOutput(ISoundOutput* output) { g_output = output; }
