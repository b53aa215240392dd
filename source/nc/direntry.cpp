// Directory entries and the attribute texts they are read from.
#include "direntry.h"

#include <string.h>

#include <new>

namespace {

// Keeps name/value pairs in doubly linked lists and reads them from text. TAttrTokenizer cuts a
// text into words, quoted texts, "=" and separators, ReadPairs turns these into nodes at the end
// of a list, and TDirEntry answers questions from its path and attribute lists. The list functions
// move through Next and Prev, which obey each node's reversed flag. A list is owned by whoever
// holds its head and is released with FreeList.
const size_t kMaxText = 2047;

TAttribute* NewAttribute(const char* name, const char* value) {
  if (!name) name = "";
  if (!value) value = "";
  // 2047 characters leave room for the terminating zero in the 2048-byte arrays, which the strcpy
  // calls below rely on.
  if (strlen(name) > kMaxText || strlen(value) > kMaxText) return 0;
  TAttribute* node = new (std::nothrow) TAttribute;
  if (!node) return 0;
  strcpy(node->name, name);
  strcpy(node->value, value);
  node->reversed = 0;
  node->link1 = node->link2 = 0;
  return node;
}

TAttribute* FindNth(TAttribute* list, const char* name, int n) {
  // n is counted down on matching names only; the node that brings it to 0 is the answer.
  if (n <= 0) n = 1;
  for (TAttribute* node = list; node; node = node->Next())
    if (!_stricmp(node->name, name) && --n == 0) return node;
  return 0;
}

void AppendText(std::string& out, const TAttribute* node) {
  if (!out.empty()) out += ",";
  out += node->name;
  out += "=";
  out += node->value;
}

}  // namespace

// ---------------------------------------------------------------- lists

const char* TAttribute::Lookup(const TAttribute* list, const char* name, int n) {
  if (!name) return 0;
  TAttribute* node = FindNth(const_cast<TAttribute*>(list), name, n);
  return node ? node->value : 0;
}

TAttribute* TAttribute::Last(TAttribute* list) {
  TAttribute* last = list;
  while (last && last->Next()) last = last->Next();
  return last;
}

int TAttribute::Count(const TAttribute* list) {
  int count = 0;
  for (const TAttribute* node = list; node; node = node->Next()) ++count;
  return count;
}

int TAttribute::Append(TAttribute*& list, const char* name, const char* value) {
  TAttribute* node = NewAttribute(name, value);
  if (!node) return 0;
  if (!list) {
    list = node;
    return 1;
  }
  TAttribute* last = Last(list);
  last->SetNext(node);
  node->SetPrev(last);
  return 1;
}

int TAttribute::SetOrAppend(TAttribute*& list, const char* name, const char* value, int n) {
  // A null name is not searched for, since the comparison needs a text; Append then stores it as
  // an empty name.
  TAttribute* node = name ? FindNth(list, name, n) : 0;
  if (!node) return Append(list, name, value);
  if (!value) value = "";
  if (strlen(value) > kMaxText) return 0;
  strcpy(node->value, value);
  return 1;
}

// The nodes of other become part of list, so the caller must not free other separately. other must
// be the head of its list. Each side is linked through its own reversed flag, so lists of
// different direction can be joined.
int TAttribute::AppendList(TAttribute*& list, TAttribute* other) {
  if (!other) return 0;
  if (!list) {
    list = other;
    return 1;
  }
  TAttribute* last = Last(list);
  last->SetNext(other);
  other->SetPrev(last);
  return 1;
}

TAttribute* TAttribute::Reverse(TAttribute* list) {
  TAttribute* last = Last(list);
  for (TAttribute* node = list; node;) {
    // The next node must be fetched before the flag flips, because afterwards Next() leads back to
    // where the walk came from.
    TAttribute* next = node->Next();
    node->reversed = !node->reversed;
    node = next;
  }
  return last;
}

void TAttribute::ListToText(const TAttribute* list, char* out, unsigned size) {
  if (!out || !size) return;
  std::string text;
  for (const TAttribute* node = list; node; node = node->Next()) AppendText(text, node);
  // One byte is kept for the zero: a text of 10 characters with size 8 is cut to 7.
  size_t length = text.size() < size ? text.size() : size - 1;
  memcpy(out, text.c_str(), length);
  out[length] = 0;
}

std::string TAttribute::PathToText(const TAttribute* list) {
  std::string text;
  for (const TAttribute* node = Last(const_cast<TAttribute*>(list)); node; node = node->Prev())
    AppendText(text, node);
  return text;
}

void TAttribute::FreeList(TAttribute*& list) {
  for (TAttribute* node = list; node;) {
    TAttribute* next = node->Next();
    delete node;
    node = next;
  }
  list = 0;
}

// ---------------------------------------------------------------- tokenizer

int TAttrTokenizer::Next(std::string& token, int mode) {
  token.clear();
  const size_t length = text.size();
  if (cursor >= length) return TOKEN_END;
  bool started = false;
  size_t start = 0;
  while (cursor < length) {
    char c = text[cursor];
    // The newline is not consumed, so later calls keep returning TOKEN_END: a text is read up to
    // its first line end.
    if (c == '\n') {
      if (!started) return TOKEN_END;
      break;
    }
    if (c == '"') {
      // The quote ends the running word but stays unread; the next call starts with the quoted
      // text.
      if (started) break;
      size_t close = text.find('"', cursor + 1);
      if (close == std::string::npos) {
        // Nothing after an open quote can be read.
        cursor = length;
        return TOKEN_OPEN_QUOTE;
      }
      size_t first = cursor + 1, end = close;
      while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
      while (end > first && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
      token = text.substr(first, end - first < kMaxText ? end - first : kMaxText);
      cursor = close + 1;
      return TOKEN_TEXT;
    }
    if (c == '=' || (c == ',' && mode == TOKEN_COMMA_MODE)) {
      if (started) break;
      ++cursor;
      return c == '=' ? TOKEN_EQUAL : TOKEN_SEPARATOR;
    }
    if (c == ' ' || c == '\t') {
      // In line mode a blank ends the word. In comma mode it stays part of it, so "a b=c" yields
      // the name "a b".
      if (started && mode == TOKEN_LINE_MODE) break;
      ++cursor;
      continue;
    }
    if (!started) {
      started = true;
      start = cursor;
    }
    ++cursor;
  }
  if (!started) return TOKEN_END;
  token = text.substr(start, cursor - start);
  // Trailing blanks, quotes and semicolons are dropped, so "22;" is read as "22". A lone ";" still
  // counts as a token, with empty text.
  size_t end = token.size();
  while (end > 0 && strchr(" \t\";", token[end - 1])) --end;
  token.resize(end < kMaxText ? end : kMaxText);
  return TOKEN_TEXT;
}

// The result for "a=1,b=2" is 9: 1 for each "=", 3 for each pair's texts plus one, and 1 for the
// separator.
int ReadPairs(const char* text, TAttribute*& list, int mode) {
  TAttrTokenizer tokenizer(text);
  TAttribute* before = TAttribute::Last(list);
  int result = 0;
  int position = 0;  // name, "=", value, separator
  std::string token, name;
  for (;;) {
    int kind = tokenizer.Next(token, mode);
    bool malformed = false;
    switch (kind) {
      case TOKEN_END:
        return result;
      case TOKEN_OPEN_QUOTE:
        // The tokenizer has already moved to the end of the text, so the next round returns with
        // the pairs read so far.
        position = (position + 1) % 4;
        continue;
      case TOKEN_EQUAL:
        if (position == 1) {
          position = 2;
          ++result;
        } else {
          malformed = true;
        }
        break;
      case TOKEN_SEPARATOR:
        if (position == 3) {
          position = 0;
          ++result;
        } else {
          malformed = true;
        }
        break;
      default:
        if (position == 0) {
          name = token;
          position = 1;
        } else if (position == 2) {
          TAttribute::Append(list, name.c_str(), token.c_str());
          result += (int)(name.size() + token.size() + 1);
          position = 3;
        } else if (mode == TOKEN_LINE_MODE) {
          // In line mode a word after a finished value, or after a name without "=", starts a new
          // name: "A = 1 B = 2" gives two pairs, and "x B = 2" gives only B.
          name = token;
          position = 1;
        } else {
          malformed = true;
        }
        break;
    }
    if (malformed) {
      // Only what this call appended is dropped.
      TAttribute* added = before ? before->Next() : list;
      if (before)
        before->SetNext(0);
      else
        list = 0;
      TAttribute::FreeList(added);
      return 0;
    }
  }
}

// ---------------------------------------------------------------- entries

TDirEntry TDirEntry::FromText(const char* text) {
  // The caller owns the list in the returned entry and releases it with Free. A malformed text
  // gives an entry without attributes.
  TDirEntry entry;
  ReadPairs(text, entry.attributes, TOKEN_COMMA_MODE);
  return entry;
}

void TDirEntry::Free() {
  TAttribute::FreeList(path);
  TAttribute::FreeList(attributes);
  // The repository is only forgotten here, not deleted.
  source = 0;
}

int TDirEntry::HasObjectClass(const char* name) const {
  if (!name) return 0;
  for (const TAttribute* node = attributes; node; node = node->Next())
    if (!_stricmp(node->name, "objectclass") && !_stricmp(node->value, name)) return 1;
  return 0;
}

int TDirEntry::IsPathNoDeeper(int n) const {
  int count = TAttribute::Count(path);
  if (!count) return 0;
  // 0 and 1 both accept exactly one component; an empty path has already been refused.
  return n == 0 ? count == 1 : count <= n;
}

const char* TDirEntry::ComponentFromRoot(int n) const {
  if (n < 1) return 0;
  for (const TAttribute* node = TAttribute::Last(path); node; node = node->Prev())
    if (--n == 0) return node->value;
  return 0;
}

// Counts the unbroken run of "subdir" nodes from the last node backwards; the first other name,
// compared with case, ends it.
int TDirEntry::CountFolders() const {
  int count = 0;
  for (const TAttribute* node = TAttribute::Last(path); node && !strcmp(node->name, "subdir"); node = node->Prev())
    ++count;
  return count;
}

int TDirEntry::GetChannelFileName(char* out, unsigned size) const {
  if (!out || !size) return 0;
  out[0] = 0;
  std::string name;
  const char* file = TAttribute::Lookup(attributes, "channel.file", 1);
  if (file) {
    name = file;
  } else if (const char* base = TAttribute::Lookup(attributes, "name", 1)) {
    name = std::string(base) + ".chn";
  } else if (const char* element = TAttribute::Lookup(attributes, "managedElementID", 1)) {
    name = std::string(element) + ".chn";
  } else {
    // Without a naming attribute the path values are joined from the list head up to the
    // organisation: NE=n1, NW=w1, ou=x gives "n1w1.chn".
    if (!path) return 0;
    const TAttribute* node = path;
    for (; node; node = node->Next()) {
      if (!strcmp(node->name, "ou") || !strcmp(node->name, "o") || !strcmp(node->value, "pontus_root")) break;
      name += node->value;
    }
    // When the very first node already stopped the walk, its value and the next one are used:
    // ou=x, o=y gives "xy.chn".
    if (name.empty())
      for (int i = 0; node && i < 2; ++i, node = node->Next()) name += node->value;
    name += ".chn";
  }
  size_t length = name.size() < size ? name.size() : size - 1;
  memcpy(out, name.c_str(), length);
  out[length] = 0;
  return 1;
}
