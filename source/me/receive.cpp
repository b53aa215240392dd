// Received data: the poll of the target, line assembly, prompt detection,
// the classification of lines and where printouts begin and end, and the
// next step of the command dialogue at each confirmed prompt.
#include <ctype.h>
#include <string.h>

#include "mmlint.h"
#include "mmltext.h"
#include "protocol.h"
#include "textutil.h"

namespace {

const char kHeaderPattern[] = "*TIME ?????? ???? *";

bool HasLetterOrDigit(const char* text, int length) {
  for (int i = 0; i < length; ++i)
    if (isalnum((unsigned char)text[i])) return true;
  return false;
}

// The checks of a piece from what its builder saw, or from the text when a
// backspace left that unknown. Characters above 127 are the library's to
// class.
bool PieceHasLetterOrDigit(const char* piece, int length, unsigned facts, bool exact) {
  if (!exact) return HasLetterOrDigit(piece, length);
  if (facts & TLineBuilder::FACT_ASCII_LETTER_OR_DIGIT) return true;
  return (facts & TLineBuilder::FACT_HIGH) && HasLetterOrDigit(piece, length);
}

// Line types from the target's printout rules.
int Classify(int rule) {
  switch (rule) {
    case 1: return MML_LINE_HEADER;
    case 2: return MML_LINE_ALARM;
    case 3: return MML_LINE_CEASING;
    case 4: return MML_LINE_CPT;
    case 5: return MML_LINE_PLUS;
    case 6: return MML_LINE_OTHER;
  }
  return MML_LINE_ORDINARY;
}

}  // namespace

// ------------------------------------------------------------ helpers

const char* CopyStrAdvance(char* destination, const char* source) {
  while ((*destination++ = *source++) != 0) {
  }
  return source;
}

bool TChannel::IsConfirmReply(const char* line, const char* list) {
  return line && FindListTextUpper(line, (int)strlen(line), list, BLANKS_SPACES_AND_TABS) != 0;
}

bool TChannel::EchoesLastCommand(const char* line, int length) const {
  return EchoLacksAtMostOne(line, (size_t)length, sender.TrimmedCommand(), sender.TrimmedCommandLength());
}

bool TChannel::IgnoreLine(const char* piece, int type, unsigned facts, bool exact) const {
  if (prompt.JustFound() || type == MML_LINE_HEADER || type == MML_LINE_PLUS) return true;
  // A piece holds no control characters: blank is spaces only.
  if (exact) return !(facts & TLineBuilder::FACT_NOT_BLANK) || (facts & TLineBuilder::FACT_SEMICOLON);
  return IsBlankLine(piece) || strchr(piece, ';') != 0;
}

bool TChannel::InReleasedState() const {
  DWORD state = PortState();
  return state == PORT_CONNECTING || state == PORT_RELEASED;
}

// ------------------------------------------------------------ poll

void TChannel::Poll() {
  if (XModemPoll()) return;
  if (!receiver.Empty()) {
    if (sinks.AllCanReceive()) ProcessChunk();
    return;
  }
  while (lowerState == LL_OPEN && WindowBound()) {
    if (!sinks.AllCanReceive()) return;
    if (!TargetReady()) return;
    // The read goes straight into the receive buffer, which is empty here.
    int count = TrgRead(receiver.ReadRoom(), TReceiver::RECEIVE_UNIT);
    if (count < 0) return;
    TargetInitRecord* record = InitRecord();
    if (!record) return;
    if (record->result == TRG_LOGIN_REFUSED) {
      record->result = TRG_DONE;
      lastError = MMLERR_LOGIN_REJECTED;
      WakeWaiter(WAIT_VERIFY);
    } else if (record->result != TRG_DONE) {
      record->result = TRG_DONE;
      return;
    }
    if (count > TReceiver::RECEIVE_UNIT) count = TReceiver::RECEIVE_UNIT;
    ReportPortState();
    if (count == 0) {
      // A prompt stands when nothing follows it: the reads that drain the
      // socket run as its data comes, so an empty read means nothing more
      // has come, and the printout ends at once rather than a tick later.
      if (prompt.Confirm()) {
        MmlTrace("[%d] --------- Found prompt. Port state=%s", sequence, PortStateName(PortState()));
        PromptFound();
      }
      return;
    }
    prompt.TextFollows();
    receiver.Received(count);
    if (!sinks.AllCanReceive()) return;
    ProcessChunk();
  }
}

void TChannel::ProcessChunk() {
  MmlTrace("[%d] ------- Received: '%s'", sequence, receiver.Chunk());
  // The alarm channel's text goes to the sinks as it came, in pieces no
  // longer than a line, as a sink keeps them.
  if (mode14 && CAMode(handle, PROTOCOL_MODE_ALARM_CHANNEL, PROTOCOL_MODE_QUERY)) {
    const char* text = receiver.Chunk();
    int length = receiver.ChunkLength();
    for (int at = 0; at < length && WindowBound(); at += MML_LINE_SIZE - 1) {
      int n = length - at < MML_LINE_SIZE - 1 ? length - at : MML_LINE_SIZE - 1;
      char piece[MML_LINE_SIZE];
      memcpy(piece, text + at, (size_t)n);
      piece[n] = 0;
      sinks.Line(piece, MML_LINE_OTHER, 0, n);
    }
    receiver.ChunkDone();
    return;
  }
  TLineBuilder& line = receiver.Line();
  const char* text = receiver.Chunk();
  const char* end = text + receiver.ChunkLength();
  while (text < end && WindowBound()) {
    prompt.TextArrives();
    // Append to the line being assembled, which is cut into pieces of 255
    // counted characters; the builder stops at the return that ends it.
    bool crEnded = false;
    while (true) {
      // Asked once for the piece: its handling needs it too.
      const int releaseKey = ReleaseCharacter();
      const int mark = releaseKey < 32 ? releaseKey : -1;  // else looked for in the raw text
      text = line.Append(text, end, mark);
      crEnded = text < end && *text == '\r';
      bool cut = text < end && !crEnded;
      bool complete = cut || crEnded;

      // Step 3: the prompt at the end of the line.
      if (!prompt.Confirmed()) {
        int kind = 0;
        // The raw text is what the exchange sent; its prompt may hold
        // control characters the piece drops.
        if (receiver.EndsWithPrompt(line.raw, line.rawTextLength, &kind) ||
            (!line.PieceEndsRawText() && receiver.EndsWithPrompt(line.Piece(), line.pieceLength, &kind))) {
          prompt.Candidate(kind);
          MmlTrace("[%d] ------- Just found prompt='%s'", sequence, line.raw);
          if (kind == 0) sender.Clear(TF_END_DIALOGUE_AT_PROMPT);
        } else if (!prompt.SubPromptSeen()) {
          prompt.Remember(sender.LastCommand(), sender.CommandVersion());
        }
      }

      HandlePiece(complete, releaseKey);
      if (!WindowBound()) return;
      if (complete) line.Clear();
      if (!cut) break;
    }
    if (crEnded) ++text;
  }
  receiver.ChunkDone();
}

// Steps 5 to 12 for the line being assembled.
void TChannel::HandlePiece(bool complete) { HandlePiece(complete, ReleaseCharacter()); }

void TChannel::HandlePiece(bool complete, int releaseKey) {
  // A copy: the notifications below may reach code that resets the line.
  char piece[MML_LINE_SIZE];
  const TLineBuilder& line = receiver.Line();
  int length = line.pieceLength;
  CopyLineText(piece, line.Piece(), length + 1);
  const unsigned facts = line.facts;
  const bool exact = line.factsExact;
  bool marksRelease = releaseKey >= 0 && (releaseKey < 32 ? line.markSeen
                                                          : memchr(line.raw, releaseKey, (size_t)line.rawLength) != 0);

  int type = Classify(TrgIsPrintout(piece));
  bool released = InReleasedState();
  bool releasedHeader = type == MML_LINE_HEADER && released && WildcardMatch(piece, kHeaderPattern);
  // The awaited result of an ordered command is the command's printout,
  // not one the exchange started by itself.
  bool resultHeader = releasedHeader && AwaitsResultHeader();
  if (resultHeader)
    receiver.SetSpontaneous(false);
  else if (type == MML_LINE_ALARM || type == MML_LINE_CEASING || type == MML_LINE_CPT || type == MML_LINE_PLUS ||
           releasedHeader)
    receiver.SetSpontaneous(true);
  if (type == MML_LINE_ORDINARY && PieceHasLetterOrDigit(piece, length, facts, exact))
    receiver.NoteOrdinary(piece, length);

  bool closeAfter = false;
  if (complete) {
    const TReceiver::TListLine listLine = receiver.ListLine(piece, length);
    if (prompt.None() && sender.Has(TF_AUTO_CONFIRM) && EchoesLastCommand(piece, length)) {
      sender.Clear(TF_AUTO_CONFIRM);
      sender.Set(TF_ECHO_SEEN);
    }
    prompt.Clear();
    if (receiver.IsListText(TRG_LIST_SESSION_END, listLine)) marksRelease = true;
    // A spontaneous printout ends at its end text; while connected only one
    // that began as such, not a reply with an alarm inside.
    if (receiver.Spontaneous() && (released || spontaneousPrintout) &&
        receiver.IsListText(TRG_LIST_PRINTOUT_END, listLine)) {
      closeAfter = true;
      receiver.SetSpontaneous(false);
    }
    if (receiver.ErrorPending()) {
      bool busy = receiver.IsListText(TRG_LIST_BUSY, listLine);
      bool fault = false;
      if (busy) sinks.AddFlags(MML_PF_BUSY);
      if (busy && sender.Settings()->busyRetry) {
        BusyHandling();
      } else {
        int code = 0;
        if (TrgFaultCode(piece, &code)) {
          sinks.FaultCode(code);
          fault = true;
        }
      }
      if (!busy && !fault) StartSinkLog();
    } else {
      const char* rejected = receiver.ListTextOf(TRG_LIST_REJECTED, listLine);
      bool orderedText = false;
      if (rejected) {
        StartSinkLog();
        ReportError(rejected);
      } else if (sender.Has(TF_WATCH_ORDERED) && receiver.IsListText(TRG_LIST_ORDERED, listLine)) {
        orderedText = true;
        MmlTrace("[%d] ORDERED detected. InReleasedState=%i, PortState=%s", sequence, (int)released,
                 PortStateName(PortState()));
        sender.Set(TF_ORDERED_SEEN);
        sinks.AddFlags(MML_PF_ORDERED);
        if (prompt.Kind() == 1 && (sender.Settings()->orderedHandling & 2)) sender.Set(TF_END_DIALOGUE_AT_PROMPT);
        else sender.Set(TF_RELEASE_AFTER_ORDERED);
      } else if (receiver.IsListText(TRG_LIST_EXECUTED, listLine) && !sender.Has(TF_RELEASE_AFTER_ORDERED)) {
        StartSinkLog();
        sinks.AddFlags(MML_PF_EXECUTED);
      } else if (sender.Has(TF_AWAIT_RESULT)) {
        bool endText = receiver.IsListText(TRG_LIST_PRINTOUT_END, listLine);
        if (type == MML_LINE_ALARM || type == MML_LINE_CEASING || type == MML_LINE_CPT) {
          sender.Set(TF_SPONTANEOUS_OPEN);
        } else if (type == MML_LINE_ORDINARY && endText) {
          if (sender.Take(TF_SPONTANEOUS_OPEN)) {
            // The end closed a spontaneous printout, not the result.
          } else if (sender.Settings()->holdValue) {
            sender.SetHold(true);
          } else {
            Connect(0, 0, 0, true);
            sender.Set(TF_CONNECT_PENDING);
          }
        }
        if (endText) closeAfter = true;
      }
      const DWORD pendingRelease = TF_RELEASE_AFTER_ORDERED | TF_END_DIALOGUE_AT_PROMPT;
      if (sender.Has(TF_ORDERED_SEEN) && !orderedText && sender.Has(pendingRelease) && !IgnoreLine(piece, type, facts, exact)) {
        sender.Clear(pendingRelease);
        MmlTrace("[%d] Auto release is cancelled due to local mode. PortState=%s", sequence,
                 PortStateName(PortState()));
      }
      bool ignore = IgnoreLine(piece, type, facts, exact);
      if (MmlTraceOn())
        MmlTrace("[%d] StartSink? closesinklog=%i,IgnoreLine(%s)=%i, PortState=%s", sequence, (int)closeAfter, piece,
                 (int)ignore, PortStateName(PortState()));
      // The session-end text that acknowledges the release is not the
      // result the release awaits.
      bool releaseAnswer = marksRelease && sender.Has(TF_AWAIT_RESULT);
      if (!closeAfter && !sender.Has(pendingRelease) && !ignore && !releaseAnswer) StartSinkLog();
    }
    prompt.LineDone();
  }

  if (marksRelease) {
    MmlTrace("[%d] Released; Port state=%s", sequence, PortStateName(PortState()));
    prompt.Clear();
    if (!sender.Has(TF_AWAIT_RESULT)) CloseSinkLog();
    SetPortState(PORT_RELEASED);
    SourceEvent(SWP_RELEASEMARK, 0);
    ReportPortState();
  } else if (resultHeader && !closeAfter) {
    MmlTrace("[%d] The awaited result printout begins", sequence);
    StartSinkLog();
  } else if (type == MML_LINE_HEADER && !closeAfter && InReleasedState() && WildcardMatch(piece, kHeaderPattern)) {
    const char* last = receiver.LastOrdinary();
    int lastLength = (int)strlen(last);
    if (!receiver.IsListText(TRG_LIST_PRINTOUT_END, last, lastLength) && !receiver.EndsWithPrompt(last, lastLength, 0)) {
      MmlTrace("[%d] Calling CloseSinkLog due to end of printout without END", sequence);
      CloseSinkLog();
      if (PortState() == PORT_RELEASED) StartSinkLog();
    }
  }

  if (complete && type == MML_LINE_HEADER) memcpy(headerLine, piece, (size_t)length + 1);
  sinks.Line(piece, type, complete ? 1 : 0, length);
  if (closeAfter) CloseSinkLog();
}

// ------------------------------------------------------------ printouts

void TChannel::StartSinkLog() {
  MmlTrace("[%d] --- StartSinkLog()", sequence);
  if (!sinks.AnyToStart()) return;
  bool spontaneous = receiver.Spontaneous();
  if (!sinks.AnyOpen()) spontaneousPrintout = spontaneous;
  sinks.Start(spontaneous ? "" : sender.LastCommand(), spontaneous ? 1 : 0);
}

bool TChannel::AwaitsResultHeader() const {
  return sender.Has(TF_AWAIT_RESULT) && !sender.Has(TF_CONNECT_PENDING | TF_SPONTANEOUS_OPEN) && !sender.Held() &&
         !sinks.AnyOpen();
}

void TChannel::CloseSinkLog(bool portClosed) {
  MmlTrace("[%d] --- CloseSinkLog()", sequence);
  sinks.End(portClosed);
  // The spontaneous printout is over with it: the next printout is a
  // command's, with its header text. Released, a header closes one
  // printout and starts the next spontaneous one.
  spontaneousPrintout = false;
  if (!InReleasedState()) receiver.SetSpontaneous(false);
}

void TChannel::PromptFound() {
  const DWORD skipPrintout = TF_CONNECT_PENDING | TF_END_DIALOGUE_AT_PROMPT | TF_RELEASE_AFTER_ORDERED | TF_ECHO_SEEN;
  if (!sender.Has(skipPrintout)) {
    // The reply to the last command becomes a printout.
    StartSinkLog();
    CloseSinkLog();
  }
  // At the prompt no spontaneous printout goes on.
  receiver.SetSpontaneous(false);
  if (!portState.FirstPromptSeen()) {
    NotifyMaster(SWP_VERIFIED, 0);
    portState.FirstPrompt();
  }
  if (!WindowBound()) return;
  SetPortState(PORT_CONNECTED);
  MmlTrace("[%d] Port state changed to %s. Telling SWP_PROMPT", sequence, PortStateName(PortState()));
  SourceEvent(SWP_PROMPT, 0);
  ReportPortState();
  WakeWaiter(WAIT_VERIFY);
  sender.Clear(TF_CONNECT_PENDING | TF_ORDERED_SEEN);
  if (sender.Take(TF_RELEASE_AT_PROMPT)) Release(1);
  if (sender.Take(TF_RELEASE_AFTER_ORDERED)) {
    Release(1);
    if (sender.Settings()->afterRelease & 1) sender.Set(TF_AWAIT_RESULT);
    if (sender.Settings()->holdValue) {
      sender.Set(TF_HOLD_AFTER_RELEASE);
      if (!(sender.Settings()->afterRelease & 1)) sender.SetHold(true);
    }
  } else if (sender.Take(TF_END_DIALOGUE_AT_PROMPT)) {
    const char* endCommand = receiver.List(TRG_LIST_DIALOGUE_END);
    SendCommandLine(endCommand && *endCommand ? endCommand : "END;");
    sender.Set(TF_RELEASE_AFTER_ORDERED);
    if (sender.Settings()->afterRelease & 2) sender.Set(TF_REPEAT_COMMAND_AT_PROMPT);
  } else if (sender.Take(TF_ECHO_SEEN)) {
    // The exchange repeated the command and prompts again: it asks for a
    // confirmation.
    const char* replies = receiver.List(TRG_LIST_CONFIRM_REPLIES);
    if (replies && *replies) SendCommandLine(replies);
    sinks.AddFlags(MML_PF_CONFIRMED);
  } else if (sender.Has(TF_REPEAT_COMMAND_AT_PROMPT)) {
    char command[MML_LINE_SIZE];
    memcpy(command, prompt.Remembered(), sizeof command);
    SendCommandLine(command);
    sender.Clear(TF_REPEAT_COMMAND_AT_PROMPT);
  } else if (!sender.Has(TF_RESUME_AT_PROMPT) || sender.Has(TF_AWAIT_RESULT | TF_HOLD_AFTER_RELEASE)) {
    if (sender.HasQueued()) SendQueuedCommand();
    else SourceEvent(SWP_IDLE, 0);
  } else {
    sender.Clear(TF_RESUME_AT_PROMPT);
    if (!PauseCheck()) {
      if (!sender.Held() && sender.Has(TF_SEQUENCING)) NextLineStep(false);
    } else if (sender.HasQueued()) {
      SendQueuedCommand();
    }
  }
}
