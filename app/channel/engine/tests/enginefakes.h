// Recording stand-ins for the program's parts a channel reaches: each
// keeps the calls it was given, in order, as the method's name followed by
// its arguments ("LoginEvent 3 Login stopped"), and answers as the
// program's null object does unless a test sets an answer.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "channelhost.h"

// Records calls made on a channel's parts as text and gives back answers set beforehand. The host
// is asked for a part through an accessor such as Automation() or Dde(), THostWithFakes returns
// the matching object of a TPartFakes, and that object's override adds a line to its own list
// before it answers. Since each part keeps its own list, order can be checked within one part but
// not between two. Answers are plain public fields read at the moment of the call, so a test sets
// them before it drives the channel. TFakePartsHost is host and fakes in one object.
class TCallRecord {
 public:
  std::vector<std::string> calls;

  // How many calls of that method were made.
  int Count(const std::string& method) const {
    int n = 0;
    // The space in the comparison ends the name: Count("Lock") checks "Lock " against the first
    // five characters "LockC" of "LockCatalogues" and skips it. The equality test is needed for
    // calls recorded without arguments. Arguments may be part of the text asked for, so
    // "QueueState 1" counts just the calls with that value.
    for (const std::string& call : calls) n += call == method || call.compare(0, method.size() + 1, method + " ") == 0;
    return n;
  }
  void Clear() { calls.clear(); }

 protected:
  void Add(const std::string& method) { calls.push_back(method); }
  // The space goes in even when args is empty: an empty line is recorded as "CommandSent " with a
  // trailing space, which a test comparing whole entries has to include.
  void Add(const std::string& method, const std::string& args) { calls.push_back(method + " " + args); }
  // A std::string may not be built from a null pointer, so null becomes empty text; the record
  // therefore can't tell the two apart.
  static std::string Text(const char* text) { return text ? text : ""; }
  // long long holds both int and unsigned arguments unchanged: an unsigned 4294967295 is recorded
  // as that number and not as -1.
  static std::string Number(long long n) { return std::to_string(n); }
};

class TRecordingAutomation : public TAutomationEvents, public TCallRecord {
 public:
  void CreateChannelObjects() override { Add("CreateChannelObjects"); }
  void DetachChannelObjects() override { Add("DetachChannelObjects"); }
  void ConnectStateChanged() override { Add("ConnectStateChanged"); }
  // The question is recorded before the answer is given, so a refused close is counted too.
  int AllowClose() override {
    Add("AllowClose");
    return allowClose;
  }
  void CommandSent(const char* line) override { Add("CommandSent", Text(line)); }
  void LineReceived(const char* line) override { Add("LineReceived", Text(line)); }
  void ReplyStatus(unsigned mark) override { Add("ReplyStatus", Number(mark)); }
  void SendingIdle() override { Add("SendingIdle"); }
  void QueueState(int empty) override { Add("QueueState", Number(empty)); }
  void ErrorDetected(const char* cause) override { Add("ErrorDetected", Text(cause)); }
  void Transmission(TransmitEvent event) override { Add("Transmission", Number(event)); }
  void ConnectionEvent(int state) override { Add("ConnectionEvent", Number(state)); }
  void LoginEvent(int code, const char* text) override { Add("LoginEvent", Number(code) + " " + Text(text)); }
  void InitialisationComplete() override { Add("InitialisationComplete"); }
  void PortReleased() override { Add("PortReleased"); }

  int allowClose = 1;
};

class TRecordingDde : public TDdeAdvise, public TCallRecord {
 public:
  void CreateItem() override { Add("CreateItem"); }
  void DestroyItem() override { Add("DestroyItem"); }
  void DisconnectClients() override { Add("DisconnectClients"); }
  void ConnectStateChanged() override { Add("ConnectStateChanged"); }
  void AdvisePoll() override { Add("AdvisePoll"); }
  void StatusItem(int state) override { Add("StatusItem", Number(state)); }
  void EventItem(const char* text) override { Add("EventItem", Text(text)); }
  void LoginEvent(int code, const char* text) override { Add("LoginEvent", Number(code) + " " + Text(text)); }
};

class TRecordingScript : public TScriptHost, public TCallRecord {
 public:
  void TransmitEvent(int event, TTransmitState*) override { Add("TransmitEvent", Number(event)); }
  // Answers 0 and leaves name as the caller passed it; the second argument is not recorded.
  int LabelOf(const char* line, const char*, std::string& name) override {
    Add("LabelOf", Text(line));
    return 0;
  }
  // The number comes before the text, as the line may hold spaces itself: prompt 1 with "show all"
  // gives "ReceiveHook 1 show all".
  int ReceiveHook(const char* line, int prompt) override {
    Add("ReceiveHook", Number(prompt) + " " + Text(line));
    return hookAnswer;
  }
  int ReceiveCheck() override {
    Add("ReceiveCheck");
    return checkAnswer;
  }
  int SharesContext(int channel, int other) override {
    Add("SharesContext", Number(channel) + " " + Number(other));
    return sharesContext;
  }

  int sharesContext = 1;
  int hookAnswer = 0, checkAnswer = 0;
};

class TRecordingPluginLink : public TPluginLink, public TCallRecord {
 public:
  void FailedReply(const char* cause, const char* command, int faultCode) override {
    // A fault code of 0 is left out, so an entry has two fields or three: "cause | command", or
    // "cause | command | 20" for code 20.
    Add("FailedReply", Text(cause) + " | " + Text(command) + (faultCode ? " | " + std::to_string(faultCode) : ""));
  }
  void ScriptLine(const char* line) override { Add("ScriptLine", Text(line)); }
};

// A printer that takes every line unless told to refuse; it keeps a refused
// line as the frame's printer does.
class TRecordingEchoPrinter : public TEchoPrinter, public TCallRecord {
 public:
  // A refused line is recorded as well, so Count("PrintLine") gives attempts, not lines accepted.
  int PrintLine(int channel, const char* line) override {
    Add("PrintLine", Text(line));
    return !refuse;
  }
  // Leaves no entry in calls; a test looks at kept instead.
  void KeepLine(const char* line) override { kept = Text(line); }
  // Neither uses nor clears kept: the line stays until DropKeptLine is called, whatever the answer
  // here.
  int PrintAgain(int channel) override {
    Add("PrintAgain");
    return !refuse;
  }
  void DropKeptLine() override {
    Add("DropKeptLine");
    kept.clear();
  }
  void ReportPrintError() override {
    // Counted before the callback runs, so onReport already sees its own report in the number.
    ++reports;
    if (onReport) onReport();
  }
  int Set(int on) override {
    switchedTo.push_back(on);
    return 1;
  }

  int refuse = 0;
  std::string kept;
  int reports = 0;
  std::vector<int> switchedTo;
  // Called while the frame reports, to look at the channel then.
  std::function<void()> onReport;
};

class TRecordingMacros : public TMacroRunner, public TCallRecord {
 public:
  void DropWaitText() override { Add("DropWaitText"); }
  void WaitTimedOut() override { Add("WaitTimedOut"); }
};

class TRecordingDocLink : public TDocLink, public TCallRecord {
 public:
  void Start() override { Add("Start"); }
  void ShutDown() override { Add("ShutDown"); }
  int BrowserError(char* text, int size) override {
    Add("BrowserError");
    if (browserError.empty()) return 0;
    // Copies at most size - 1 characters and ends the text with a null: a size of 8 takes 7
    // characters. With no error set, the buffer is left untouched.
    lstrcpynA(text, browserError.c_str(), size);
    return 1;
  }
  void ShowError(unsigned parameter) override { Add("ShowError", Number(parameter)); }
  void Activate() override { Add("Activate"); }
  void ReloadBrowserInfo() override { Add("ReloadBrowserInfo"); }
  void LookUp() override { Add("LookUp"); }
  int ErrorReplyLine(const char* line, int faultCode) override {
    Add("ErrorReplyLine", std::string(line) + " " + Number(faultCode));
    return 1;
  }

  std::string browserError;
};

class TRecordingCmdFileViews : public TCmdFileViews, public TCallRecord {
 public:
  void BeginTransmitRange(TViewWin*, int first, int last) override {
    Add("BeginTransmitRange", Number(first) + " " + Number(last));
  }
  void SetTransmitMark(TViewWin*, int kind) override { Add("SetTransmitMark", Number(kind)); }
  void MoveViewToChannel(TViewWin*, int channel) override { Add("MoveViewToChannel", Number(channel)); }
  int IsTransmittingInWindow(const char* path) override {
    Add("IsTransmittingInWindow", Text(path));
    // An exact comparison, case included, so transmitting must be spelled just as the path is
    // passed.
    return transmitting == Text(path);
  }
  void ChannelFontChanged(int channel, HFONT) override { Add("ChannelFontChanged", Number(channel)); }
  void ChannelColoursChanged(int channel) override { Add("ChannelColoursChanged", Number(channel)); }
  void OpenFile(const char* path) override { Add("OpenFile", Text(path)); }

  std::string transmitting;
};

class TRecordingScheduler : public TSchedulerLink, public TCallRecord {
 public:
  int AskTime() override {
    Add("AskTime");
    return askTime;
  }
  int HasActiveJob() override {
    Add("HasActiveJob");
    return activeJob;
  }
  void ChannelCommand() override { Add("ChannelCommand"); }
  void JobRunsFile(const char* path) override { Add("JobRunsFile", Text(path)); }
  void JobLogLine(const char* line) override { Add("JobLogLine", Text(line)); }
  int ScheduleFile(const char* file, int channel) override {
    Add("ScheduleFile", Text(file) + " " + Number(channel));
    return 1;
  }

  int askTime = 1, activeJob = 0;
};

class TRecordingMessages : public TMessageSink, public TCallRecord {
 public:
  void TransmitItem(int code, int depth, int line, const char* file) override {
    // The qualified name selects the record's Add; an unqualified one would be ambiguous if
    // TMessageSink had an Add too.
    TCallRecord::Add("TransmitItem", Number(code) + " " + Number(depth) + " " + Number(line) + " " + Text(file));
  }
  void ClearErrorItem() override { TCallRecord::Add("ClearErrorItem"); }
  void OutputLogOpened(const char* name, long position) override {
    TCallRecord::Add("OutputLogOpened", Text(name) + " " + Number(position));
  }
};

class TRecordingSyntaxCheck : public TSyntaxCheck, public TCallRecord {
 public:
  // The document pair is recorded under the short names "Lock" and "Unlock", so
  // Count("LockDocuments") stays 0.
  void LockDocuments() override { Add("Lock"); }
  void UnlockDocuments() override { Add("Unlock"); }
  void LockCatalogues() override { Add("LockCatalogues"); }
  void UnlockCatalogues() override { Add("UnlockCatalogues"); }
  void ReloadGrammarModel() override { Add("ReloadGrammarModel"); }
};

// The recording parts of one channel.
struct TPartFakes {
  // Empties the call lists only. Set answers stay, and so do the printer's kept, reports and
  // switchedTo, which are not part of calls. A fake added to this struct must join the list here,
  // or its old calls remain.
  void ForgetPartCalls() {
    for (TCallRecord* r : std::vector<TCallRecord*>{&automation, &dde, &script, &plugins, &echo, &macros,
                                                     &docLink, &cmdFiles, &scheduler, &messages, &syntax})
      r->Clear();
  }

  TRecordingAutomation automation;
  TRecordingDde dde;
  TRecordingScript script;
  TRecordingPluginLink plugins;
  TRecordingEchoPrinter echo;
  TRecordingMacros macros;
  TRecordingDocLink docLink;
  TRecordingCmdFileViews cmdFiles;
  TRecordingScheduler scheduler;
  TRecordingMessages messages;
  TRecordingSyntaxCheck syntax;
};

// A host of that kind whose parts are the fakes given, which may
// outlive it (a channel window owns its host).
template <class Host>
class THostWithFakes : public Host {
 public:
  // Keeps a reference, not a copy, so the fakes must live as long as the host's accessors are
  // used; the remaining arguments go on to Host's own constructor.
  template <class... Args>
  explicit THostWithFakes(TPartFakes& fakes, Args&&... args) : Host(std::forward<Args>(args)...), fakes(fakes) {}

  TAutomationEvents& Automation() override { return fakes.automation; }
  TDdeAdvise& Dde() override { return fakes.dde; }
  TScriptHost& Script() override { return fakes.script; }
  TPluginLink& PluginLink() override { return fakes.plugins; }
  TEchoPrinter& EchoPrinter() override { return fakes.echo; }
  TMacroRunner& Macros() override { return fakes.macros; }
  TDocLink& DocLink() override { return fakes.docLink; }
  TCmdFileViews& CmdFileViews() override { return fakes.cmdFiles; }
  TSchedulerLink& Scheduler() override { return fakes.scheduler; }
  TMessageSink& Messages() override { return fakes.messages; }
  TSyntaxCheck& SyntaxCheck() override { return fakes.syntax; }

 private:
  TPartFakes& fakes;
};

// A host with neutral answers whose parts are its own recording ones.
class TFakePartsHost : public TPartFakes, public THostWithFakes<TChannelHost> {
 public:
  // TPartFakes is the first base, so the fakes are built before the host that refers to them and
  // destroyed after it. The cast picks the constructor taking fakes: *this is also a
  // THostWithFakes and would fit its copy constructor as well.
  TFakePartsHost() : THostWithFakes<TChannelHost>(static_cast<TPartFakes&>(*this)) {}
};
