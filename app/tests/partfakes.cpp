// The recording stand-ins for the frame's parts.
#include "partfakes.h"

#include <algorithm>

#include "automationevents.h"
#include "cmdfileviews.h"
#include "commandforms.h"
#include "ddeadvise.h"
#include "doclink.h"
#include "echoprinter.h"
#include "macrorunner.h"
#include "phonebook.h"
#include "pluginlink.h"
#include "plugins.h"
#include "schedulerlink.h"
#include "scripthost.h"
#include "syntaxcheck.h"

namespace {

// Implements the frame's part interfaces with small objects that share one TRecordingParts. A call
// on a part usually becomes a line of text passed to Record, and the part returns an answer the
// test has set or a fixed one. Record stores the line and then runs the test's hook. Tests look
// lines up by their whole text or by their beginning, so the exact words and spaces built here are
// what they depend on. The recorder from TestParts lasts for the whole program, so lines and
// answers stay until Clear.
std::string Num(long n) { return std::to_string(n); }
// Building a std::string from a null pointer is undefined, so null gets a visible text:
// RunMacro(nullptr) is kept as "RunMacro (null)".
std::string Text(const char* text) { return text ? text : "(null)"; }

}  // namespace

// Owns one object for each part. Each keeps only a reference to the owner, so answers are read at
// the time of the call and a test may change them after the parts were handed out.
struct TRecordingParts::Fakes {
  explicit Fakes(TRecordingParts& owner)
      : scheduler(owner), dde(owner), macros(owner), automation(owner), plugins(owner),
        syntax(owner), forms(owner), phoneBook(owner), echo(owner), docs(owner), scripts(owner), cmdFiles(owner) {}

  struct Scheduler : TSchedulerLink {
    explicit Scheduler(TRecordingParts& r) : r(r) {}
    void CreateJobList() override { r.Record("CreateJobList"); }
    int MayEnd() override {
      // Recording comes before the answer is read, so an onCall hook can still change mayEnd for
      // this very call. ScheduleFile and RunMacro work in the same order.
      r.Record("MayEnd");
      return r.mayEnd;
    }
    int ScheduleFile(const char* file, int channel) override {
      r.Record("ScheduleFile " + Text(file) + " " + Num(channel));
      return r.scheduled;
    }
    void DropFiles(HDROP drop) override {
      // The index 0xFFFFFFFF makes DragQueryFile return the number of files instead of a name, so
      // a drop of three files is kept as "DropOnScheduler 3".
      r.Record("DropOnScheduler " + Num((long)DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0)));
    }
    void ChannelNumberChanged(int channel, int flag) override {
      r.Record("SchedulerChannel " + Num(channel) + " " + Num(flag));
    }
    // Only the fact of the call is kept; the option values do not appear in the line.
    void ApplyOptions(const SchedulerOptions&) override { r.Record("ApplySchedulerOptions"); }
    void Restore(int wasOpen, int maximised) override {
      r.Record("RestoreScheduler " + Num(wasOpen) + " " + Num(maximised));
    }
    // Job queries leave no line and answer as for a job without state or text.
    int JobState(const void*) override { return 0; }
    const char* JobText(const void*) override { return nullptr; }
    int TimerStep() override { return Done("SchedulerTimerStep"); }
    void Check() override { r.Record("SchedulerCheck"); }
    int ScheduleActive(int channel) override { return Done("ScheduleActive " + Num(channel)); }
    int ShowWindow() override { return Done("ShowSchedulerWin"); }
    void Refresh() override { r.Record("RefreshScheduler"); }
    int Done(const std::string& call) {
      r.Record(call);
      return 1;
    }
    TRecordingParts& r;
  } scheduler;

  struct Dde : TDdeAdvise {
    explicit Dde(TRecordingParts& r) : r(r) {}
    void Start(HWND) override { r.Record("StartDde"); }
    void EventItem(const char* text) override { r.Record("DdeEvent " + Text(text)); }
    void Stop() override { r.Record("StopDde"); }
    TRecordingParts& r;
  } dde;

  struct Macros : TMacroRunner {
    explicit Macros(TRecordingParts& r) : r(r) {}
    int RunMacro(const char* file) override {
      r.Record("RunMacro " + Text(file));
      return r.macroStarted;
    }
    // Stays 0 even after RunMacro has answered that a macro started, and leaves no line.
    int IsRunning() override { return 0; }
    int Stop(const char* reason) override { return Done("StopMacro " + Text(reason)); }
    int Continue() override { return Done("ContinueMacro"); }
    int ChooseAndRun() override { return Done("CmdRunMacro"); }
    int Done(const std::string& call) {
      r.Record(call);
      return 1;
    }
    TRecordingParts& r;
  } macros;

  struct Automation : TAutomationEvents {
    explicit Automation(TRecordingParts& r) : r(r) {}
    void Notify(int code, int channel, WPARAM wParam) override {
      // The code is stored before the line is recorded, so a hook run by Record already finds it
      // in notified.
      r.notified.push_back(code);
      r.Record("Notify " + Num(code) + " " + Num(channel) + " " + Num((long)wParam));
    }
    void DropMainSinks() override { r.Record("DropMainSinks"); }
    void LockChanged(int locked) override { r.Record("LockChanged " + Num(locked)); }
    // Gives the same count for whichever window is asked about, without a line.
    int AttachedObjects(TIOWin*) override { return r.attachedObjects; }
    TRecordingParts& r;
  } automation;

  struct Plugins : TPluginLink {
    explicit Plugins(TRecordingParts& r) : r(r) {}
    // The plug-in is asked for its name during the call, so it must still exist then. A null
    // plug-in leaves the line "ForgetPlugin " with its trailing space.
    void Forget(TPlugin* plugin) override { r.Record("ForgetPlugin " + std::string(plugin ? plugin->Name() : "")); }
    void SaveData() override { r.Record("SavePluginData"); }
    TRecordingParts& r;
  } plugins;


  struct Syntax : TSyntaxCheck {
    explicit Syntax(TRecordingParts& r) : r(r) {}
    // Locking leaves no line, so tests that compare the whole list of calls do not see it.
    void LockDocuments() override {}
    void UnlockDocuments() override {}
    void StartWorker() override { r.Record("StartSyntaxWorker"); }
    void StopWorker() override { r.Record("StopSyntaxWorker"); }
    // The array is not written to, so the caller keeps the values it had before the call; only the
    // count is recorded.
    void ReadOptions(int*, int count) override { r.Record("ReadSyntaxOptions " + Num(count)); }
    void StoreOptions(const int*, int count) override { r.Record("StoreSyntaxOptions " + Num(count)); }
    void HoldWorkerWakes() override { r.Record("HoldSyntaxWakes"); }
    void ReleaseWorkerWakes() override { r.Record("ReleaseSyntaxWakes"); }
    TRecordingParts& r;
  } syntax;

  struct Forms : TCommandForms {
    explicit Forms(TRecordingParts& r) : r(r) {}
    void PrepareTempDirectory() override { r.Record("PrepareTempDirectory"); }
    void Load() override { r.Record("LoadCommandForms"); }
    TRecordingParts& r;
  } forms;

  struct PhoneBook : TPhoneBook {
    explicit PhoneBook(TRecordingParts& r) : r(r) {}
    void StartUp(int mode) override { r.Record("PhoneBookStartUp " + Num(mode)); }
    void Close(int mode) override { r.Record("PhoneBookClose " + Num(mode)); }
    int Show(int mode) override {
      r.Record("ShowPhoneBook " + Num(mode));
      return 1;
    }
    TRecordingParts& r;
  } phoneBook;

  struct Echo : TEchoPrinter {
    explicit Echo(TRecordingParts& r) : r(r) {}
    int Toggle() override { return r.Done("ToggleEchoPrint"); }
    int Set(int on) override { return r.Done("SetEchoPrint " + Num(on)); }
    void ComparePrintout(int channel) override { r.Record("ComparePrintout " + Num(channel)); }
    TRecordingParts& r;
  } echo;

  struct Docs : TDocLink {
    explicit Docs(TRecordingParts& r) : r(r) {}
    int ActivateBrowser() override { return r.Done("ActivateDocBrowser"); }
    int AtCaret() override { return 1; }
    std::string BrowserName(int channel) override { return r.browserName; }
    int CanShowDocuments() override { return r.documentsShown; }
    // The unsigned values pass through long, which has 32 bits on Windows, so 0xFFFFFFFF is
    // recorded as -1. The result is 0 whatever was asked for.
    int RequestDocument(const char* text, unsigned value1, unsigned value2, int category) override {
      r.Record("RequestDocument " + Text(text) + " " + Num((long)value1) + " " + Num((long)value2) + " " +
               Num(category));
      return 0;
    }
    int FetchDocument(const char* text, char* buffer, int size) override {
      r.Record("FetchDocument " + Text(text) + " " + Num(size));
      // lstrcpynA counts the terminating zero in size, so a size of 3 stores "do" and a size of 4
      // the whole "doc". The result is 3 in either case, and also when there is no buffer to fill.
      if (buffer && size > 0) lstrcpynA(buffer, "doc", size);
      return 3;
    }
    TRecordingParts& r;
  } docs;

  struct Scripts : TScriptHost {
    explicit Scripts(TRecordingParts& r) : r(r) {}
    int SwitchToChannelByName(const char* name) override { return r.Done("SwitchToChannelByName " + Text(name)); }
    int CloseChannelByNumber(const char* number) override { return r.Done("CloseChannelByNumber " + Text(number)); }
    TRecordingParts& r;
  } scripts;

  struct CmdFiles : TCmdFileViews {
    explicit CmdFiles(TRecordingParts& r) : r(r) {}
    int Print() override { return r.Done("CmdPrint"); }
    int ImportBlock() override { return r.Done("CmdImportBlock"); }
    int SaveAll() override { return r.Done("SaveAllCmdFiles"); }
    int SquareBlocks() override { return r.Done("SetSquareBlocks"); }
    int Find() override { return r.Done("CmdFind"); }
    int Replace() override { return r.Done("CmdReplace"); }
    int Bookmark() override { return r.Done("CmdBookmark"); }
    int ActivateListed(int n) override { return r.Done("ActivateListedWindow " + Num(n)); }
    int SendOrInsert(int channel, int mode, int flags, const char* text) override {
      return r.Done("SendOrInsert " + Num(channel) + " " + Num(mode) + " " + Num(flags) + " " + Text(text));
    }
    // A window that opened a file being transmitted; the level goes on
    // reading the file.
    TViewWin* PrepareTransmitView(TCFWin*, int channel, int firstLine, int, int*) override {
      r.Record("PrepareTransmitView #" + Num(channel) + " " + Num(firstLine));
      return nullptr;
    }
    // What follows every command, the frame's timers and its sizing: not
    // kept.
    void Busy(int) override {}
    void WriteBackups() override {}
    int RefreshChildren() override { return 1; }
    void FitActiveChild() override {}
    TRecordingParts& r;
  } cmdFiles;
};

// The owner is still being constructed when it is passed on, which works because the constructors
// of the fakes only store the reference.
TRecordingParts::TRecordingParts() : fakes(new Fakes(*this)) {
  // The pointers are assigned by position, so this order must follow the fields of TFrameParts.
  parts = {&fakes->scheduler, &fakes->dde,  &fakes->macros, &fakes->automation, &fakes->plugins, &fakes->syntax,
           &fakes->forms,     &fakes->phoneBook, &fakes->echo, &fakes->docs,    &fakes->scripts, &fakes->cmdFiles};
}

// Copies of the parts table hold pointers to these objects, so a frame that uses them must be gone
// before the recorder is.
TRecordingParts::~TRecordingParts() { delete fakes; }

void TRecordingParts::Clear() {
  calls.clear();
  notified.clear();
  // These values repeat the initial ones in the class definition; a new or changed default has to
  // be set in both places.
  mayEnd = scheduled = macroStarted = 1;
  attachedObjects = 0;
  browserName.clear();
  documentsShown = 0;
  // A hook may refer to locals of the test that set it, so it must not outlast that test.
  onCall = nullptr;
}

void TRecordingParts::Record(const std::string& call) {
  // The line is stored before the hook runs, so the hook can already find it with Called or At.
  // Lines recorded from within the hook follow it.
  calls.push_back(call);
  if (onCall) onCall(call);
}

int TRecordingParts::Done(const std::string& call) {
  Record(call);
  return 1;
}

bool TRecordingParts::Called(const std::string& call) const { return At(call) >= 0; }

// Comparing two indexes shows which call came first. A missing call gives -1 and so seems earlier
// than one that was made, which is why its presence needs a check of its own.
int TRecordingParts::At(const std::string& call) const {
  auto found = std::find(calls.begin(), calls.end(), call);
  return found == calls.end() ? -1 : (int)(found - calls.begin());
}

int TRecordingParts::Count(const std::string& call) const { return (int)std::count(calls.begin(), calls.end(), call); }

std::vector<std::string> TRecordingParts::Starting(const std::string& text) const {
  std::vector<std::string> found;
  // The comparison is cut to the length of the text: "Start" finds both "StartDde" and
  // "StartSyntaxWorker". A call shorter than the text does not match, and an empty text matches
  // every call.
  for (const std::string& call : calls)
    if (call.compare(0, text.size(), text) == 0) found.push_back(call);
  return found;
}

TRecordingParts& TestParts() {
  // Built on first use and kept until the program ends, so every caller gets the same recorder.
  static TRecordingParts parts;
  return parts;
}
