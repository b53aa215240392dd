// The channel window's send engine: lines to the target, the command
// queue, TTY typing, send modes and the terminal requests.
#include <ctype.h>
#include <stdarg.h>
#include <string.h>

#include "chancmds.h"
#include "iowin.h"
#include "mmltext.h"
#include "plugins.h"
#include "prefs.h"
#include "pxtrace.h"
#include "quiskwin.h"

namespace {

void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TPxTrace::instance().LogV(PXTRACE_QV | PXTRACE_DETAILED, format, args);
  va_end(args);
}

}  // namespace

// ------------------------------------------------------------ the target

int TIOWin::LinkRead(char* buffer, int size) {
  return targetLink->Read(buffer, size);
}

int TIOWin::LinkWrite(const char* data, int length) {
  return targetLink->Write(data, length);
}

const std::vector<std::string>& TIOWin::LinkStrings(int list) {
  static const std::vector<std::string> none;
  if (list < 1 || list > TRG_LIST_PASSWORD) return none;
  // A script's own prompts stand in for the target's while set.
  if (list == TRG_LIST_PROMPTS && !scriptPrompts.empty()) return scriptPrompts;
  if (!(roadListsLoaded & (1 << list))) {
    roadLists[list].clear();
    targetLink->Strings(list, roadLists[list]);
    roadListsLoaded |= 1 << list;
  }
  return roadLists[list];
}

void TIOWin::StatusBarPrompt(const char* text) {
  statusText = text ? text : "";
  if (frame) {
    if (TPromptWin* prompt = frame->GetPromptWin()) prompt->Prompt(statusText.c_str(), 0);
  }
}

// ---------------------------------------------------------------- sending

void TIOWin::ClearErrorPause() {
  // The pause itself belongs to the transmission; here the reply state.
  stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  errorCause.clear();
  if (!(pauseReason == 2 && (fTrm & TrmResend))) pauseReason = 0;
}

int TIOWin::SendCommand(const char* text, int kind, int append, int connect) {
  if (PortNow() < PORT_SETUP) return 0;
  unsigned flags;
  if (kind == SendKindCtrlEnter || kind == SendKindMacro || sendMode == ModeSetup)
    flags = SendInteractive;
  else if (kind == SendKindEnter)
    flags = SendInteractive | SendScript;
  else
    flags = SendInteractive | SendScript | SendAutoRelease;
  if (sendingHidden) flags |= SendHidden;
  if (kind == SendKindCmdFile) {
    flags |= SendTransmitted;
    if (traffic.autoConfirm) flags |= SendConfirm;
  }
  lineSinceSend = 0;
  bool bypass = (kind != SendKindCmdFile && kind != SendKindEnter && kind != SendKindPhoneBook && kind != SendKindPlugin) ||
                sendMode == ModeSetup;
  bool mayNow = transmissionState == 0 ||
                ((kind == SendKindEnter || kind == SendKindCtrlEnter) && transmissionState == 2) || kind == SendKindMacro;
  int result;
  if (mayNow &&
      (bypass || (PortNow() == PORT_CONNECTED && queueCount == 0 && (promptState == 2 || IsConfirmation(text))) ||
       (queueCount == 0 && IsControlLine(text)))) {
    ClearErrorPause();
    result = SendLine(text, kind, flags, append);
  } else {
    result = QueueCommand(text, flags);
    if (!result) {
      MessageBeep(0);
      StatusBarPrompt("Queue is full, command ignored");
      return 0;
    }
    if (ProgramPreferences.bAutoConnect || connect) ConnectTerminal(1, 512);
  }
  if (result && kind != SendKindEnter && kind != SendKindCtrlEnter && ProgramPreferences.bAutoSwitch) {
    if (frame && hWnd) SendMessageA(hWnd, WM_COMMAND, CmChanInputWindow, 0);
  }
  return result;
}

int TIOWin::SendHiddenCommand(const char* text, int kind, int append) {
  sendingHidden = 1;
  int result = SendCommand(text, kind, append, 0);
  sendingHidden = 0;
  return result;
}

int TIOWin::ExpandTabs(char* out, const char* text) {
  int width = ProgramPreferences.iTabSize;
  if (width < QV_TABSIZE_MIN || width > QV_TABSIZE_MAX) width = 8;
  return ExpandTabsInto(out, LineSize + 1, text, width);
}

int TIOWin::SendLine(const char* text, int kind, unsigned flags, int append) {
  fTrm &= ~TrmReleaseArmed;
  typedLine.clear();
  char line[LineSize + 1];
  ExpandTabs(line, text);

  if (flags & SendScript) {
    if (int answer = CallScriptSend(line, kind)) return answer;
    if (int answer = ExecuteAtCommand(line, (flags & SendInteractive) != 0)) return answer;
    if (PortNow() != PORT_CONNECTED) return 1;
  } else if (sendMode != ModeSetup) {
    if (CallScriptSend(line, kind)) return 1;
    if (IsControlLine(line)) {
      ShowMessage("## Script command could not be processed");
      if (traffic.beepError) MessageBeep(0);
      return 0;
    }
  }
  if (flags & SendConfirm)
    fTrm |= TrmAutoConfirm;
  else
    fTrm &= ~TrmAutoConfirm;
  if (flags & SendTransmitted) fTrm |= TrmTransmittedLine;
  if ((flags & (SendTransmitted | SendAutoRelease)) && traffic.autoRelease) fTrm |= TrmReleaseArmed;

  bool confirmation = IsConfirmation(line) != 0;
  if (!confirmation) {
    RoadSeam("automation clients: command");
    lastCommand = line;
    for (auto& c : lastCommand) c = (char)toupper((unsigned char)c);
    stateFlags &= ~(unsigned)CHS_COMMAND_ERROR;
    replyMark |= ReplyAwaited;
    lastKind = kind;
    if (kind != SendKindAtPrompt) lastEntered = line;
  }
  if (!PluginsWillSend(line, kind)) return 2;
  if (line[0] != ';') {
    std::string word;
    for (const char* p = line; isalnum((unsigned char)*p); ++p) word += (char)toupper((unsigned char)*p);
    lastCommandWord = word;
    CommandSent(word.c_str());
  }
  {
    std::string verb(line, strcspn(line, ";:"));
    for (const auto& alt : LinkStrings(12))
      if (verb == alt) {
        currentSend = tables.altSend;
        currentReceive = tables.altReceive;
      }
  }
  if (!SendTranslate(line, append)) return 0;
  promptState = 0;
  firstLineAfterCommand = 1;
  UpdatePortStateDisplay();
  if (!(flags & SendHidden) && (kind == SendKindEnter || kind == SendKindCtrlEnter || kind == SendKindQueued))
    logs.WriteInput(text);
  MissingSemicolonCheck(line);
  return 1;
}

void TIOWin::MissingSemicolonCheck(const char* line) {
  if (!traffic.pauseSemicolon || !(fTrm & TrmTransmittedLine) || sendMode == ModeTty) return;
  if (localModePrompt && RoadTargetType() == 7) return;
  if (!SemicolonMissing(line)) return;
  Trace("#%d: pause: Missing semicolon", number);
  errorCause = "Missing semicolon";
  RequestPause("Missing semicolon");
}

int TIOWin::SendTranslate(const char* text, int append) {
  const unsigned char* table = currentSend ? currentSend : tables.send;
  std::string bytes;
  for (const char* p = text ? text : ""; *p; ++p) bytes += (char)table[(unsigned char)*p];
  if (append) bytes += (char)targetLink->SendCharacter();
  if (bytes.empty()) return 1;
  return LinkWrite(bytes.data(), (int)bytes.size()) ? (int)bytes.size() : 0;
}

// ------------------------------------------------------------------ queue

int TIOWin::QueueCommand(const char* text, unsigned flags) {
  if (queueCount > 0 && IsConfirmation(text)) {
    queue[queueCount - 1].flags |= SendConfirm;
    return 1;
  }
  if (queueCount >= QueueSize) return 0;
  char line[LineSize + 1];
  if (!ExpandTabs(line, text)) return 1;
  queue[queueCount].text = line;
  queue[queueCount].flags = flags;
  ++queueCount;
  RefreshQueueIndicator();
  return 1;
}

int TIOWin::SendNextQueued() {
  if (PortNow() <= PORT_SETUP || queueCount == 0) return 0;
  QueuedLine entry = queue[0];
  for (int i = 1; i < queueCount; ++i) queue[i - 1] = queue[i];
  --queueCount;
  queue[queueCount].text.clear();
  ClearErrorPause();
  int result = SendLine(entry.text.c_str(), SendKindQueued, entry.flags, 1);
  RefreshQueueIndicator();
  return result;
}

void TIOWin::ClearQueue(int refresh) {
  for (int i = 0; i < queueCount; ++i) queue[i].text.clear();
  queueCount = 0;
  if (refresh) RefreshQueueIndicator();
}

void TIOWin::RefreshQueueIndicator() {
  if (input) input->ShowQueueCount(queueCount);
  RoadSeam("automation clients: queue empty");
}

// -------------------------------------------------------------- TTY typing

void TIOWin::SendChar(unsigned char byte) {
  const unsigned char* table = currentSend ? currentSend : tables.send;
  char out = (char)table[byte];
  LinkWrite(&out, 1);
  UpdatePortStateDisplay();
}

int TIOWin::TypeChar(unsigned char byte) {
  if (byte == 8 || byte == 127) {
    if (!typedLine.empty()) typedLine.resize(typedLine.size() - 1);
  } else if (byte == 13) {
    if (!typedLine.empty()) {
      if (!PluginsWillSend(typedLine.c_str(), SendKindCtrlEnter)) {
        for (size_t i = 0; i < typedLine.size(); ++i) SendChar(127);
        typedLine.clear();
        return 0;
      }
      typedLine.clear();
    }
  } else {
    if ((int)typedLine.size() >= LineSize) return 0;
    typedLine += (char)byte;
  }
  SendChar(byte);
  return 1;
}

void TIOWin::TypeText(const char* text) {
  for (const char* p = text ? text : ""; *p; ++p)
    if (!TypeChar((unsigned char)*p)) break;
}

// ------------------------------------------------------------- send modes

int TIOWin::SetSendMode(int mode) {
  if (mode == -1) {
    if (link.initialMode == ModeSetup || link.switchOnText)
      mode = sendMode == ModeTty ? ModeSetup : sendMode == ModeSetup ? ModeBuffered : ModeTty;
    else
      mode = sendMode == ModeBuffered ? ModeTty : ModeBuffered;
  }
  if (mode == sendMode) return mode;
  sendMode = mode;
  if (mode == ModeSetup) ClearQueue(1);
  if (frame) frame->SendCmd(227, 1);
  if (mode == ModeTty) {
    if (output && output->Handle()) SendMessageA(output->Handle(), WM_COMMAND, 4099, 0);
    if (input && input->Handle()) {
      SendMessageA(input->Handle(), WM_COMMAND, 4099, 0);
      SendMessageA(input->Handle(), WM_COMMAND, 4149, 0);
    }
  }
  ModeToInputPane();
  static const char* const labels[] = {"TTY", "Setup", "Buffered"};
  if (mode >= 0 && mode <= 2) StatusBarPrompt(labels[mode]);
  return mode;
}

void TIOWin::ModeToInputPane() {
  if (input && input->Handle())
    SendMessageA(input->Handle(), WM_COMMAND, MAKEWPARAM(4130, sendMode == ModeTty ? 1 : 0), 0);
}

// ------------------------------------------------------- terminal requests

void TIOWin::ConnectTerminal(int user, unsigned) {
  if (PortNow() < PORT_SETUP) {
    OpenPort(nullptr, 0);
    ShowDiagnostics(0);
  }
  if (PortNow() >= PORT_SETUP && PortNow() <= PORT_CONNECTED) {
    if (fTrm & TrmReconnectDelay) RoadSeam("cancel reconnect delay");
    fTrm &= ~(TrmReconnectArmed | TrmReconnectDelay | TrmIgnoreLost);
    targetLink->Connect();
    if (!user && output) output->ClearReplyDocument();
  }
}

void TIOWin::ReleaseTerminal(int deferred) {
  if (PortNow() >= PORT_SETUP && PortNow() <= PORT_CONNECTED) {
    if (deferred && PortNow() == PORT_CONNECTED && promptState != 2) {
      fTrm |= TrmReleaseDeferred;
      return;
    }
    targetLink->Release();
  } else if (PortNow() == PORT_CONNECTING) {
    RoadSeam("abort opening");
  }
}

void TIOWin::BreakTerminal() {
  if (PortNow() != PORT_RELEASED && PortNow() != PORT_CONNECTED) return;
  targetLink->Break();
}

int TIOWin::HideReceivedData(int hide) {
  if (hide) {
    ++hideCount;
    return 0;
  }
  if (hideCount > 0) --hideCount;
  return hideCount;
}

// ------------------------------------------------------------ text rules

int TIOWin::IsConfirmation(const char* text) {
  const char* line = text ? text : "";
  const auto& replies = LinkStrings(TRG_LIST_CONFIRM_REPLIES);
  return FindListTextUpper(line, (int)strlen(line), replies, BLANKS_SPACES) ? 1 : 0;
}

void TIOWin::StripComments(char* text) {
  if (!text) return;
  std::string stripped = StripMmlComments(text);
  memcpy(text, stripped.c_str(), stripped.size() + 1);  // never longer
}

int TIOWin::IsCommandContinued(const char* text) { return CommandContinues(text, RoadTargetType()) ? 1 : 0; }
