// The lists in memory and the list files: entries framed by "EntryBegin"
// and "EntryEnd" lines behind an optional header, in the OEM code page.
#include "cmdlist.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <vector>

namespace {

// Matches anywhere in the line and minds the case, so blanks around a frame word do not matter.
bool Has(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

void UpperAscii(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
}

// The text between the first and the last double quote; after the quote
// when there is only one; the whole text without any.
std::string Quoted(const std::string& text) {
  size_t first = text.find('"');
  if (first == std::string::npos) return text;
  // Searching from the end keeps inner quotes: "a "b" c" in quotes gives a "b" c.
  size_t last = text.rfind('"');
  if (last == first) return text.substr(first + 1);
  return text.substr(first + 1, last - first - 1);
}

std::string CutAtLineEnd(const std::string& line) {
  size_t end = line.find_first_of("\r\n");
  return end == std::string::npos ? line : line.substr(0, end);
}

// The conversion maps byte to byte, so the output has the input's size. Lists are held in ANSI and
// converted back by AnsiToOem when written.
std::string OemToAnsi(const std::string& text) {
  std::string out(text);
  if (!out.empty()) OemToCharBuffA(text.data(), &out[0], (DWORD)text.size());
  return out;
}

std::string AnsiToOem(const std::string& text) {
  std::string out(text);
  if (!out.empty()) CharToOemBuffA(text.data(), &out[0], (DWORD)text.size());
  return out;
}

bool ReadWholeFile(const char* path, std::string& bytes) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char chunk[4096];
  DWORD got = 0;
  // A successful read of zero bytes is the end of the file; a failed read ends the loop too but
  // leaves ok false, so a partly read file is not taken for a whole one.
  bool ok = true;
  while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0) && got) bytes.append(chunk, got);
  CloseHandle(file);
  return ok;
}

// The lines of the bytes, each with its line end.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    // "a\r\nb" gives "a\r\n" and "b". No byte is lost, so HeaderLength can add up line sizes to
    // get an offset.
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(at, end - at));
    at = end;
  }
  return lines;
}

bool Blank(const std::string& line) { return line.find_first_not_of("\r\n") == std::string::npos; }

// What the writer keeps of an old file: everything before the first entry,
// or a FileInfoBegin..FileInfoEnd frame that comes first as a whole. The
// empty lines just before the first entry are the writer's own, written
// again with the entries: kept, they would pile up with every write.
size_t HeaderLength(const std::string& bytes) {
  // at counts all bytes passed, beforeBlanks stops behind the last line that is not empty. With
  // "Title", an empty line and "EntryBegin", each ended by CR LF, at is 9 and the result 7; Write
  // adds the empty line again. A file without entries is header as a whole.
  size_t at = 0, beforeBlanks = 0;
  bool framed = false;
  for (const std::string& line : Lines(bytes)) {
    if (framed) {
      at += line.size();
      if (Has(line, "FileInfoEnd")) return at;
      continue;
    }
    if (Has(line, "EntryBegin")) return beforeBlanks;
    if (Has(line, "FileInfoBegin")) framed = true;
    at += line.size();
    if (!Blank(line)) beforeBlanks = at;
  }
  return at;
}

}  // namespace

std::string ExpandWarningBreaks(const std::string& warning, const char* lineBreak) {
  std::string out;
  for (size_t i = 0; i < warning.size(); ++i) {
    // The mark is two characters, a backslash and the letter n. A backslash at the very end or
    // before another character is copied as it stands.
    if (warning[i] == '\\' && i + 1 < warning.size() && warning[i + 1] == 'n') {
      out += lineBreak;
      ++i;
    } else {
      out += warning[i];
    }
  }
  return out;
}

// The result of Read is dropped here; callers ask Loaded() instead. An empty path leaves an empty
// list that is not loaded.
DangerousCommandList::DangerousCommandList(const char* path) { Read(path); }

DangerousCommandList::~DangerousCommandList() { Clear(); }

void DangerousCommandList::Clear() {
  for (DangerousCommandEntry*& bucket : buckets)
    while (DangerousCommandEntry* entry = bucket) {
      bucket = entry->next;
      delete entry;
    }
  // Entries only point at their warning. The texts belong to the pool and are deleted once here,
  // however many entries share them.
  while (DangerousCommandText* text = pool) {
    pool = text->next;
    delete text;
  }
}

// "ABC" goes to bucket 0 and "C" to 2; an empty name or another first character goes to the last
// one. A lower-case letter would land there too, so names must be in upper case before this is
// asked.
int DangerousCommandList::BucketOf(const char* command) {
  char c = command ? command[0] : 0;
  return c >= 'A' && c <= 'Z' ? c - 'A' : DC_BUCKETS - 1;
}

int DangerousCommandList::Count() const {
  // Entries marked deleted are counted until Purge removes them.
  int n = 0;
  for (const DangerousCommandEntry* bucket : buckets)
    for (const DangerousCommandEntry* entry = bucket; entry; entry = entry->next) ++n;
  return n;
}

// The name is raised to upper case before its bucket is chosen. Entries marked deleted are passed
// over, so a name can be added again while its deletion is still pending.
DangerousCommandEntry* DangerousCommandList::Lookup(const char* name) const {
  if (!name) return nullptr;
  std::string upper(name);
  if (!upper.empty()) CharUpperBuffA(&upper[0], (DWORD)upper.size());
  for (DangerousCommandEntry* entry = buckets[BucketOf(upper.c_str())]; entry; entry = entry->next)
    if (!(entry->flags & DCE_DELETED) && entry->command == upper) return entry;
  return nullptr;
}

DangerousCommandEntry* DangerousCommandList::Add(const char* command, const char* warning) {
  std::string text(warning ? warning : "");
  // Cut before the pool is searched, so that an overlong text finds the shortened copy stored
  // earlier.
  if (text.size() > DC_MAX_WARNING) text.resize(DC_MAX_WARNING);
  DangerousCommandText* shared = pool;
  while (shared && shared->text != text) shared = shared->next;
  if (!shared) shared = pool = new DangerousCommandText{text, pool};
  std::string name(command ? command : "");
  if (name.size() > DC_MAX_COMMAND) name.resize(DC_MAX_COMMAND);
  int bucket = BucketOf(name.c_str());
  // The entry goes to the front with no flags set, so a caller that wants it seen as a pending
  // change has to flag it. Duplicates are not looked for here; Read calls Lookup first.
  buckets[bucket] = new DangerousCommandEntry{0, name, shared, buckets[bucket]};
  return buckets[bucket];
}

bool DangerousCommandList::Purge(unsigned mask) {
  bool changed = false;
  for (DangerousCommandEntry*& bucket : buckets)
    for (DangerousCommandEntry** link = &bucket; *link;) {
      DangerousCommandEntry* entry = *link;
      // A flag outside the mask counts as a change too: with DCE_DELETED an added entry stays,
      // loses its flag and still makes the result true.
      if (entry->flags) changed = true;
      if (entry->flags & mask) {
        *link = entry->next;
        delete entry;
        continue;
      }
      entry->flags = 0;
      link = &entry->next;
    }
  return changed;
}

bool DangerousCommandList::Read(const char* path) {
  loaded = false;
  std::string bytes;
  // A failure leaves loaded false and the entries already held untouched; entries read are added
  // to those.
  if (!path || !*path || !ReadWholeFile(path, bytes)) return false;
  std::vector<std::string> lines = Lines(bytes);
  for (std::string& line : lines) line = OemToAnsi(line);

  size_t at = 0;
  auto next = [&](std::string& line) {
    if (at >= lines.size()) return false;
    line = lines[at++];
    return true;
  };
  std::string line;
  while (next(line)) {
    if (!Has(line, "EntryBegin")) continue;
    // One entry, up to its EntryEnd (or the end of the file).
    std::string commandLine, warning;
    bool haveCommand = false, haveWarning = false, ended = false;
    // Stops at the first line with "Command"; an EntryEnd before it closes the entry, which is
    // then skipped.
    while (!ended && !haveCommand && next(line)) {
      if (Has(line, "Command")) {
        commandLine = line;
        haveCommand = true;
      } else if (Has(line, "EntryEnd")) {
        ended = true;
      }
    }
    while (haveCommand && !ended && next(line)) {
      if (Has(line, "EntryEnd")) {
        ended = true;
      } else if (Has(line, "WarningText")) {
        // Up to three lines; an entry frame line ends the warning early.
        std::string joined = " ";
        int taken = 0;
        while (taken < 3 && next(line)) {
          if (Has(line, "EntryEnd")) {
            ended = true;
            break;
          }
          if (Has(line, "EntryBegin")) break;
          // Line breaks are kept as the two-character mark that Write expands again. The lines
          // "Stop and now" with one quote at each outer end join to a single quoted text, and
          // Quoted leaves Stop\nnow.
          if (taken) joined += "\\n";
          joined += CutAtLineEnd(line);
          ++taken;
        }
        if (taken) {
          warning = joined;
          haveWarning = true;
        }
      }
    }
    if (!haveCommand || !haveWarning) continue;
    std::string command = Quoted(CutAtLineEnd(commandLine));
    // The original line is tested because Quoted has already taken the quotes off command. An
    // unquoted "Command = abc-def" gives "abc-def"; without an equals sign the name is empty and
    // the entry is dropped below.
    if (commandLine.find('"') == std::string::npos) {
      // No quotes: what follows the equals sign, without blanks.
      size_t equal = command.find('=');
      command = equal == std::string::npos ? "" : command.substr(equal + 1);
      size_t first = command.find_first_not_of(" \t");
      size_t last = command.find_last_not_of(" \t");
      command = first == std::string::npos ? "" : command.substr(first, last - first + 1);
    }
    UpperAscii(command);
    // The first entry of a name wins; later ones are skipped.
    if (command.empty() || Lookup(command.c_str())) continue;
    std::string text = Quoted(warning);
    // A closing quote on a line of its own leaves a break mark at the end of the text; one such
    // mark is removed.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0) text.resize(text.size() - 2);
    Add(command.c_str(), text.c_str());
  }
  // Set even if no entry was found: loaded means that the file could be read.
  loaded = true;
  return true;
}

bool DangerousCommandList::Write(const char* path) const {
  // No path means nothing to write, which is not a failure.
  if (!path || !*path) return true;
  std::string content;
  std::string old;
  // The header bytes are taken from the file as they are, already in OEM, so only the entries are
  // converted.
  if (ReadWholeFile(path, old)) content = old.substr(0, HeaderLength(old));
  // Flags are not looked at, so entries marked deleted would be written as well; ApplyCheckLists
  // purges them first.
  for (const DangerousCommandEntry* bucket : buckets)
    for (const DangerousCommandEntry* entry = bucket; entry; entry = entry->next) {
      content += "\r\nEntryBegin\r\nCommand = \"" + AnsiToOem(entry->command) + "\"\r\nWarningText =\r\n\"";
      content += AnsiToOem(ExpandWarningBreaks(entry->warning ? entry->warning->text : "", "\r\n"));
      content += "\"\r\nEntryEnd\r\n";
    }
  // The new file beside the old one, then in its place.
  std::string fresh = std::string(path) + ".new";
  HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, content.data(), (DWORD)content.size(), &written, nullptr) && written == content.size();
  // The handle is closed before the move, as the file was opened without sharing. CloseHandle
  // stands first so that it also runs after a failed write.
  ok = CloseHandle(file) && ok;
  // The old file stays in place until the new one is complete; after a failure only the ".new"
  // file is deleted.
  if (ok) ok = MoveFileExA(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileA(fresh.c_str());
  return ok;
}
