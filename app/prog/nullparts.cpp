// The program's objects for the parts that come later.
#include "nullparts.h"

#include "automationevents.h"
#include "cmdfileviews.h"
#include "commandforms.h"
#include "ddeadvise.h"
#include "doclink.h"
#include "echoprinter.h"
#include "macrorunner.h"
#include "messagesink.h"
#include "phonebook.h"
#include "pluginlink.h"
#include "schedulerlink.h"
#include "scripthost.h"
#include "syntaxcheck.h"

namespace {

// No jobs: the frame may always end, and nothing is scheduled; a file to
// be scheduled is taken, so a channel's drop goes on with its next file.
class TNoScheduler : public TSchedulerLink {
 public:
  void CreateJobList() override {}
  int MayEnd() override { return 1; }
  int ScheduleFile(const char*, int) override { return 1; }
  void DropFiles(HDROP) override {}
  void ChannelNumberChanged(int, int) override {}
  void ApplyOptions(const SchedulerOptions&) override {}
  void Restore(int, int) override {}
  int JobState(const void*) override { return 0; }
  const char* JobText(const void*) override { return nullptr; }
  int TimerStep() override { return 1; }
  void Check() override {}
  int ScheduleActive(int) override { return 1; }
  int ShowWindow() override { return 1; }
  void Refresh() override {}
};

class TNoDde : public TDdeAdvise {
 public:
  void Start(HWND) override {}
  void Stop() override {}
};

// A macro is taken as started, as a tool that runs one expects.
class TNoMacros : public TMacroRunner {
 public:
  int RunMacro(const char*) override { return 1; }
  int IsRunning() override { return 0; }
  int Stop(const char*) override { return 1; }
  int Continue() override { return 1; }
  int ChooseAndRun() override { return 1; }
};

class TNoAutomationEvents : public TAutomationEvents {
 public:
  void Notify(int, int, WPARAM) override {}
  void DropMainSinks() override {}
  int ChannelSlotFree(TIOWin*) override { return 1; }
};

class TNoPlugins : public TPluginLink {
 public:
  void Forget(TPlugin*) override {}
  int AddPropertyPage(void*, void*) override { return 0; }
  void SaveData() override {}
};

// The trace already holds what would be said.
class TNoMessages : public TMessageSink {
 public:
  void AddMessage(unsigned, const char*, const char*, const char*) override {}
  void Add(int, const char*, const char*) override {}
  void Refresh() override {}
};

class TNoSyntaxCheck : public TSyntaxCheck {
 public:
  void LockDocuments() override {}
  void UnlockDocuments() override {}
  void StartWorker() override {}
  void StopWorker() override {}
  void ReadOptions(int*, int) override {}
  void StoreOptions(const int*, int) override {}
};

class TNoCommandForms : public TCommandForms {
 public:
  void PrepareTempDirectory() override {}
  void Load() override {}
};

class TNoPhoneBook : public TPhoneBook {
 public:
  void StartUp(int) override {}
  void Close(int) override {}
  int Show(int) override { return 1; }
};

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

class TNoCmdFiles final : public TCmdFileViews {
 public:
  int OpenWithDialog() override { return 1; }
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

}  // namespace

const TLaterParts& NullLaterParts() {
  static TNoScheduler scheduler;
  static TNoDde dde;
  static TNoMacros macros;
  static TNoAutomationEvents automation;
  static TNoPlugins plugins;
  static TNoMessages messages;
  static TNoSyntaxCheck syntax;
  static TNoCommandForms forms;
  static TNoPhoneBook phoneBook;
  static TNoEchoPrinter echo;
  static TNoDocs docs;
  static TNoScriptHost scripts;
  static TNoCmdFiles cmdFiles;
  static const TLaterParts parts = {&scheduler, &dde,       &macros, &automation, &plugins, &messages, &syntax,
                                    &forms,     &phoneBook, &echo,   &docs,       &scripts,        &cmdFiles};
  return parts;
}
