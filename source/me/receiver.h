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

  TPrompt() : state(kNone), justFound(false), kind(0), subPromptSeen(false), rememberedVersion(0) {
    remembered[0] = 0;
  }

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
  // The command to repeat at the prompt (of COMMAND_SIZE bytes), asked
  // for at every line: version tells a command already remembered (never
  // 0), which is not copied again.
  void Remember(const char* command, DWORD version) {
    if (version && version == rememberedVersion) return;
    memcpy(remembered, command, sizeof remembered);
    rememberedVersion = version;
  }
  const char* Remembered() const { return remembered; }

 private:
  enum { kNone = 0, kCandidate = 1, kConfirmed = 2 };
  int state;
  bool justFound;
  int kind;
  bool subPromptSeen;
  DWORD rememberedVersion;
  char remembered[COMMAND_SIZE];
};

class TReceiver {
 public:
  enum {
    // The number of the last of the target's string lists.
    LIST_COUNT = 16,
    // What one read from the target may bring. Each read is a call through
    // every layer below, whatever it brings: a large one serves many lines.
    RECEIVE_UNIT = 16384,
  };

  TReceiver();

  // A reset of the channel: the chunk, the line and the last ordinary line
  // are gone.
  void Reset();

  // --- the chunk read last, waiting to be processed
  bool Empty() const { return length == 0; }
  // Where a read from the target puts its text, RECEIVE_UNIT bytes; only
  // while the buffer is empty.
  char* ReadRoom() { return buffer; }
  // The read brought count bytes into the room: they become the chunk, in
  // the screen's character set.
  void Received(int count);
  // sse2: plain text looked at sixteen characters a step (where
  // ProcessorHasSse2), else eight.
  void Received(int count, bool sse2);
  // A chunk read from the target (at most RECEIVE_UNIT bytes), in the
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
  // A line as the list checks see it, measured once for all of them: after
  // its leading blanks, and whether any list may hold it at all.
  struct TListLine {
    const char* rest;
    int restLength;
    bool candidate;
  };
  TListLine ListLine(const char* text, int textLength) const;
  // The line (of the given length) after its leading blanks is a text of
  // list n.
  const char* ListTextOf(int n, const TListLine& line) const {
    return line.candidate && n >= 1 && n <= LIST_COUNT ? listKeys[n].EqualTo(line.rest, line.restLength) : 0;
  }
  const char* ListTextOf(int n, const char* text, int textLength) const {
    return ListTextOf(n, ListLine(text, textLength));
  }
  bool IsListText(int n, const TListLine& line) const { return ListTextOf(n, line) != 0; }
  bool IsListText(int n, const char* text, int textLength) const { return ListTextOf(n, text, textLength) != 0; }
  // The line ends with a prompt (kind 0) or a sub-prompt (kind 1).
  bool EndsWithPrompt(const char* text, int textLength, int* kind) const {
    // Asked of every line: most end with a character no prompt ends with.
    return textLength > 0 && HasBit(promptLastChars, (unsigned char)text[textLength - 1]) &&
           PromptKind(text, textLength, kind);
  }

 private:
  TReceiver(const TReceiver&) = delete;
  TReceiver& operator=(const TReceiver&) = delete;
  enum { kSeen = 1, kHandled = 2 };
  static bool HasBit(const uint32_t set[8], unsigned char c) { return (set[c >> 5] >> (c & 31)) & 1; }
  bool PromptKind(const char* text, int textLength, int* kind) const;

  char buffer[RECEIVE_UNIT + 1];
  int length;  // characters in the buffer; 0: empty
  TLineBuilder line;
  char lastOrdinary[MML_LINE_SIZE];
  DWORD errorState;
  bool spontaneous;
  const char* lists[LIST_COUNT + 1];
  TListKeys listKeys[LIST_COUNT + 1];
  // The last characters of the texts of every list, and of the prompts and
  // sub-prompts; the longest text of every list.
  uint32_t listLastChars[8];
  uint32_t promptLastChars[8];
  int longestListText;
  // Commands go out in the OEM set the exchanges speak; what comes back is
  // shown in the ANSI set.
  unsigned char sendTable[256];
  unsigned char receiveTable[256];
  bool asciiUnchanged;  // receiveTable keeps every character below 128
};
