// The system's sound output, through winmm.
#include "soundout.h"

#include <mmsystem.h>

namespace {

class TSystemSound : public ISoundOutput {
 public:
  void Beep(UINT type) override { MessageBeep(type); }
  int PlayFile(const char* path, bool interrupt) override {
    if (!path || !*path) return 0;
    DWORD flags = SND_ASYNC | SND_FILENAME | SND_NODEFAULT | (interrupt ? 0 : SND_NOSTOP);
    return PlaySoundA(path, nullptr, flags) ? 1 : 0;
  }
  void StopSound() override { PlaySoundA(nullptr, nullptr, 0); }
};

ISoundOutput* g_output = nullptr;

}  // namespace

ISoundOutput& SystemSound() {
  static TSystemSound system;
  return system;
}

ISoundOutput& SoundOutput() { return g_output ? *g_output : SystemSound(); }

void UseSoundOutput(ISoundOutput* output) { g_output = output; }
