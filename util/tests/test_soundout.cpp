// The sound log: what a machine without a sound device writes in place of
// the sounds, read back by another process.
#include <gtest/gtest.h>

#include "pxtest_dir.h"
#include "soundout.h"

namespace {

TEST(SoundOut, TheLogWritesOneLineASoundAndRefusesMissingFiles) {
  std::string dir = NewTestFolder("soundlog");
  ASSERT_FALSE(dir.empty());
  std::string log = dir + "\\sounds.txt", wave = dir + "\\ding.wav";
  FILE* file = fopen(wave.c_str(), "wb");
  ASSERT_TRUE(file);
  fclose(file);
  UseSoundOutput(&SoundLog(log.c_str()));
  ISoundOutput& out = SoundOutput();
  out.Beep(MB_ICONEXCLAMATION);
  EXPECT_EQ(1, out.PlayFile(wave.c_str(), true));
  EXPECT_EQ(0, out.PlayFile((dir + "\\none.wav").c_str(), false));
  EXPECT_EQ(0, out.PlayFile("", false)) << "nothing named, nothing logged";
  out.StopSound();
  UseSoundOutput(nullptr);
  EXPECT_EQ("beep 48\nplay " + wave + "\nmissing " + dir + "\\none.wav\nstop\n", ReadFileBytes(log));
}

TEST(SoundOut, NullSetsTheDefaultAgain) {
  SoundLog("x");
  UseSoundOutput(&SoundLog("x"));
  EXPECT_EQ(&SoundLog("x"), &SoundOutput());
  UseSoundOutput(nullptr);
  // The test runs without TELLARC_SOUND_LOG, so the default is the system's.
  EXPECT_EQ(&SystemSound(), &SoundOutput());
}

}  // namespace
