// The main frame's command dispatcher: the gate, the function keys of a
// VT100 channel, F1, the table of commands (what each does and when it is
// enabled and checked), the ranges, the plug-ins and the MDI frame base; the
// command states per active window type and what's-this mode.
#include "dispatch.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "barwin.h"
#include "cfwin.h"
#include "cmdfileviews.h"
#include "doclink.h"
#include "echoprinter.h"
#include "fileview.h"
#include "find.h"
#include "install.h"
#include "iowin.h"
#include "docwin.h"
#include "macrorunner.h"
#include "phonebook.h"
#include "plugins.h"
#include "pxapp.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "recent.h"
#include "schedulerlink.h"
#include "statwin.h"

namespace {

// Commands bound to F1 to F12, in key order.
const int kFunctionKeyCommands[12] = {CmF1,      CmTransmit,   CmOutput,      CmSend,  CmConnect,    CmPrintBut,
                                      CmCmdFile, CmLogFileDlg, CmOpenChannel, CmInput, CmTrafficBut, CmBreak};

// Telnet session-option sequences of the MML set-up commands.
const unsigned char kSeq490[] = {0xFF, 0xFA, 0x64, 0x02, 0xFF, 0xF0};
const unsigned char kSeq495[] = {0xFF, 0xFA, 0x64, 0x04, 0xFF, 0xF0};

// Builds one session option as prefix, name, a 1 byte, value and closing pair. ALARMS with TRUE
// gives 5 + 6 + 1 + 4 + 2 = 18 bytes. Name and value go in as they are, with no escaping, so they
// must not hold an 0xFF byte, which Telnet reads as the start of a command.
std::string OptionSequence(const char* name, const char* value) {
  // The length is given because the prefix ends in two zero bytes; without it the string would
  // stop after three.
  std::string s("\xFF\xFA\x64\x00\x00", 5);
  s += name;
  s += '\x01';
  s += value;
  s += "\xFF\xF0";
  return s;
}

// The hook and the frame whose what's-this mode it ends.
HHOOK WhatsThisHookHandle = nullptr;
// A hook procedure gets no pointer of ours, so it finds the frame here. SetWhatsThisMode fills
// this in before it installs the hook.
HWND WhatsThisFrame = nullptr;

// Ends what's-this mode on Escape. The command is posted, not run here, so the hook is not removed
// from inside its own procedure.
LRESULT CALLBACK WhatsThisKeyHook(int code, WPARAM key, LPARAM data) {
  // Bit 31 of data is set when a key goes up, so only the press counts. An auto-repeated press may
  // post the command again, which is harmless: SetWhatsThisMode returns at once when the mode is
  // already off.
  if (code == HC_ACTION && key == VK_ESCAPE && !(data & 0x80000000) && WhatsThisFrame)
    PostMessageA(WhatsThisFrame, WM_COMMAND, CmLeaveWhatsThis, 0);
  // The key is passed on in either case, so the focused window still gets the Escape as well.
  return CallNextHookEx(WhatsThisHookHandle, code, key, data);
}

}  // namespace

// What the command states read: the active channel, the active child and
// the window type.
struct TCommandStates {
  // Takes one snapshot for a whole pass over the table. The values that several rows share are
  // read here once; the rest is asked by the rows through cq and kq. In the message window (type
  // 6) logging is offered only while exactly one channel exists.
  TCommandStates(TQuiskWin& frame, int windowType)
      : f(frame), ch(frame.GetChannel(0)), type(windowType), editType(windowType == 1 || windowType == 2) {
    xmodem = cq(ChQXModemState);
    macroRuns = f.parts.macros->IsRunning();
    phoneBookOff = IsPhoneBookOff();
    mayLog = cq(ChQMayLog) && !(type == 6 && f.CountChannels() != 1);
  }
  // Gives 0 without an active channel, so a rule built on cq alone greys its command then and
  // needs no test of ch.
  int cq(int what) const { return ch ? f.windows->ChannelQuery(ch, what) : 0; }
  // Asks about the active child, not the channel, so it can be true with no channel open.
  int kq(int what) const { return f.windows->ChildQuery(what); }
  // The output and input logs are not marked in the message window.
  int LogOpen(int what) const { return ch && type != 6 && cq(what); }
  // Without a channel this is -1, not the 0 that cq would give.
  int Port() const { return ch ? cq(ChQPortState) : -1; }

  TQuiskWin& f;
  TIOWin* ch;
  // The numbers are those SetActiveWindowType works with: 1 is the input pane, 2 the output pane,
  // 3 and 4 light the command-file button, 6 is the message window and 7 the scheduler.
  int type;
  int editType;
  // A set of bits. Bit 2 is on while a transfer runs and blocks macros, the phone book and a
  // second transfer; bit 1 must be on for the X-modem command to be enabled.
  int xmodem = 0;
  int macroRuns = 0;
  int phoneBookOff = 0;
  int mayLog = 0;
};

// One command on its way through its row.
struct TFrameCommand {
  // The active channel is looked up once, here. A row that changes the active channel must call
  // GetChannel(0) again to see the new one, as CmChannelNew does.
  TFrameCommand(TQuiskWin& frame, int command, unsigned value)
      : f(frame), id(command), param(value), ch(frame.GetChannel(0)) {}

  TFrameWindows& Windows() { return *f.windows; }
  TFrameDialogs& Dialogs() { return *f.dialogs; }
  TFrameParts& Parts() { return f.parts; }
  int Number() const { return ch ? ch->Number() : 0; }
  // Runs a row with this command's parameter.
  void Run(const TCommandRow& which) {
    // The current row is kept and put back, because rows nest through As. While the inner row
    // runs, Channel and ToChannel must read that row's settings: CmOpenBut runs CmFileOpen's row,
    // then has its own again.
    const TCommandRow* saved = row;
    row = &which;
    which.run(*this);
    row = saved;
  }
  // Runs another command's row in place of this one, with the same parameter and channel. The
  // target must be in the table and have a run function, since neither is tested. What happens
  // without a channel is then decided by the target row, not by the one that called.
  void As(int other) { Run(*FindCommandRow(other)); }
  // False without an active channel; the result is then the row's own.
  bool Channel() {
    // Call this before using ch in a row that needs it. On false the row should just return:
    // result or thenBase has already been set from its withoutChannel value.
    if (ch) return true;
    if (row->withoutChannel == TCommandRow::NoChannelZero)
      result = 0;
    else if (row->withoutChannel == TCommandRow::NoChannelBase)
      thenBase = true;
    else
      result = 1;
    return false;
  }
  // Hands a different id straight to the frame base, past the gate, the table and the ranges, and
  // takes the base's result as its own.
  void Base(int other) { result = f.FrameBase(other, param); }
  // Sends the id of the row now running, not the id the command came in with; the two differ
  // inside As.
  void ToChannel() {
    if (Channel()) result = Windows().ChannelCommand(ch, row->id, param);
  }
  // Connect, Release and Break from the output pane go through the input
  // pane first.
  void PortCommand() {
    // A full nested dispatch with its own TFrameCommand, whose result is dropped. The row here is
    // untouched by it, so ToChannel afterwards still sends Connect, Release or Break to the
    // channel found at the start.
    if (ch && f.activeWindowType == 2) f.DispatchCommand(CmInput, 0);
    ToChannel();
  }
  // Sends the bytes on the active channel, then makes the input pane the active type. The result
  // is 1 whatever the sending gave; without a channel nothing is sent and the row's own fallback
  // holds.
  void Telnet(const std::string& bytes) {
    if (!Channel()) return;
    Windows().SendTelnetBytes(ch, bytes);
    f.SetActiveWindowType(1, 0);
    result = 1;
  }
  void Session(int which) {
    if (Channel()) result = Windows().SessionOption(ch, which);
  }
  // Does not go through Channel: with no channel, or when the mode may not change now, the command
  // counts as taken and nothing happens. CmChannelMode passes -1, the three fixed-mode rows 0, 1
  // and 2.
  void SendMode(int mode) {
    result = 1;
    if (ch && Windows().ChannelQuery(ch, ChQMayChangeMode)) result = Windows().SetSendMode(ch, mode);
  }
  // Only a dialog result of 1 starts a search at once. FindAgain's own result is dropped, so a
  // text that is not found still leaves 1 here.
  void FindDialog(int found) {
    result = found;
    if (result == 1) f.FindAgain(0);
  }
  // The dialog's own result does not count: the command was taken.
  void Taken(int) { result = 1; }

  static const TCommandRow* Rows(int* count);

  TQuiskWin& f;
  const int id;
  // Rows reached through As read this too, so an IDM command carries its parameter into the IDH
  // row it stands for.
  const unsigned param;
  TIOWin* const ch;
  // Null until Run sets it. Channel and ToChannel read it without a test, so they may be called
  // only from inside a row.
  const TCommandRow* row = nullptr;
  // Starts as 1, taken, so a row that sets nothing, such as CmLoadOptn, reports success.
  int result = 1;
  // The frame base gets the command too.
  bool thenBase = false;
};

namespace {

using C = TFrameCommand;
using S = TCommandStates;
// What a row that needs a channel gives without one.
const int GivesZero = TCommandRow::NoChannelZero, GoesToBase = TCommandRow::NoChannelBase,
          GivesOne = TCommandRow::NoChannelOne;

}  // namespace

// Each row holds the id, the name for the trace, what to do, what to give without a channel, and
// the rules for enabled and checked. A row without a run function only supplies a state; its
// command goes on through RunRanges. A null name makes the trace show the number. The search takes
// the first match, so an id belongs here once: a second row would never run, yet its state rules
// would still be applied.
const TCommandRow* TFrameCommand::Rows(int* count) {
  static const TCommandRow rows[] = {
      {CmContextHelp, "IDHELP", [](C& c) { c.result = c.f.ContextHelp(); }},
      {CmAbout, "IDH_ABOUT", [](C& c) { c.result = c.Dialogs().About(); }},
      {CmHelpTopics, "IDH_HELPTOPICS", [](C& c) { c.result = c.Dialogs().Help(3, 1); }},
      {CmFileOpen, "IDH_FILEOPEN", [](C& c) { c.result = c.f.CmdOpenFile(); }},
      {CmPrint, "IDH_PRINT", [](C& c) { c.result = c.Parts().cmdFiles->Print(); }, GivesOne,
       [](const S& s) -> int { return s.kq(CdQCanPrint); }, [](const S& s) -> int { return s.ch && s.cq(ChQPrinted); }},
      {CmBarTop, "IDH_BBTOP", [](C& c) { c.result = c.f.SetBarLocation(0); }},
      {CmBarLeft, "IDH_BBLEFT", [](C& c) { c.result = c.f.SetBarLocation(1); }},
      {CmBarBottom, "IDH_BBBOTTOM", [](C& c) { c.result = c.f.SetBarLocation(2); }},
      {CmBarRight, "IDH_BBRIGHT", [](C& c) { c.result = c.f.SetBarLocation(3); }},
      {CmContMacro, "ID_CONTMACRO", [](C& c) { c.result = c.Parts().macros->Continue(); }},
      {TQuiskWin::CmSecondInstance, "ID_CMDLINE",
       [](C& c) {
         // The line is cleared only after the call, which takes its text from it.
         c.f.CmdLineFromSecondInstance(c.f.SecondInstanceLine().c_str());
         c.f.ClearSecondInstanceLine();
       }},
      {TQuiskWin::CmCheckFiles, "ID_CHKRECENT",
       [](C& c) {
         // The check after a restore comes with 1; a minimised frame checks
         // nothing until then.
         if (!c.param && c.f.Handle() && IsIconic(c.f.Handle())) return;
         // The early return above leaves the result at 1, so a check put off while minimised still
         // counts as taken.
         c.result = c.Dialogs().CheckChangedFiles();
       }},
      {CmUnregClass, "ID_UNREGCLASS",
       [](C& c) {
         // The parameter is a global atom that holds the name of a window class; atom names are at
         // most 255 characters, so the buffer fits any of them. An atom of 0 or one that is
         // unknown leaves everything as it was.
         char name[256] = "";
         ATOM atom = (ATOM)c.param;
         if (atom && GlobalGetAtomNameA(atom, name, sizeof name)) {
           // The name has been copied by now, which must come first: once the atom's last
           // reference goes, the name can no longer be read. Windows refuses to unregister a class
           // that still has windows, and that failure is not reported.
           GlobalDeleteAtom(atom);
           UnregisterClassA(name, GetModuleHandleA(nullptr));
         }
       }},
      {TQuiskWin::CmStartupDone, "ID_STARTWIN", [](C& c) { c.result = c.f.OpenChannelsFromCmdLine(); }},
      {CmLeaveWhatsThis, "ID_CANCELWT", [](C& c) { c.f.SetWhatsThisMode(0); }},
      {CmTimeChanged, "ID_TIMECHANGED",
       [](C& c) {
         // Counts from 1 because GetChannel(0) means the active channel, which would otherwise be
         // told twice. Numbers with no open channel give null and are skipped.
         for (unsigned k = 1; k <= c.f.ChannelLimit(); ++k)
           if (TIOWin* win = c.f.GetChannel(k)) c.Windows().TimeChanged(win);
         // Runs after the channels have been told, and its result is the command's.
         c.result = c.Parts().scheduler->TimerStep();
       }},
      {CmFindDirect, "ID_FINDDIRECT", [](C& c) { c.result = c.f.FindAgain(0); }},
      {TQuiskWin::CloseTargetWindows, "ID_CLOSETARGET",
       [](C& c) {
         // The target type comes from the active channel, so without one there is nothing to
         // compare with and the command goes to the base.
         if (c.Channel()) c.result = c.f.CloseWindowsOfTargetType(c.Windows().ChannelQuery(c.ch, ChQTargetType));
       },
       GoesToBase},
      {CmNode1, nullptr, [](C& c) { if (c.Channel()) c.result = c.Windows().SwitchNode(c.ch, 1); }, GoesToBase},
      {CmNode2, nullptr, [](C& c) { if (c.Channel()) c.result = c.Windows().SwitchNode(c.ch, 2); }, GoesToBase},
      {CmNode3, nullptr, [](C& c) { if (c.Channel()) c.result = c.Windows().SwitchNode(c.ch, 3); }, GoesToBase},
      {TQuiskWin::CmRefreshChildren, nullptr, [](C& c) { c.f.RefreshChildren(), c.result = 1; }},
      {CmComparePrt, "IDH_COMPAREPRT",
       [](C& c) {
         // Without a channel the comparison is left out, but the command still goes on to the
         // base.
         if (c.ch) c.Parts().echo->ComparePrintout(c.Number());
         c.thenBase = true;
       }},
      {CmOpenChannel, "IDH_CHNL_OPEN", [](C& c) { c.result = c.Dialogs().SelectChannel(0, 512); }},
      {CmCloseChannel, "IDH_CHNL_CLOSE", [](C& c) { if (c.Channel()) c.result = c.Windows().CloseChannel(c.ch); },
       GivesOne, [](const S& s) -> int { return s.editType; }},
      {CmChannelProps, "IDH_CHNL_PROPS",
       [](C& c) { if (c.Channel()) c.result = c.Dialogs().ChannelProperties(c.ch, (int)c.param); }, GivesOne,
       [](const S& s) -> int { return s.ch && !s.cq(ChQLocked); }},
      {CmChannelMode, "IDH_CHNL_MODE", [](C& c) { c.SendMode(-1); }, GivesOne,
       [](const S& s) -> int { return s.cq(ChQMayChangeMode); }},
      {CmAssociate, nullptr, nullptr, GivesOne,
       [](const S& s) -> int { return s.type == 3 && !s.kq(CdQTransmitting); }},
      {CmQueueDlg, "IDH_QUEUEDLG", [](C& c) { if (c.Channel()) c.result = c.Dialogs().QueueDlg(c.ch); }, GivesOne,
       [](const S& s) -> int { return s.cq(ChQQueueCount) > 0; }},
      {CmLockChannel, "IDH_LOCKCHNL",
       [](C& c) {
         // One command both ways: the state at this moment decides which dialog comes up, and that
         // dialog's result is the command's.
         if (!c.Channel()) return;
         c.result = c.Windows().ChannelQuery(c.ch, ChQLocked) ? c.Dialogs().UnlockChannel() : c.Dialogs().LockChannel();
       },
       GivesOne, [](const S& s) -> int { return s.ch != nullptr; }, [](const S& s) -> int { return s.cq(ChQLocked); }},
      {CmNewBut, "IDH_NEWBUT", [](C& c) { c.Base(TFileWin::CmNew); }},
      {CmOpenBut, "IDH_OPENBUT", [](C& c) { c.As(CmFileOpen); }},
      {CmOpenButShift, "IDH_OPENBUT + SHIFT", [](C& c) { c.result = c.Parts().cmdFiles->ImportBlock(); }},
      {CmSaveBut, "IDH_SAVEBUT", [](C& c) { c.Base(TFileWin::CmSave); }, GivesOne,
       [](const S& s) -> int { return s.kq(CdQCanSave); }},
      {CmSaveButShift, "IDH_SAVEBUT + SHIFT", [](C& c) { c.Base(TFileWin::CmSaveAs); }},
      {CmSaveAll, "IDH_SAVEALL", [](C& c) { c.result = c.f.SaveAllCmdFiles(); }},
      {CmPrintBut, "IDH_PRINTBUT", [](C& c) { c.As(CmPrint); }, GivesOne,
       [](const S& s) -> int { return s.kq(CdQCanPrint); }},
      {CmPrintButShift, "IDH_PRINTBUT + SHIFT", [](C& c) { c.result = c.Parts().echo->Toggle(); }},
      {CmLogBut, "IDH_LOGBUT",
       [](C& c) { if (c.Channel()) c.result = c.ch->SetOutputLog(3); },
       GivesZero, [](const S& s) -> int { return s.mayLog; }},
      {CmLogButShift, "IDH_LOGBUT + SHIFT",
       [](C& c) { if (c.Channel()) c.result = c.ch->SetOutputLog(2); }, GivesZero},
      {CmLogInput, "IDH_LOGINPUT",
       [](C& c) { if (c.Channel()) c.result = c.ch->ToggleInputLog(); }, GivesZero,
       [](const S& s) -> int { return s.mayLog; }, [](const S& s) -> int { return s.LogOpen(ChQInputLogOpen); }},
      {CmUndoBut, "IDH_UNDOBUT", [](C& c) { c.Base(TFileWin::CmUndo); }, GivesOne,
       [](const S& s) -> int { return s.kq(CdQCanUndo); }},
      {CmRedoBut, "IDH_REDOBUT", [](C& c) { c.Base(CmBaseRedo); }, GivesOne,
       [](const S& s) -> int { return s.kq(CdQCanRedo); }},
      {CmCutBut, "IDH_CUTBUT", [](C& c) { c.Base(TFileWin::CmCut); }},
      {CmCopyBut, "IDH_COPYBUT", [](C& c) { c.Base(TFileWin::CmCopy); }},
      {CmPasteBut, "IDH_PASTEBUT", [](C& c) { c.Base(TFileWin::CmPaste); }},
      {CmDelBut, "IDH_DELBUT", [](C& c) { c.Base(TFileWin::CmDelete); }},
      {CmSelection, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.kq(CdQSelection); }},
      {CmSqrBut, "IDH_SQRBUT", [](C& c) { c.f.SetSquareBlocks(!c.f.SquareBlocks()), c.result = 1; }},
      {CmClearSelection, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.editType; }},
      {CmSelectAll, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.editType; }},
      {CmSelectFromCursor, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.editType; }},
      {CmImportBlk, "IDH_IMPORTBLK", [](C& c) { c.result = c.Parts().cmdFiles->ImportBlock(); }, GivesOne,
       [](const S& s) -> int { return s.type == 3; }},
      {CmFindBut, "IDH_FINDBUT", [](C& c) { c.FindDialog(c.Parts().cmdFiles->Find()); }, GivesOne,
       [](const S& s) -> int { return s.kq(CdQCanFind); }},
      {CmFindButShift, "IDH_FINDBUT + SHIFT", [](C& c) { c.result = c.f.FindAgain(1); }},
      {CmReplace, "IDH_REPLACE", [](C& c) { c.FindDialog(c.Parts().cmdFiles->Replace()); }, GivesOne,
       [](const S& s) -> int { return s.kq(CdQCanReplace); }},
      {CmFindNext, "IDH_FINDNEXT", [](C& c) { c.result = c.f.FindAgain(1); }, GivesOne,
       [](const S& s) -> int { return s.kq(CdQCanFind); }},
      {CmNextError, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.kq(CdQExists); }},
      {CmPrevError, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.kq(CdQExists); }},
      {CmGotoLine, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.editType; }},
      {CmBookmarks, "IDH_BOOKMARKS", [](C& c) { c.result = c.Parts().cmdFiles->Bookmark(); }},
      {CmConnect, "IDH_CONNECT", [](C& c) { c.PortCommand(); }, GivesOne,
       [](const S& s) -> int { return s.cq(ChQMayConnect); },
       [](const S& s) -> int { return s.Port() == PORT_CONNECTED; }},
      {CmRelease, "IDH_RELEASE",
       [](C& c) {
         // A greyed Release does nothing, from a key as from the menu.
         HMENU bar = c.f.FrameMenu();
         // Reads the greying that ApplyCommandStates last put in the menu, not the channel itself.
         // GetMenuState answers with all bits set for an item the menu lacks, so a missing Release
         // item counts as greyed too. Without any menu the command goes through.
         if (bar && (GetMenuState(bar, CmRelease, MF_BYCOMMAND) & MF_GRAYED)) return;
         c.PortCommand();
       },
       GivesOne, [](const S& s) -> int { return s.cq(ChQMayRelease); },
       [](const S& s) -> int { return s.Port() == PORT_RELEASED; }},
      {CmBreak, "IDH_BREAK", [](C& c) { c.PortCommand(); }, GivesOne,
       [](const S& s) -> int { return s.cq(ChQMayBreak); }},
      {CmSend, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.cq(ChQMaySend); }},
      {CmTransmit, "IDH_TRANSMIT", [](C& c) { c.result = c.Dialogs().TransmitFile(); }, GivesOne,
       [](const S& s) -> int { return s.cq(ChQMaySend); }},
      {CmTransmitShift, "IDH_TRANSMIT + SHIFT", [](C& c) { c.result = c.Parts().scheduler->ScheduleActive(c.Number()); }},
      {CmSchedFile, "IDH_SCHEDFILE", [](C& c) { c.result = c.Parts().scheduler->ScheduleActive(c.Number()); }},
      {CmXModem, "IDH_XMODEM", [](C& c) { if (c.Channel()) c.result = c.Dialogs().XModem(c.ch); }, GivesOne,
       [](const S& s) -> int { return s.cq(ChQMaySend) && (s.xmodem & 1) && !(s.xmodem & 2); }},
      {CmTrafficBut, "IDH_TRAFFICBUT", [](C& c) { c.result = c.Dialogs().TrafficSetup(); }},
      {CmPhoneBook, "IDH_PHONEBOOK", [](C& c) { c.result = c.Parts().phoneBook->Show(0); }, GivesOne,
       [](const S& s) -> int { return !(s.xmodem & 2) && !s.phoneBookOff; }},
      {CmUndress, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.kq(CdQCanReplace) && s.type == 3; }},
      {CmCapitals, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.kq(CdQCanReplace) && s.type == 3; }},
      {CmHexConvert, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.kq(CdQExists); }},
      {CmRunMacro, "IDH_RUNMACRO", [](C& c) { c.result = c.Parts().macros->ChooseAndRun(); }, GivesOne,
       [](const S& s) -> int { return !s.macroRuns && !(s.xmodem & 2); }},
      {CmStopMacro, "IDH_STOPMACRO", [](C& c) { c.result = c.Parts().macros->Stop(nullptr); }, GivesOne,
       [](const S& s) -> int { return s.macroRuns; }},
      {CmCompile, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.type == 3; }},
      {CmPrefDlg, "IDH_PREFDLG", [](C& c) { c.Taken(c.Dialogs().RunPreferences(0)); }},
      {CmMsgOptnDlg, "IDH_MSGOPTNDLG", [](C& c) { c.Taken(c.Dialogs().ShowMessagesPrefs()); }},
      {CmScdOptnDlg, "IDH_SCDOPTNDLG", [](C& c) { c.Taken(c.Dialogs().ShowSchedulerPrefs()); }},
      {CmCascade, "IDH_CASCADE", [](C& c) { c.Base(CmBaseCascade); }},
      {CmTileHorz, "IDH_TILEHORZ", [](C& c) { c.Base(CmBaseTileHorizontal); }},
      {CmTileVert, "IDH_TILEVERT", [](C& c) { c.Base(CmBaseTileVertical); }},
      {CmArrange, "IDH_ARRANGE", [](C& c) { c.Base(CmBaseArrange); }},
      {CmInput, "IDH_INPUT", [](C& c) { c.ToChannel(); }, GivesOne, [](const S& s) -> int { return s.ch != nullptr; }},
      {CmOutput, "IDH_OUTPUT", [](C& c) { c.ToChannel(); }, GivesOne,
       [](const S& s) -> int { return s.ch != nullptr; }},
      {CmCmdFile, "IDH_CMDFILE",
       [](C& c) {
         // Gives 0 only when there is no current command-file window; the command then opens a new
         // one through the base.
         c.result = c.f.ActivateNextCmdFileWin((int)c.param);
         if (!c.result) c.result = c.f.FrameBase(TFileWin::CmNew, 0);
       }},
      {CmCmdFileShift, "IDH_CMDFILE + SHIFT", [](C& c) { c.Base(TFileWin::CmNew); }},
      {CmMsgBut, "IDH_MSGBUT",
       [](C& c) {
         // Setting thenBase drops this row's result: the id goes on to RunRanges, and what that
         // returns is the answer.
         c.Dialogs().OpenMessageWindow();
         c.thenBase = true;
       }},
      {CmMsgButShift, "IDH_MSGBUT + SHIFT", [](C& c) { c.Taken(c.Dialogs().ShowMessagesPrefs()); }},
      {CmScdBut, "IDH_SCDBUT", [](C& c) { c.result = c.Parts().scheduler->ShowWindow(); }},
      {CmScdButShift, "IDH_SCDBUT + SHIFT", [](C& c) { c.Taken(c.Dialogs().ShowSchedulerPrefs()); }},
      {CmCommandForm, nullptr, nullptr, GivesOne, [](const S& s) -> int { return s.kq(CdQMmlAtCaret); }},
      {CmDocButShift, "IDH_DOCBUT + SHIFT", [](C& c) { c.result = c.Parts().docs->ActivateBrowser(); }},
      {CmHelpTopicsBut, "IDH_HELP_TOPICS", [](C& c) { c.result = c.Dialogs().Help(3, 1); }},
      {CmWhatsThis, "IDH_WHATSTHIS", [](C& c) { c.f.SetWhatsThisMode(1); }},
      {CmChannelClone, "IDH_CHNL_CLONE",
       [](C& c) { if (c.Channel()) c.result = c.Dialogs().OpenChannelCopy((unsigned)c.Number()); }, GivesOne,
       [](const S& s) -> int { return s.ch != nullptr; }},
      {CmChannelNew, "IDH_CHNL_NEW",
       [](C& c) {
         // The member ch still holds the channel that was active before, hence the fresh lookup
         // below. A result of 0 means nothing was made, and the traffic step is skipped.
         c.result = c.Dialogs().NewChannel();
         // The new channel is the active one now.
         TIOWin* made = c.result ? c.f.GetChannel(0) : nullptr;
         // Traffic settings are applied at once only for target type 12; a channel of another type
         // is left as the dialog made it.
         if (made && c.Windows().ChannelQuery(made, ChQTargetType) == 12) c.Windows().ApplyTraffic(made);
       }},
      {CmTreeBut, "IDH_TREEBUT",
       [](C& c) {
         c.Dialogs().ShowFileView();
         c.thenBase = true;
       }},
      {CmTtyMode, "IDH_TTYMODE", [](C& c) { c.SendMode(0); }},
      {CmSetupMode, "IDH_SETUPMODE", [](C& c) { c.SendMode(1); }},
      {CmBufMode, "IDH_BUFMODE", [](C& c) { c.SendMode(2); }},
      {CmBrowser, "IDH_BROWSER", [](C& c) { c.result = c.Parts().docs->ActivateBrowser(); }},
      {CmLoadOptn, "IDH_LOADOPTN", [](C& c) { c.f.LoadOptions(); }},
      {CmSaveOptn, "IDH_SAVEOPTN", [](C& c) { c.f.SaveOptions(1); }},
      {CmHotKeyHelp, "IDH_HOTKEYHELP", [](C& c) { c.result = c.Dialogs().Help(CmHotKeyHelp, 1); }},
      {CmOptionHelp, "IDH_OPTIONHELP", [](C& c) { c.result = c.Dialogs().Help(CmOptionHelp, 1); }},
      {CmQvActHelp, "IDH_QVACTHELP", [](C& c) { c.result = c.Dialogs().Help(CmQvActHelp, 1); }},
      {CmQvMacHelp, "IDH_QVMACHELP", [](C& c) { c.result = c.Dialogs().Help(CmQvMacHelp, 1); }},
      {CmIdaAutoLog, "IDA_AUTOLOG", [](C& c) { c.As(CmLogButShift); }, GivesZero},
      {CmIdaSabDlg, "IDA_SABDLG", [](C& c) { c.ToChannel(); }, GoesToBase},
      {CmMdiMore, "IDH_MDIMORE", [](C& c) { c.result = c.Dialogs().MoreWindows(); }},
      {CmTelnetOption2, nullptr, [](C& c) { c.Telnet(std::string((const char*)kSeq490, sizeof kSeq490)); }, GoesToBase},
      {CmSendCommandId, nullptr, [](C& c) { c.Session(TFrameWindows::SessionCommandId); }, GivesZero},
      {CmRequestOption, nullptr, [](C& c) { c.Session(TFrameWindows::SessionRequest); }, GoesToBase},
      {CmOfferOption, nullptr, [](C& c) { c.Session(TFrameWindows::SessionOffer); }, GoesToBase},
      {CmEndOption, nullptr, [](C& c) { c.Session(TFrameWindows::SessionEnd); }, GoesToBase},
      {CmTelnetOption4, nullptr, [](C& c) { c.Telnet(std::string((const char*)kSeq495, sizeof kSeq495)); }, GoesToBase},
      {CmSessionFlag, nullptr,
       [](C& c) {
         if (c.ch) c.Windows().ToggleSessionFlag(c.ch);
         c.thenBase = true;
       }},
      {CmAlarmsOn, nullptr, [](C& c) { c.Telnet(OptionSequence("ALARMS", "TRUE")); }, GoesToBase},
      {CmAlarmsOff, nullptr, [](C& c) { c.Telnet(OptionSequence("ALARMS", "FALSE")); }, GoesToBase},
      {CmOutputDevice, nullptr, [](C& c) { c.Session(TFrameWindows::SessionOutputDevice); }, GivesZero},
      {CmQueuePrtsOn, nullptr, [](C& c) { c.Telnet(OptionSequence("QUEUEPRTS", "TRUE")); }, GoesToBase},
      {CmQueuePrtsOff, nullptr, [](C& c) { c.Telnet(OptionSequence("QUEUEPRTS", "FALSE")); }, GoesToBase},
      {CmLogFileDlg, "IDH_LOGFILEDLG", [](C& c) { c.As(CmLogBut); }, GivesZero,
       [](const S& s) -> int { return s.mayLog; },
       [](const S& s) -> int { return s.LogOpen(ChQOutputLogOpen); }},
      {CmButBarDlg, "IDH_BUTBARDLG",
       [](C& c) { c.Taken(c.Dialogs().ShowButtonsPrefs(c.param < 2 ? -1 : (int)c.param - 2)); }},
      {CmAssocMore, "IDH_CHNL_ASSMORE",
       [](C& c) {
         c.result = c.f.RunMoreChannelsDlg(0, CmChannelAssocFirst, CmAssocMore, "Tellarc - Associate with channel");
       }},
      {CmGotoMore, "IDH_CHNL_GOTOMORE",
       [](C& c) {
         c.result = c.f.RunMoreChannelsDlg(0, CmChannelGotoFirst, CmGotoMore, "Tellarc - Activate channel");
       }},
      {CmReopenMore, "IDH_CHNL_OPENMORE",
       [](C& c) { c.result = c.f.RunMoreChannelsDlg(1, CmReopenFirst, CmReopenMore, "Tellarc - Reopen channel"); }},
      {CmScdAddTrans, "IDH_SCDADDTRANS", [](C& c) { c.result = c.Parts().scheduler->ScheduleActive(c.Number()); }},
      {CmInfoDlg, "IDH_INFODLG", [](C& c) { c.result = c.Dialogs().ShowInfo(0); }},
      {CmScdWin, "IDH_SCDWIN", [](C& c) { c.result = c.Parts().scheduler->ShowWindow(); }},
      {CmImportSet, "IDH_IMPORTSET", [](C& c) { c.f.ImportSettings(); }},
      {CmExportSet, "IDH_EXPORTSET", [](C& c) { c.f.ExportSettings(); }},
      {CmSendFeedback, "IDH_SENDFEEDBACK", [](C& c) { c.result = c.Dialogs().SendFeedback(); }},
      {CmMoveSplitter, nullptr,
       [](C& c) {
         // With no splitter window nothing moves, but the base still gets the command.
         if (TSplitterWin* splitter = c.f.Splitter()) c.f.MoveSplitter(splitter->ReleaseOffset());
         c.thenBase = true;
       }},
      {CmIdmStopTrm, "IDM_STOPTRM",
       [](C& c) {
         // Stops one thing at a time, in this order: a running macro, then a transmission, then
         // the connection. Used while a macro is transmitting, it ends the macro; stopping the
         // transmission takes a second use if it is still going.
         if (c.Parts().macros->IsRunning()) {
           c.result = c.Parts().macros->Stop("Running macro interrupted by user.");
           return;
         }
         if (!c.Channel()) return;
         // Only the value 1 is taken as a transmission to stop; anything else releases the port.
         // That release goes straight to the channel, so neither the greyed test of the CmRelease
         // row nor its switch to the input pane applies.
         if (c.Windows().ChannelQuery(c.ch, ChQTransmission) == 1)
           c.result = c.Windows().StopTransmission(c.ch);
         else
           c.result = c.Windows().ChannelCommand(c.ch, CmRelease, 0);
       }},
      {CmIdmChnlLock, "IDM_CHNLLOCK", [](C& c) { c.As(CmLockChannel); }},
      {CmIdmImportBlk, "IDM_IMPORTBLK", [](C& c) { c.result = c.Parts().cmdFiles->ImportBlock(); }},
      {CmIdmCacls, "IDM_CACLS", [](C& c) { c.ToChannel(); }},
      {CmIdmCatii, "IDM_CATII", [](C& c) { c.ToChannel(); }},
      {CmIdmSaveAll, "IDM_SAVEALL", [](C& c) { c.As(CmSaveAll); }},
      {CmIdmQuit, "IDM_QUIT",
       [](C& c) {
         // Posted, so the frame closes after this row and DispatchCommand have returned; both
         // still use the frame object.
         if (c.f.Handle()) PostMessageA(c.f.Handle(), WM_CLOSE, 0, 0);
       }},
      {CmIdmButBarDlg, "IDM_BUTBARDLG", [](C& c) { c.As(CmButBarDlg); }},
      {CmIdmToolDlg, "IDM_TOOLDLG", [](C& c) { c.Taken(c.Dialogs().ShowMenuPrefs()); }},
      {CmIdmPrefDlg, "IDM_PREFDLG", [](C& c) { c.Taken(c.Dialogs().RunPreferences((int)c.param)); }},
      {CmIdmFontDlg, "IDM_FONTDLG", [](C& c) { c.Taken(c.Dialogs().ShowFontPrefs()); }},
      {CmIdmColorDlg, "IDM_COLORDLG", [](C& c) { c.Taken(c.Dialogs().ShowColorPrefs()); }},
      {CmIdmTraffic, "IDM_TRAFFIC", [](C& c) { c.result = c.Dialogs().TrafficSetup(); }},
      {CmIdmMsgOptnDlg, "IDM_MSGOPTNDLG", [](C& c) { c.Taken(c.Dialogs().ShowMessagesPrefs()); }},
      {CmIdmMarkDlg, "IDM_MARKDLG", [](C& c) { c.As(CmBookmarks); }},
      {CmIdmXModem, "IDM_XMODEM", [](C& c) { c.As(CmXModem); }},
      {CmIdmBrowser, "IDM_BROWSER", [](C& c) { c.As(CmBrowser); }},
      {CmIdmPhoneBook, "IDM_PHONEBOOK", [](C& c) { c.result = c.Parts().phoneBook->Show((int)c.param); }},
      {CmIdmPrintDlg, "IDM_PRINTDLG", [](C& c) { c.As(CmPrint); }},
      {CmIdmLogOutpDlg, "IDM_LOGOUTPDLG", [](C& c) { c.As(CmLogBut); }, GivesZero},
      {CmIdmDirDlg, "IDM_DIRDLG", [](C& c) { c.Taken(c.Dialogs().ShowDirectoryPrefs((int)c.param)); }},
      {CmIdmLogInpDlg, "IDM_LOGINPDLG", [](C& c) { c.As(CmLogInput); }, GivesZero},
      {CmIdmScdOptnDlg, "IDM_SCDOPTNDLG", [](C& c) { c.Taken(c.Dialogs().ShowSchedulerPrefs()); }},
      {CmIdmDdeStatus, "IDM_DDESTATUS", [](C& c) { c.result = c.Dialogs().ShowInfo(2); }},
      {CmIdmRelease, "IDM_RELEASE", [](C& c) { c.ToChannel(); }},
      {CmIdmConnect, "IDM_CONNECT", [](C& c) { c.ToChannel(); }},
      {CmIdmBreak, "IDM_BREAK", [](C& c) { c.ToChannel(); }},
      {CmIdmQueueDlg, "IDM_QUEUEDLG", [](C& c) { c.As(CmQueueDlg); }},
      {CmIdmFindAgain, "IDM_FINDAGAIN", [](C& c) { c.result = c.f.FindAgain(1); }},
      {CmIdmReplace, "IDM_REPLACE", [](C& c) { c.As(CmReplace); }},
      {CmIdmInput, "IDM_INPUT", [](C& c) { c.ToChannel(); }},
      {CmIdmOutput, "IDM_OUTPUT", [](C& c) { c.ToChannel(); }},
      {CmIdmCmdFile, "IDM_CMDFILE", [](C& c) { c.As(CmCmdFile); }},
      {CmIdmMessage, "IDM_MESSAGE", [](C& c) { c.As(CmMsgBut); }},
      {CmIdmScheduler, "IDM_SCHEDULER", [](C& c) { c.As(CmScdWin); }},
  };
  *count = (int)(sizeof rows / sizeof rows[0]);
  // The table is static, so the row pointers handed out by FindCommandRow stay good for the life
  // of the program.
  return rows;
}

const TCommandRow* CommandRows(int* count) { return TFrameCommand::Rows(count); }

// Walks the table from the top and returns the first row with this id, or null. A row found here
// may still lack a run function, which DispatchCommand tests before using it.
const TCommandRow* FindCommandRow(int id) {
  int count = 0;
  const TCommandRow* rows = CommandRows(&count);
  for (int i = 0; i < count; ++i)
    if (rows[i].id == id) return &rows[i];
  return nullptr;
}

// Null has two meanings here: the id has no row, or its row has no name, as with CmNode1.
const char* CommandName(int id) {
  const TCommandRow* row = FindCommandRow(id);
  return row ? row->name : nullptr;
}

// The place in the key table gives the key: CmTransmit stands at index 1, so it yields VK_F1 + 1,
// which is VK_F2. 0 means that no function key is bound to the command.
int FunctionKeyOfCommand(int id) {
  for (int k = 0; k < 12; ++k)
    if (kFunctionKeyCommands[k] == id) return VK_F1 + k;
  return 0;
}

// Types 1 to 9 map to 4065 to 4073; anything else falls back to 3, the same context ContextHelp
// uses without an application object.
int WindowTypeHelpContext(int type) { return type <= 0 || type > 9 ? 3 : 4064 + type; }

// Several types share a code: 1, 2 and 5 all give 9, and 3 and 4 give 10. A type outside 0 to 9 is
// reported like type 0, as 8.
int WindowTypeNotification(int type) {
  static const int codes[10] = {8, 9, 9, 10, 10, 9, 11, 12, 13, 29};
  return type >= 0 && type <= 9 ? codes[type] : 8;
}

// Called before the gate is tested, so the trace also shows commands that a closed gate then
// swallows.
void TQuiskWin::TraceCommand(int id) {
  static const char dashes[] = "------------------------------------------";
  TPxTrace& trace = TPxTrace::instance();
  trace.Log(QV_TRACE_INFO, "%s", dashes);
  if (const char* name = CommandName(id))
    trace.Log(QV_TRACE_INFO, "TQuiskWin::Command( %s )", name);
  else
    trace.Log(QV_TRACE_INFO, "TQuiskWin::Command( id = %d )", id);
  trace.Log(QV_TRACE_INFO, "%s", dashes);
}

// 0 can stand for no channel because channel numbers start at 1.
int TQuiskWin::GetActiveChannelNo() const {
  TIOWin* win = GetChannel(0);
  return win ? win->Number() : 0;
}

// Naming the base class makes this a non-virtual call, so a command passed down here cannot come
// back through an override in the frame.
int TQuiskWin::FrameBase(int id, unsigned param) { return TMdiFrame::Command(id, param); }

// The context is the one SetActiveWindowType last stored, for example 4065 for the input pane.
// Contexts from QV_FIRST_PLUGIN_COMMAND up go to the plug-ins, with a last argument of 1 where
// RunRanges passes 0 for an ordinary command. Context 0 means no help and gives 0; otherwise a
// help call that gives 0 is still reported as 1.
int TQuiskWin::ContextHelp() {
  TApp* app = TApp::GetApp();
  int context = app ? app->GetHelpId() : 3;
  if (context >= QV_FIRST_PLUGIN_COMMAND) return PluginsHandleCommand(context, nullptr, 1);
  if (!context) return 0;
  int result = dialogs->Help(context, 1);
  if (hWnd) DrawMenuBar(hWnd);
  return result ? result : 1;
}

// A command passes these stages in order, and the first that takes it ends the journey: gate,
// VT100 keys, F1, table, ranges, plug-ins, base. Moving a stage changes who wins; the VT100 test,
// for one, must stay ahead of F1 for the terminal to get that key.
int TQuiskWin::DispatchCommand(int id, unsigned param) {
  // Drops the high word, where WM_COMMAND carries a notification code: 0x10065 becomes 0x65.
  id &= 0xFFFF;
  TraceCommand(id);
  // A parameter of 0 shuts the gate, any other opens it. CmGate is handled before the test, or a
  // shut gate could never be opened again. Commands stopped here return 1, as if they had been
  // carried out.
  if (id == CmGate) commandGate = (int)param;
  if (!commandGate || id == CmGate) return 1;

  TIOWin* channel = GetChannel(0);
  // The key is worked back from the command, so a bound command goes to the terminal however it
  // was given. If Vt100Command returns 0, the command carries on as usual.
  if (channel && windows->ChannelQuery(channel, ChQVt100)) {
    int key = FunctionKeyOfCommand(id);
    if (key && channel->Vt100Command(key)) return 1;
  }
  // Types 1, 3 and 4 get help on the text itself. The window's general help comes up instead when
  // the frame is disabled, as it is behind a modal dialog, or when the input pane's channel is
  // locked.
  if (id == CmF1) {
    int type = activeWindowType;
    int enabled = hWnd ? IsWindowEnabled(hWnd) : 1;
    if ((type == 1 || type == 3 || type == 4) && enabled &&
        !(type == 1 && channel && windows->ChannelQuery(channel, ChQLocked)))
      return FrameBase(CmHelpOnText, param);
    return ContextHelp();
  }
  // Done after the VT100 test, which therefore sees the id as it was sent, and before the search,
  // so both ids run the same row.
  if (id == CmOpenChannelKey) id = CmOpenChannel;

  // Three kinds of command go on to the ranges: those without a row, those whose row only holds
  // states, and those whose row asked for the base as well. In the last case the row's own result
  // is lost.
  const TCommandRow* row = FindCommandRow(id);
  if (row && row->run) {
    TFrameCommand command(*this, id, param);
    command.Run(*row);
    if (!command.thenBase) return command.result;
  }
  return RunRanges(id, param);
}

// The bounds are inclusive and the first range that fits wins. What no range claims ends in the
// frame base.
int TQuiskWin::RunRanges(int id, unsigned param) {
  if (id >= CmChannelGotoFirst && id <= CmChannelGotoLast) {
    // The first id means channel 1, hence the + 1; GetChannel(0) would give the active channel
    // instead. An entry whose channel has gone does nothing and still counts as taken.
    if (TIOWin* win = GetChannel((unsigned)(id - CmChannelGotoFirst + 1))) windows->ActivateChannel(win);
    return 1;
  }
  // Reopened channels and listed windows count from 1, like the channels above; the tool, launch,
  // band and button entries below count from 0.
  if (id >= CmReopenFirst && id <= CmReopenLast) return ReopenChannel(id - CmReopenFirst + 1, 0, nullptr, 0);
  if (id >= CmListedWinFirst && id <= CmListedWinLast) return parts.cmdFiles->ActivateListed(id - CmListedWinFirst + 1);
  if (id >= CmToolFirst && id <= CmToolLast) return dialogs->RunToolEntry(id - CmToolFirst);
  if (id >= CmLaunchFirst && id <= CmLaunchLast) return dialogs->RunLaunchTool(id - CmLaunchFirst);
  if (id >= CmBandFirst && id <= CmBandLast) {
    ToggleBand(id - CmBandFirst);
    return 1;
  }
  if (id >= CmUserButtonFirst && id <= CmUserButtonLast) {
    dialogs->ShowButtonsPrefs(id - CmUserButtonFirst);
    return 1;
  }
  // This test has no upper bound, so ids meant for the frame base have to lie below
  // QV_FIRST_PLUGIN_COMMAND or they never reach it.
  if (id >= QV_FIRST_PLUGIN_COMMAND) return PluginsHandleCommand(id, nullptr, 0);
  return FrameBase(id, param);
}

// ------------------------------------------------------------ command states

int TQuiskWin::EnableCommand(int id, int enable) {
  // The state is also kept in the frame, whether or not there is a menu or a button to show it.
  if (id == CmCommandForm) commandFormState = enable;
  HMENU bar = FrameMenu();
  // EnableMenuItem returns the item's former state, or -1 if the menu has no such item; no menu
  // gives -1 as well. The buttons are set in either case.
  int result = bar ? EnableMenuItem(bar, (UINT)id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)) : -1;
  if (ButtonBars) ButtonBars->EnableButtons(id, enable ? 1 : 0);
  return result;
}

// Sets menu ticks only. Rows without a checked rule keep the tick they have; the marks on the tool
// buttons are set in SetActiveWindowType.
void TQuiskWin::ApplyCommandChecks(int type) {
  HMENU bar = FrameMenu();
  if (!bar) return;
  const TCommandStates states(*this, type);
  int count = 0;
  const TCommandRow* rows = CommandRows(&count);
  for (int i = 0; i < count; ++i)
    if (rows[i].checked)
      CheckMenuItem(bar, (UINT)rows[i].id, MF_BYCOMMAND | (rows[i].checked(states) ? MF_CHECKED : MF_UNCHECKED));
}

// Without a list every row that has an enabled rule is applied; with one, only the rows named in
// it. Ids in the list that have no row or no rule are passed over silently.
void TQuiskWin::ApplyCommandStates(int type, const int* ids, int idCount) {
  const TCommandStates states(*this, type);
  int count = 0;
  const TCommandRow* rows = CommandRows(&count);
  for (int i = 0; i < count; ++i) {
    if (!rows[i].enabled) continue;
    // Starts true when there is no list, and the loop below then never runs.
    bool listed = !ids;
    for (int k = 0; ids && k < idCount && !listed; ++k) listed = ids[k] == rows[i].id;
    if (listed) EnableCommand(rows[i].id, rows[i].enabled(states) ? 1 : 0);
  }
}

// The full refresh after a change of window or channel. Each step takes its own snapshot, so the
// answers are read anew instead of being carried from one step to the next.
void TQuiskWin::UpdateCommandStates(int type) {
  ApplyCommandStates(type, nullptr, 0);
  ApplyCommandChecks(type);
  const TCommandStates states(*this, type);
  if (ButtonBars) {
    // Command buttons want a connected channel; none runs while a macro or
    // an X-modem transfer does.
    ButtonBars->EnableUserButtons(states.cq(ChQConnected), !states.macroRuns && !(states.xmodem & 2));
    ButtonBars->EnableShareButtons(dialogs->CanShareChannel());
  }
  UpdatePluginMenus();
  UpdateUndoRedoText();
  // The lock button's mark is set here because ApplyCommandChecks reaches the menu only.
  if (ButtonBars) ButtonBars->CheckButtons(CmLockChannel, states.cq(ChQLocked) ? 1 : 0);
}

namespace {

// The buttons a change of the active window sets paint once, with their
// bar, not each as it changes: some thirty at the start.
class TBarPaintHold {
 public:
  explicit TBarPaintHold(TBarWin* held) : bars(held) {
    if (bars) bars->HoldPaint(1);
  }
  // Covers the early returns of SetActiveWindowType, which would otherwise leave the bars
  // unpainted.
  ~TBarPaintHold() { Release(); }
  void Release() {
    // Touches the bar only if it is still the current one; the held pointer may be stale once
    // ButtonBars has changed. Clearing the member makes a second call, the destructor's after an
    // explicit Release, do nothing.
    if (bars && bars == ButtonBars) bars->HoldPaint(0);
    bars = nullptr;
  }

 private:
  TBarWin* bars;
};

}  // namespace

// Brings everything that depends on the active window into line: the active channel, status bar,
// tool buttons, help context, command states and plug-ins. A channel of 0 means that of the active
// child. Returns the type as recorded, which is 1 for type 5. While the frame is closing it
// changes nothing.
int TQuiskWin::SetActiveWindowType(int type, int channel) {
  if (ClosingFlag()) return type;
  TBarPaintHold hold(ButtonBars);
  const int oldType = activeWindowType;
  // For type 5 the MDI client is not asked, so child stays null and the channel is only what the
  // caller gave.
  HWND active = type == 5 || !ClientHandle() ? nullptr
                                             : (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, 0);
  TMdiWin* child = active ? dynamic_cast<TMdiWin*>(TWin::GetWin(active)) : nullptr;
  if (!channel && child) channel = child->ChannelNumber();
  TIOWin* win = channel > 0 ? GetChannel((unsigned)channel) : nullptr;
  const char* outputLog = "";
  const char* inputLog = "";
  if (win) {
    // Slot 0 is the active channel, the one GetChannel(0) returns. It must be set before
    // UpdateCommandStates runs, or the states would be worked out for the channel that was active
    // before.
    SetChannelWin(0, win);
    ShowChannelState(win->Number(), windows->ChannelQuery(win, ChQPortState));
    if (statusBar) statusBar->SetTransmitState(windows->ChannelQuery(win, ChQSendMode));
    if (windows->ChannelQuery(win, ChQOutputLogOpen)) outputLog = win->Logs().OutputName().c_str();
    if (windows->ChannelQuery(win, ChQInputLogOpen)) inputLog = win->Logs().InputName().c_str();
  }
  // The input pane shows its input log, the others the output log; either
  // falls back to the other one, both to the daily log.
  if (statusBar) {
    const char* shown = type == 1 ? inputLog : outputLog;
    // In the input pane the input log comes first, elsewhere the output log. With only an output
    // log open, both show that one.
    statusLogFile = *shown ? shown : type == 1 ? outputLog : inputLog;
    if (statusLogFile.empty() && win && win->Logs().HasDaily()) statusLogFile = win->Logs().DailyName();
    statusBar->SetFileText(statusLogFile.c_str());
  }
  CheckToolButton(CmLogBut, *outputLog != 0);
  CheckToolButton(CmLogInput, *inputLog != 0);
  CheckToolButton(CmPrintBut, win && windows->ChannelQuery(win, ChQPrinted));
  // With a channel the work goes on even for the same type, because the user may have moved from
  // one channel's pane to another's.
  if (type == oldType && !win) return type;
  if (statusBar) statusBar->SetWindowType(type);
  // The window buttons show which kind of window is active.
  CheckToolButton(CmOutput, type == 2);
  CheckToolButton(CmInput, type == 1);
  CheckToolButton(CmCmdFile, type == 3 || type == 4);
  CheckToolButton(CmMsgBut, type == 6);
  CheckToolButton(CmScdBut, type == 7);
  // Type 5 is recorded as 1, the input pane, and gets that pane's help context 4065. The tool
  // buttons above and the notification below still use the type as passed in.
  int recorded = type;
  TApp* app = TApp::GetApp();
  if (type == 5) {
    if (statusBar) {
      statusBar->SetEditMode(0);
      statusBar->SetCaretPos(0, 0);
    }
    recorded = 1;
    if (app) app->SetHelpId(4065);
  } else if (app) {
    app->SetHelpId(WindowTypeHelpContext(type));
  }
  // The message details belong to the message window, so they go when it was the active one.
  if (oldType == 6 && statusBar) statusBar->SetMessageInfo("", 0, 0);
  activeWindowType = recorded;
  UpdateCommandStates(recorded);
  // The table has no enabled rule for pasting, so with no window active both paste commands are
  // greyed by hand.
  if (recorded == 0) {
    EnableCommand(CmPasteBut, 0);
    EnableCommand(TFileWin::CmPaste, 0);
  }
  if (win || type != oldType) UpdateToolBarForChild();
  // The plug-ins hear of it with the bars painted.
  hold.Release();
  NotifyPlugins(WindowTypeNotification(type), child, channel);
  // Code 19 reports a change of channel, and only when the number differs from the last one told.
  // Moving between two windows of one channel sends just the window code.
  if (channel != lastNotifiedChannel) {
    NotifyPlugins(19, child, channel);
    lastNotifiedChannel = channel;
  }
  return recorded;
}

// ------------------------------------------------------------ what's this

void TQuiskWin::SetWhatsThisMode(int on) {
  // The hook handle marks the mode as on, so a second call does not install a second hook and lose
  // the first handle.
  if (on) {
    if (whatsThisHook) return;
    whatsThis = 1;
    // With the capture the frame gets the mouse messages, even over the program's other windows.
    if (hWnd) SetCapture(hWnd);
    HCURSOR cursor = LoadCursorA(GetModuleHandleA(nullptr), "WHATCURSOR");
    SetCursor(cursor ? cursor : LoadCursorA(nullptr, (LPCSTR)IDC_HELP));
    if (statusBar) statusBar->Prompt(GetModuleHandleA(nullptr), 384, 8, 1);
    WhatsThisFrame = hWnd;
    // The procedure lies in this program and the hook covers this thread alone, so no module
    // handle is needed. If the hook cannot be set, the mode is still on, only without Escape.
    whatsThisHook = SetWindowsHookExA(WH_KEYBOARD, WhatsThisKeyHook, nullptr, GetCurrentThreadId());
    WhatsThisHookHandle = whatsThisHook;
    return;
  }
  // Both marks are tested, so the mode can be left even when its hook was never installed.
  if (!whatsThis && !whatsThisHook) return;
  // Cleared before the capture is let go: ReleaseCapture sends WM_CAPTURECHANGED to the frame, and
  // a handler that calls back here then finds the mode off and returns.
  whatsThis = 0;
  if (whatsThisHook) UnhookWindowsHookEx(whatsThisHook);
  whatsThisHook = WhatsThisHookHandle = nullptr;
  // Releases the capture only if the frame still has it, so as not to take it from another window.
  if (hWnd && GetCapture() == hWnd) ReleaseCapture();
  if (statusBar) statusBar->Prompt(nullptr, 0, 0, 1);
}

void TQuiskWin::SetSearch(const char* text, int backward) {
  // A text too long for FindText is cut to fit and still ends in a zero; null is taken as no text.
  snprintf(FindText, sizeof FindText, "%s", text ? text : "");
  SearchOptions().backward = backward ? 1 : 0;
  SearchOptions().Save();
}

// Searches in the active child and tells the user when nothing is found. The find dialogs and
// CmFindDirect pass repeat as 0, the find-next commands pass 1, and only the latter are turned
// away for want of a search text.
int TQuiskWin::FindAgain(int repeat) {
  HWND active = ClientHandle() ? (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, 0) : nullptr;
  // Paired with Busy(0) at the end. Leave by the single return below, or the busy state stays on.
  parts.cmdFiles->Busy(1);
  int found = 1;
  if (repeat && !FindText[0]) {
    windows->TimedPrompt("No search string specified!");
    found = 0;
  } else {
    // The message is the program's own, above WM_USER. A child that leaves it to the default
    // procedure answers 0, and so does having no child at all; both are reported as text not
    // found.
    found = active ? (int)SendMessageA(active, 1539, (WPARAM)repeat, 0) : 0;
    if (!found) {
      char text[400];
      snprintf(text, sizeof text, "Search string '%s' not found (%s search).", FindText,
               SearchOptions().backward ? "backward" : "forward");
      windows->TimedPrompt(text);
    }
  }
  parts.cmdFiles->Busy(0);
  return found;
}

// ------------------------------------------------------------ command-file windows

int TQuiskWin::SaveAllCmdFiles() {
  HWND client = ClientHandle();
  // placeholder
  for (TMdiWin* win = NextMdiWin(client, nullptr); win; win = NextMdiWin(client, win))
    if (TCFWin* cmd = dynamic_cast<TCFWin*>(win))
      if (cmd->Modified() && cmd->ValidFileName()) {
        // The save may replace the window's name while it runs.
        std::string path = cmd->FileName();
        cmd->FileSave(path.c_str());
      }
  return 1;
}

int TQuiskWin::ActivateNextCmdFileWin(int) {
  if (!CurrentCmdWin) return 0;
  if (activeWindowType != 3 && activeWindowType != 4) {
    if (CurrentCmdWin->Handle()) SendMessageA(CurrentCmdWin->Handle(), WM_COMMAND, TCFWin::CmIntoFocus, 0);
    return 1;
  }
  // From the back of the child order: the window the longest out of focus.
  std::vector<TCFWin*> files;
  HWND client = ClientHandle();
  for (TMdiWin* win = NextMdiWin(client, nullptr); win; win = NextMdiWin(client, win))
    if (TCFWin* cmd = dynamic_cast<TCFWin*>(win)) files.push_back(cmd);
  if (!files.empty() && files.back()->Handle())
    SendMessageA(files.back()->Handle(), WM_COMMAND, TCFWin::CmIntoFocus, 0);
  return 1;
}

// ------------------------------------------------------------ file view splitter

TSplitterWin* TQuiskWin::Splitter() const {
  return splitterWnd ? dynamic_cast<TSplitterWin*>(TWin::GetWin(splitterWnd)) : nullptr;
}

void TQuiskWin::MoveSplitter(int dx) {
  if (!fileViewWnd || !dx || !hWnd) return;
  auto inFrame = [this](HWND wnd) {
    RECT r;
    GetWindowRect(wnd, &r);
    MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT pane = inFrame(fileViewWnd);
  HWND client = ClientHandle();
  RECT mdi = client ? inFrame(client) : RECT{pane.right, pane.top, pane.right, pane.bottom};
  // Neither the pane nor the MDI client goes below no width.
  if (pane.right - pane.left + dx < 0) dx = pane.left - pane.right;
  if (mdi.right - mdi.left - dx < 0) dx = mdi.right - mdi.left;
  MoveWindow(fileViewWnd, pane.left, pane.top, pane.right - pane.left + dx, pane.bottom - pane.top, TRUE);
  if (splitterWnd) {
    RECT bar = inFrame(splitterWnd);
    MoveWindow(splitterWnd, bar.left + dx, bar.top, bar.right - bar.left, bar.bottom - bar.top, TRUE);
  }
  if (client) MoveWindow(client, mdi.left + dx, mdi.top, mdi.right - mdi.left - dx, mdi.bottom - mdi.top, TRUE);
}
