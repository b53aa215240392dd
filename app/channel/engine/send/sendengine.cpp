// The channel's sending: lines to the target, the command queue, TTY
// typing, send modes and the terminal requests.
#include "sendengine.h"

#include <ctype.h>
#include <stdarg.h>
#include <string.h>

#include "apprec.h"
#include "channellogs.h"
#include "channelview.h"
#include "channelhost.h"
#include "cmdroad.h"
#include "linekinds.h"
#include "mmltext.h"
#include "prefs.h"
#include "detailtrace.h"
#include "pxtrace.h"
#include "target.h"
#include "trmflags.h"

// Takes a line from the window, a script or a file and either writes it to the target at once or
// queues it until a prompt comes. SendCommand makes that choice and turns the kind of sending into
// flags; SendNextQueued later replays a queued line with the flags it was stored with. Both end in
// SendLine, which offers the line to the script and the @-commands, records it, asks the plug-ins
// and writes it through SendTranslate. The shared channel state ties this together: a written line
// sets promptState to 0, and ordinary commands are queued until it is 2 again.
void TSendEngine::ReportScriptError(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  at.ReportScriptErrorV(out, format, args);
  va_end(args);
}

// ---------------------------------------------------------------- sending

void TSendEngine::ClearErrorPause() {
  TChannelState& s = S();
  // The pause itself belongs to the transmission; here the reply state.
  s.stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
  s.errorCause.clear();
  // Reason 2 outlives this call while TrmResend is set; any other reason is cleared.
  if (!(s.pauseReason == 2 && (s.fTrm & TrmResend))) s.pauseReason = 0;
}

// Gives 0 when the port is closed, the queue is full or the write failed, 1 for a queued line, and
// otherwise SendLine's answer. That answer is 2 when a plug-in refused the line, so a non-zero
// result does not prove that bytes went out.
int TSendEngine::SendCommand(const char* text, int kind, int append, int connect) {
  TChannelState& s = S();
  if (PortNow() < PORT_SETUP) return 0;
  // An answer to a login question goes to the exchange at once, in any
  // mode: queued, it would go out later as a command. A password is never
  // queued, where it would wait in clear.
  const bool loginAnswer = sendingHidden || (kind == SendKindEnter && (s.loginPrompt || s.loginRunning));
  unsigned flags;
  if (loginAnswer)
    flags = TChannelState::SendInteractive | TChannelState::SendLogin;
  else if (kind == SendKindCtrlEnter || kind == SendKindMacro || s.sendMode == TChannelState::ModeSetup)
    flags = TChannelState::SendInteractive;
  else if (kind == SendKindEnter)
    flags = TChannelState::SendInteractive | TChannelState::SendScript;
  else
    flags = TChannelState::SendInteractive | TChannelState::SendScript | TChannelState::SendAutoRelease;
  if (sendingHidden) flags |= TChannelState::SendHidden;
  if (kind == SendKindCmdFile) {
    flags |= TChannelState::SendTransmitted;
    if (s.traffic.autoConfirm) flags |= TChannelState::SendConfirm;
  }
  lineSinceSend = 0;
  // Bypassing lines do not wait for a prompt. Command files, the Enter key, the phone book and
  // plug-ins wait unless Setup mode or a login answer lifts that; the remaining kinds bypass in
  // any mode.
  bool bypass =
      (kind != SendKindCmdFile && kind != SendKindEnter && kind != SendKindPhoneBook && kind != SendKindPlugin) ||
      s.sendMode == TChannelState::ModeSetup || loginAnswer;
  // Transmission state 0 lets any kind through, and state 2 also lets through what the user enters
  // by hand. A macro passes in every state.
  bool mayNow = s.transmissionState == 0 ||
                ((kind == SendKindEnter || kind == SendKindCtrlEnter) && s.transmissionState == 2) ||
                kind == SendKindMacro;
  int result;
  // A line that does not bypass goes out now only past an empty queue, or it would overtake lines
  // entered earlier. It also needs a connected port with a prompt, unless it is a confirmation,
  // which needs no prompt, or a control line, which needs neither.
  if (mayNow &&
      (bypass ||
       (PortNow() == PORT_CONNECTED && queue.Count() == 0 && (s.promptState == 2 || IsConfirmation(text))) ||
       (queue.Count() == 0 && IsControlLine(text)))) {
    ClearErrorPause();
    result = SendLine(text, kind, flags, append);
  } else {
    result = QueueCommand(text, flags);
    if (!result) {
      if (parts.view) {
        parts.view->Beep();
        parts.view->StatusBarPrompt("Queue is full, command ignored");
      }
      return 0;
    }
    // A queued line needs a prompt to leave the queue, so the connection may be started here.
    // ConnectTerminal ignores its second argument.
    if (ProgramPreferences.bAutoConnect || connect) ConnectTerminal(1, 512);
  }
  if (result && kind != SendKindEnter && kind != SendKindCtrlEnter && ProgramPreferences.bAutoSwitch) {
    if (parts.view) parts.view->ActivateInput();
  }
  return result;
}

// The member is set only for the length of this call; SendCommand reads it to add the login and
// hidden flags. It must be reset afterwards, or the next ordinary command would be treated as a
// password.
int TSendEngine::SendHiddenCommand(const char* text, int kind, int append) {
  sendingHidden = 1;
  int result = SendCommand(text, kind, append, 0);
  sendingHidden = 0;
  return result;
}

// The buffer out must hold LineSize + 1 bytes, as that size is passed on unchecked. A tab width
// outside the permitted range counts as 8.
int TSendEngine::ExpandTabs(char* out, const char* text) {
  int width = ProgramPreferences.iTabSize;
  if (width < QV_TABSIZE_MIN || width > QV_TABSIZE_MAX) width = 8;
  return ExpandTabsInto(out, TChannelState::LineSize + 1, text, width);
}

int TSendEngine::SendLine(const char* text, int kind, unsigned flags, int append) {
  TChannelState& s = S();
  // The release is armed per line: cleared here, and set again further down only when this line's
  // flags and the traffic setup both ask for it.
  s.fTrm &= ~TrmReleaseArmed;
  typedLine.clear();
  char line[TChannelState::LineSize + 1];
  ExpandTabs(line, text);

  // A password is no script line nor @-command, whatever it starts with.
  const bool hidden = (flags & TChannelState::SendHidden) != 0;
  if (hidden) {
    typingHidden = 0;  // the password went as a line
  } else if (flags & TChannelState::SendScript) {
    // Any non-zero answer means the script dealt with the line, and it becomes the result of the
    // send.
    if (int answer = CallScriptSend(line, kind)) return answer;
    // A word the channel's script left is no one-letter command either.
    if (TAtCommands::IsActionWord(line) && HostOf(parts).Script().HasScript()) {
      ReportNotProcessed();
      return 2;
    }
    if (int answer = ExecuteAtCommand(line, (flags & TChannelState::SendInteractive) != 0)) return answer;
    // With script handling on, the @-commands above work without a connection. Plain text ends
    // here with 1 when the port is not connected, before anything is recorded or written.
    if (PortNow() != PORT_CONNECTED) return 1;
  } else if (s.sendMode != TChannelState::ModeSetup && !(flags & TChannelState::SendLogin)) {
    // Without the script flag the script still gets its turn, but an @-line it leaves over is
    // reported instead of executed. Setup mode and login answers skip this, so there an @-line
    // goes to the target as text.
    if (CallScriptSend(line, kind)) return 1;
    if (IsControlLine(line)) {
      ReportNotProcessed();
      return 0;
    }
  }
  if (flags & TChannelState::SendConfirm)
    s.fTrm |= TrmAutoConfirm;
  else
    s.fTrm &= ~TrmAutoConfirm;
  if (flags & TChannelState::SendTransmitted) s.fTrm |= TrmTransmittedLine;
  if ((flags & (TChannelState::SendTransmitted | TChannelState::SendAutoRelease)) && s.traffic.autoRelease)
    s.fTrm |= TrmReleaseArmed;

  // A password goes out as typed; everything that keeps, shows or traces
  // the line sees it masked.
  const std::string shown = hidden ? std::string(strlen(line), '*') : std::string(line);
  // A confirmation answers the command before it, so the last command, its kind and the state
  // flags keep describing that command. For "allip;" lastCommand becomes "ALLIP;", while
  // lastEntered keeps the case as entered.
  bool confirmation = !hidden && IsConfirmation(line) != 0;
  if (!confirmation) {
    HostOf(parts).Automation().CommandSent(shown.c_str());
    s.lastCommand = shown;
    for (auto& c : s.lastCommand) c = (char)toupper((unsigned char)c);
    s.stateFlags &= ~(unsigned)CHS_COMMAND_ERROR;
    s.replyMark |= ReplyAwaited;
    lastKind = kind;
    if (kind != SendKindAtPrompt) s.lastEntered = shown;
  }
  if (parts.host && !parts.host->PluginsAllowSend(shown.c_str(), kind)) return 2;
  if (hidden) {
    DetailTrace("#%d: hidden line sent: '%s'", parts.number, shown.c_str());
  } else if (line[0] != ';') {
    // The word is the leading run of letters and digits in capitals: "allip:acl=a1;" gives
    // "ALLIP". A line starting with another character gives an empty word.
    std::string word;
    for (const char* p = line; isalnum((unsigned char)*p); ++p) word += (char)toupper((unsigned char)*p);
    lastCommandWord = word;
    if (parts.lines) parts.lines->CommandSent(word.c_str());
  }
  if (parts.words && !hidden) {
    // The verb is the text before the first ";" or ":", compared with its case as entered. A match
    // must switch the tables before SendTranslate runs, because this same line already goes out
    // through the alternative send table.
    std::string verb(line, strcspn(line, ";:"));
    for (const auto& alt : parts.words->LinkStrings(12))
      if (verb == alt) {
        s.currentSend = s.tables.altSend;
        s.currentReceive = s.tables.altReceive;
      }
  }
  // The port's raw log shows a password masked.
  if (hidden && parts.link) parts.link->HideWrites(1);
  // The result is kept so that masking is switched off again before a failed write returns;
  // otherwise later lines would stay masked in the raw log.
  const int written = SendTranslate(line, append);
  if (hidden && parts.link) parts.link->HideWrites(0);
  if (!written) return 0;
  // The question is answered; a repeated one comes as a new prompt.
  if (flags & TChannelState::SendLogin) s.loginPrompt = 0;
  // From here ordinary commands are queued until the prompt state is 2 again. A failed write has
  // returned above and leaves the state as it was.
  s.promptState = 0;
  s.firstLineAfterCommand = 1;
  PortOf(parts).UpdatePortStateDisplay();
  // The input log gets the text as handed in, with its tabs. Kinds other than Enter, Ctrl+Enter
  // and queued lines are not logged here.
  if (!hidden &&
      (kind == SendKindEnter || kind == SendKindCtrlEnter || kind == SendKindQueued) && parts.logs)
    parts.logs->WriteInput(text);
  if (!hidden) MissingSemicolonCheck(line);
  return 1;
}

void TSendEngine::MissingSemicolonCheck(const char* line) {
  TChannelState& s = S();
  // Only transmitted lines are checked, and never in TTY mode. SendLine calls this after the
  // write, so the line itself has already gone out and the pause holds back what follows.
  if (!s.traffic.pauseSemicolon || !(s.fTrm & TrmTransmittedLine) || s.sendMode == TChannelState::ModeTty) return;
  if (s.localModePrompt && parts.link && parts.link->TargetType() == 7) return;
  if (!SemicolonMissing(line)) return;
  DetailTrace("#%d: pause: Missing semicolon", parts.number);
  s.errorCause = "Missing semicolon";
  if (parts.transmit) parts.transmit->RequestPause("Missing semicolon");
}

int TSendEngine::SendTranslate(const char* text, int append) {
  TChannelState& s = S();
  const unsigned char* table = s.currentSend ? s.currentSend : s.tables.send;
  std::string bytes;
  // The cast keeps bytes from 128 up from becoming negative indexes into the table.
  for (const char* p = text ? text : ""; *p; ++p) bytes += (char)table[(unsigned char)*p];
  // The link's send character is added after the translation, so the table does not change it.
  if (append && parts.link) bytes += (char)parts.link->SendCharacter();
  // Nothing to write counts as success, since callers take 0 for a failure. Otherwise the byte
  // count is returned: "AB" with the send character gives 3.
  if (bytes.empty()) return 1;
  return parts.link && parts.link->Write(bytes.data(), (int)bytes.size()) ? (int)bytes.size() : 0;
}

void TSendEngine::ReportNotProcessed() {
  if (parts.lines) parts.lines->ShowMessage("## Script command could not be processed");
  if (S().traffic.beepError && parts.view) parts.view->Beep();
}

int TSendEngine::CallScriptSend(const char* line, int kind) {
  TChannelState& s = S();
  // With scripts switched off in the setup, an @-line is answered with 2, so SendLine drops it
  // instead of sending it to the target; other text gets 0 and goes on.
  if (s.trafficSetup && s.trafficSetup->NoScript) {
    const char* p = line ? line : "";
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '@' ? 2 : 0;
  }
  // Remembered so that only an error raised by this very call turns the answer 1 into 2; one left
  // from an earlier line does not.
  const bool failedBefore = (s.stateFlags & CHS_SCRIPT_ERROR) != 0;
  int answer = HostOf(parts).Script().ScriptSend(line, kind);
  // 1 keeps the line and waits for the prompt, as after a connect. A line
  // the script failed (a reference it could not substitute) went nowhere:
  // no prompt comes for it, and the transmission goes on as after a
  // script line.
  if (answer == 1 && !failedBefore && (s.stateFlags & CHS_SCRIPT_ERROR)) answer = 2;
  return answer;
}

// ------------------------------------------------------------------ queue

int TSendEngine::QueueCommand(const char* text, unsigned flags) {
  // The confirmation becomes a flag on the last queued line and takes no slot, so this also works
  // with a full queue. With an empty queue it is stored as a line of its own.
  if (queue.Count() > 0 && IsConfirmation(text)) return queue.ConfirmLast();
  if (queue.IsFull()) return 0;
  char line[TChannelState::LineSize + 1];
  // A line without any text reports success but takes up no slot.
  if (!ExpandTabs(line, text)) return 1;
  queue.Add(line, flags);
  if (parts.view) parts.view->RefreshQueueIndicator();
  return 1;
}

int TSendEngine::SendNextQueued() {
  // The port must be past the setup state; until then the lines stay queued.
  if (PortNow() <= PORT_SETUP || queue.Count() == 0) return 0;
  TCommandQueue::Entry entry;
  // The entry leaves the queue before it is sent, so a line whose write fails is not put back.
  queue.Pop(entry);
  ClearErrorPause();
  int result = SendLine(entry.text.c_str(), SendKindQueued, entry.flags, 1);
  if (parts.view) parts.view->RefreshQueueIndicator();
  return result;
}

void TSendEngine::ClearQueue(int refresh) {
  queue.Clear();
  if (refresh && parts.view) parts.view->RefreshQueueIndicator();
}

// -------------------------------------------------------------- TTY typing

void TSendEngine::SendChar(unsigned char byte) {
  TChannelState& s = S();
  const unsigned char* table = s.currentSend ? s.currentSend : s.tables.send;
  char out = (char)table[byte];
  if (parts.link) {
    // Typed at a password prompt: the raw log masks it.
    if (typingHidden) parts.link->HideWrites(1);
    parts.link->Write(&out, 1);
    if (typingHidden) parts.link->HideWrites(0);
  }
  PortOf(parts).UpdatePortStateDisplay();
}

int TSendEngine::TypeChar(unsigned char byte) {
  if (byte == 8 || byte == 127) {
    if (!typedLine.empty()) typedLine.resize(typedLine.size() - 1);
  } else if (byte == 13) {
    const std::string asked = typingHidden ? std::string(typedLine.size(), '*') : typedLine;
    typingHidden = 0;
    if (!typedLine.empty()) {
      if (parts.host && !parts.host->PluginsAllowSend(asked.c_str(), SendKindCtrlEnter)) {
        // The characters went out one by one as they were typed, so a refusal has to take them
        // back: after "abc" three delete bytes follow. The carriage return is not sent, and the 0
        // makes TypeText stop.
        for (size_t i = 0; i < typedLine.size(); ++i) SendChar(127);
        typedLine.clear();
        return 0;
      }
      typedLine.clear();
    }
  } else {
    // The typed line is only what the plug-ins are asked about at the line
    // end; a session driven by keys alone (a full-screen host, cursor keys)
    // never ends a line, so a full line keeps its newest characters and the
    // key still goes out.
    if ((int)typedLine.size() >= TChannelState::LineSize) typedLine.erase(0, 1);
    typedLine += (char)byte;
  }
  SendChar(byte);
  return 1;
}

void TSendEngine::TypeText(const char* text) {
  for (const char* p = text ? text : ""; *p; ++p)
    if (!TypeChar((unsigned char)*p)) break;
}

// ------------------------------------------------------------- send modes

int TSendEngine::SetSendMode(int mode) {
  TChannelState& s = S();
  if (mode == -1) {
    // When the link starts in Setup or switches on a text, the steps run Buffered, TTY, Setup,
    // Buffered. Otherwise they alternate between Buffered and TTY, and Setup leads to Buffered.
    const ChannelOpenModeSettings* link = parts.settings ? parts.settings->link : nullptr;
    if (link && (link->initialMode == TChannelState::ModeSetup || link->switchOnText))
      mode = s.sendMode == TChannelState::ModeTty     ? TChannelState::ModeSetup
             : s.sendMode == TChannelState::ModeSetup ? TChannelState::ModeBuffered
                                                      : TChannelState::ModeTty;
    else
      mode = s.sendMode == TChannelState::ModeBuffered ? TChannelState::ModeTty : TChannelState::ModeBuffered;
  }
  if (mode == s.sendMode) return mode;
  s.sendMode = mode;
  // In Setup mode commands go out without waiting for a prompt, so lines still waiting for one are
  // dropped.
  if (mode == TChannelState::ModeSetup) ClearQueue(1);
  if (parts.view) parts.view->SendModeChanged(mode);
  static const char* const labels[] = {"TTY", "Setup", "Buffered"};
  // The labels are indexed by the mode's number, so their order must follow the mode constants.
  if (mode >= 0 && mode <= 2 && parts.view) parts.view->StatusBarPrompt(labels[mode]);
  return mode;
}

// ------------------------------------------------------- terminal requests

void TSendEngine::ConnectTerminal(int user, unsigned) {
  TChannelState& s = S();
  if (PortNow() < PORT_SETUP) PortOf(parts).OpenPortForSend();
  // The state is read again, so a port that has just been opened connects in the same call. The
  // range tests depend on the numeric order of the port states.
  if (PortNow() >= PORT_SETUP && PortNow() <= PORT_CONNECTED) {
    // A reconnect waiting for its delay connects now.
    if (s.fTrm & TrmReconnectDelay) s.delayKind = 0;
    s.fTrm &= ~(TrmReconnectArmed | TrmReconnectDelay | TrmIgnoreLost);
    if (parts.link) parts.link->Connect();
    if (!user && parts.view) parts.view->ReplyBoundary();
  }
}

void TSendEngine::ReleaseTerminal(int deferred) {
  TChannelState& s = S();
  if (PortNow() >= PORT_SETUP && PortNow() <= PORT_CONNECTED) {
    // A deferred release during a running command only leaves a mark; with the prompt there, or
    // the port not connected, it takes effect at once.
    if (deferred && PortNow() == PORT_CONNECTED && s.promptState != 2) {
      s.fTrm |= TrmReleaseDeferred;
      return;
    }
    if (parts.link) parts.link->Release();
  } else if (PortNow() == PORT_CONNECTING) {
    PortOf(parts).AbortOpen();
  }
}

void TSendEngine::BreakTerminal() {
  if (PortNow() != PORT_RELEASED && PortNow() != PORT_CONNECTED) return;
  if (parts.link) parts.link->Break();
}

// Calls nest: after two hides the first show returns 1 and the second 0, and only then is nothing
// hidden any more. Surplus shows leave the count at 0.
int TSendEngine::HideReceivedData(int hide) {
  TChannelState& s = S();
  if (hide) {
    ++s.hideCount;
    return 0;
  }
  if (s.hideCount > 0) --s.hideCount;
  return s.hideCount;
}

// ------------------------------------------------------------ text rules

int TSendEngine::IsConfirmation(const char* text) {
  if (!parts.words) return 0;
  const char* line = text ? text : "";
  const auto& replies = parts.words->LinkStrings(TRG_LIST_CONFIRM_REPLIES);
  return FindListTextUpper(line, (int)strlen(line), replies, BLANKS_SPACES) ? 1 : 0;
}

void TSendEngine::StripComments(char* text) {
  if (!text) return;
  std::string stripped = StripMmlComments(text);
  memcpy(text, stripped.c_str(), stripped.size() + 1);  // never longer
}

int TSendEngine::IsCommandContinued(const char* text) {
  return CommandContinues(text, parts.link ? parts.link->TargetType() : 0) ? 1 : 0;
}

int TSendEngine::IsCommentLine(const char* line) const {
  while (*line == ' ' || *line == '\t') ++line;
  if (DriverType() == 3) return line[0] == '/' && line[1] == '*';
  return line[0] == '!';
}
