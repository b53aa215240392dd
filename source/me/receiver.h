// Inside cmdcore: a channel's receiving side. `TPrompt` is the prompt
// detection: a prompt at the end of a line is a candidate; it stands when a
// read finds nothing behind it, and any text that follows takes it back.
// `TReceiver` holds the rest: the chunk read last, the line being
// assembled, the character sets, the target's string lists, and what the
// lines seen so far leave behind.
#pragma once

#include <windows.h>
#include <string.h>

#include "lines.h"

class TPrompt {
 public:
  enum { COMMAND_SIZE = 256 };

  TPrompt() : state(kNone), justFound(false), kind(0), subPromptSeen(false) { remembered[0] = 0; }

  // For an event that resets the channel; the remembered command stays.
  void Reset() {
    state = kNone;
    justFound = false;
    kind = 0;
    subPromptSeen = false;
  }
  bool Confirmed() const { return state == kConfirmed; }
  bool None() const { return state == kNone; }
  // A read found nothing behind the candidate: it stands. False when there
  // was none.
  bool Confirm() {
    if (state != kCandidate) return false;
    state = kConfirmed;
    justFound = true;
    return true;
  }
  // Text came behind the candidate.
  void TextFollows() {
    if (state == kCandidate) state = kNone;
  }
  // A line ends with a prompt of that kind (1: a sub-prompt).
  void Candidate(int promptKind) {
    state = kCandidate;
    kind = promptKind;
  }
  // A complete line, or the release mark: no prompt stands.
  void Clear() { state = kNone; }
  int Kind() const { return kind; }
  // The first complete line after the prompt has not come yet.
  bool JustFound() const { return justFound; }
  void LineDone() { justFound = false; }
  // Text arrives: after a sub-prompt, the command is no longer remembered.
  void TextArrives() {
    if (kind == 1) subPromptSeen = true;
  }
  bool SubPromptSeen() const { return subPromptSeen; }
  // The command to repeat at the prompt (of COMMAND_SIZE bytes).
  void Remember(const char* command) { memcpy(remembered, command, sizeof remembered); }
  const char* Remembered() const { return remembered; }

 private:
  enum { kNone = 0, kCandidate = 1, kConfirmed = 2 };
  int state;
  bool justFound;
  int kind;
  bool subPromptSeen;
  char remembered[COMMAND_SIZE];
};

class TReceiver {
 public:
  // The number of the last of the target's string lists.
  enum { LIST_COUNT = 16 };

  TReceiver();

  // A reset of the channel: the chunk, the line and the last ordinary line
  // are gone.
  void Reset();

  // --- the chunk read last, waiting to be processed
  bool Empty() const { return length == 0; }
  // A chunk read from the target (at most MML_LINE_SIZE - 1 bytes), in the
  // screen's character set.
  void Take(const char* chunk, int count);
  // Text handed back by a transfer, behind what waits already, cut to the
  // buffer.
  void Append(const unsigned char* text, int count);
  const char* Chunk() const { return buffer; }
  int ChunkLength() const { return length; }
  void ChunkDone() {
    buffer[0] = 0;
    length = 0;
  }

  // A character of a command, in the exchange's set.
  char ToExchange(char c) const { return (char)sendTable[(unsigned char)c]; }

  TLineBuilder& Line() { return line; }
  const TLineBuilder& Line() const { return line; }

  // The last ordinary line with a letter or a digit.
  void NoteOrdinary(const char* piece, int pieceLength);
  const char* LastOrdinary() const { return lastOrdinary; }

  // An error text came; it stays seen until a new command.
  void ErrorSeen() { errorState = kSeen; }
  void ClearError() { errorState = 0; }
  bool ErrorPending() const { return (errorState & kSeen) != 0; }
  // The seen error is handled now; false when there is none, or it was
  // handled before.
  bool HandleError();

  // A spontaneous printout runs.
  bool Spontaneous() const { return spontaneous; }
  void SetSpontaneous(bool on) { spontaneous = on; }

  // --- the target's string lists (1 to LIST_COUNT)
  void ClearLists();
  void SetList(int n, const char* texts);
  // Keys the lists for the line checks; after every change of them.
  void KeyLists();
  const char* List(int n) const { return n >= 1 && n <= LIST_COUNT ? lists[n] : 0; }
  // The line (of the given length) after its leading blanks is a text of
  // list n.
  const char* ListTextOf(int n, const char* text, int textLength) const;
  bool IsListText(int n, const char* text, int textLength) const { return ListTextOf(n, text, textLength) != 0; }
  // The line ends with a prompt (kind 0) or a sub-prompt (kind 1).
  bool EndsWithPrompt(const char* text, int textLength, int* kind) const;

 private:
  TReceiver(const TReceiver&) = delete;
  TReceiver& operator=(const TReceiver&) = delete;
  enum { kSeen = 1, kHandled = 2 };

  char buffer[MML_LINE_SIZE];
  int length;  // characters in the buffer; 0: empty
  TLineBuilder line;
  char lastOrdinary[MML_LINE_SIZE];
  DWORD errorState;
  bool spontaneous;
  const char* lists[LIST_COUNT + 1];
  TListKeys listKeys[LIST_COUNT + 1];
  // Commands go out in the OEM set the exchanges speak; what comes back is
  // shown in the ANSI set.
  unsigned char sendTable[256];
  unsigned char receiveTable[256];
  bool asciiUnchanged;  // receiveTable keeps every character below 128
};
