// The main frame's command dispatcher: the gate, the function keys of a
// VT100 channel, F1, the command table, the ranges, the plug-ins and the
// MDI frame base; the command states per active window type and what's-this
// mode.
#include "dispatch.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "dispatchseams.h"
#include "install.h"
#include "iowin.h"
#include "docwin.h"
#include "plugins.h"
#include "pxapp.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "recent.h"
#include "statwin.h"

namespace {

struct CommandRow {
  int id;
  const char* name;
};

const CommandRow kCommandNames[] = {
    {9, "IDHELP"}, {49, "IDH_ABOUT"}, {50, "IDH_HELPTOPICS"}, {52, "IDH_FILEOPEN"}, {56, "IDH_PRINT"},
    {60, "IDH_BBTOP"}, {61, "IDH_BBLEFT"}, {62, "IDH_BBBOTTOM"}, {63, "IDH_BBRIGHT"}, {229, "ID_CONTMACRO"},
    {230, "ID_CMDLINE"}, {231, "ID_CHKRECENT"}, {232, "ID_UNREGCLASS"}, {236, "ID_STARTWIN"},
    {238, "ID_CANCELWT"}, {242, "ID_TIMECHANGED"}, {243, "ID_FINDDIRECT"}, {245, "ID_CLOSETARGET"},
    {251, "IDH_COMPAREPRT"}, {256, "IDH_CHNL_OPEN"}, {258, "IDH_CHNL_CLOSE"}, {260, "IDH_CHNL_PROPS"},
    {262, "IDH_CHNL_MODE"}, {266, "IDH_QUEUEDLG"}, {268, "IDH_LOCKCHNL"}, {270, "IDH_NEWBUT"},
    {272, "IDH_OPENBUT"}, {273, "IDH_OPENBUT + SHIFT"}, {274, "IDH_SAVEBUT"}, {275, "IDH_SAVEBUT + SHIFT"},
    {276, "IDH_SAVEALL"}, {278, "IDH_PRINTBUT"}, {279, "IDH_PRINTBUT + SHIFT"}, {280, "IDH_LOGBUT"},
    {281, "IDH_LOGBUT + SHIFT"}, {282, "IDH_LOGINPUT"}, {284, "IDH_UNDOBUT"}, {286, "IDH_REDOBUT"},
    {288, "IDH_CUTBUT"}, {290, "IDH_COPYBUT"}, {292, "IDH_PASTEBUT"}, {294, "IDH_DELBUT"}, {298, "IDH_SQRBUT"},
    {306, "IDH_IMPORTBLK"}, {310, "IDH_FINDBUT"}, {311, "IDH_FINDBUT + SHIFT"}, {312, "IDH_REPLACE"},
    {314, "IDH_FINDNEXT"}, {322, "IDH_BOOKMARKS"}, {324, "IDH_CONNECT"}, {326, "IDH_RELEASE"},
    {328, "IDH_BREAK"}, {332, "IDH_TRANSMIT"}, {333, "IDH_TRANSMIT + SHIFT"}, {334, "IDH_SCHEDFILE"},
    {336, "IDH_XMODEM"}, {338, "IDH_TRAFFICBUT"}, {340, "IDH_PHONEBOOK"}, {348, "IDH_RUNMACRO"},
    {350, "IDH_STOPMACRO"}, {354, "IDH_PREFDLG"}, {356, "IDH_MSGOPTNDLG"}, {358, "IDH_SCDOPTNDLG"},
    {360, "IDH_CASCADE"}, {362, "IDH_TILEHORZ"}, {364, "IDH_TILEVERT"}, {366, "IDH_ARRANGE"},
    {368, "IDH_INPUT"}, {370, "IDH_OUTPUT"}, {372, "IDH_CMDFILE"}, {373, "IDH_CMDFILE + SHIFT"},
    {374, "IDH_MSGBUT"}, {375, "IDH_MSGBUT + SHIFT"}, {376, "IDH_SCDBUT"}, {377, "IDH_SCDBUT + SHIFT"},
    {381, "IDH_DOCBUT + SHIFT"}, {382, "IDH_HELP_TOPICS"}, {384, "IDH_WHATSTHIS"}, {386, "IDH_CHNL_CLONE"},
    {388, "IDH_CHNL_NEW"}, {390, "IDH_TREEBUT"}, {394, "IDH_TTYMODE"}, {395, "IDH_SETUPMODE"},
    {396, "IDH_BUFMODE"}, {400, "IDH_BROWSER"}, {401, "IDH_LOADOPTN"}, {402, "IDH_SAVEOPTN"},
    {403, "IDH_HOTKEYHELP"}, {404, "IDH_OPTIONHELP"}, {406, "IDH_QVACTHELP"}, {407, "IDH_QVMACHELP"},
    {459, "IDA_AUTOLOG"}, {462, "IDA_SABDLG"}, {484, "IDH_MDIMORE"}, {544, "IDH_LOGFILEDLG"},
    {672, "IDH_BUTBARDLG"}, {1370, "IDH_CHNL_ASSMORE"}, {1371, "IDH_CHNL_GOTOMORE"},
    {1372, "IDH_CHNL_OPENMORE"}, {1398, "IDH_SCDADDTRANS"}, {1424, "IDH_INFODLG"}, {1446, "IDH_SCDWIN"},
    {1616, "IDH_IMPORTSET"}, {1617, "IDH_EXPORTSET"}, {1618, "IDH_SENDFEEDBACK"}, {4131, "IDM_STOPTRM"},
    {4135, "IDM_CHNLLOCK"}, {4166, "IDM_IMPORTBLK"}, {4365, "IDM_CACLS"}, {4366, "IDM_CATII"},
    {4381, "IDM_SAVEALL"}, {4382, "IDM_QUIT"}, {4384, "IDM_BUTBARDLG"}, {4385, "IDM_TOOLDLG"},
    {4386, "IDM_PREFDLG"}, {4388, "IDM_FONTDLG"}, {4389, "IDM_COLORDLG"}, {4390, "IDM_TRAFFIC"},
    {4391, "IDM_MSGOPTNDLG"}, {4392, "IDM_MARKDLG"}, {4393, "IDM_XMODEM"}, {4394, "IDM_BROWSER"},
    {4395, "IDM_PHONEBOOK"}, {4396, "IDM_PRINTDLG"}, {4397, "IDM_LOGOUTPDLG"}, {4402, "IDM_DIRDLG"},
    {4403, "IDM_LOGINPDLG"}, {4404, "IDM_SCDOPTNDLG"}, {4405, "IDM_DDESTATUS"}, {4416, "IDM_RELEASE"},
    {4417, "IDM_CONNECT"}, {4418, "IDM_BREAK"}, {4419, "IDM_QUEUEDLG"}, {4422, "IDM_FINDAGAIN"},
    {4423, "IDM_REPLACE"}, {4448, "IDM_INPUT"}, {4449, "IDM_OUTPUT"}, {4450, "IDM_CMDFILE"},
    {4451, "IDM_MESSAGE"}, {4452, "IDM_SCHEDULER"},
};

// Commands bound to F1 to F12, in key order.
const int kFunctionKeyCommands[12] = {457, 332, 370, 330, 324, 278, 372, 544, 256, 368, 338, 328};

// Telnet session-option sequences of the MML set-up commands.
const unsigned char kSeq490[] = {0xFF, 0xFA, 0x64, 0x02, 0xFF, 0xF0};
const unsigned char kSeq495[] = {0xFF, 0xFA, 0x64, 0x04, 0xFF, 0xF0};

std::string OptionSequence(const char* name, const char* value) {
  std::string s("\xFF\xFA\x64\x00\x00", 5);
  s += name;
  s += '\x01';
  s += value;
  s += "\xFF\xF0";
  return s;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

const int RowNone = 0, RowDone = 1, RowGoOn = 2;

// What a channel row does without an active channel.
int WithoutChannel(int id, int& result) {
  switch (id) {
    case 280: case 281: case 282: case 491: case 499:
    case 459: case 544: case 4397: case 4403:  // the rows that act as 280 to 282
      result = 0;
      return RowDone;
    case 245: case 247: case 248: case 249: case 462: case 490: case 492: case 493: case 494: case 495:
    case 497: case 498: case 500: case 501:
      return RowGoOn;
  }
  result = 1;
  return RowDone;
}

std::string Num(int n) { return std::to_string(n); }

// The macro runner is not here yet: a test says whether one runs.
int MacroRuns() { return DispatchSeams.results.count("MacroRunning") ? DispatchAnswer("MacroRunning") : 0; }

HHOOK WhatsThisHookHandle = nullptr;

LRESULT CALLBACK WhatsThisKeyHook(int code, WPARAM key, LPARAM data) {
  if (code == HC_ACTION && key == VK_ESCAPE && !(data & 0x80000000) && QuiskFrame && QuiskFrame->Handle())
    PostMessageA(QuiskFrame->Handle(), WM_COMMAND, CmLeaveWhatsThis, 0);
  return CallNextHookEx(WhatsThisHookHandle, code, key, data);
}

}  // namespace

const char* CommandName(int id) {
  for (const CommandRow& row : kCommandNames)
    if (row.id == id) return row.name;
  return nullptr;
}

int FunctionKeyOfCommand(int id) {
  for (int k = 0; k < 12; ++k)
    if (kFunctionKeyCommands[k] == id) return VK_F1 + k;
  return 0;
}

int WindowTypeHelpContext(int type) { return type <= 0 || type > 9 ? 3 : 4064 + type; }

int WindowTypeNotification(int type) {
  static const int codes[10] = {8, 9, 9, 10, 10, 9, 11, 12, 13, 29};
  return type >= 0 && type <= 9 ? codes[type] : 8;
}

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

int TQuiskWin::GetActiveChannelNo() const {
  TIOWin* win = GetChannel(0);
  return win ? win->Number() : 0;
}

int TQuiskWin::FrameBase(int id, unsigned param) {
  if (DispatchSeams.frameBase) return DispatchSeams.frameBase(id, param);
  return TMdiFrame::Command(id, param);
}

int TQuiskWin::ContextHelp() {
  TApp* app = TApp::GetApp();
  int context = app ? app->GetHelpId() : 3;
  if (context >= CmPluginFirst) return DispatchSeams.plugins(context, 27);
  if (!context) return 0;
  int result = DispatchSeams.help(context, 1);
  if (hWnd) DrawMenuBar(hWnd);
  return result ? result : 1;
}

int TQuiskWin::DispatchCommand(int id, unsigned param) {
  id &= 0xFFFF;
  TraceCommand(id);
  if (id == CmGate) commandGate = (int)param;
  if (!commandGate || id == CmGate) return 1;

  TIOWin* channel = GetChannel(0);
  if (channel && DispatchSeams.channelQuery(channel, ChQVt100)) {
    int key = FunctionKeyOfCommand(id);
    if (key && DispatchSeams.vt100Key(channel, key)) return 1;
  }
  if (id == 457) {
    int type = activeWindowType;
    int enabled = hWnd ? IsWindowEnabled(hWnd) : 1;
    if ((type == 1 || type == 3 || type == 4) && enabled &&
        !(type == 1 && channel && DispatchSeams.channelQuery(channel, ChQLocked)))
      return FrameBase(CmHelpOnText, param);
    return ContextHelp();
  }
  if (id == 458) id = CmOpenChannel;

  int result = 1;
  int row = RunTableRow(id, param, result);
  if (row == RowDone) return result;
  return RunRanges(id, param);
}

int TQuiskWin::RunRanges(int id, unsigned param) {
  if (id >= CmChannelGotoFirst && id <= CmChannelGotoLast) {
    unsigned n = (unsigned)(id - 8447);
    if (TIOWin* win = GetChannel(n)) {
      if (win->Handle() && ClientHandle()) SendMessageA(ClientHandle(), WM_MDIACTIVATE, (WPARAM)win->Handle(), 0);
      DispatchCall("ActivateChannel " + Num((int)n));
    }
    return 1;
  }
  if (id >= CmReopenFirst && id <= CmReopenLast) return ReopenChannel(id - 8703, 0, nullptr, 0);
  if (id >= CmListedWinFirst && id <= CmListedWinLast) return DispatchCall("ActivateListedWindow " + Num(id - 474));
  if (id >= CmToolFirst && id <= CmToolLast) {
    int result = DispatchCall("RunToolEntry " + Num(id - 464));
    return DispatchSeams.live ? RunToolEntry(id - 464) : result;
  }
  if (id >= CmLaunchFirst && id <= CmLaunchLast) {
    int result = DispatchCall("RunLaunchTool " + Num(id - 1352));
    return DispatchSeams.live ? RunLaunchTool(id - 1352) : result;
  }
  if (id >= CmBandFirst && id <= CmBandLast) {
    DispatchCall("ToggleBand " + Num(id - 624));
    ToggleBand(id - 624);
    return 1;
  }
  if (id >= CmUserButtonFirst && id <= CmUserButtonLast) {
    int result = DispatchCall("ShowButtonsPrefs " + Num(id - 16640));
    return DispatchSeams.live ? (ShowButtonsPrefs(id - 16640), 1) : result;
  }
  if (id >= CmPluginFirst) return DispatchSeams.plugins(id, 26);
  return FrameBase(id, param);
}

int TQuiskWin::RunTableRow(int id, unsigned param, int& result) {
  TIOWin* ch = GetChannel(0);
  const std::string n = ch ? " #" + Num(ch->Number()) : std::string();
  auto call = [&](const std::string& text) {
    result = DispatchCall(text);
    return RowDone;
  };
  auto toChannel = [&]() {
    if (!ch) return WithoutChannel(id, result);
    result = DispatchSeams.channelCommand(ch, id, param);
    return RowDone;
  };
  auto onChannel = [&](const std::string& text) {
    if (!ch) return WithoutChannel(id, result);
    result = DispatchCall(text + n);
    return RowDone;
  };
  auto as = [&](int other) { return RunTableRow(other, param, result); };
  // The preferences sheet: recorded, and opened once the seams are live.
  auto prefs = [&](const std::string& text, int (TQuiskWin::*open)(int), int value) {
    result = DispatchCall(text);
    if (DispatchSeams.live) {
      (this->*open)(value);
      result = 1;
    }
    return RowDone;
  };
  auto prefsPage = [&](const std::string& text, int (TQuiskWin::*open)()) {
    result = DispatchCall(text);
    if (DispatchSeams.live) {
      (this->*open)();
      result = 1;
    }
    return RowDone;
  };
  auto base = [&](int other) {
    result = FrameBase(other, param);
    return RowDone;
  };
  auto telnet = [&](const std::string& bytes) {
    if (!ch) return WithoutChannel(id, result);
    DispatchCall("SendTelnetBytes " + Hex(bytes) + n);
    SetActiveWindowType(1, 0);
    result = 1;
    return RowDone;
  };
  auto findDialog = [&](const char* name) {
    result = DispatchCall(name);
    if (result == 1) FindAgain(0);
    return RowDone;
  };

  switch (id) {
    case 9: result = ContextHelp(); return RowDone;
    case 49:
      DispatchCall("AboutDlg");
      result = DispatchSeams.live ? AboutDlg() : 1;
      return RowDone;
    case 50: case 382: result = DispatchSeams.help(3, 1); return RowDone;
    case 52: return call("CmdOpenFile");
    case 56: return call("CmdPrint");
    case 60: case 61: case 62: case 63: return call("SetBarLocation " + Num(id - 60));
    case 229: return call("ContinueMacro");
    case 230:
      CmdLineFromSecondInstance(SecondInstanceLine().c_str());
      ClearSecondInstanceLine();
      result = 1;
      return RowDone;
    case 231: return call("CheckChangedFiles " + Num((int)param));
    case 232: {
      char name[256] = "";
      ATOM atom = (ATOM)param;
      if (atom && GlobalGetAtomNameA(atom, name, sizeof name)) {
        GlobalDeleteAtom(atom);
        UnregisterClassA(name, GetModuleHandleA(nullptr));
      }
      result = 1;
      return RowDone;
    }
    case 236: result = OpenChannelsFromCmdLine(); return RowDone;
    case 238: SetWhatsThisMode(0); result = 1; return RowDone;
    case 242:
      for (unsigned k = 1; k <= ChannelLimit(); ++k)
        if (GetChannel(k)) DispatchCall("OnTimeChange #" + Num((int)k));
      return call("SchedulerTimerStep");
    case 243: result = FindAgain(0); return RowDone;
    case 245:
      if (!ch) return WithoutChannel(id, result);
      result = CloseWindowsOfTargetType(DispatchSeams.channelQuery(ch, ChQTargetType));
      return RowDone;
    case 247: case 248: case 249: return onChannel("SwitchNodeConnection " + Num(id - 246));
    case 250: return call("RefreshChildren");
    case 251:
      if (ch) DispatchCall("ComparePrintout" + n);
      return RowGoOn;
    case 256: return call("CmdSelectChannel 0 512");
    case 258:
      if (!ch) return WithoutChannel(id, result);
      return call("CloseChannel 0 1 0" + n);
    case 260: return onChannel("ShowChannelProperties " + Num((int)param));
    case 262:
      if (ch && DispatchSeams.channelQuery(ch, ChQMayChangeMode)) return onChannel("SetSendMode -1");
      result = 1;
      return RowDone;
    case 266:
      if (!ch) return WithoutChannel(id, result);
      result = DispatchSeams.live ? ch->ScriptUi().RunQueueDlg() : DispatchCall("RunQueueDlg" + n);
      return RowDone;
    case 268:
    case 4135:
      if (!ch) return WithoutChannel(id, result);
      return call(DispatchSeams.channelQuery(ch, ChQLocked) ? "CmdUnlockChannel" + n : "CmdLockChannel" + n);
    case 270: case 373: return base(51);
    case 272: return as(52);
    case 273: case 306: case 4166: return call("CmdImportBlock");
    case 274: return base(53);
    case 275: return base(54);
    case 276: case 4381: return call("SaveAllCmdFiles");
    case 278: case 4396: return as(56);
    case 279: return call("ToggleEchoPrint");
    case 280: case 544: case 4397: return onChannel("SetOutputLog 3");
    case 281: case 459: return onChannel("SetOutputLog 2");
    case 282: case 4403: return onChannel("ToggleInputLog");
    case 284: return base(64);
    case 286: return base(65);
    case 288: return base(66);
    case 290: return base(67);
    case 292: return base(68);
    case 294: return base(69);
    case 298: return call("SetSquareBlocks");
    case 310: return findDialog("CmdFind");
    case 311: case 314: case 4422: result = FindAgain(1); return RowDone;
    case 312: case 4423: return findDialog("CmdReplace");
    case 322: case 4392: return call("CmdBookmark");
    case 324: case 328:
      if (ch && activeWindowType == 2) DispatchCommand(368, 0);
      return toChannel();
    case 326: {
      HMENU bar = FrameMenu();
      if (bar && (GetMenuState(bar, 326, MF_BYCOMMAND) & MF_GRAYED)) {
        result = 1;
        return RowDone;
      }
      if (ch && activeWindowType == 2) DispatchCommand(368, 0);
      return toChannel();
    }
    case 332:
      result = DispatchSeams.live ? CmdTransmitFile(nullptr) : DispatchCall("CmdTransmitFile");
      return RowDone;
    case 333: case 334: case 1398: return call("ScheduleFile" + n);
    case 336: case 4393:
      if (ch && DispatchSeams.live) {
        result = ch->ScriptUi().CmdXModem();
        return RowDone;
      }
      return onChannel("CmdXModem");
    case 338:
      result = DispatchSeams.live ? RunTrafficSetup() : DispatchCall("RunTrafficSetup 0");
      return RowDone;
    case 340: return call("ShowPhoneBook 0");
    case 348: return call("CmdRunMacro");
    case 350: return call("StopMacro");
    case 354: return prefs("RunPreferences 0", &TQuiskWin::RunPreferences, 0);
    case 356: case 375: return prefsPage("ShowMessagesPrefs 0", &TQuiskWin::ShowMessagesPrefs);
    case 358: case 377: return prefsPage("ShowSchedulerPrefs 0", &TQuiskWin::ShowSchedulerPrefs);
    case 360: return base(73);
    case 362: return base(71);
    case 364: return base(72);
    case 366: return base(74);
    case 368: case 370: case 4448: case 4449: case 4416: case 4417: case 4418: case 4365: case 4366: case 462:
      return toChannel();
    case 372: case 4450:
      result = DispatchCall("ActivateNextCmdFileWin");
      if (!result) result = FrameBase(51, 0);
      return RowDone;
    case 374: case 4451:
      DispatchCall("OpenMessageWindow");
      return RowGoOn;
    case 376: case 1446: case 4452: return call("ShowSchedulerWin");
    case 381: case 400: case 4394: return call("ActivateDocBrowser");
    case 384: SetWhatsThisMode(1); result = 1; return RowDone;
    case 386: return onChannel("OpenChannelCopy");
    case 388:
      result = DispatchCall("CmdNewChannel");
      if (result && ch && DispatchSeams.channelQuery(ch, ChQTargetType) == 12) DispatchCall("ApplyTrafficSettings" + n);
      return RowDone;
    case 390: DispatchCall("ShowFileTree"); return RowGoOn;
    case 394: case 395: case 396:
      if (ch && DispatchSeams.channelQuery(ch, ChQMayChangeMode)) return onChannel("SetSendMode " + Num(id - 394));
      result = 1;
      return RowDone;
    case 401: LoadOptions(); result = 1; return RowDone;
    case 402: SaveOptions(1); result = 1; return RowDone;
    case 403: case 404: case 406: case 407: result = DispatchSeams.help(id, 1); return RowDone;
    case 484:
      result = DispatchSeams.live ? RunMoreWindowsDlg() : DispatchCall("RunMoreWindowsDlg");
      return RowDone;
    case 490: return telnet(std::string((const char*)kSeq490, sizeof kSeq490));
    case 495: return telnet(std::string((const char*)kSeq495, sizeof kSeq495));
    case 497: return telnet(OptionSequence("ALARMS", "TRUE"));
    case 498: return telnet(OptionSequence("ALARMS", "FALSE"));
    case 500: return telnet(OptionSequence("QUEUEPRTS", "TRUE"));
    case 501: return telnet(OptionSequence("QUEUEPRTS", "FALSE"));
    case 491: return onChannel("SendCommandId");
    case 492: return onChannel("RequestSessionOption");
    case 493: return onChannel("OfferSessionOption");
    case 494: return onChannel("EndSessionOption");
    case 496:
      if (ch) DispatchCall("ToggleSessionFlag" + n);
      return RowGoOn;
    case 499: return onChannel("SetOutputDevice");
    case 672: case 4384: {
      int user = param < 2 ? -1 : (int)param - 2;
      call("ShowButtonsPrefs " + Num(user));
      if (DispatchSeams.live) {
        ShowButtonsPrefs(user);
        result = 1;
      }
      return RowDone;
    }
    case 1370: result = RunMoreChannelsDlg(0, 8192, id, "Tellarc - Associate with channel"); return RowDone;
    case 1371: result = RunMoreChannelsDlg(0, 8448, id, "Tellarc - Activate channel"); return RowDone;
    case 1372: result = RunMoreChannelsDlg(1, 8704, id, "Tellarc - Reopen channel"); return RowDone;
    case 1424:
    case 4405: {
      int page = id == 1424 ? 0 : 2;
      DispatchCall("ShowInfoDlg " + Num(page));
      result = DispatchSeams.live ? ShowInfoDlg(page) : 1;
      return RowDone;
    }
    case 1616: ImportSettings(); result = 1; return RowDone;
    case 1617: ExportSettings(); result = 1; return RowDone;
    case 1618:
      DispatchCall("SendFeedback");
      result = DispatchSeams.live ? SendFeedback() : 1;
      return RowDone;
    case 1650: DispatchCall("MoveSplitter"); return RowGoOn;
    case 4131:
      if (MacroRuns())
        return call("StopMacro Running macro interrupted by user.");
      if (!ch) return WithoutChannel(id, result);
      if (DispatchSeams.channelQuery(ch, ChQTransmission) == 1) return call("UpdateTransmitDlg 6" + n);
      result = DispatchSeams.channelCommand(ch, 326, 0);
      return RowDone;
    case 4382:
      if (hWnd) PostMessageA(hWnd, WM_CLOSE, 0, 0);
      result = 1;
      return RowDone;
    case 4385: return prefsPage("ShowMenuPrefs", &TQuiskWin::ShowMenuPrefs);
    case 4386: return prefs("RunPreferences " + Num((int)param), &TQuiskWin::RunPreferences, (int)param);
    case 4388: return prefsPage("ShowFontPrefs", &TQuiskWin::ShowFontPrefs);
    case 4389: return prefsPage("ShowColorPrefs", &TQuiskWin::ShowColorPrefs);
    case 4390:
      result = DispatchSeams.live ? RunTrafficSetup() : DispatchCall("RunTrafficSetup " + Num((int)param));
      return RowDone;
    case 4391: return prefsPage("ShowMessagesPrefs " + Num((int)param), &TQuiskWin::ShowMessagesPrefs);
    case 4395: return call("ShowPhoneBook " + Num((int)param));
    case 4402: return prefs("ShowDirectoryPrefs " + Num((int)param), &TQuiskWin::ShowDirectoryPrefs, (int)param);
    case 4404: return prefsPage("ShowSchedulerPrefs " + Num((int)param), &TQuiskWin::ShowSchedulerPrefs);
    case 4419: return as(266);
  }
  return RowNone;
}

// ------------------------------------------------------------ command states

int TQuiskWin::EnableCommand(int id, int enable) {
  if (id == 378) commandFormState = enable;
  HMENU bar = FrameMenu();
  int result = bar ? EnableMenuItem(bar, (UINT)id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)) : -1;
  if (barWnd) DispatchCall("EnableBarButton " + Num(id) + " " + Num(enable ? 1 : 0));
  return result;
}

void TQuiskWin::UpdateCommandStates(int type) {
  TIOWin* ch = GetChannel(0);
  auto cq = [&](int what) { return ch ? DispatchSeams.channelQuery(ch, what) : 0; };
  auto kq = [&](int what) { return DispatchSeams.childQuery(what); };
  const int xmodem = cq(ChQXModemState);
  const int macroRuns = MacroRuns();
  const int phoneBookOff = IsPhoneBookOff();
  const int mayLog = cq(ChQMayLog) && !(type == 6 && CountChannels() != 1);
  const int editType = type == 1 || type == 2;
  const struct {
    int id;
    int on;
  } states[] = {
      {278, kq(CdQCanPrint)}, {56, kq(CdQCanPrint)}, {274, kq(CdQCanSave)}, {306, type == 3}, {352, type == 3},
      {310, kq(CdQCanFind)}, {314, kq(CdQCanFind)}, {312, kq(CdQCanReplace)},
      {342, kq(CdQCanReplace) && type == 3}, {344, kq(CdQCanReplace) && type == 3}, {330, cq(ChQMaySend)},
      {332, cq(ChQMaySend)}, {336, cq(ChQMaySend) && (xmodem & 1) && !(xmodem & 2)},
      {340, !(xmodem & 2) && !phoneBookOff},
      {324, cq(ChQMayConnect)}, {326, cq(ChQMayRelease)}, {328, cq(ChQMayBreak)}, {280, mayLog}, {282, mayLog},
      {320, editType}, {300, editType}, {304, editType}, {302, editType}, {284, kq(CdQCanUndo)},
      {286, kq(CdQCanRedo)}, {378, kq(CdQMmlAtCaret)}, {296, kq(CdQSelection)}, {258, editType},
      {386, ch != nullptr}, {268, ch != nullptr}, {370, ch != nullptr}, {368, ch != nullptr},
      {260, ch != nullptr && !cq(ChQLocked)}, {262, cq(ChQMayChangeMode)},
      {264, type == 3 && !kq(CdQTransmitting)}, {266, cq(ChQQueueCount) > 0}, {346, kq(CdQExists)},
      {316, kq(CdQExists)}, {318, kq(CdQExists)}, {348, !macroRuns && !(xmodem & 2)}, {350, macroRuns},
  };
  for (const auto& s : states) EnableCommand(s.id, s.on ? 1 : 0);
  if (HMENU bar = FrameMenu()) {
    EnableMenuItem(bar, 544, MF_BYCOMMAND | (mayLog ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(bar, 268, MF_BYCOMMAND | (cq(ChQLocked) ? MF_CHECKED : MF_UNCHECKED));
  }
  if (barWnd) DispatchCall("UpdateBarButtons");
}

int TQuiskWin::SetActiveWindowType(int type, int channel) {
  if (ClosingFlag()) return type;
  const int oldType = activeWindowType;
  HWND active = type == 5 || !ClientHandle() ? nullptr
                                             : (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, 0);
  TMdiWin* child = active ? dynamic_cast<TMdiWin*>(TWin::GetWin(active)) : nullptr;
  if (!channel && child) channel = child->ChannelNumber();
  TIOWin* win = channel > 0 ? GetChannel((unsigned)channel) : nullptr;
  if (win) {
    SetChannelWin(0, win);
    if (statusBar) statusBar->SetChannelState(DispatchSeams.channelQuery(win, ChQPortState));
  }
  if (type == oldType && !win) return type;
  if (statusBar) statusBar->SetWindowType(type);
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
  if (oldType == 6 && statusBar) statusBar->SetMessageInfo("", 0, 0);
  activeWindowType = recorded;
  UpdateCommandStates(recorded);
  if (recorded == 0) EnableCommand(68, 0);
  NotifyPlugins(WindowTypeNotification(type), child, channel);
  if (channel != lastNotifiedChannel) {
    NotifyPlugins(19, child, channel);
    lastNotifiedChannel = channel;
  }
  return recorded;
}

// ------------------------------------------------------------ what's this

void TQuiskWin::SetWhatsThisMode(int on) {
  if (on) {
    if (whatsThisHook) return;
    whatsThis = 1;
    if (hWnd) SetCapture(hWnd);
    HCURSOR cursor = LoadCursorA(GetModuleHandleA(nullptr), "WHATCURSOR");
    SetCursor(cursor ? cursor : LoadCursorA(nullptr, (LPCSTR)IDC_HELP));
    if (statusBar) statusBar->Prompt(GetModuleHandleA(nullptr), 384, 8, 1);
    whatsThisHook = SetWindowsHookExA(WH_KEYBOARD, WhatsThisKeyHook, nullptr, GetCurrentThreadId());
    WhatsThisHookHandle = whatsThisHook;
    return;
  }
  if (!whatsThis && !whatsThisHook) return;
  whatsThis = 0;
  if (whatsThisHook) UnhookWindowsHookEx(whatsThisHook);
  whatsThisHook = WhatsThisHookHandle = nullptr;
  if (hWnd && GetCapture() == hWnd) ReleaseCapture();
  if (statusBar) statusBar->Prompt(nullptr, 0, 0, 1);
}

int TQuiskWin::FindAgain(int repeat) {
  HWND active = ClientHandle() ? (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, 0) : nullptr;
  DispatchCall("ChildBusy 1");
  int found = 1;
  if (repeat && searchText.empty()) {
    DispatchCall("TimedPrompt No search string specified!");
    found = 0;
  } else {
    found = active ? (int)SendMessageA(active, 1539, (WPARAM)repeat, 0) : 0;
    if (!found) {
      char text[400];
      snprintf(text, sizeof text, "Search string '%s' not found (%s search).", searchText.c_str(),
               searchBackward ? "backward" : "forward");
      DispatchCall(std::string("TimedPrompt ") + text);
    }
  }
  DispatchCall("ChildBusy 0");
  return found;
}
