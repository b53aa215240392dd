// The line being assembled and the target's string lists keyed for the
// line checks: the per-character and per-line work of the receive path.
#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "mmlint.h"
#include "textutil.h"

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

// Copies the text's words from run on into raw (and piece) while none holds
// a control character; returns where it stopped. Locals only in the loop:
// the stores into the line would otherwise make every member be read anew.
template <bool withPiece>
inline int CopyWords(const char* text, int run, int room, char* raw, char* piece, uint32_t* semicolonsOut,
                     uint32_t* notBlankOut) {
  uint32_t semicolons = 0, notBlank = 0;
  // Two words a step while both are plain, their tests joined.
  for (; run + 8 <= room; run += 8) {
    uint32_t first, second;
    memcpy(&first, text + run, 4);
    memcpy(&second, text + run + 4, 4);
    if (WordHasByteBelow(first, 32) | WordHasByteBelow(second, 32)) break;
    memcpy(raw + run, &first, 4);
    memcpy(raw + run + 4, &second, 4);
    if (withPiece) {
      memcpy(piece + run, &first, 4);
      memcpy(piece + run + 4, &second, 4);
    }
    semicolons |= WordHasZeroByte(first ^ 0x3B3B3B3Bu) | WordHasZeroByte(second ^ 0x3B3B3B3Bu);
    notBlank |= (first ^ 0x20202020u) | (second ^ 0x20202020u);
  }
  for (; run + 4 <= room; run += 4) {
    uint32_t word;
    memcpy(&word, text + run, 4);
    if (WordHasByteBelow(word, 32)) break;
    memcpy(raw + run, &word, 4);
    if (withPiece) memcpy(piece + run, &word, 4);
    semicolons |= WordHasZeroByte(word ^ 0x3B3B3B3Bu);
    notBlank |= word ^ 0x20202020u;
  }
  *semicolonsOut = semicolons;
  *notBlankOut = notBlank;
  return run;
}

// The same sixteen characters a step. The block holding the control
// character that ends the run (the return that ends most lines), or the
// run's last characters short of a step, go as one block too where sixteen
// characters may be read from the text and stored into both texts
// (readable, storable) and a letter or digit came already (the block does
// not class them): its characters up to the control character or the room
// count; else they go by words.
template <bool withPiece>
__attribute__((target("sse2"))) int CopyBlocks(const char* text, int run, int room, int readable, int storable,
                                               bool lettersKnown, char* raw, char* piece, uint32_t* semicolonsOut,
                                               uint32_t* notBlankOut) {
  const __m128i lastControl = _mm_set1_epi8(31), semicolon = _mm_set1_epi8(';'), blank = _mm_set1_epi8(' ');
  __m128i semicolons = _mm_setzero_si128(), notBlank = _mm_setzero_si128();
  unsigned controls = 0;
  for (; run + 16 <= room; run += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + run));
    // Unsigned: a character below 32 is its own minimum with 31.
    controls = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block));
    if (controls) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + run), block);
    if (withPiece) _mm_storeu_si128(reinterpret_cast<__m128i*>(piece + run), block);
    semicolons = _mm_or_si128(semicolons, _mm_cmpeq_epi8(block, semicolon));
    notBlank = _mm_or_si128(notBlank, _mm_xor_si128(block, blank));
  }
  if (lettersKnown && run < room && run + 16 <= readable && run + 16 <= storable) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + run));
    if (!controls) controls = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block));
    int taken = controls ? __builtin_ctz(controls) : 16;
    if (taken > room - run) taken = room - run;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + run), block);
    if (withPiece) _mm_storeu_si128(reinterpret_cast<__m128i*>(piece + run), block);
    unsigned kept = (1u << taken) - 1;
    uint32_t semicolonsSeen = 0, notBlankSeen = 0;
    if ((unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(block, semicolon)) & kept) semicolonsSeen = 1;
    if (((unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(block, blank)) & kept) != kept) notBlankSeen = 1;
    if ((unsigned)_mm_movemask_epi8(block) & kept) notBlankSeen |= 0x80;
    run += taken;
    *semicolonsOut = semicolonsSeen;
    *notBlankOut = notBlankSeen;
  } else {
    run = CopyWords<withPiece>(text, run, room, raw, piece, semicolonsOut, notBlankOut);
  }
  // Told as the words tell them: a top bit for a character above 127.
  if (_mm_movemask_epi8(semicolons)) *semicolonsOut |= 1;
  if (_mm_movemask_epi8(notBlank)) *notBlankOut |= 0x80;
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(notBlank, _mm_setzero_si128())) != 0xFFFF) *notBlankOut |= 1;
  return run;
}

// Where the sixteen-character groups of text end, those with a character
// above 127 put through the table on the way. Four groups are asked at once:
// in most text none has such a character.
__attribute__((target("sse2"))) int TranslateHighBlocks(char* text, int count, const unsigned char* table) {
  int i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m128i* at = reinterpret_cast<const __m128i*>(text + i);
    __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                               _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    if (!_mm_movemask_epi8(any)) continue;
    for (int group = i; group < i + 64; group += 16)
      if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + group))))
        for (int k = group; k < group + 16; ++k) text[k] = (char)table[(unsigned char)text[k]];
  }
  for (; i + 16 <= count; i += 16)
    if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i))))
      for (int k = i; k < i + 16; ++k) text[k] = (char)table[(unsigned char)text[k]];
  return i;
}

// Whole blocks, the last one ending with the text's last byte.
__attribute__((target("sse2"))) void CopyTextBlocks(char* to, const char* from, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  if (i < count)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 16)));
}

}  // namespace

void CopyLineText(char* to, const char* from, int count) {
  if (count >= 16 && ProcessorHasSse2())
    CopyTextBlocks(to, from, count);
  else
    memcpy(to, from, (size_t)count);
}

const char* TLineBuilder::Append(const char* text, const char* stop, int mark) {
  return Append(text, stop, mark, ProcessorHasSse2());
}

const char* TLineBuilder::Append(const char* text, const char* stop, int mark, bool sse2) {
  while (text < stop && counted < MML_LINE_SIZE - 1 && rawLength < MML_LINE_SIZE - 1) {
    // A control character first (the line feed that starts most lines)
    // goes straight to its own handling below.
    if ((unsigned char)*text >= 32) {
      // A run of printable characters goes into both texts at once: into the
      // raw text alone while the piece is the raw text. Each character is
      // copied as it is looked at, four at a time while none is a control.
      int room = MML_LINE_SIZE - 1 - (counted > rawLength ? counted : rawLength);
      int available = (int)(stop - text);
      if (available < room) room = available;
      char* rawAt = raw + rawLength;
      char* pieceAt = ownPiece ? piece + pieceLength : 0;
      unsigned seen = 0;
      int run = 0;
      // Until a letter or digit came, every character is classed.
      for (; !((facts | seen) & FACT_ASCII_LETTER_OR_DIGIT) && run + 4 <= room; run += 4) {
        uint32_t word;
        memcpy(&word, text + run, 4);
        if (WordHasByteBelow(word, 32)) break;  // a control character
        memcpy(rawAt + run, &word, 4);
        if (pieceAt) memcpy(pieceAt + run, &word, 4);
        for (int k = 0; k < 4; ++k) seen |= kCharFacts.bits[(unsigned char)text[run + k]];
      }
      // Then the other facts are gathered over the words and settled after
      // the run; the word's top bits stand in the blank test's too.
      uint32_t semicolons = 0, notBlank = 0;
      if (sse2) {
        // Both texts hold MML_LINE_SIZE characters; the piece is never
        // longer than the raw text.
        int storable = MML_LINE_SIZE - rawLength;
        bool known = ((facts | seen) & FACT_ASCII_LETTER_OR_DIGIT) != 0;
        run = pieceAt ? CopyBlocks<true>(text, run, room, available, storable, known, rawAt, pieceAt, &semicolons,
                                         &notBlank)
                      : CopyBlocks<false>(text, run, room, available, storable, known, rawAt, pieceAt, &semicolons,
                                          &notBlank);
      } else {
        run = pieceAt ? CopyWords<true>(text, run, room, rawAt, pieceAt, &semicolons, &notBlank)
                      : CopyWords<false>(text, run, room, rawAt, pieceAt, &semicolons, &notBlank);
      }
      if (notBlank & 0x80808080u) seen |= FACT_HIGH;
      if (semicolons) seen |= FACT_SEMICOLON;
      if (notBlank) seen |= FACT_NOT_BLANK;
      for (; run < room; ++run) {
        unsigned char c = (unsigned char)text[run];
        if (c < 32) break;
        seen |= kCharFacts.bits[c];
        rawAt[run] = (char)c;
        if (pieceAt) pieceAt[run] = (char)c;
      }
      if (run > 0) {
        facts |= seen;
        if (rawTextLength == rawLength) rawTextLength += run;
        rawLength += run;
        pieceLength += run;
        counted += run;
        text += run;
        continue;
      }
    }
    // A return ends the line: the caller learns it from where this stops,
    // so the text is scanned once.
    if (*text == '\r') break;
    unsigned char c = (unsigned char)*text++;
    if (!ownPiece) {
      if (pieceLength == 0) {
        // Nothing of the piece yet: it starts behind this character.
        pieceStart = rawLength + 1;
      } else {
        // From here on the piece differs from the raw text's tail.
        memcpy(piece, raw + pieceStart, (size_t)pieceLength);
        ownPiece = true;
      }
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

TReceiver::TReceiver() : length(0), errorState(0), spontaneous(false), longestListText(0) {
  buffer[0] = lastOrdinary[0] = 0;
  line.Clear();
  memset(lists, 0, sizeof lists);
  memset(listLastChars, 0, sizeof listLastChars);
  memset(promptLastChars, 0, sizeof promptLastChars);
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
  if (count > RECEIVE_UNIT) count = RECEIVE_UNIT;
  if (count < 0) count = 0;
  memmove(buffer, chunk, (size_t)count);
  Received(count);
}

void TReceiver::Received(int count) { Received(count, ProcessorHasSse2()); }

void TReceiver::Received(int count, bool sse2) {
  if (count > RECEIVE_UNIT) count = RECEIVE_UNIT;
  if (count < 0) count = 0;
  int i = 0;
  // Text below 128 stands as it came when the table leaves it so: sixteen,
  // eight and four characters at a time are looked at, and only a group
  // with a character above goes through the table.
  if (asciiUnchanged) {
    if (sse2) i = TranslateHighBlocks(buffer, count, receiveTable);
    for (; i + 8 <= count; i += 8) {
      DWORD first, second;
      memcpy(&first, buffer + i, 4);
      memcpy(&second, buffer + i + 4, 4);
      if ((first | second) & 0x80808080u)
        for (int k = i; k < i + 8; ++k) buffer[k] = (char)receiveTable[(unsigned char)buffer[k]];
    }
    for (; i + 4 <= count; i += 4) {
      DWORD group;
      memcpy(&group, buffer + i, 4);
      if (group & 0x80808080u)
        for (int k = i; k < i + 4; ++k) buffer[k] = (char)receiveTable[(unsigned char)buffer[k]];
    }
  }
  for (; i < count; ++i) buffer[i] = (char)receiveTable[(unsigned char)buffer[i]];
  buffer[count] = 0;
  length = count;
}

void TReceiver::Append(const unsigned char* text, int count) {
  int at = length > 0 ? length : 0;
  if (at > RECEIVE_UNIT) at = RECEIVE_UNIT;
  int n = count < RECEIVE_UNIT - at ? count : RECEIVE_UNIT - at;
  if (n < 0) n = 0;
  for (int i = 0; i < n; ++i) buffer[at + i] = (char)receiveTable[text[i]];
  length = at + n;
  buffer[at + n] = 0;
}

void TReceiver::NoteOrdinary(const char* piece, int pieceLength) {
  CopyLineText(lastOrdinary, piece, pieceLength + 1);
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
  memset(listLastChars, 0, sizeof listLastChars);
  memset(promptLastChars, 0, sizeof promptLastChars);
  longestListText = 0;
  for (int n = 0; n <= LIST_COUNT; ++n) {
    listKeys[n].Build(lists[n]);
    if (n < 1) continue;
    listKeys[n].JoinLastChars(listLastChars);
    if (listKeys[n].Longest() > longestListText) longestListText = listKeys[n].Longest();
  }
  listKeys[TRG_LIST_PROMPTS].JoinLastChars(promptLastChars);
  listKeys[TRG_LIST_SUBPROMPTS].JoinLastChars(promptLastChars);
}

TReceiver::TListLine TReceiver::ListLine(const char* text, int textLength) const {
  TListLine line = {text, 0, false};
  if (!text) return line;
  line.rest = SkipLeadingBlanks(text, BLANKS_SPACES_AND_TABS);
  line.restLength = textLength - (int)(line.rest - text);
  line.candidate = line.restLength > 0 && line.restLength <= longestListText &&
                   HasBit(listLastChars, (unsigned char)line.rest[line.restLength - 1]);
  return line;
}

bool TReceiver::PromptKind(const char* text, int textLength, int* kind) const {
  int found = PromptKindOf(text, textLength, listKeys[TRG_LIST_PROMPTS], listKeys[TRG_LIST_SUBPROMPTS]);
  if (found == PROMPT_NONE) return false;
  if (kind) *kind = found;
  return true;
}
