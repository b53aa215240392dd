// The message items' texts, their text form and the message file format.
#include "msgitem.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pxfile.h"

// Turns message items into display text and moves them to and from files. Decorated joins a
// prefix, the kind's Body and time suffixes as the static Attributes ask; GetText, TextLine and
// the text file draw on it, except for transmission nodes, whose GetText gives the bare Body.
// WriteMessageFile walks the linked list and lets each item write a fixed head, three strings and
// its kind's extra fields, and ReadMessageBytes takes them back in the same order. File names and
// user-item names are pointers into a TMsgNamePool, which must outlive the items' use of them.
int TMsgItem::Attributes = MsgShowType | MsgShowLine | MsgShowCause;
int TMsgItem::Use24Hour = 1;

TMsgTime TMsgTime::Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  TMsgTime t;
  t.minute = (BYTE)now.wMinute;
  t.hour = (BYTE)now.wHour;
  t.hundredths = (BYTE)(now.wMilliseconds / 10);
  t.second = (BYTE)now.wSecond;
  t.year = now.wYear;
  t.day = (BYTE)now.wDay;
  t.month = (BYTE)now.wMonth;
  return t;
}

// The buffer is offered one byte short, so its zeroed last byte ends the string even when the
// registry value carries no NUL. A missing key, a value longer than seven bytes or a type other
// than REG_SZ gives 1; a value of "0" gives 0.
int TMsgItem::ReadUse24Hour() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &key) != ERROR_SUCCESS) return 1;
  char value[8] = "";
  DWORD size = sizeof value - 1, type = 0;
  LONG got = RegQueryValueExA(key, "iTime", nullptr, &type, (BYTE*)value, &size);
  RegCloseKey(key);
  if (got != ERROR_SUCCESS || type != REG_SZ) return 1;
  return strcmp(value, "1") == 0;
}

// Searches by exact bytes, so "A.cmd" and "a.cmd" are two entries. Each string is a heap object of
// its own: growing the vector moves the owning pointers but not the strings, so returned pointers
// hold until Clear or the end of the pool.
const char* TMsgNamePool::Pool(const char* name) {
  if (!name || !*name) return nullptr;
  for (const auto& pooled : names)
    if (*pooled == name) return pooled->c_str();
  if (names.size() == names.capacity()) names.reserve(names.size() + 16);
  names.emplace_back(new std::string(name));
  return names.back()->c_str();
}

// ------------------------------------------------------------ texts

namespace {

std::string Format(const char* format, int value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  return text;
}

std::string Quoted(const char* file) { return std::string("\"") + (file ? file : "") + "\""; }

// Replaces fields that are out of range, since the Win32 formatters reject an invalid time: month
// 13 becomes 1, hour 24 becomes 0. The day is tested against 31 alone, so 31 February passes here,
// GetDateFormatA fails on it and Decorated leaves the date out.
SYSTEMTIME SystemTimeOf(const TMsgTime& t) {
  SYSTEMTIME s = {};
  s.wYear = t.year ? t.year : 1980;
  s.wMonth = t.month >= 1 && t.month <= 12 ? t.month : 1;
  s.wDay = t.day >= 1 && t.day <= 31 ? t.day : 1;
  s.wHour = t.hour < 24 ? t.hour : 0;
  s.wMinute = t.minute < 60 ? t.minute : 0;
  s.wSecond = t.second < 60 ? t.second : 0;
  return s;
}

}  // namespace

std::string TMsgItem::CauseSuffix() const {
  if (!(Attributes & MsgShowCause) || cause.empty()) return "";
  return ", cause: " + cause;
}

std::string TMsgItem::Decorated() const {
  std::string prefix;
  // Closed channels are negative, so abs shows channel -3 as "#3".
  if ((Attributes & MsgShowChannel) && channel) prefix += Format("#%d ", abs(channel));
  const bool line = (Attributes & MsgShowLine) && sourceLine > 0;
  if (Attributes & MsgShowType) {
    prefix += Name();
    if (line) prefix += " at ";
  }
  if (line) prefix += Format("line %d", sourceLine);
  if (!prefix.empty()) {
    if (prefix.back() == ' ') prefix.pop_back();
    prefix += ": ";
  }
  std::string out = prefix + Body();
  SYSTEMTIME when = SystemTimeOf(time);
  char text[80];
  if ((Attributes & MsgShowTime) &&
      GetTimeFormatA(LOCALE_USER_DEFAULT, Use24Hour ? TIME_FORCE24HOURFORMAT : 0, &when, nullptr, text, sizeof text))
    out += std::string("   ") + text;
  if ((Attributes & MsgShowDate) && GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &when, nullptr, text, sizeof text))
    out += std::string("  ") + text;
  return out;
}

std::string TMsgItem::Text() const { return Decorated(); }

// Has two kinds of result: without a usable buffer the full length of the text, otherwise the
// length copied, at most size - 1, because lstrcpynA cuts the text and terminates it.
int TMsgItem::GetText(char* buffer, int size) const {
  std::string text = Text();
  if (!buffer || size <= 0) return (int)text.size();
  lstrcpynA(buffer, text.c_str(), size);
  return (int)strlen(buffer);
}

// Each level adds three columns and the very first blank is dropped, so the marker stands in
// column 3 * level, counted from 0: level 0 gives "x ", level 1 gives "   x ". The virtual GetText
// then supplies at most 2047 characters.
std::string TMsgItem::TextLine() const {
  std::string line;
  for (int group = 0; group <= level; ++group) {
    line += ' ';
    line += group == level ? Marker() : ' ';
    line += ' ';
  }
  char text[2048];
  GetText(text, sizeof text);
  return line.substr(1) + text;
}

std::string TMsgItemStart::Body() const { return Quoted(sourceFile); }
std::string TMsgItemStop::Body() const { return Quoted(sourceFile); }

std::string TMsgItemSkip::Body() const {
  // A target of 0xFFFF counts as the end too, because WriteExtra stores -1 in that form.
  if (targetLine == MsgSkipToEnd || (targetLine & 0xFFFF) == 0xFFFF) return "to end of file/block";
  return Format("to line %d", targetLine);
}

std::string TMsgItemTrsm::Body() const { return Format("#%d Transmitting ", abs(channel)) + Quoted(sourceFile); }

// Bypasses Decorated, so a node shows no type, line, time or date whatever Attributes holds; Body
// brings the channel number itself.
int TMsgItemTrsm::GetText(char* buffer, int size) const {
  std::string text = Body();
  if (!buffer || size <= 0) return (int)text.size();
  lstrcpynA(buffer, text.c_str(), size);
  return (int)strlen(buffer);
}

// Kinds 1 to 5 pick entry iconKind - 1, so 4 gives 8. Other values can come from a file's icon
// byte or a caller's flags; they get 5 instead of an index outside the table.
int TMsgItemUser::Icon() const {
  static const int icons[] = {5, 6, 7, 8, 9};
  return iconKind >= 1 && iconKind <= 5 ? icons[iconKind - 1] : 5;
}

char TMsgItemUser::Marker() const {
  static const char markers[] = "xvo?!";
  return iconKind >= 1 && iconKind <= 5 ? markers[iconKind - 1] : ' ';
}

std::unique_ptr<TMsgItem> NewMsgItem(int kind) {
  switch (kind) {
    case MsgStart: return std::unique_ptr<TMsgItem>(new TMsgItemStart);
    case MsgStop: return std::unique_ptr<TMsgItem>(new TMsgItemStop);
    case MsgError: return std::unique_ptr<TMsgItem>(new TMsgItemError);
    case MsgSkip: return std::unique_ptr<TMsgItem>(new TMsgItemSkip);
    case MsgTransmission: return std::unique_ptr<TMsgItem>(new TMsgItemTrsm);
    case MsgUser: return std::unique_ptr<TMsgItem>(new TMsgItemUser);
  }
  return nullptr;
}

// ------------------------------------------------------------ message files

namespace {

#pragma pack(push, 1)
// Packed because its bytes go to the file as they stand: changing a field or the order changes the
// file format.
struct TMsgFileHead {
  char magic[3];
  BYTE three;
  char product[8];
  WORD version;
  WORD count;
};
// The three lengths count the closing NUL, with 0 for no string. The strings follow the head in
// the order file, text, cause.
struct TMsgItemHead {
  WORD kind, channel, level, sourceLine, solved;
  WORD fileLength, textLength, causeLength;
  TMsgTime time;
};
#pragma pack(pop)
static_assert(sizeof(TMsgFileHead) == 16, "message file head is 16 bytes");
static_assert(sizeof(TMsgItemHead) == 24, "message item head is 24 bytes");

const char kProduct[8] = "Tellarc";

// A stored string's length with its NUL; 0 for none. Longer strings are
// cut so that the length fits.
WORD StoredLength(const char* text, size_t limit) {
  if (!text || !*text) return 0;
  // With limit 0xFFFE the result is at most 0xFFFF and fits a WORD; with 254 it is at most 255 and
  // fits the length byte of a user item's name.
  size_t n = strlen(text);
  if (n > limit) n = limit;
  return (WORD)(n + 1);
}

// Writes length - 1 characters and then a NUL of its own, since a string cut by StoredLength has
// no NUL at the cut.
int WriteString(TSaveFile& file, const char* text, WORD length) {
  if (!length) return 1;
  static const char nul = 0;
  return file.Write(text, length - 1u) && file.Write(&nul, 1);
}

// Reads from bytes in memory; every read checks that the bytes are there.
class TByteReader {
 public:
  // Keeps a reference, so the string must outlive the reader.
  explicit TByteReader(const std::string& data) : bytes(data) {}
  bool Read(void* out, size_t n) {
    // The position never passes the size, so this subtraction cannot wrap, whereas adding n to the
    // position could.
    if (bytes.size() - at < n) return false;
    memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
  // A string of the stored length (its NUL included); the stored bytes up
  // to the first NUL.
  bool ReadString(size_t length, std::string& out) {
    out.clear();
    if (!length) return true;
    if (bytes.size() - at < length) return false;
    const char* from = bytes.data() + at;
    out.assign(from, strnlen(from, length));
    // Moves on by the full stored length even if a NUL came earlier; otherwise the next field
    // would be read from the wrong place.
    at += length;
    return true;
  }

 private:
  const std::string& bytes;
  size_t at = 0;
};

}  // namespace

int TMsgItem::Write(TSaveFile& file) const {
  TMsgItemHead head = {};
  head.kind = (WORD)kind;
  head.channel = (WORD)abs(channel);
  // Start and stop items are stored one level lower and raised again on reading: level 1 goes out
  // as 0 and comes back as 1.
  int stored = (kind == MsgStart || kind == MsgStop) ? level - 1 : level;
  head.level = (WORD)(stored < 0 ? 0 : stored);
  head.sourceLine = (WORD)sourceLine;
  head.solved = (WORD)solved;
  head.fileLength = StoredLength(sourceFile, 0xFFFE);
  head.textLength = StoredLength(text.c_str(), 0xFFFE);
  head.causeLength = StoredLength(cause.c_str(), 0xFFFE);
  head.time = time;
  if (!file.Write(&head, sizeof head) || !WriteString(file, sourceFile, head.fileLength) ||
      !WriteString(file, text.c_str(), head.textLength) || !WriteString(file, cause.c_str(), head.causeLength))
    return MsgErrWrite;
  // WriteExtra returns 0 for success, the reverse of TSaveFile::Write.
  return WriteExtra(file) ? MsgErrWrite : 0;
}

int TMsgItemSkip::WriteExtra(TSaveFile& file) const {
  WORD target = (WORD)targetLine;
  return file.Write(&target, 2) ? 0 : MsgErrWrite;
}

int TMsgItemUser::WriteExtra(TSaveFile& file) const {
  BYTE icon = (BYTE)iconKind;
  // A name past the one-byte length is cut to what the length holds.
  BYTE length = (BYTE)StoredLength(name, MsgMaxStoredName);
  if (!file.Write(&icon, 1) || !file.Write(&length, 1) || !WriteString(file, name, length)) return MsgErrWrite;
  return 0;
}

int ReadMessageBytes(const std::string& bytes, TMsgNamePool& pool, std::vector<std::unique_ptr<TMsgItem>>& items) {
  TByteReader in(bytes);
  TMsgFileHead head;
  if (!in.Read(&head, sizeof head)) return MsgErrRead;
  // Tested ahead of the signature, so version 0x0501 returns MsgErrNewer whatever the other bytes
  // hold.
  if (head.version > MsgFileVersion) return MsgErrNewer;
  // Versions 0x0201 to 0x04FF share the layout and count as current from here on; 0x0200 stays as
  // it is and fails the next test.
  if (head.version >= 0x0201 && head.version <= 0x04FF) head.version = MsgFileVersion;
  if (memcmp(head.magic, "MSG", 3) != 0 || head.three != 3 || memcmp(head.product, kProduct, sizeof kProduct) != 0 ||
      head.version != MsgFileVersion)
    return MsgErrFormat;
  for (unsigned i = 0; i < head.count; ++i) {
    TMsgItemHead h;
    if (!in.Read(&h, sizeof h)) return MsgErrRead;
    // Exactly one bit may be set, and it must be a file kind: 12 & 11 is 8, so 12 is refused, and
    // so is 16, the transmission kind. NewMsgItem therefore cannot return null below.
    if (!(h.kind & MsgFileKinds) || (h.kind & (h.kind - 1))) return MsgErrFormat;
    std::unique_ptr<TMsgItem> item = NewMsgItem(h.kind);
    std::string file;
    if (!in.ReadString(h.fileLength, file) || !in.ReadString(h.textLength, item->text) ||
        !in.ReadString(h.causeLength, item->cause))
      return MsgErrRead;
    // The stored word is taken as signed: 0xFFFD is -3 and becomes channel 3.
    item->channel = abs((int)(short)h.channel);
    item->level = h.level + ((h.kind == MsgStart || h.kind == MsgStop) ? 1 : 0);
    item->sourceLine = h.sourceLine;
    item->solved = h.solved;
    item->time = h.time;
    item->sourceFile = pool.Pool(file.c_str());
    item->logLine = 0;
    item->logPosition = 0;
    item->outputLine = -1;
    if (h.kind == MsgSkip) {
      WORD target;
      if (!in.Read(&target, 2)) return MsgErrRead;
      static_cast<TMsgItemSkip*>(item.get())->targetLine = target == 0xFFFF ? MsgSkipToEnd : target;
    } else if (h.kind == MsgUser) {
      BYTE icon, length;
      std::string name;
      if (!in.Read(&icon, 1) || !in.Read(&length, 1) || !in.ReadString(length, name)) return MsgErrRead;
      TMsgItemUser* user = static_cast<TMsgItemUser*>(item.get());
      user->iconKind = icon;
      user->name = pool.Pool(name.c_str());
    }
    // An item joins the result once it is complete; one cut short by a read error is freed on
    // return.
    items.push_back(std::move(item));
  }
  return 0;
}

int ReadMessageFile(const char* path, TMsgNamePool& pool, std::vector<std::unique_ptr<TMsgItem>>& items) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 46 : MsgErrRead;
  DWORD high = 0, size = GetFileSize(file, &high);
  // A message file holds at most 65535 items of bounded size.
  if (high || size > 0x40000000) {
    // GetFileSize reports failure as 0xFFFFFFFF, which exceeds the limit and ends here as well.
    CloseHandle(file);
    return MsgErrFormat;
  }
  std::string bytes(size, '\0');
  DWORD got = 0;
  // An empty file skips ReadFile; ReadMessageBytes then misses the head and returns MsgErrRead.
  BOOL ok = size == 0 || ReadFile(file, &bytes[0], size, &got, nullptr);
  CloseHandle(file);
  if (!ok || got != size) return MsgErrRead;
  return ReadMessageBytes(bytes, pool, items);
}

int WriteMessageFile(const char* path, const TMsgItem* head) {
  unsigned count = 0;
  for (const TMsgItem* i = head; i; i = i->next)
    if (i->kind != MsgTransmission) ++count;
  // The count field has 16 bits: the oldest items beyond it stay unsaved
  // rather than leave a file whose count lies.
  unsigned skip = count > 0xFFFF ? count - 0xFFFF : 0;
  TMsgFileHead top;
  memcpy(top.magic, "MSG", 3);
  top.three = 3;
  memcpy(top.product, kProduct, sizeof kProduct);
  top.version = (WORD)MsgFileVersion;
  top.count = (WORD)(count - skip);
  TSaveFile file;
  if (!file.Begin(path)) return MsgErrCreate;
  if (!file.Write(&top, sizeof top)) return MsgErrWrite;
  for (const TMsgItem* i = head; i; i = i->next) {
    if (i->kind == MsgTransmission) continue;
    // With 65540 items to store, skip starts at 5: the first five are passed over and the head's
    // count is 65535.
    if (skip) {
      --skip;
      continue;
    }
    if (i->Write(file)) return MsgErrWrite;
  }
  // Reached only after every write has succeeded, so a partly written file is never committed.
  return file.Commit() ? 0 : MsgErrWrite;
}

// The lines come from TextLine, so the file carries the prefix, cause and time parts that
// Attributes has switched on at that moment.
int WriteMessageText(const char* path, const TMsgItem* head, int filter) {
  TSaveFile file;
  if (!file.Begin(path)) return MsgErrCreate;
  for (const TMsgItem* i = head; i; i = i->next) {
    if (!(i->kind & filter)) continue;
    std::string line = i->TextLine();
    // Text files of the editor are in the OEM code page.
    if (!line.empty()) CharToOemBuffA(line.c_str(), &line[0], (DWORD)line.size());
    line += "\r\n";
    if (!file.Write(line.data(), (unsigned)line.size())) return MsgErrWrite;
  }
  return file.Commit() ? 0 : MsgErrWrite;
}
