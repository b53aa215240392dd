// Inside cmdcore: the line being assembled from received text. The text
// rules and the keyed string lists (TListKeys) are mmltext's.
#pragma once

#include <windows.h>
#include <string.h>

#include "mmltext.h"

enum { MML_LINE_SIZE = 256 };

// Copies count bytes of a line (its NUL among them) between buffers that do
// not overlap: a call of msvcrt's memcpy costs more than a line's copy.
void CopyLineText(char* to, const char* from, int count);

// The line being assembled, kept two ways as each character comes: as
// received, and as the piece it makes (control characters dropped, a
// backspace taking back the character before it). A piece ends at 255
// counted characters: every character counts one, a backspace that takes
// one back minus one. While every character after the first control
// characters is printable (a line feed starts most lines) the piece is the
// raw text's tail and is not copied; and what the line checks ask of the
// piece is gathered as its characters come, so that they need not scan it.
struct TLineBuilder {
  enum {
    FACT_SEMICOLON = 1,
    FACT_NOT_BLANK = 2,  // a character other than a space
    FACT_ASCII_LETTER_OR_DIGIT = 4,
    FACT_HIGH = 8,  // a character above 127, which only the library can class
  };

  char raw[MML_LINE_SIZE];
  int rawLength;
  int rawTextLength;  // up to a NUL in the raw text, as a text ends there
  int pieceLength;
  int counted;
  unsigned facts;   // FACT_* of the piece, while factsExact
  bool factsExact;  // false once a backspace took a character back
  bool markSeen;    // the raw text holds the control character given as mark

  void Clear() {
    raw[0] = piece[0] = 0;
    rawLength = rawTextLength = pieceLength = counted = 0;
    facts = 0;
    factsExact = true;
    markSeen = false;
    ownPiece = false;
    pieceStart = 0;
  }
  const char* Piece() const { return ownPiece ? piece : raw + pieceStart; }
  // The piece is the raw text itself.
  bool PieceIsRaw() const { return !ownPiece && pieceStart == 0; }
  // The raw text, up to a NUL, ends with the piece: whatever text the piece
  // ends with, the raw text ends with too.
  bool PieceEndsRawText() const { return !ownPiece && rawTextLength == rawLength; }
  // Takes characters from text up to stop until the piece is full or a
  // carriage return comes (not taken); returns where it stopped. mark: a
  // control character to look out for (below 32), or -1. Plain text goes
  // sixteen characters a step where the processor can (sse2), else four.
  const char* Append(const char* text, const char* stop, int mark = -1);
  const char* Append(const char* text, const char* stop, int mark, bool sse2);

 private:
  char piece[MML_LINE_SIZE];
  bool ownPiece;   // some character made the piece differ from the raw text's tail
  int pieceStart;  // where the piece starts in the raw text, while !ownPiece
};
