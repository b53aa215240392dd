// The channel window's receive engine: reads through the target, line
// assembly, prompt detection and the MML dialogue of the replies.
#include <ctype.h>
#include <stdarg.h>
#include <string.h>

#include "iowin.h"
#include "mmltext.h"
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

// ------------------------------------------------------------- word lists

int TIOWin::EndsWithAny(const char* line, int list) {
  const char* text = line ? line : "";
  return FindEnding(text, (int)strlen(text), LinkStrings(list)) ? 1 : 0;
}

const char* TIOWin::MatchWordList(const char* line, int list) {
  const char* text = line ? line : "";
  return FindListText(text, (int)strlen(text), LinkStrings(list), BLANKS_SPACES);
}

int TIOWin::IsPromptLine(const char* line, int* sub) {
  const char* text = line ? line : "";
  int kind =
      PromptKindOf(text, (int)strlen(text), LinkStrings(TRG_LIST_PROMPTS), LinkStrings(TRG_LIST_SUBPROMPTS));
  if (kind == PROMPT_NONE) return 0;
  if (sub) *sub = kind;
  return 1;
}

int TIOWin::LineTypeOf(const char* line) {
  static const int map[] = {LineOther, LineHeader, LineAlarm, LineCeasing, LineCpt, LineFaultCode};
  int kind = targetLink->Classify(line);
  return kind >= PRINTOUT_HEADER && kind <= PRINTOUT_PLUS ? map[kind] : LineOther;
}

int TIOWin::RoadTargetType() const {
  return targetLink->TargetType();
}

void TIOWin::LinkRelease() {
  targetLink->Release();
}

// ---------------------------------------------------------------- reading

int TIOWin::Receive() {
  if (!(stateFlags & CHS_PORT_OPEN)) return 0;
  ++readCommands;
  if (PortNow() == PORT_XMODEM) return ReceiveXModem();
  HWND outputHandle = output ? output->Handle() : nullptr;
  bool outputFocused = outputHandle && GetFocus() == outputHandle;
  if (chunkLength > 0) {
    if (outputFocused) return 0;
    int length = chunkLength;
    chunkLength = 0;
    AssembleLines(chunk, length);
    return 1;
  }
  int handled = 0;
  for (;;) {
    int got = 0;
    if (readCounter >= ReadsPerCommand) {
      readCounter = 0;
    } else {
      got = LinkRead(chunk, ChunkSize);
      ++readCounter;
      // A failed read, or one that claims more than was asked, reads as
      // nothing.
      if (got <= 0 || got > ChunkSize) {
        got = 0;
        readCounter = 0;
      }
    }
    if (!got) break;
    chunk[got] = 0;
    if (promptState == 1) promptState = 0;
    if (setupPromptState == 1) setupPromptState = 0;
    secondsCounter = 0;
    const unsigned char* table = currentReceive ? currentReceive : tables.receive;
    for (int i = 0; i < got; ++i) chunk[i] = (char)table[(unsigned char)chunk[i]];
    handled = 1;
    if (outputFocused) {
      chunkLength = got;
      StatusBarPrompt("Data received");
      return 1;
    }
    AssembleLines(chunk, got);
  }
  if (promptState == 1) {
    promptState = 2;
    promptFoundFlag = 1;
    Trace("Receive(); ### Has found valid prompt: '%s'", promptText.c_str());
    if (input) input->SetHiddenInput(EndsWithAny(partial, TRG_LIST_PASSWORD));
    std::string tail = promptText;
    mmlPrompt = tail == "\x03<" || tail == "\x03:" || tail == "\n<" || tail == "\n:";
    localModePrompt = EndsWithText(tail.c_str(), (int)tail.size(), ">");
    if (localModePrompt && RoadTargetType() == 7) {
      Trace("Receive(); Has found AP local mode prompt: '%s'", promptText.c_str());
      fTrm &= ~TrmClosingDialogue;
    }
    const char* text = partial;
    for (const char* p = partial; *p; ++p)
      if (*p == '\r' || *p == '\n') text = p + 1;
    std::string found = text;
    PromptFound(found.c_str());
    promptText.clear();
  }
  if (setupPromptState == 1) {
    setupPromptState = 0;
    if (link.switchOnText && sendMode == ModeBuffered) SetSendMode(ModeSetup);
  }
  if (fTrm & TrmStartWhenQuiet) {
    fTrm &= ~TrmStartWhenQuiet;
    AutoTransmit(0);
  } else if (transmissionState && promptState == 0 && !waitPrompt) {
    promptState = 2;
    ContinueAtPrompt();
  }
  return handled;
}

void TIOWin::CheckPendingPrompt() {
  int sub = 0;
  if (partialLength && IsPromptLine(partial, &sub)) PromptFound(partial);
}

// --------------------------------------------------------- line assembly

void TIOWin::ResetAssembly() {
  partialLength = 0;
  partial[0] = 0;
  chunkLength = 0;
  promptState = setupPromptState = 0;
}

void TIOWin::AssembleLines(const char* data, int length) {
  if (!data || length <= 0) return;
  if (RoadTargetType() == 12 && sendMode == ModeTty) {
    std::string rest(partial, partialLength);
    rest.append(data, length);
    TerminalOutput(rest);
    return;
  }
  int type = RoadTargetType();
  int releaseChar = targetLink->ReleaseCharacter();
  int pos = 0;
  while (pos < length) {
    int end = pos;
    while (end < length && data[end] != '\r') ++end;
    bool lineBreak = end < length;
    // Markers of diverted printouts and the release character act once,
    // as they arrive.
    std::string segment;
    for (int i = pos; i < end; ++i) {
      unsigned char c = (unsigned char)data[i];
      if (releaseChar >= 0 && c == (unsigned char)releaseChar) released = 1;
      if (c == 5 || c == 6) {
        if ((type == 7 || type == 9) && diverging) {
          if (c == 5) {
            Trace("Diverging printout BEGIN, lineBreak=%i", lineBreak ? 1 : 0);
            diverging->Current()->OnBeginPrintout(*diverging);
          } else {
            Trace("Diverging printout SEPARATOR, lineBreak=%i", lineBreak ? 1 : 0);
            diverging->Current()->OnEndPrintout(*diverging);
          }
          diverging->RunStateEngine();
        }
        continue;
      }
      segment += (char)c;
    }
    pos = lineBreak ? end + 1 : end;

    size_t used = 0;
    for (int guard = 0; guard < 64; ++guard) {
      size_t room = (size_t)(LineSize - partialLength);
      size_t take = segment.size() - used < room ? segment.size() - used : room;
      memcpy(partial + partialLength, segment.data() + used, take);
      partialLength += (int)take;
      partial[partialLength] = 0;
      used += take;
      bool more = used < segment.size();
      int before = partialLength;
      ProcessPartial(lineBreak && !more, more);
      if (!more) break;
      // A full line that nothing could shorten is given up whole.
      if (partialLength == before && partialLength >= LineSize) ResetAssembly();
    }
  }
}

void TIOWin::ProcessPartial(bool lineEnd, bool full) {
  int sub = 0;
  if (!promptFoundFlag && promptState == 0 && IsPromptLine(partial, &sub)) {
    promptState = 1;
    Trace("Receive(); ### Just detected Target prompt: '%s'", partial);
    promptText = partialLength >= 2 ? std::string(partial + partialLength - 2) : std::string(partial);
    subCommand = sub;
    if (!subCommand) fTrm &= ~TrmSubModeEnded;
  }
  if (setupPromptState == 0 && link.switchOnText) RoadSeam("setup prompt text");
  if (firstLineAfterCommand) {
    lastCommandCopy = lastCommand;
    firstLineAfterCommand = 0;
  }

  int maxLength = ProgramPreferences.iLineSize;
  if (maxLength < QV_LINESIZE_MIN || maxLength > QV_LINESIZE_MAX) maxLength = LineSize;
  char out[LineSize + 1];
  int n = 0;
  int i = 0;
  bool escapes = false;
  int type = RoadTargetType();
  for (; i < partialLength && n < maxLength; ++i) {
    unsigned char c = (unsigned char)partial[i];
    if (c == 8) {
      if (n > 0) --n;
    } else if (c == '\t') {
      int stop = (n / 8 + 1) * 8;
      while (n < stop && n < maxLength) out[n++] = ' ';
    } else if (c == 27) {
      if (StartsVt100(partial + i, partialLength - i, nullptr)) RoadSeam("VT100 screen");
      int effect = 0;
      int taken = SkipEscapeSequence(partial + i, partialLength - i, &effect);
      if (!taken) {
        // Cut: the sequence waits for the next chunk, unless the line ends.
        if (!lineEnd && !full) break;
        i = partialLength;
        break;
      }
      if (effect == 'C') out[n++] = ' ';
      if (effect == 'D' && n > 0) --n;
      escapes = true;
      i += taken - 1;
    } else if (c == '\n') {
      // The line feed after a carriage return.
    } else if (c < 32 && appearance.hideControlChars) {
    } else {
      out[n++] = (char)c;
    }
  }
  out[n] = 0;
  (void)type;
  bool cutAtEscape = i < partialLength && partial[i] == 27 && n < maxLength;
  bool complete = lineEnd || (i < partialLength && !cutAtEscape) || (full && partialLength >= LineSize);
  if (escapes && !promptFoundFlag && promptState == 0 && IsPromptLine(out, &sub)) {
    promptState = 1;
    promptText = n >= 2 ? std::string(out + n - 2) : std::string(out);
  }
  if (!complete) {
    // An empty start of a line is not shown yet.
    if (n > 0 || partialShown) DeliverLine(out, 0);
    return;
  }
  // The rest becomes the next line.
  int restStart = i < partialLength ? i : partialLength;
  int rest = partialLength - restStart;
  if (rest >= partialLength) rest = 0;  // nothing was taken: give the line up
  memmove(partial, partial + partialLength - rest, rest);
  partialLength = rest;
  partial[partialLength] = 0;
  DeliverLine(out, 1);
}

void TIOWin::DeliverLine(const char* line, int complete) {
  unsigned type = 0;
  bool lost = false, markedByLine = false;
  if (complete) {
    type = (unsigned)LineTypeOf(line);
    if (MatchWordList(line, 13)) {
      currentSend = tables.send;
      currentReceive = tables.receive;
    }
    if (!promptFoundFlag && (fTrm & TrmAutoConfirm)) {
      bool request = MatchWordList(line, TRG_LIST_CONFIRM_QUESTIONS) != nullptr;
      if ((targetLink->Capabilities() & 0x40000) != 0) {
        request = EchoAddsAtMostOne(line, lastCommand.c_str());
      }
      if (request) {
        fTrm |= TrmConfirmDue;
        fTrm &= ~TrmAutoConfirm;
      }
    }
    promptState = setupPromptState = 0;
    RoadSeam("plug-in script lines");
    if (MatchWordList(line, TRG_LIST_SESSION_END)) released = 1;
    bool noise =
        promptFoundFlag || type == LineHeader || type == LineFaultCode || IsBlankLine(line) || strchr(line, ';');
    bool ordered = false, executed = false;
    if (stateFlags & CHS_ERROR_PAUSE) {
      if (type != LineHeader) {
        if (!faultCode) LinkFaultCode(line, &faultCode);
        bool busy = MatchWordList(line, TRG_LIST_BUSY) != nullptr;
        if (busy) replyMark |= ReplyBusy;
        if ((stateFlags & CHS_FAULT_LOOKUP) && faultCode) ErrorDetected(line, 4);
        if (busy && traffic.autoRetry) BusyRetry();
      }
    } else {
      faultCode = 0;
      bool errorFound = false;
      if (const char* cause = MatchWordList(line, TRG_LIST_REJECTED)) {
        RaiseError(cause, 4);
        errorFound = true;
      } else if (MatchWordList(line, TRG_LIST_ORDERED)) {
        ordered = true;
        fTrm |= TrmOrdered;
        if (fTrm & TrmReleaseArmed) {
          fTrm &= ~TrmReleaseArmed;
          fTrm |= TrmReleaseAtPrompt;
        }
        markedByLine = MarkReply(type) != 0;
        replyMark |= ReplyOrdered;
      } else if (MatchWordList(line, TRG_LIST_EXECUTED) && !(fTrm & TrmReleaseAtPrompt)) {
        executed = true;
        markedByLine = MarkReply(type) != 0;
        replyMark |= ReplyExecuted;
      } else if (MatchWordList(line, TRG_LIST_PRINTOUT_END)) {  // the terminal's connection-lost texts
        lost = true;
      }
      if ((fTrm & TrmReconnectArmed) && (lost || type == LineAlarm || type == LineCeasing || type == LineCpt))
        ConnectionLostCheck(lost ? LineOther : (int)type);
      if (subCommand && (fTrm & TrmOrdered) && !ordered && !noise &&
          (lastCommand.compare(0, 5, "MCLOC") == 0 || lastCommand.compare(0, 5, "APLOC") == 0))
        fTrm &= ~TrmClosingDialogue;
      if (!markedByLine && !(fTrm & TrmClosingDialogue) && !noise) {
        markedByLine = MarkReply(type) != 0;
        if (markedByLine && errorFound) replyMark |= ReplyError;
      }
      if (traffic.autoRetry && (fTrm & TrmBusyRetry) && (ordered || executed)) {
        fTrm &= ~TrmBusyRetry;
        busyDelay = 0;
      }
    }
    promptFoundFlag = 0;
    if (released) {
      promptState = 0;
      subCommand = 0;
      SetPortState(PORT_RELEASED);
      UpdatePortStateDisplay();
    }
    if (markedByLine && output) output->ClearReplyDocument();
  }
  if (diverging) {
    diverging->SetLastLine(line);
    if (promptState == 1)
      diverging->Current()->OnPrompt(*diverging);
    else
      diverging->Current()->OnReceivedLine(*diverging, line, type, complete);
    diverging->RunStateEngine();
  }
  Trace("ReceiveLog(); LineType=0x%x, s='%s'", type, line);
  WriteLine(line, type, complete, 0);
  if (complete && (lost || released)) {
    released = 0;
    ReplyDone();
  }
  if (complete) {
    RoadSeam("script receive hook");
    CheckWaitTexts(line);
    CheckReceiveBreakpoint(line);
  }
}

void TIOWin::ConnectionLostCheck(int lineType) {
  if (lineType == LineAlarm || lineType == LineCeasing || lineType == LineCpt) {
    fTrm |= TrmIgnoreLost;
    return;
  }
  if (fTrm & TrmIgnoreLost) {
    fTrm &= ~TrmIgnoreLost;
  } else if (fTrm & TrmReconnectDelay) {
    RoadSeam("reconnect delay");
  } else {
    ConnectTerminal(1, 512);
    fTrm |= TrmReconnecting;
  }
}

void TIOWin::BusyRetry() {
  if (!transmissionState) return;
  if (busyDelay < 128) {
    stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
    fTrm |= TrmBusyRetry;
    busyDelay = busyDelay ? busyDelay * 2 : 1;
    StartDelay(busyDelay);
  } else {
    RaiseError("Function busy", 0);
  }
}

void TIOWin::RaiseError(const char* cause, unsigned flags) {
  errorCause = cause ? cause : "";
  stateFlags |= CHS_ERROR_DUE;
  Trace("#%d: error: %s", number, errorCause.c_str());
  // An excepted command waits for the reply's fault code to decide.
  if ((flags & 7) == 4 && LookUpException()) {
    stateFlags = (stateFlags & ~(unsigned)CHS_ERROR_PAUSE) | CHS_FAULT_LOOKUP;
    return;
  }
  ErrorDetected(nullptr, flags & ~4u);
}

// ---------------------------------------------------------------- replies

int TIOWin::MarkReply(int lineType) {
  if ((replyMark & ReplyBegun) || !(replyMark & ReplyAwaited)) return 0;
  unsigned kind;
  if (lineType == LineAlarm || lineType == LineCeasing || lineType == LineCpt) {
    kind = lineType == LineAlarm ? ReplyAlarm : lineType == LineCeasing ? ReplyCeasing : ReplyCpt;
    if (!savedMark) savedMark = replyMark & (ReplyBusy | ReplyOrdered | ReplyConfirmed);
  } else if (savedMark) {
    kind = savedMark;
    savedMark = 0;
  } else {
    kind = replyMark & (ReplyOrdered | ReplyConfirmed);
  }
  replyMark = kind | ReplyBegun;
  faultCode = 0;
  return 1;
}

int TIOWin::ReplyDone() {
  int result = 0;
  if (replyMark & ReplyBegun) {
    if (faultCode) replyMark |= ReplyFaultCode;
    RoadSeam("automation clients: reply status");
    faultCode = 0;
    replyMark = (replyMark & ReplyPrintoutKinds) ? (unsigned)ReplyAwaited : 0u;
    result = 1;
  }
  if (output) output->ClearReplyDocument();
  return result;
}

void TIOWin::PromptFound(const char* prompt) {
  if (diverging) {
    diverging->Current()->OnPrompt(*diverging);
    diverging->RunStateEngine();
  }
  if (!(fTrm & (TrmConfirmDue | TrmReleaseAtPrompt | TrmReconnecting | TrmSubModeEnded | TrmReenterSubMode))) {
    MarkReply(LineOther);
    ReplyDone();
  }
  if (prompt && *prompt && frame) frame->NotifyPlugins(28, this, number);
  RoadSeam("DDE event: Prompt found");
  SetPortState(PORT_CONNECTED);
  UpdatePortStateDisplay();
  if (!errorCause.empty() && !(stateFlags & CHS_PLUGINS_TOLD)) {
    stateFlags |= CHS_PLUGINS_TOLD;
    RoadSeam("plug-ins: failed reply");
  }
  if (sendMode == ModeSetup && !subCommand) SetSendMode(ModeBuffered);
  fTrm &= ~(TrmOrdered | TrmReconnectEveryMinute | TrmReconnecting);
  if (fTrm & TrmReleaseDeferred) {
    fTrm &= ~TrmReleaseDeferred;
    LinkRelease();
  }
  if (fTrm & TrmReleaseAtPrompt) {
    const auto& end = LinkStrings(TRG_LIST_DIALOGUE_END);
    if (subCommand && traffic.autoEndSubMode && !end.empty()) {
      if (!(fTrm & TrmSubModeEnded)) {
        SendLine(end[0].c_str(), SendKindAtPrompt, 0, 1);
        fTrm |= TrmSubModeEnded;
        if (traffic.autoEnterSubMode) fTrm |= TrmReenterSubMode;
      } else {
        RaiseError("Cannot end sub-command mode", 0);
        fTrm &= ~TrmClosingDialogue;
        if (traffic.pauseError) return;
      }
    } else if (traffic.pauseError && (stateFlags & CHS_ERROR_DUE)) {
      TakeErrorPause();
    } else {
      fTrm &= ~TrmClosingDialogue;
      LinkRelease();
      if (traffic.autoConnect) {
        fTrm |= TrmReconnectArmed;
        if (traffic.waitConnect) fTrm |= TrmReconnectDelay;
      } else if (traffic.waitConnect) {
        RoadSeam("wait-connect delay");
      }
    }
  } else if (fTrm & TrmConfirmDue) {
    fTrm &= ~TrmConfirmDue;
    const auto& confirm = LinkStrings(TRG_LIST_CONFIRM_REPLIES);
    if (!confirm.empty()) {
      SendLine(confirm[0].c_str(), SendKindAtPrompt, 0, 1);
      replyMark |= ReplyConfirmed;
    }
  } else if (fTrm & TrmReenterSubMode) {
    fTrm &= ~TrmReenterSubMode;
    replyMark &= ~ReplyAwaited;
    std::string again = lastEntered;
    SendLine(again.c_str(), SendKindAtPrompt, 0, 1);
  } else if (!(fTrm & TrmWaitNextPrompt) || (fTrm & (TrmReconnectArmed | TrmReconnectDelay))) {
    if (!(fTrm & TrmHoldQueue)) {
      if (QueuedCount())
        SendNextQueued();
      else
        RoadSeam("automation clients: sending idle");
    }
  } else {
    fTrm &= ~TrmWaitNextPrompt;
    ContinueAtPrompt();
  }
}

// ---------------------------------------------------- terminal output (12)

void TIOWin::TerminalOutput(std::string& text) {
  // The pane's last line is written at a caret; escape sequences move it.
  TQvDocument* doc = output ? output->GetDocument() : nullptr;
  std::string line;
  int lineIndex = 0;
  if (doc) {
    int count = doc->GetLineCount();
    if (count == 0) {
      output->AppendLine("");
      count = 1;
    }
    lineIndex = count - 1;
    char buffer[4096];
    buffer[0] = 0;
    int got = doc->GetLineText(lineIndex, buffer) ? (int)strlen(buffer) : 0;
    line.assign(buffer, got > LineSize ? LineSize : got);
  }
  size_t caret = line.size();
  static int lastCount = 1;
  size_t i = 0;
  auto flush = [&]() {
    if (doc) doc->SetLine(lineIndex, line.c_str());
  };
  while (i < text.size()) {
    unsigned char c = (unsigned char)text[i];
    if (c == 27) {
      if (i + 1 >= text.size()) break;
      if (text[i + 1] != '[') break;
      size_t j = i + 2;
      int count = 0;
      bool digits = false;
      while (j < text.size() && isdigit((unsigned char)text[j]) && count < 10000) {
        count = count * 10 + (text[j] - '0');
        digits = true;
        ++j;
      }
      if (j >= text.size()) break;
      if (!digits) count = lastCount;
      lastCount = count;
      char final = text[j];
      if (final == 'C') {
        caret += count;
        if (caret > LineSize) caret = LineSize;
        if (line.size() < caret) line.resize(caret, ' ');
      } else if (final == 'D') {
        caret = caret > (size_t)count ? caret - count : 0;
      } else if (final == 'A' || final == 'B' || final == 'm') {
      } else {
        break;
      }
      i = j + 1;
    } else if (c == 8) {
      if (caret) --caret;
      ++i;
    } else if (c == '\r') {
      flush();
      if (output) output->AppendLine("");
      ++lineIndex;
      line.clear();
      caret = 0;
      ++i;
      if (i < text.size() && text[i] == '\n') ++i;
    } else if (c == '\t') {
      size_t stop = (caret / 8 + 1) * 8;
      if (stop > LineSize) stop = LineSize;
      if (line.size() < stop) line.resize(stop, ' ');
      caret = stop;
      ++i;
    } else {
      if (c >= 32 && caret < LineSize) {
        if (caret < line.size())
          line[caret] = (char)c;
        else
          line += (char)c;
        ++caret;
      }
      ++i;
    }
  }
  flush();
  if (output) output->Invalidate();
  // What is left waits in the partial line, within its size.
  std::string rest = text.substr(i);
  if ((int)rest.size() > LineSize) rest.clear();
  memcpy(partial, rest.data(), rest.size());
  partialLength = (int)rest.size();
  partial[partialLength] = 0;
}
