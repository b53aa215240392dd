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

// A sound held in memory is logged with its size and the file it came from.
TEST(SoundOut, TheLogWritesSoundsPlayedFromMemory) {
  std::string dir = NewTestFolder("soundlogdata");
  ASSERT_FALSE(dir.empty());
  std::string log = dir + "\\sounds.txt";
  UseSoundOutput(&SoundLog(log.c_str()));
  const char data[] = "RIFF0000WAVE";
  EXPECT_EQ(1, SoundOutput().PlayData(data, 12, "c:\\a1.wav", false));
  EXPECT_EQ(0, SoundOutput().PlayData(data, 0, "empty.wav", false)) << "no data, nothing logged";
  EXPECT_EQ(0, SoundOutput().PlayData(nullptr, 12, "none.wav", false));
  UseSoundOutput(nullptr);
  EXPECT_EQ("play-data 12 c:\\a1.wav\n", ReadFileBytes(log));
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
