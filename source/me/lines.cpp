// The line being assembled and the target's string lists keyed for the
// line checks: the per-character and per-line work of the receive path.
#include <string.h>

#include "mmlint.h"

const char* TLineBuilder::Append(const char* text, const char* stop) {
  while (text < stop && counted < MML_LINE_SIZE - 1 && rawLength < MML_LINE_SIZE - 1) {
    // A run of printable characters goes into both texts at once.
    int room = MML_LINE_SIZE - 1 - (counted > rawLength ? counted : rawLength);
    int run = 0;
    while (run < room && text + run < stop && (unsigned char)text[run] >= 32) ++run;
    if (run > 0) {
      memcpy(raw + rawLength, text, (size_t)run);
      memcpy(piece + pieceLength, text, (size_t)run);
      if (rawTextLength == rawLength) rawTextLength += run;
      rawLength += run;
      pieceLength += run;
      counted += run;
      text += run;
      continue;
    }
    unsigned char c = (unsigned char)*text++;
    if (rawTextLength == rawLength && c != 0) ++rawTextLength;
    raw[rawLength++] = (char)c;
    if (c == 8) {
      if (pieceLength > 0) {
        --pieceLength;
        --counted;
      }
    } else {
      ++counted;
      if (c >= 32) piece[pieceLength++] = (char)c;
    }
  }
  raw[rawLength] = 0;
  piece[pieceLength] = 0;
  return text;
}

void TListKeys::Build(const char* list) {
  memset(lastChars, 0, sizeof lastChars);
  entries.clear();
  if (!list) return;
  for (const char* text = list; *text; text += strlen(text) + 1) {
    TEntry entry = {text, (int)strlen(text)};
    unsigned char last = (unsigned char)text[entry.length - 1];
    lastChars[last >> 5] |= 1u << (last & 31);
    entries.push_back(entry);
  }
}

const char* TListKeys::EndOf(const char* line, int length) const {
  if (length <= 0 || !MayEndWith((unsigned char)line[length - 1])) return 0;
  for (const TEntry& entry : entries)
    if (entry.length <= length && memcmp(line + length - entry.length, entry.text, entry.length) == 0)
      return entry.text;
  return 0;
}

const char* TListKeys::EqualTo(const char* line, int length) const {
  if (length <= 0 || !MayEndWith((unsigned char)line[length - 1])) return 0;
  for (const TEntry& entry : entries)
    if (entry.length == length && memcmp(line, entry.text, length) == 0) return entry.text;
  return 0;
}
