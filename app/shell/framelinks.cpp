// The null objects of the later subsystems: nothing is done, and each
// answers as the frame's commands expect of a part that did its work (no
// macro runs, a VT100 screen takes no key).
#include "framelinks.h"

namespace {

class TNoMacros final : public TMacroRunner {
 public:
  int IsRunning() override { return 0; }
  int Run(const char*) override { return 1; }
  int Stop(const char*) override { return 1; }
  int Continue() override { return 1; }
  int ChooseAndRun() override { return 1; }
};

class TNoScheduler final : public TSchedulerLink {
 public:
  int TimerStep() override { return 1; }
  void Check() override {}
  int ScheduleFile(int) override { return 1; }
  int ShowWindow() override { return 1; }
  void Refresh() override {}
};

class TNoEchoPrinter final : public TEchoPrinter {
 public:
  int Toggle() override { return 1; }
  int Set(int) override { return 1; }
  void ComparePrintout(int) override {}
};

class TNoMessages final : public TMessageSink {
 public:
  void Add(int, const char*, const char*) override {}
  void Refresh() override {}
};

class TNoDocs final : public TDocLink {
 public:
  int ActivateBrowser() override { return 1; }
  int AtCaret() override { return 1; }
};

class TNoPhoneBook final : public TPhoneBook {
 public:
  int Show(int) override { return 1; }
};

class TNoScriptHost final : public TScriptHost {
 public:
  int SwitchToChannelByName(const char*) override { return 1; }
  int CloseChannelByNumber(const char*) override { return 1; }
};

class TNoCmdFiles final : public TCmdFileLink {
 public:
  int OpenFile() override { return 1; }
  int Print() override { return 1; }
  int ImportBlock() override { return 1; }
  int SaveAll() override { return 1; }
  int SquareBlocks() override { return 1; }
  int Find() override { return 1; }
  int Replace() override { return 1; }
  int Bookmark() override { return 1; }
  int ActivateNext() override { return 1; }
  int ActivateListed(int) override { return 1; }
  void Busy(int) override {}
  void WriteBackups() override {}
  int SendOrInsert(int, int, int, const char*) override { return 1; }
  int RefreshChildren() override { return 1; }
  void FitActiveChild() override {}
};

class TNoChannelWins final : public TChannelWinLink {
 public:
  int SetOutputLog(int, int) override { return 1; }
  int ToggleInputLog(int) override { return 1; }
  int Vt100Key(int, int) override { return 0; }
  void FrameMetricsChanged(int) override {}
  void FrameMinimised(int) override {}
};

class TNoBars final : public TFrameBars {
 public:
  int SetLocation(int) override { return 1; }
  void EnableButton(int, int) override {}
  void UpdateButtons() override {}
  void MoveSplitter() override {}
};

TNoMacros NoMacros;
TNoScheduler NoScheduler;
TNoEchoPrinter NoEchoPrinter;
TNoMessages NoMessages;
TNoDocs NoDocs;
TNoPhoneBook NoPhoneBook;
TNoScriptHost NoScriptHost;
TNoCmdFiles NoCmdFiles;
TNoChannelWins NoChannelWins;
TNoBars NoBars;

}  // namespace

TFrameLinks::TFrameLinks()
    : macros(&NoMacros),
      scheduler(&NoScheduler),
      echo(&NoEchoPrinter),
      messages(&NoMessages),
      docs(&NoDocs),
      phoneBook(&NoPhoneBook),
      scripts(&NoScriptHost),
      cmdFiles(&NoCmdFiles),
      channelWins(&NoChannelWins),
      bars(&NoBars) {}
