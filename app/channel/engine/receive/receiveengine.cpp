// The receiving half of a channel: reading, line assembly, prompts and the
// MML dialogue of the replies.
#include "receiveengine.h"

#include <stdarg.h>
#include <string.h>

#include "channelhost.h"
#include "channellogs.h"
#include "channelview.h"
#include "chanrec.h"
#include "cmdroad.h"
#include "echorefused.h"
#include "linekinds.h"
#include "mmltext.h"
#include "prefs.h"
#include "detailtrace.h"
#include "pxtrace.h"
#include "target.h"

namespace {

// The word lists left out are empty.
const std::vector<std::string> noStrings;

// The questions for a user code that exchanges and hosts ask at a login,
// whatever their case, blanks after them allowed.
const char* const kUserPrompts[] = {"USERCODE:", "USER CODE:", "USERNAME:", "USER NAME:", "USERID:",
                                    "USER ID:", "LOGIN:", "USER:"};

// Only the tail is compared. "Host login:  " has 13 characters; the two blanks take end back to
// 11, and the six characters from index 5 match "LOGIN:". The length test keeps the comparison
// from starting before the line.
bool EndsWithUserPrompt(const char* line) {
  size_t end = strlen(line);
  while (end && line[end - 1] == ' ') --end;
  for (const char* prompt : kUserPrompts) {
    size_t length = strlen(prompt);
    if (end >= length && _strnicmp(line + end - length, prompt, length) == 0) return true;
  }
  return false;
}

}  // namespace

// given.state must not be null and has to outlive the engine, because s is a reference to it.
TReceiveEngine::TReceiveEngine(TEngineParts& given) : TPartsAccess(given), s(*given.state), diverting(given) {}


// noStrings stands in when there are no word lists, so callers can search the result without a
// null test.
const std::vector<std::string>& TReceiveEngine::LinkStrings(int list) {
  return parts.words ? parts.words->LinkStrings(list) : noStrings;
}

// ------------------------------------------------------------- word lists

int TReceiveEngine::EndsWithAny(const char* line, int list) {
  const char* text = line ? line : "";
  return FindEnding(text, (int)strlen(text), LinkStrings(list)) ? 1 : 0;
}

int TReceiveEngine::IsLoginPrompt(const char* line) {
  const char* text = line ? line : "";
  return EndsWithAny(text, TRG_LIST_PASSWORD) || EndsWithUserPrompt(text) ? 1 : 0;
}

// Called where Receive() stops for now, with no more text to test. The password and login
// candidates are used up here, but promptState stays 1, so that the end of Receive() can still
// take the prompt up.
void TReceiveEngine::TakeLoginQuestion() {
  if (s.promptState == 1 && IsLoginPrompt(partial)) {
    // A prompt of the target found but not yet taken up: what it asks of
    // the login holds already.
    s.loginPrompt = 1;
    if (EndsWithAny(partial, TRG_LIST_PASSWORD)) View().SetHiddenInput(1);
  }
  if (passwordPromptState == 1) {
    // A password prompt of the login that is no prompt of the target: what
    // is typed next is hidden all the same.
    passwordPromptState = 0;
    DetailTrace("Receive(); ### Has found password prompt");
    View().SetHiddenInput(1);
  }
  if (loginPromptState == 1) {
    // The line typed next answers the login: it goes at once, in any mode.
    loginPromptState = 0;
    s.loginPrompt = 1;
    DetailTrace("Receive(); ### Has found login prompt");
  }
}

const char* TReceiveEngine::MatchWordList(const char* line, int list) {
  const char* text = line ? line : "";
  return FindListText(text, (int)strlen(text), LinkStrings(list), BLANKS_SPACES);
}

int TReceiveEngine::IsPromptLine(const char* line, int* sub) {
  const char* text = line ? line : "";
  int kind =
      PromptKindOf(text, (int)strlen(text), LinkStrings(TRG_LIST_PROMPTS), LinkStrings(TRG_LIST_SUBPROMPTS));
  if (kind == PROMPT_NONE) return 0;
  if (sub) *sub = kind;
  return 1;
}

int TReceiveEngine::LineTypeOf(const char* line) {
  // Indexed by the driver's class, whose numbers differ from LineType: class 4 gives LineCpt,
  // which is 5, and class 5 gives LineFaultCode, which is 6. The range test below keeps other
  // classes out of the table.
  static const int map[] = {LineOther, LineHeader, LineAlarm, LineCeasing, LineCpt, LineFaultCode};
  int kind = parts.link ? parts.link->Classify(line) : 0;
  return kind >= PRINTOUT_HEADER && kind <= PRINTOUT_PLUS ? map[kind] : LineOther;
}

int TReceiveEngine::TargetType() const { return parts.link ? parts.link->TargetType() : 0; }

void TReceiveEngine::LinkRelease() {
  if (parts.link) parts.link->Release();
}

// ---------------------------------------------------------------- reading

int TReceiveEngine::Receive() {
  // Reads and assembles chunks until nothing more comes, and only then acts on a prompt, since
  // text that follows a candidate withdraws it. The result is 1 when this call took in data, and 0
  // when it did not.
  if (!(s.stateFlags & CHS_PORT_OPEN)) return 0;
  ++readCommands;
  if (PortOf(parts).PortState() == PORT_XMODEM) return View().ReceiveXModem();
  bool outputFocused = View().OutputHasFocus() != 0;
  // A chunk parked while the output pane had the focus goes first. Until the pane loses the focus
  // and can take output, nothing new is read, so the parked text in chunk is not overwritten. It
  // was translated before parking and goes straight to line assembly.
  if (chunkLength > 0) {
    if (outputFocused || !View().OutputCanTake()) return 0;
    int length = chunkLength;
    chunkLength = 0;
    AssembleLines(chunk, length);
    TakeLoginQuestion();
    return 1;
  }
  int handled = 0;
  for (;;) {
    // The pane paints what it got before more is read; hidden text is
    // read all the same.
    if (s.hideCount <= 0 && !View().OutputCanTake()) {
      // The operator may answer a login question shown before the pane
      // has painted it.
      TakeLoginQuestion();
      return handled;
    }
    int got = 0;
    // A held chunk was posted to the DDE read item already.
    const bool again = !heldChunk.empty();
    // The held bytes are still raw, so they pass the room test again and are then translated just
    // once.
    if (again) {
      got = (int)heldChunk.size();
      memcpy(chunk, heldChunk.data(), (size_t)got);
      heldChunk.clear();
    } else if (Host().Dde().HoldsReception()) {
      break;
    } else if (readCounter >= TChannelState::ReadsPerCommand) {
      // got stays 0 here, which ends the loop: a steady stream gives way to the caller after
      // ReadsPerCommand reads, and the next call starts counting afresh.
      readCounter = 0;
    } else {
      got = parts.link ? parts.link->Read(chunk, TChannelState::ChunkSize) : 0;
      ++readCounter;
      // A failed read, or one that claims more than was asked, reads as
      // nothing.
      if (got <= 0 || got > TChannelState::ChunkSize) {
        got = 0;
        readCounter = 0;
      }
    }
    if (!got) break;
    // got can equal ChunkSize, so chunk needs one byte more than that.
    chunk[got] = 0;
    if (!again) Host().Dde().ReadItem(chunk, got);
    if (!Host().Automation().BuffersHaveRoom(got)) {
      heldChunk.assign(chunk, (size_t)got);
      TakeLoginQuestion();
      return handled;
    }
    Host().Automation().FeedReaders(chunk, got, 0);
    // More text has come, so what looked like a prompt was not the end of the output. The
    // candidates are withdrawn before assembly, which tests the longer partial line anew.
    if (s.promptState == 1) s.promptState = 0;
    if (s.setupPromptState == 1) s.setupPromptState = 0;
    passwordPromptState = 0;
    loginPromptState = 0;
    s.loginPrompt = 0;
    secondsCounter = 0;
    const unsigned char* table = s.currentReceive ? s.currentReceive : s.tables.receive;
    // The cast matters: a byte of 128 or more in a signed char would give a negative index.
    for (int i = 0; i < got; ++i) chunk[i] = (char)table[(unsigned char)chunk[i]];
    Host().Automation().FeedReaders(chunk, got, 1);
    handled = 1;
    if (outputFocused) {
      chunkLength = got;
      Host().ShowDataReceived(1);
      TakeLoginQuestion();
      return 1;
    }
    AssembleLines(chunk, got);
  }
  // The candidate outlived the reading, so it is a real prompt. State 2 marks it as taken up;
  // ProcessPartial() looks for a new one only from state 0 and with promptFoundFlag clear, which a
  // complete line restores.
  if (s.promptState == 1) {
    s.promptState = 2;
    s.promptFoundFlag = 1;
    DetailTrace("Receive(); ### Has found valid prompt: '%s'", s.promptText.c_str());
    View().SetHiddenInput(EndsWithAny(partial, TRG_LIST_PASSWORD));
    s.loginPrompt = IsLoginPrompt(partial);
    loginPromptState = 0;
    // ProcessPartial() stored the last two characters at most, so these comparisons cover the
    // whole text: an ETX or a line feed directly before "<" or ":".
    std::string tail = s.promptText;
    s.mmlPrompt = tail == "\x03<" || tail == "\x03:" || tail == "\n<" || tail == "\n:";
    s.localModePrompt = EndsWithText(tail.c_str(), (int)tail.size(), ">");
    if (s.localModePrompt && TargetType() == 7) {
      DetailTrace("Receive(); Has found AP local mode prompt: '%s'", s.promptText.c_str());
      s.fTrm &= ~TrmClosingDialogue;
    }
    const char* text = partial;
    for (const char* p = partial; *p; ++p)
      if (*p == '\r' || *p == '\n') text = p + 1;
    // Only what follows the last line break is passed on, so "\n<" becomes "<". The copy stays
    // valid even if partial is emptied while the prompt is handled.
    std::string found = text;
    PromptFound(found.c_str());
    s.promptText.clear();
  }
  TakeLoginQuestion();
  if (s.setupPromptState == 1) {
    s.setupPromptState = 0;
    if (parts.settings && parts.settings->link && parts.settings->link->switchOnText &&
        s.sendMode == TChannelState::ModeBuffered)
      Send().SetSendMode(TChannelState::ModeSetup);
  }
  // Reached only when the reading has run dry, not from the early returns above. A transmission
  // that waits for no prompt goes on from here; state 2 then keeps the next call from continuing
  // it again until a complete line sets the state back to 0.
  if (s.fTrm & TrmStartWhenQuiet) {
    s.fTrm &= ~TrmStartWhenQuiet;
    Transmit().AutoTransmit(0);
  } else if (s.transmissionState && s.promptState == 0 && !s.waitPrompt) {
    s.promptState = 2;
    Transmit().ContinueAtPrompt();
  }
  return handled;
}

// Acts at once on a prompt that already stands in the partial line, without reading and without
// the promptState steps of Receive().
void TReceiveEngine::CheckPendingPrompt() {
  int sub = 0;
  if (partialLength && IsPromptLine(partial, &sub)) PromptFound(partial);
}

// --------------------------------------------------------- line assembly

void TReceiveEngine::ResetAssembly() {
  // Besides the partial line, this discards a parked chunk and a held one, so unread text is lost
  // with it.
  partialLength = 0;
  partial[0] = 0;
  chunkLength = 0;
  heldChunk.clear();
  s.promptState = s.setupPromptState = 0;
  passwordPromptState = 0;
  loginPromptState = 0;
  s.loginPrompt = 0;
}

void TReceiveEngine::AssembleLines(const char* data, int length) {
  View().BeginShownLines();
  AssembleChunk(data, length);
  View().EndShownLines();
  // DeliverLine() only notes that the script wants to be asked; the question waits until the whole
  // chunk is through. The note is cleared before the call, so one made during it is kept.
  // FeedVt100() can come back into this method, so the shown-lines bracket may nest.
  if (!scriptAsked) return;
  scriptAsked = 0;
  if (Host().Script().ReceiveCheck()) {
    s.fTrm |= TrmWaitPrmpt;
    Transmit().AutoTransmit(0);
  }
}

void TReceiveEngine::AssembleChunk(const char* data, int length) {
  if (!data || length <= 0) return;
  if (View().Vt100Mode()) {
    // In this mode partial holds the unfinished sequence of the last chunk, which has to be joined
    // to the new text before the screen sees it.
    std::string text(partial, partialLength);
    text.append(data, length);
    partialLength = 0;
    partial[0] = 0;
    FeedVt100(text);
    return;
  }
  if (TargetType() == 12 && s.sendMode == TChannelState::ModeTty) {
    std::string rest(partial, partialLength);
    rest.append(data, length);
    View().TerminalOutput(rest);
    // What is left waits in the partial line, within its size.
    if ((int)rest.size() > TChannelState::LineSize) rest.clear();
    memcpy(partial, rest.data(), rest.size());
    partialLength = (int)rest.size();
    partial[partialLength] = 0;
    return;
  }
  int type = TargetType();
  int releaseChar = parts.link ? parts.link->ReleaseCharacter() : -1;
  int pos = 0;
  while (pos < length) {
    // Only a carriage return ends a line. "AB\r\nCD" gives the segment "AB" with a line break,
    // then "\nCD" without one; ProcessPartial() drops the line feed.
    int end = pos;
    while (end < length && data[end] != '\r') ++end;
    bool lineBreak = end < length;
    // Markers of diverted printouts and the release character act once,
    // as they arrive.
    std::string segment;
    for (int i = pos; i < end; ++i) {
      unsigned char c = (unsigned char)data[i];
      // Done on the new bytes because ProcessPartial() goes through the whole partial line again
      // each time it grows. The release takes effect with the next complete line. Bytes 5 and 6
      // are cut from the text for every target, though only types 7 and 9 report them.
      if (releaseChar >= 0 && c == (unsigned char)releaseChar) released = 1;
      if (c == 5 || c == 6) {
        if (type == 7 || type == 9) {
          if (c == 5)
            DetailTrace("Diverging printout BEGIN, lineBreak=%i", lineBreak ? 1 : 0);
          else
            DetailTrace("Diverging printout SEPARATOR, lineBreak=%i", lineBreak ? 1 : 0);
          diverting.PrintoutMarker(c == 5);
        }
        continue;
      }
      segment += (char)c;
    }
    pos = lineBreak ? end + 1 : end;

    size_t used = 0;
    // Feeds the segment in pieces that fit. With 10 places free and 25 characters to add, the
    // first pass takes 10 and leaves 15; ProcessPartial() makes room by delivering a line. The
    // line end is passed on only with the last piece.
    for (int guard = 0; guard < 64; ++guard) {
      size_t room = (size_t)(TChannelState::LineSize - partialLength);
      size_t take = segment.size() - used < room ? segment.size() - used : room;
      memcpy(partial + partialLength, segment.data() + used, take);
      partialLength += (int)take;
      partial[partialLength] = 0;
      used += take;
      bool more = used < segment.size();
      int before = partialLength;
      // A VT100 screen that starts inside the partial line needs all the text behind it, including
      // the carriage return at data + end. It holds for this one call and is cleared right after.
      following.assign(segment, used, std::string::npos);
      if (lineBreak) following.append(data + end, length - end);
      ProcessPartial(lineBreak && !more, more);
      following.clear();
      if (!vt100Rest.empty()) {
        // The screen takes the rest of the chunk.
        std::string text;
        // Emptied before the screen is fed, because FeedVt100() can lead back to ProcessPartial(),
        // which takes a filled vt100Rest for a new screen start. The return is needed too:
        // vt100Rest already includes the rest of the chunk, and going on would read it twice.
        text.swap(vt100Rest);
        FeedVt100(text);
        return;
      }
      if (!more) break;
      // A full line that nothing could shorten is given up whole.
      if (partialLength == before && partialLength >= TChannelState::LineSize) ResetAssembly();
    }
  }
}

void TReceiveEngine::FeedVt100(std::string& text) {
  if (!View().Vt100Output(text)) {
    Send().SetSendMode(TChannelState::ModeSetup);
    // What came after the screen's end is read as lines now, not only
    // when more arrives.
    std::string rest;
    rest.swap(text);
    if (!rest.empty()) AssembleLines(rest.data(), (int)rest.size());
    return;
  }
  // An unfinished sequence waits for the next chunk, within the line's size.
  if ((int)text.size() > TChannelState::LineSize) text.erase(0, text.size() - TChannelState::LineSize);
  // Cutting at the front above keeps the newest characters, so the text and its terminator fit
  // into LineSize + 1 bytes.
  memcpy(partial, text.data(), text.size());
  partialLength = (int)text.size();
  partial[partialLength] = 0;
}

// Builds the readable line in out from the raw partial line, starting over on each call. The raw
// text stays until the line is complete, so a backspace or escape sequence that arrives later
// still acts on the earlier characters. full says that more input waits for room.
void TReceiveEngine::ProcessPartial(bool lineEnd, bool full) {
  const ChannelAppearanceSettings* appearance = parts.settings ? parts.settings->appearance : nullptr;
  int sub = 0;
  // Only a candidate is noted here; Receive() decides once nothing follows. For "ABC\n<"
  // promptText becomes "\n<", the two characters that the MML test there compares.
  if (!s.promptFoundFlag && s.promptState == 0 && IsPromptLine(partial, &sub)) {
    s.promptState = 1;
    DetailTrace("Receive(); ### Just detected Target prompt: '%s'", partial);
    s.promptText = partialLength >= 2 ? std::string(partial + partialLength - 2) : std::string(partial);
    s.subCommand = sub;
    if (!s.subCommand) s.fTrm &= ~TrmSubModeEnded;
  }
  if (s.setupPromptState == 0 && parts.settings && parts.settings->link && parts.settings->link->switchOnText) {
    const char* setup = PortOf(parts).SetupPromptText();
    if (setup && *setup && EndsWithText(partial, partialLength, setup)) {
      s.setupPromptState = 1;
      s.subCommand = 0;
      DetailTrace("Receive(); ### Just detected Setup prompt: '%s'", partial);
    }
  }
  // A password prompt counts once nothing follows it; a prompt of the
  // target tells the input pane itself when it is found.
  if (s.promptState != 1 && EndsWithAny(partial, TRG_LIST_PASSWORD))
    passwordPromptState = 1;
  else
    passwordPromptState = 0;
  loginPromptState = s.promptState != 1 && IsLoginPrompt(partial) ? 1 : 0;
  if (s.firstLineAfterCommand) {
    lastCommandCopy = s.lastCommand;
    s.firstLineAfterCommand = 0;
  }

  const int LineSize = TChannelState::LineSize;
  // A preference outside its range falls back to LineSize. As out has LineSize + 1 bytes,
  // QV_LINESIZE_MAX must not exceed LineSize.
  int maxLength = ProgramPreferences.iLineSize;
  if (maxLength < QV_LINESIZE_MIN || maxLength > QV_LINESIZE_MAX) maxLength = LineSize;
  char out[LineSize + 1];
  int n = 0;
  int i = 0;
  bool escapes = false;
  for (; i < partialLength && n < maxLength; ++i) {
    unsigned char c = (unsigned char)partial[i];
    // The next character overwrites the one stepped back over: "AB", backspace, "C" gives "AC". At
    // the start of the line it has no effect.
    if (c == 8) {
      if (n > 0) --n;
    } else if (c == '\t') {
      // Blanks run to the next multiple of 8: from column 3 to 8 they are five, and from column 8
      // a full eight. The length limit cuts them short.
      int stop = (n / 8 + 1) * 8;
      while (n < stop && n < maxLength) out[n++] = ' ';
    } else if (c == 27) {
      std::string rest(partial + i, partialLength - i);
      rest += following;
      // The view decides whether this escape starts a screen. If so, everything from the escape on
      // belongs to the screen, and what stands before it ends as a line below.
      if (View().StartVt100(rest.data(), (int)rest.size())) {
        vt100Rest.swap(rest);
        break;
      }
      int effect = 0;
      int taken = SkipEscapeSequence(partial + i, partialLength - i, &effect);
      if (!taken) {
        // Cut: the sequence waits for the next chunk, unless the line ends.
        if (!lineEnd && !full) break;
        i = partialLength;
        break;
      }
      // The loop condition guarantees room for this blank. The step over the sequence is one less
      // than its length, because the loop adds one itself.
      if (effect == 'C') out[n++] = ' ';
      if (effect == 'D' && n > 0) --n;
      escapes = true;
      i += taken - 1;
    } else if (c == '\n') {
      // The line feed after a carriage return.
    } else if (c < 32 && appearance && appearance->hideControlChars) {
    } else {
      out[n++] = (char)c;
    }
  }
  out[n] = 0;
  if (!vt100Rest.empty()) {
    // The line ends before the screen's text.
    partialLength = 0;
    partial[0] = 0;
    if (n > 0 || partialShown) DeliverLine(out, 1);
    Send().SetSendMode(TChannelState::ModeTty);
    return;
  }
  // Tells an escape sequence still waiting for its end from a stop at the length limit; only the
  // latter completes the line. With maxLength at 80 and 100 plain characters, i stops at 80, so 80
  // are delivered and 20 move to the front of partial.
  bool cutAtEscape = i < partialLength && partial[i] == 27 && n < maxLength;
  bool complete = lineEnd || (i < partialLength && !cutAtEscape) || (full && partialLength >= LineSize);
  // Escape sequences can hide a prompt from the test on the raw text, so the cleaned line gets a
  // second try.
  if (escapes && !s.promptFoundFlag && s.promptState == 0 && IsPromptLine(out, &sub)) {
    s.promptState = 1;
    s.promptText = n >= 2 ? std::string(out + n - 2) : std::string(out);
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
  // The rest moves up before delivery, because WriteLine() may take partial as a prefix and must
  // not find the line being delivered there.
  memmove(partial, partial + partialLength - rest, rest);
  partialLength = rest;
  partial[partialLength] = 0;
  DeliverLine(out, 1);
}

void TReceiveEngine::DeliverLine(const char* line, int complete) {
  // Kept now, since a complete line resets promptState below while the script hook at the end
  // still needs to know.
  const int prompt = s.promptState == 1;
  unsigned type = 0;
  bool lost = false, markedByLine = false;
  if (complete) {
    type = (unsigned)LineTypeOf(line);
    // Puts both translation tables back to the channel's defaults. The current chunk is translated
    // already, so this takes effect from the next one.
    if (MatchWordList(line, 13)) {
      s.currentSend = s.tables.send;
      s.currentReceive = s.tables.receive;
    }
    if (!s.promptFoundFlag && (s.fTrm & TrmAutoConfirm)) {
      // With this capability the word list's answer is replaced by a comparison of the line with
      // the last command. The confirmation itself is sent in PromptFound(), when TrmConfirmDue
      // meets a prompt.
      bool request = MatchWordList(line, TRG_LIST_CONFIRM_QUESTIONS) != nullptr;
      if (parts.link && (parts.link->Capabilities() & 0x40000) != 0) {
        request = EchoAddsAtMostOne(line, s.lastCommand.c_str());
      }
      if (request) {
        s.fTrm |= TrmConfirmDue;
        s.fTrm &= ~TrmAutoConfirm;
      }
    }
    s.promptState = s.setupPromptState = 0;
    passwordPromptState = 0;
    loginPromptState = 0;
    s.loginPrompt = 0;
    Host().PluginLink().ScriptLine(line);
    if (MatchWordList(line, TRG_LIST_SESSION_END)) released = 1;
    // Lines that do not begin a reply by themselves. promptFoundFlag is still set for the first
    // complete line after a prompt, so it must be read before it is cleared further down.
    bool noise =
        s.promptFoundFlag || type == LineHeader || type == LineFaultCode || IsBlankLine(line) || strchr(line, ';');
    bool ordered = false, executed = false;
    if (s.stateFlags & CHS_ERROR_PAUSE) {
      if (type != LineHeader) {
        int lineCode = 0;
        if (parts.link) parts.link->FaultCode(line, &lineCode);
        // The first code other than zero wins; later lines of the same reply do not replace it.
        if (!s.faultCode) s.faultCode = lineCode;
        Host().DocLink().ErrorReplyLine(line, lineCode);
        bool busy = MatchWordList(line, TRG_LIST_BUSY) != nullptr;
        if (busy) s.replyMark |= ReplyBusy;
        if ((s.stateFlags & CHS_FAULT_LOOKUP) && s.faultCode) Transmit().ErrorDetected(line, 4);
        if (busy && s.traffic.autoRetry) BusyRetry();
      }
    } else {
      s.faultCode = 0;
      bool errorFound = false;
      // The first list that matches decides, so a line that is both rejected and ordered counts as
      // rejected.
      if (const char* cause = MatchWordList(line, TRG_LIST_REJECTED)) {
        Transmit().RaiseError(cause, 4);
        errorFound = true;
      } else if (MatchWordList(line, TRG_LIST_ORDERED)) {
        ordered = true;
        s.fTrm |= TrmOrdered;
        // The order was accepted, so the release now waits for the next prompt, where
        // PromptFound() carries it out.
        if (s.fTrm & TrmReleaseArmed) {
          s.fTrm &= ~TrmReleaseArmed;
          s.fTrm |= TrmReleaseAtPrompt;
        }
        markedByLine = MarkReply(type) != 0;
        s.replyMark |= ReplyOrdered;
      } else if (MatchWordList(line, TRG_LIST_EXECUTED) && !(s.fTrm & TrmReleaseAtPrompt)) {
        executed = true;
        // MarkReply() rebuilds replyMark and would drop this bit, so it is added afterwards.
        markedByLine = MarkReply(type) != 0;
        s.replyMark |= ReplyExecuted;
      } else if (MatchWordList(line, TRG_LIST_PRINTOUT_END)) {  // the terminal's connection-lost texts
        lost = true;
      }
      if ((s.fTrm & TrmReconnectArmed) && (lost || type == LineAlarm || type == LineCeasing || type == LineCpt))
        ConnectionLostCheck(lost ? LineOther : (int)type);
      if (s.subCommand && (s.fTrm & TrmOrdered) && !ordered && !noise &&
          (s.lastCommand.compare(0, 5, "MCLOC") == 0 || s.lastCommand.compare(0, 5, "APLOC") == 0))
        s.fTrm &= ~TrmClosingDialogue;
      if (!markedByLine && !(s.fTrm & TrmClosingDialogue) && !noise) {
        markedByLine = MarkReply(type) != 0;
        if (markedByLine && errorFound) s.replyMark |= ReplyError;
      }
      if (s.traffic.autoRetry && (s.fTrm & TrmBusyRetry) && (ordered || executed)) {
        s.fTrm &= ~TrmBusyRetry;
        busyDelay = 0;
      }
    }
    s.promptFoundFlag = 0;
    if (released) {
      s.promptState = 0;
      s.subCommand = 0;
      PortOf(parts).SetPortState(PORT_RELEASED);
      PortOf(parts).UpdatePortStateDisplay();
    }
    if (markedByLine) View().ReplyBoundary();
  }
  if (s.promptState == 1)
    diverting.PromptLine(line);
  else
    diverting.Line(line, type, complete);
  DetailTrace("ReceiveLog(); LineType=0x%x, s='%s'", type, line);
  WriteLine(line, type, complete, 0);
  // A text waited for may appear in a partial line as well. An empty one means the next prompt and
  // is met in PromptFound().
  if (const char* wait = View().MacroWaitText())
    if (*wait && strstr(line, wait)) View().MacroWaitMet();
  // The reply ends only after the line has been written, so the boundary falls behind its last
  // line.
  if (complete && (lost || released)) {
    released = 0;
    ReplyDone();
  }
  // The script hears the prompt and the lines the channel waits for, and
  // while a transmission runs every complete line: its receive actions
  // and its pool of the reply's lines need them.
  const int awaited = complete ? Send().CheckWaitTexts(line) : 0;
  const int transmitting = complete && s.transmissionState != 0;
  if ((prompt || awaited || transmitting) && Host().Script().ReceiveHook(line, prompt)) scriptAsked = 1;
  if (complete) Transmit().CheckReceiveBreakpoint(line);
}

// An alarm, ceasing or CPT line makes the next connection-lost text count for nothing, once. After
// an alarm, the first such text only clears TrmIgnoreLost; the second reconnects, at once or after
// the delay.
void TReceiveEngine::ConnectionLostCheck(int lineType) {
  if (lineType == LineAlarm || lineType == LineCeasing || lineType == LineCpt) {
    s.fTrm |= TrmIgnoreLost;
    return;
  }
  if (s.fTrm & TrmIgnoreLost) {
    s.fTrm &= ~TrmIgnoreLost;
  } else if (s.fTrm & TrmReconnectDelay) {
    Send().StartDelay(s.traffic.waitConnect);
  } else {
    Send().ConnectTerminal(1, 512);
    s.fTrm |= TrmReconnecting;
  }
}

// The delay doubles with each busy reply: 1, 2, 4 and so on up to 128, which makes eight tries;
// the ninth raises the error. An ordered or executed reply sets it back to 0 in DeliverLine().
void TReceiveEngine::BusyRetry() {
  if (!s.transmissionState) return;
  if (busyDelay < 128) {
    s.stateFlags &= ~(unsigned)CHS_ERROR_PAUSE;
    s.fTrm |= TrmBusyRetry;
    busyDelay = busyDelay ? busyDelay * 2 : 1;
    Send().StartDelay(busyDelay);
  } else {
    Transmit().RaiseError("Function busy", 0);
  }
}

// ---------------------------------------------------------------- replies

int TReceiveEngine::MarkReply(int lineType) {
  // Begins a reply once, and only when one is awaited. An alarm that arrives first is marked as a
  // reply of its own, and savedMark keeps the bits of the command: with ReplyOrdered set, the
  // alarm gets ReplyAlarm, and the next ordinary reply gets ReplyOrdered back.
  if ((s.replyMark & ReplyBegun) || !(s.replyMark & ReplyAwaited)) return 0;
  unsigned kind;
  if (lineType == LineAlarm || lineType == LineCeasing || lineType == LineCpt) {
    kind = lineType == LineAlarm ? ReplyAlarm : lineType == LineCeasing ? ReplyCeasing : ReplyCpt;
    if (!s.savedMark) s.savedMark = s.replyMark & (ReplyBusy | ReplyOrdered | ReplyConfirmed);
  } else if (s.savedMark) {
    kind = s.savedMark;
    s.savedMark = 0;
  } else {
    kind = s.replyMark & (ReplyOrdered | ReplyConfirmed);
  }
  s.replyMark = kind | ReplyBegun;
  s.faultCode = 0;
  return 1;
}

int TReceiveEngine::ReplyDone() {
  int result = 0;
  if (s.replyMark & ReplyBegun) {
    if (s.faultCode) s.replyMark |= ReplyFaultCode;
    Host().Automation().ReplyStatus(s.replyMark);
    s.faultCode = 0;
    // After a printout of its own kind the command's reply is still to come, so the channel goes
    // on awaiting it; otherwise the reply is settled.
    s.replyMark = (s.replyMark & ReplyPrintoutKinds) ? (unsigned)ReplyAwaited : 0u;
    result = 1;
  }
  View().ReplyBoundary();
  return result;
}

// Ends the reply, reports the prompt and then does one thing with it, by rank: release, confirm,
// enter the sub-command mode again, and last the queue or the transmission.
void TReceiveEngine::PromptFound(const char* prompt) {
  diverting.Prompt();
  // Ending the reply clears its fault code; the plug-ins told of a failed
  // reply below still get it.
  const int replyFault = s.faultCode;
  // These flags mean that the channel still has steps of its own to take, so the reply is not
  // over. Marking comes first, so that an awaited reply without a line of its own is reported too.
  if (!(s.fTrm & (TrmConfirmDue | TrmReleaseAtPrompt | TrmReconnecting | TrmSubModeEnded | TrmReenterSubMode))) {
    MarkReply(LineOther);
    ReplyDone();
  }
  if (prompt && *prompt && parts.host) parts.host->NotifyPlugins(28, (unsigned)(DWORD_PTR)prompt);
  Host().Dde().EventItem("Prompt found");
  PortOf(parts).SetPortState(PORT_CONNECTED);
  PortOf(parts).UpdatePortStateDisplay();
  // CHS_PLUGINS_TOLD keeps later prompts from reporting the same error again.
  if (!s.errorCause.empty() && !(s.stateFlags & CHS_PLUGINS_TOLD)) {
    s.stateFlags |= CHS_PLUGINS_TOLD;
    Host().PluginLink().FailedReply(s.errorCause.c_str(), s.lastCommand.c_str(), replyFault);
  }
  if (s.sendMode == TChannelState::ModeSetup && !s.subCommand) Send().SetSendMode(TChannelState::ModeBuffered);
  if (const char* wait = View().MacroWaitText())
    if (!*wait) View().MacroWaitMet();
  // TrmReconnecting has to last until here, because the test for ending the reply reads it.
  s.fTrm &= ~(TrmOrdered | TrmReconnectEveryMinute | TrmReconnecting);
  if (s.fTrm & TrmReleaseDeferred) {
    s.fTrm &= ~TrmReleaseDeferred;
    LinkRelease();
  }
  if (s.fTrm & TrmReleaseAtPrompt) {
    const auto& end = LinkStrings(TRG_LIST_DIALOGUE_END);
    // TrmReleaseAtPrompt is left set, so the prompt that answers the end command comes back to
    // this branch. If that is still a sub-command prompt, TrmSubModeEnded shows that the attempt
    // failed, and the error is raised instead of sending again.
    if (s.subCommand && s.traffic.autoEndSubMode && !end.empty()) {
      if (!(s.fTrm & TrmSubModeEnded)) {
        Send().SendLine(end[0].c_str(), SendKindAtPrompt, 0, 1);
        s.fTrm |= TrmSubModeEnded;
        if (s.traffic.autoEnterSubMode) s.fTrm |= TrmReenterSubMode;
      } else {
        Transmit().RaiseError("Cannot end sub-command mode", 0);
        s.fTrm &= ~TrmClosingDialogue;
        if (s.traffic.pauseError) return;
      }
    } else if (s.traffic.pauseError && (s.stateFlags & CHS_ERROR_DUE)) {
      Transmit().TakeErrorPause();
    } else {
      s.fTrm &= ~TrmClosingDialogue;
      LinkRelease();
      if (s.traffic.autoConnect) {
        // Only armed here: ConnectionLostCheck() reconnects when the connection-lost text arrives.
        s.fTrm |= TrmReconnectArmed;
        if (s.traffic.waitConnect) s.fTrm |= TrmReconnectDelay;
      } else if (s.traffic.waitConnect) {
        Send().StartDelay(s.traffic.waitConnect);
      }
    }
  } else if (s.fTrm & TrmConfirmDue) {
    s.fTrm &= ~TrmConfirmDue;
    const auto& confirm = LinkStrings(TRG_LIST_CONFIRM_REPLIES);
    if (!confirm.empty()) {
      Send().SendLine(confirm[0].c_str(), SendKindAtPrompt, 0, 1);
      s.replyMark |= ReplyConfirmed;
    }
  } else if (s.fTrm & TrmReenterSubMode) {
    s.fTrm &= ~TrmReenterSubMode;
    // Without ReplyAwaited, MarkReply() begins no reply for the command that only restores the
    // mode.
    s.replyMark &= ~ReplyAwaited;
    std::string again = s.lastEntered;
    Send().SendLine(again.c_str(), SendKindAtPrompt, 0, 1);
  } else if (!(s.fTrm & TrmWaitNextPrompt) || (s.fTrm & (TrmReconnectArmed | TrmReconnectDelay))) {
    if (!(s.fTrm & TrmHoldQueue)) {
      if (Send().QueuedCount())
        Send().SendNextQueued();
      else
        Host().Automation().SendingIdle();
    }
  } else {
    // Cleared first, so that a new wait set while the transmission continues is not wiped out.
    s.fTrm &= ~TrmWaitNextPrompt;
    Transmit().ContinueAtPrompt();
    // A paused transmission leaves the prompt to what was queued meanwhile.
    if ((s.fTrm & TrmPaused) && !(s.fTrm & TrmHoldQueue) && Send().QueuedCount()) Send().SendNextQueued();
  }
}

// ---------------------------------------------------------- the line path

int TReceiveEngine::WriteLine(const char* line, unsigned flags, int complete, int local) {
  const ChannelAppearanceSettings* appearance = parts.settings ? parts.settings->appearance : nullptr;
  if (!line) line = "";
  prefixLine.clear();
  // Flag 0x20 takes the unfinished input off the partial line, without its leading blanks, to go
  // to the log with this line.
  if ((flags & 0x20) && partialLength) {
    const char* p = partial;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) prefixLine = std::string(p) + "\n";
    partialLength = 0;
    partial[0] = 0;
  }
  unsigned type = flags & 0x0f;
  int filterHeaders = appearance ? appearance->filterHeaders : 0;
  bool drop = false;
  if (complete && type == LineHeader) {
    if (appearance && appearance->titleSource == 3) View().UpdateNameFromHeader(line);
    drop = filterHeaders != 0;
  }
  // The driver classifies complete lines only, so a growing header is recognised by how it starts.
  // A complete line goes by its type instead.
  if (!complete && filterHeaders) {
    const char* p = line;
    while (*p == ' ') ++p;
    drop = !strncmp(p, "WO ", 3) || !strncmp(p, "EX-", 3) || !strncmp(p, "SB-", 3);
  }
  if (drop) {
    // Its start may be on show already.
    if (partialShown) View().DropPartialLine();
    partialShown = 0;
    return 0;
  }
  if (s.hideCount <= 0) {
    // The pane may add colour bits, so it gets a copy and flags stays as it was for the log.
    // Hidden lines skip the pane but still reach the printer and the logs.
    unsigned shown = flags;
    View().Line(line, shown, complete);
    // A partial line on show is replaced as it grows.
    partialShown = complete ? 0 : 1;
  }
  (void)local;
  if (!complete) return 1;
  if (!Host().EchoPrinter().PrintLine(parts.number, line)) EchoRefused(parts, line);
  // A running job's log takes the line whether or not the channel logs.
  Host().Scheduler().JobLogLine(line);
  if (!parts.logs || !parts.logs->Writing()) return 1;
  const ChannelLoggingOptions* extra = parts.settings ? parts.settings->extra : nullptr;
  int node = extra && extra->nodePrefix ? View().GetNode() - 1 : -1;
  parts.logs->WriteLine(line, prefixLine.empty() ? std::string() : prefixLine.substr(0, prefixLine.size() - 1),
                        node, (flags & 0x40) != 0);
  Host().Dde().OutputLine(line);
  Host().Automation().LineReceived(line);
  return 1;
}

// Goes straight to WriteLine() and past DeliverLine(), so a message of the channel's own cannot
// begin a reply, change the prompt state or reach the diverting machine.
void TReceiveEngine::ShowMessage(const char* text, unsigned flags) { WriteLine(text, flags, 1, 1); }

void TReceiveEngine::WriteLocalLine(const char* text) {
  TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_DETAILED, "#%d: %s", parts.number, text);
  ShowMessage(text);
}

int TReceiveEngine::IsPrintoutHeaderLine(const char* line) { return LineTypeOf(line) == LineHeader; }

void TReceiveEngine::CommandSent(const char* word) { diverting.CommandSent(word); }
