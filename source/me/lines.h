// Inside cmdcore: the line being assembled from received text. The text
// rules and the keyed string lists (TListKeys) are mmltext's.
#pragma once

#include <windows.h>
#include <string.h>

#include "mmltext.h"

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
