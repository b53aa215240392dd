// Inside cmdcore: the line being assembled from received text and the
// target's string lists keyed for the line checks.
#pragma once

#include <windows.h>
#include <string.h>

#include <vector>

enum { MML_LINE_SIZE = 256 };

// The line being assembled, kept two ways as each character comes: as
// received, and as the piece it makes (control characters dropped, a
// backspace taking back the character before it). A piece ends at 255
// counted characters: every character counts one, a backspace that takes
// one back minus one.
struct TLineBuilder {
  char raw[MML_LINE_SIZE];
  int rawLength;
  int rawTextLength;  // up to a NUL in the raw text, as a text ends there
  char piece[MML_LINE_SIZE];
  int pieceLength;
  int counted;

  void Clear() {
    raw[0] = piece[0] = 0;
    rawLength = rawTextLength = pieceLength = counted = 0;
  }
  // Takes characters from text up to stop until the piece is full; returns
  // where it stopped.
  const char* Append(const char* text, const char* stop);
};

// One of the target's string lists, keyed by the last character and the
// length of its texts, so that a line is compared only with texts that can
// match it.
class TListKeys {
 public:
  TListKeys() { memset(lastChars, 0, sizeof lastChars); }
  void Build(const char* list);
  // The first text the line ends with, or null.
  const char* EndOf(const char* line, int length) const;
  // The first text equal to the line, or null.
  const char* EqualTo(const char* line, int length) const;

 private:
  struct TEntry {
    const char* text;
    int length;
  };
  bool MayEndWith(unsigned char c) const { return (lastChars[c >> 5] >> (c & 31)) & 1; }
  DWORD lastChars[8];
  std::vector<TEntry> entries;
};
