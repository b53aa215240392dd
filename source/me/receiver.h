// Inside cmdcore: the prompt detection of a channel's receiver. A prompt at
// the end of a line is a candidate; it stands when a read finds nothing
// behind it, and any text that follows takes it back.
#pragma once

#include <string.h>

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
