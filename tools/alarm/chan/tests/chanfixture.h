// The channel tests' fixture: a channel over settings of its own, alarms
// that count how often they are freed, the messages the maintainer would
// post sent to the channel's window, and the sound log read back.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "channel.h"
#include "pxtest_dir.h"
#include "settings.h"
#include "soundout.h"

// Counts its frees: a copy freed twice shows as a count above one.
struct TCountedAlarm : TAlarm {
  explicit TCountedAlarm(int* freed) : freed_(freed) {}
  ~TCountedAlarm() override { ++*freed_; }
  int* freed_;
};

// A view that writes down the events it is told.
struct TEventRecorder : TView {
  explicit TEventRecorder(unsigned mask = 0x3FFFF) : TView(mask) {}
  void Update(unsigned, int event) override { events.push_back(event); }
  int Times(int event) const {
    int n = 0;
    for (int e : events) n += e == event;
    return n;
  }
  std::vector<int> events;
};

struct TRecordedChannelErrors : IInternalErrors {
  void Report(const Exception& error) override { texts.push_back(error.Message); }
  std::vector<std::string> texts;
};

inline std::string ChannelTestFolder() {
  static std::string folder = NewTestFolder("alarmchan");
  return folder;
}

inline void WriteTestFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() {
    static int counter = 0;
    std::string stem = ChannelTestFolder() + "\\c" + std::to_string(++counter);
    settings.reset(new TSettings(stem + ".opt"));
    soundLog = stem + "_sounds.txt";
    // Classes 1 to 3 sound; class 4 has a file but is off; 5 has no file.
    for (int n = 1; n <= 4; ++n) {
      std::string wave = stem + "_class" + std::to_string(n) + ".wav";
      WriteTestFile(wave, "RIFF" + std::string(n, 'x'));
      settings->SetText(SETTINGS_DISPLAY, "SoundAlarmCLassFileName_" + std::to_string(n), wave);
      settings->SetSoundAlarmClassEnabled(n, n <= 3);
    }
    settings->SetText(SETTINGS_DISPLAY, "SoundAlarmCLassFileName_5", stem + "_none.wav");
    lostWave = stem + "_lost.wav";
    WriteTestFile(lostWave, "RIFFlost");
    settings->SetText(SETTINGS_DISPLAY, "SoundLostConnectionFileName", lostWave);
    UseSoundOutput(&SoundLog(soundLog.c_str()));
    channel.reset(new TChannel(settings.get(), &errors));
    // The test ticks by itself.
    channel->NotificationTimer().SetEnabled(false);
  }
  ~ChannelTest() override {
    channel.reset();
    UseSoundOutput(nullptr);
  }
  // An alarm of the exchange's list: number, class index, kind.
  TAlarm* Alarm(int number, int classIndex, int kind = ALARM_NEW, int category = 0) {
    TCountedAlarm* alarm = new TCountedAlarm(&freed);
    alarm->Number = number;
    alarm->ClassIndex = classIndex;
    alarm->CategoryIndex = category;
    alarm->Kind = (unsigned char)kind;
    alarm->Header = "A" + std::to_string(classIndex + 1) + "/APT";
    alarm->Details.Add("ALARM " + std::to_string(number));
    alarm->Details.Add("SLOGAN " + std::to_string(number));
    alarm->Time = EncodeDate(2026, 12, 24) + EncodeTime(10, (number < 0 ? -number : number) % 60, 0, 0);
    ++made;
    return alarm;
  }
  // One the exchange reports as not kept in its list.
  TAlarm* FullListAlarm(int number, int classIndex) {
    TAlarm* alarm = Alarm(number, classIndex);
    alarm->Details.Clear();
    alarm->Details.Add("*** ALARM LIST FULL");
    alarm->Details.Add("SLOGAN " + std::to_string(number));
    alarm->Details.Add("RACK 1");
    return alarm;
  }
  void Send(UINT message, WPARAM wParam, LPARAM lParam) { SendMessageA(channel->Window(), message, wParam, lParam); }
  void PostAlarms(UINT message, std::initializer_list<TAlarm*> alarms) {
    TAlarmList* list = new TAlarmList(false);
    for (TAlarm* alarm : alarms) list->Add(alarm);
    Send(message, 0, (LPARAM)list);
  }
  void Merge(std::initializer_list<TAlarm*> alarms) { PostAlarms(WM_USER + 4, alarms); }
  void AlarmList(std::initializer_list<TAlarm*> alarms) { PostAlarms(WM_USER + 3, alarms); }
  static TStringList* Texts(std::initializer_list<const char*> lines) {
    TStringList* list = new TStringList;
    for (const char* line : lines) list->Add(line);
    return list;
  }
  void State(int state) { Send(WM_USER + 5, (WPARAM)state, (LPARAM)Texts({StateText(state).c_str()})); }
  static std::vector<int> Numbers(const TAlarmList& list) {
    std::vector<int> numbers;
    for (int i = 0; i < list.Count(); ++i) numbers.push_back(list.Alarm(i)->Number);
    return numbers;
  }
  // The sound log's lines since the last call.
  std::vector<std::string> Sounds() {
    std::string bytes = ReadFileBytes(soundLog);
    std::vector<std::string> lines;
    size_t at = read;
    for (size_t end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(bytes.substr(at, end - at));
    read = at;
    return lines;
  }
  std::string ClassSoundLine(int n) const {
    std::string wave = settings->GetSoundAlarmClassFileName(n);
    return "play-data " + std::to_string(4 + n) + " " + wave;
  }
  int Live() const { return made - freed; }

  std::unique_ptr<TSettings> settings;
  std::string soundLog, lostWave;
  size_t read = 0;
  TRecordedChannelErrors errors;
  std::unique_ptr<TChannel> channel;
  int made = 0, freed = 0;
};
