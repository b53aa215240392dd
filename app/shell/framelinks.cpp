// The null objects of the later subsystems: nothing is done, and each
// answers as the frame's commands expect of a part that did its work (no
// macro runs, a VT100 screen takes no key).
#include "framelinks.h"

namespace {

class TNoEchoPrinter final : public TEchoPrinter {
 public:
  int Toggle() override { return 1; }
  int Set(int) override { return 1; }
  void ComparePrintout(int) override {}
};

class TNoDocs final : public TDocLink {
 public:
  int ActivateBrowser() override { return 1; }
  int AtCaret() override { return 1; }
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

TNoEchoPrinter NoEchoPrinter;
TNoDocs NoDocs;
TNoScriptHost NoScriptHost;
TNoCmdFiles NoCmdFiles;
TNoChannelWins NoChannelWins;
TNoBars NoBars;

}  // namespace

TFrameLinks::TFrameLinks()
    : macros(nullptr),
      scheduler(nullptr),
      echo(&NoEchoPrinter),
      messages(nullptr),
      docs(&NoDocs),
      phoneBook(nullptr),
      scripts(&NoScriptHost),
      cmdFiles(&NoCmdFiles),
      channelWins(&NoChannelWins),
      bars(&NoBars) {}
