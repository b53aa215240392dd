// The line being assembled and the target's string lists keyed for the
// line checks: the per-character and per-line work of the receive path.
#include <string.h>

#include "mmlint.h"

namespace {

// TLineBuilder::FACT_* of each printable character.
struct TCharFacts {
  unsigned char bits[256];
  TCharFacts() {
    for (int c = 0; c < 256; ++c) {
      unsigned char b = 0;
      if (c == ';') b |= TLineBuilder::FACT_SEMICOLON;
      if (c != ' ') b |= TLineBuilder::FACT_NOT_BLANK;
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        b |= TLineBuilder::FACT_ASCII_LETTER_OR_DIGIT;
      if (c >= 128) b |= TLineBuilder::FACT_HIGH;
      bits[c] = b;
    }
  }
};
const TCharFacts kCharFacts;

}  // namespace

const char* TLineBuilder::Append(const char* text, const char* stop, int mark) {
  while (text < stop && counted < MML_LINE_SIZE - 1 && rawLength < MML_LINE_SIZE - 1) {
    // A run of printable characters goes into both texts at once: into the
    // raw text alone while the piece is the raw text.
    int room = MML_LINE_SIZE - 1 - (counted > rawLength ? counted : rawLength);
    int available = (int)(stop - text);
    if (available < room) room = available;
    int run = 0;
    unsigned seen = 0;
    for (; run < room; ++run) {
      unsigned char c = (unsigned char)text[run];
      if (c < 32) break;
      seen |= kCharFacts.bits[c];
    }
    if (run > 0) {
      memcpy(raw + rawLength, text, (size_t)run);
      if (ownPiece) memcpy(piece + pieceLength, text, (size_t)run);
      facts |= seen;
      if (rawTextLength == rawLength) rawTextLength += run;
      rawLength += run;
      pieceLength += run;
      counted += run;
      text += run;
      continue;
    }
    unsigned char c = (unsigned char)*text++;
    if (!ownPiece) {
      // From here on the piece differs from the raw text.
      memcpy(piece, raw, (size_t)pieceLength);
      ownPiece = true;
    }
    if ((int)c == mark) markSeen = true;
    if (rawTextLength == rawLength && c != 0) ++rawTextLength;
    raw[rawLength++] = (char)c;
    if (c == 8) {
      if (pieceLength > 0) {
        --pieceLength;
        --counted;
        factsExact = false;
      }
    } else {
      ++counted;
    }
  }
  raw[rawLength] = 0;
  if (ownPiece) piece[pieceLength] = 0;
  return text;
}

// ------------------------------------------------------------ TReceiver

static_assert((int)TReceiver::LIST_COUNT == (int)TRG_LIST_COUNT, "one slot per list of the target");

TReceiver::TReceiver() : length(0), errorState(0), spontaneous(false) {
  buffer[0] = lastOrdinary[0] = 0;
  line.Clear();
  memset(lists, 0, sizeof lists);
  for (int i = 0; i < 256; ++i) sendTable[i] = receiveTable[i] = (unsigned char)i;
  // 255 stays itself both ways.
  CharToOemBuffA((const char*)sendTable + 32, (char*)sendTable + 32, 223);
  OemToCharBuffA((const char*)receiveTable + 32, (char*)receiveTable + 32, 223);
  asciiUnchanged = true;
  for (int i = 0; i < 128; ++i)
    if (receiveTable[i] != i) asciiUnchanged = false;
}

void TReceiver::Reset() {
  line.Clear();
  ChunkDone();
  lastOrdinary[0] = 0;
}

void TReceiver::Take(const char* chunk, int count) {
  if (count > MML_LINE_SIZE - 1) count = MML_LINE_SIZE - 1;
  int i = 0;
  // Text below 128 stands as it came when the table leaves it so: four
  // characters at a time are copied, and only a group with a character
  // above goes through the table.
  if (asciiUnchanged) {
    for (; i + 4 <= count; i += 4) {
      DWORD group;
      memcpy(&group, chunk + i, 4);
      if (group & 0x80808080u) {
        for (int k = i; k < i + 4; ++k) buffer[k] = (char)receiveTable[(unsigned char)chunk[k]];
      } else {
        memcpy(buffer + i, &group, 4);
      }
    }
  }
  for (; i < count; ++i) buffer[i] = (char)receiveTable[(unsigned char)chunk[i]];
  buffer[count] = 0;
  length = count;
}

void TReceiver::Append(const unsigned char* text, int count) {
  int at = length > 0 ? length : 0;
  if (at > MML_LINE_SIZE - 1) at = MML_LINE_SIZE - 1;
  int n = count < MML_LINE_SIZE - 1 - at ? count : MML_LINE_SIZE - 1 - at;
  for (int i = 0; i < n; ++i) buffer[at + i] = (char)receiveTable[text[i]];
  length = at + n;
  buffer[at + n] = 0;
}

void TReceiver::NoteOrdinary(const char* piece, int pieceLength) {
  memcpy(lastOrdinary, piece, (size_t)pieceLength + 1);
}

bool TReceiver::HandleError() {
  if (!(errorState & kSeen) || (errorState & kHandled)) return false;
  errorState |= kHandled;
  return true;
}

void TReceiver::ClearLists() { memset(lists, 0, sizeof lists); }

void TReceiver::SetList(int n, const char* texts) {
  if (n >= 0 && n <= LIST_COUNT) lists[n] = texts;
}

void TReceiver::KeyLists() {
  for (int n = 0; n <= LIST_COUNT; ++n) listKeys[n].Build(lists[n]);
}

const char* TReceiver::ListTextOf(int n, const char* text, int textLength) const {
  if (n < 1 || n > LIST_COUNT) return 0;
  return FindListText(text, textLength, listKeys[n], BLANKS_SPACES_AND_TABS);
}

bool TReceiver::EndsWithPrompt(const char* text, int textLength, int* kind) const {
  int found = PromptKindOf(text, textLength, listKeys[TRG_LIST_PROMPTS], listKeys[TRG_LIST_SUBPROMPTS]);
  if (found == PROMPT_NONE) return false;
  if (kind) *kind = found;
  return true;
}
