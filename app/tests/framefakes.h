// A recording fake of what the frame's commands reach: its windows, its
// dialogs and the later subsystems. Every call is kept in order as a line
// of text; a call that gives a result answers what was set for its first
// word (1 when nothing was set). Channel windows answer their queries and
// texts by channel number.
#pragma once

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "cmdfileviews.h"
#include "doclink.h"
#include "echoprinter.h"
#include "framewindows.h"
#include "iowin.h"
#include "macrorunner.h"
#include "phonebook.h"
#include "quiskwin.h"
#include "schedulerlink.h"
#include "scripthost.h"

// Puts one object behind the frame's window, dialog and subsystem interfaces, so that calls to
// different subsystems land in a single list and their relative order can be tested. Install saves
// the frame's parts and points the frame here; Remove puts the saved parts back. In between, an
// override usually formats its arguments into a line and passes it to Call, which stores the line
// and looks up the result. State queries read their tables and leave no line. TBaseRecordingFrame
// adds the commands that reach its MDI base to the same list.
class TFrameFakes final : public TFrameWindows,
                          public TFrameDialogs,
                          public TMacroRunner,
                          public TSchedulerLink,
                          public TEchoPrinter,
                          public TDocLink,
                          public TPhoneBook,
                          public TScriptHost,
                          public TCmdFileViews {
 public:
  std::vector<std::string> calls;
  // Keyed by the recorded word, which can differ from the method's name: SwitchNode is answered
  // under "SwitchNodeConnection". A few queries that record nothing, such as IsRunning with
  // "MacroRunning", look up a key of their own here.
  std::map<std::string, int> answers;
  // Channel queries and texts by channel number, queries of the active child.
  std::map<int, std::map<int, int>> channelAnswers;
  // The outer key is the channel number, the inner one the "which" code passed to ChannelText.
  std::map<int, std::map<int, std::string>> channelTexts;
  // Keyed by the "what" code of ChildQuery; a code that was not set answers 0, unlike the 1 that
  // Call gives.
  std::map<int, int> childAnswers;
  // The channel list is the frame's own dialog, not a record.
  bool realChannelList = false;
  // Set from Install until Remove. MoreChannels also goes through it when realChannelList is on,
  // so that switch needs an installed frame.
  TQuiskWin* frame = nullptr;
  // The parts the frame had before.
  TFrameParts given = {};

  // Takes the frame's windows, dialogs and parts.
  void Install(TQuiskWin* into) {
    // The frame gets plain pointers to this object, so Remove has to run before the fakes go away
    // if the frame lives on.
    frame = into;
    into->SetWindows(this);
    into->SetDialogs(this);
    TFrameParts& later = into->Parts();
    // The copy must be taken before the assignments below, because "later" refers to the frame's
    // own parts and they overwrite it in place. Parts not assigned here stay as the frame had
    // them.
    given = later;
    later.macros = this;
    later.scheduler = this;
    later.echo = this;
    later.docs = this;
    later.phoneBook = this;
    later.scripts = this;
    later.cmdFiles = this;
  }
  void Remove() {
    // Makes a second Remove, or one without Install, do nothing; otherwise an empty "given" could
    // be written over the frame's parts.
    if (!frame) return;
    frame->SetWindows(nullptr);
    frame->SetDialogs(nullptr);
    // The whole structure goes back, so a part that a test replaced after Install is undone as
    // well.
    frame->Parts() = given;
    frame = nullptr;
  }

  int Call(const std::string& text) {
    calls.push_back(text);
    // The key is the text up to the first space: "ShowInfoDlg 3" looks up "ShowInfoDlg". Without a
    // space, find gives npos and substr keeps the whole text. The argument therefore can't select
    // a different answer.
    auto found = answers.find(text.substr(0, text.find(' ')));
    return found == answers.end() ? 1 : found->second;
  }
  static std::string N(int n) { return std::to_string(n); }
  // Brings its own leading space, so callers append it directly. The window must not be null, as
  // its number is read unchecked.
  static std::string Of(TIOWin* win) { return " #" + N(win->Number()); }
  // Channel 0 adds nothing: ScheduleActive(0) records "ScheduleFile", ScheduleActive(3) records
  // "ScheduleFile #3".
  static std::string OfNumber(int channel) { return channel ? " #" + N(channel) : std::string(); }

  // ---- windows
  int ChannelQuery(TIOWin* win, int what) override {
    if (!win) return 0;
    // Indexing creates an empty table for a channel that has none; the lookup below then misses
    // and the query answers 0.
    auto& table = channelAnswers[win->Number()];
    auto found = table.find(what);
    return found == table.end() ? 0 : found->second;
  }
  int ChannelCommand(TIOWin* win, int id, unsigned) override {
    // Stored without Call, so the result stays 1 whatever is in answers. Command 105 on channel 2
    // reads "channel #2 105".
    calls.push_back("channel #" + N(win->Number()) + " " + N(id));
    return 1;
  }
  int ChannelText(TIOWin* win, int which, int, char* out, int size) override {
    const std::string& text = channelTexts[win->Number()][which];
    // lstrcpynA copies at most size - 1 characters and ends the text with a zero, so a longer text
    // is cut. The result still reports only whether a text was set, not whether it fitted.
    lstrcpynA(out, text.c_str(), size);
    return !text.empty();
  }
  int ChildQuery(int what) override { return childAnswers.count(what) ? childAnswers[what] : 0; }
  void ActivateChannel(TIOWin* win) override { Call("ActivateChannel " + N(win->Number())); }
  int SwitchNode(TIOWin* win, int node) override { return Call("SwitchNodeConnection " + N(node) + Of(win)); }
  int SetSendMode(TIOWin* win, int mode) override { return Call("SetSendMode " + N(mode) + Of(win)); }
  int SendTelnetBytes(TIOWin* win, const std::string& bytes) override {
    std::string hex;
    // Room for two hex digits and the terminating zero.
    char b[4];
    // Taking each byte as unsigned char keeps values above 7F from being sign-extended, so FF
    // prints as "FF". The bytes FF FB 01 become "FFFB01".
    for (unsigned char c : bytes) {
      snprintf(b, sizeof b, "%02X", c);
      hex += b;
    }
    return Call("SendTelnetBytes " + hex + Of(win));
  }
  int SessionOption(TIOWin* win, int which) override {
    // Indexed by "which" without a check, so it must be 0 to 4 and the order here must follow the
    // callers' codes. A value of 2 records "OfferSessionOption" and is answered under that word.
    static const char* const names[] = {"SendCommandId", "RequestSessionOption", "OfferSessionOption",
                                        "EndSessionOption", "SetOutputDevice"};
    return Call(names[which] + Of(win));
  }
  int ToggleSessionFlag(TIOWin* win) override { return Call("ToggleSessionFlag" + Of(win)); }
  // The figures are fixed text, not arguments; a test compares the line with them in it.
  int CloseChannel(TIOWin* win) override { return Call("CloseChannel 0 1 0" + Of(win)); }
  int ConnectToAddress(TIOWin* win, const char* address) override {
    return Call("ConnectToAddress" + Of(win) + " " + address);
  }
  void TimeChanged(TIOWin* win) override { Call("OnTimeChange" + Of(win)); }
  void ApplyTraffic(TIOWin* win) override { Call("ApplyTrafficSettings" + Of(win)); }
  int StopTransmission(TIOWin* win) override { return Call("UpdateTransmitDlg 6" + Of(win)); }
  void TimedPrompt(const char* text) override { Call(std::string("TimedPrompt ") + text); }

  // ---- dialogs
  int Help(int context, int mode) override {
    // Like ChannelCommand, bypasses Call: the line is kept, but answers can't change the result.
    calls.push_back("help " + N(context) + " " + N(mode));
    return 1;
  }
  int About() override { return Call("AboutDlg"); }
  int ShowInfo(int page) override { return Call("ShowInfoDlg " + N(page)); }
  int SendFeedback() override { return Call("SendFeedback"); }
  int RunPreferences(int value) override { return Call("RunPreferences " + N(value)); }
  int ShowDirectoryPrefs(int index) override { return Call("ShowDirectoryPrefs " + N(index)); }
  int ShowFontPrefs() override { return Call("ShowFontPrefs"); }
  int ShowColorPrefs() override { return Call("ShowColorPrefs"); }
  int ShowMenuPrefs() override { return Call("ShowMenuPrefs"); }
  int ShowSchedulerPrefs() override { return Call("ShowSchedulerPrefs"); }
  int ShowMessagesPrefs() override { return Call("ShowMessagesPrefs"); }
  int ShowButtonsPrefs(int user) override { return Call("ShowButtonsPrefs " + N(user)); }
  int RunToolEntry(int index) override { return Call("RunToolEntry " + N(index)); }
  int RunLaunchTool(int index) override { return Call("RunLaunchTool " + N(index)); }
  int MoreWindows() override { return Call("RunMoreWindowsDlg"); }
  int TrafficSetup() override { return Call("RunTrafficSetup"); }
  int TransmitFile() override { return Call("CmdTransmitFile"); }
  int QueueDlg(TIOWin* win) override { return Call("RunQueueDlg" + Of(win)); }
  int XModem(TIOWin* win) override { return Call("CmdXModem" + Of(win)); }
  int ChannelProperties(TIOWin* win, int page) override {
    return Call("ShowChannelProperties " + N(page) + Of(win));
  }
  int MoreChannels(int closed, int help, const char* title) override {
    // The frame's own dialog runs and its result is returned; no line is recorded in this case.
    if (realChannelList) return frame->OwnDialogs().MoreChannels(closed, help, title);
    return Call("MoreChannelsDlg " + N(closed) + " " + N(help) + " " + title);
  }
  int SelectChannel(unsigned number, unsigned flags) override {
    return Call("CmdSelectChannel " + N((int)number) + " " + N((int)flags));
  }
  int NewChannel() override { return Call("CmdNewChannel"); }
  int OpenChannelCopy(unsigned number) override { return Call("OpenChannelCopy" + OfNumber((int)number)); }
  int LockChannel() override { return Call("CmdLockChannel"); }
  int UnlockChannel() override { return Call("CmdUnlockChannel"); }
  int ReopenChannel(unsigned number, const char* reference, const char* address, unsigned) override {
    // A null address becomes empty text and the line then ends in a space. The reference is
    // appended as it is and must not be null.
    return Call("ReopenChannel #" + N((int)number) + " " + reference + " " + (address ? address : ""));
  }
  int OpenChannelFromParams(const char* text) override {
    return Call(std::string("OpenChannelFromParamString ") + text);
  }
  int CanShareChannel() override {
    // Shares the answers table and the default of 1 with Call, but leaves no line, so asking
    // doesn't disturb a comparison of the recorded calls.
    auto found = answers.find("CanShareChannel");
    return found == answers.end() ? 1 : found->second;
  }
  int NewCmdWindow(const char* title, const char*, int, const CmdWinRecord*, int, TCFWin**) override {
    // Only the title is kept. The window pointer parameter is not written, even when the answer is
    // the default 1.
    return Call(std::string("NewWindow ") + title);
  }
  int CheckChangedFiles() override { return Call("CheckChangedFiles"); }
  int OpenMessageWindow() override { return Call("OpenMessageWindow"); }
  int ShowFileView() override { return Call("ShowFileTree"); }
  void ErrorBox(int, const char*, const char* text) override { Call(std::string("ErrorBox ") + text); }
  void NoChannelBox() override { Call("NoChannelBox"); }

  // ---- macros
  int IsRunning() override { return answers.count("MacroRunning") ? answers["MacroRunning"] : 0; }
  int RunMacro(const char* file) override { return Call(std::string("RunMacro ") + file); }
  // A null reason records the bare "StopMacro". With or without a reason the first word is the
  // same, so one answer covers both.
  int Stop(const char* reason) override { return Call(reason ? std::string("StopMacro ") + reason : "StopMacro"); }
  int Continue() override { return Call("ContinueMacro"); }
  int ChooseAndRun() override { return Call("CmdRunMacro"); }
  // ---- scheduler
  int TimerStep() override { return Call("SchedulerTimerStep"); }
  void Check() override { Call("SchedulerCheck"); }
  // Records the same first word as ScheduleFile below, so both take the same answer; the lines
  // differ by the file name, as in "ScheduleFile #2" and "ScheduleFile a.txt #2".
  int ScheduleActive(int channel) override { return Call("ScheduleFile" + OfNumber(channel)); }
  int ShowWindow() override { return Call("ShowSchedulerWin"); }
  void CreateJobList() override {}
  // Fixed at 1 and not recorded; a test can't make the scheduler refuse through answers.
  int MayEnd() override { return 1; }
  int ScheduleFile(const char* file, int channel) override {
    return Call(std::string("ScheduleFile ") + file + OfNumber(channel));
  }
  void DropFiles(HDROP) override { Call("DropOnScheduler"); }
  void ChannelNumberChanged(int, int) override {}
  void ApplyOptions(const SchedulerOptions&) override {}
  void Restore(int, int) override {}
  int JobState(const void*) override { return 0; }
  const char* JobText(const void*) override { return nullptr; }
  // The scheduler's and the message window's.
  void Refresh() override { Call("RefreshWindow"); }
  // ---- echo printing
  int Toggle() override { return Call("ToggleEchoPrint"); }
  int Set(int on) override { return Call("SetEchoPrint " + N(on)); }
  void ComparePrintout(int channel) override { Call("ComparePrintout" + OfNumber(channel)); }
  // ---- documentation, phone book, scripts
  int ActivateBrowser() override { return Call("ActivateDocBrowser"); }
  // Defaults to 1, the opposite of IsRunning, and records nothing.
  int AtCaret() override { return answers.count("DocumentationAtCaret") ? answers["DocumentationAtCaret"] : 1; }
  int Show(int mode) override { return Call("ShowPhoneBook " + N(mode)); }
  void StartUp(int) override {}
  void Close(int) override {}
  int SwitchToChannelByName(const char* name) override { return Call(std::string("SwitchToChannelByName ") + name); }
  int CloseChannelByNumber(const char* number) override { return Call(std::string("CloseChannelByNumber ") + number); }
  // ---- command-file windows
  int Print() override { return Call("CmdPrint"); }
  int ImportBlock() override { return Call("CmdImportBlock"); }
  int SaveAll() override { return Call("SaveAllCmdFiles"); }
  int SquareBlocks() override { return Call("SetSquareBlocks"); }
  int Find() override { return Call("CmdFind"); }
  int Replace() override { return Call("CmdReplace"); }
  int Bookmark() override { return Call("CmdBookmark"); }
  int ActivateListed(int n) override { return Call("ActivateListedWindow " + N(n)); }
  void Busy(int on) override { Call("ChildBusy " + N(on)); }
  void WriteBackups() override { Call("WriteAutomaticBackups"); }
  int SendOrInsert(int channel, int mode, int flags, const char* text) override {
    // The text comes last, so spaces in it can't be confused with the numbers before it. Channel 0
    // is written out as "#0" here, since OfNumber is not used.
    return Call("SendOrInsert #" + N(channel) + " " + N(mode) + " " + N(flags) + " " + text);
  }
  int RefreshChildren() override { return Call("RefreshChildren"); }
  void FitActiveChild() override { Call("FitActiveChild"); }
  // ---- channel windows
  // ---- bars
};

// A frame whose MDI base records the commands handed to it once the fakes
// are in; before that the base itself runs.
class TBaseRecordingFrame : public TQuiskWin {
 public:
  // "fakes" is still null during construction and until a test sets it, so commands handed to the
  // base up to then really run.
  explicit TBaseRecordingFrame(const TFrameParts& parts) : TQuiskWin(parts) {}
  TFrameFakes* fakes = nullptr;

 protected:
  int FrameBase(int id, unsigned param) override {
    if (!fakes) return TQuiskWin::FrameBase(id, param);
    // Goes into the fakes' own list, which keeps its place among the other recorded calls. The
    // real base is skipped and the result is 1, whatever answers holds.
    fakes->calls.push_back("base " + std::to_string(id));
    return 1;
  }
};
