// A registry script reader of the program's own: the subset a server's
// registration needs (keys, default texts, NoRemove and ForceRemove).
#include "registrar.h"

#include <ctype.h>
#include <shlwapi.h>
#include <string.h>

#include "regutil.h"

namespace {

// Reads a registry script word by word and writes, removes or compares the keys it names. Run
// checks the root and its opening brace, then Keys handles one brace level and calls itself for
// each nested one, with Next and Peek supplying the words. The position and the quoted flag are
// shared by all levels, so words must be taken strictly in script order. The first error ends the
// run with 0, and registry changes made before it stay.
class TScript {
 public:
  TScript(const std::string& text, const TRegistryReplacements& replacements)
      : text(text), replacements(replacements) {}

  // add 1 writes, 0 removes, -1 only compares the registry with the script.
  int Run(int add) {
    std::string root = Next();
    if (root != "HKCR" && root != "HKEY_CLASSES_ROOT") return 0;
    if (Next() != "{") return 0;
    unsigned count = 0;
    // Text after the last closing brace makes the result 0, though the keys have been processed by
    // then.
    return Keys("Software\\Classes", add, count) && Next().empty();
  }

 private:
  // The keys up to the closing brace, below the parent; count gets their
  // number.
  int Keys(const std::string& parent, int add, unsigned& count) {
    // Counts the direct subkeys of this level only; the ForceRemove comparison below needs that
    // number.
    for (count = 0;; ++count) {
      std::string word = Next();
      if (word == "}") return 1;
      if (word.empty() || word == "{" || word == "=") return 0;
      int noRemove = 0, forceRemove = 0;
      if (!lstrcmpiA(word.c_str(), "NoRemove")) {
        noRemove = 1;
        word = Next();
      } else if (!lstrcmpiA(word.c_str(), "ForceRemove")) {
        forceRemove = 1;
        word = Next();
      }
      if (word.empty() || word == "{" || word == "}" || word == "=") return 0;
      // Replacements are applied to values only; a mark in a key name stays as written.
      const std::string key = parent + "\\" + word;
      std::string value;
      int hasValue = 0;
      if (Peek() == "=") {
        Next();
        if (lstrcmpiA(Next().c_str(), "s")) return 0;  // texts only
        value = Replace(Next());
        // Must be tested before another word is read, since Next resets the flag. It refuses a
        // bare word or an unended text as value.
        if (!lastQuoted) return 0;
        hasValue = 1;
      }
      if (add > 0) {
        // Clears old contents before the key is made anew. The result is ignored because the key
        // may not exist yet.
        if (forceRemove) SHDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        HKEY handle = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr))
          return 0;
        RegCloseKey(handle);
        if (hasValue && !RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, value.c_str(), REG_SZ)) return 0;
      }
      HKEY found = nullptr;
      // When comparing, the key stays open until its children are done, so each early return from
      // here on has to close it.
      if (add < 0) {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &found)) return 0;
        if (hasValue && !ValueIs(found, value)) {
          RegCloseKey(found);
          return 0;
        }
      }
      unsigned children = 0;
      if (Peek() == "{") {
        Next();
        if (!Keys(key, add, children)) {
          if (found) RegCloseKey(found);
          return 0;
        }
      }
      if (found) {
        // A key the script replaces whole holds nothing else.
        DWORD keys = 0, values = 0;
        // The children were found one by one, so equal counts leave no room for extras. A key with
        // a default text and two subkeys must show 2 keys and 1 value.
        int whole = !forceRemove || (!RegQueryInfoKeyA(found, nullptr, nullptr, nullptr, &keys, nullptr, nullptr,
                                                       &values, nullptr, nullptr, nullptr, nullptr) &&
                                     keys == children && values == (DWORD)hasValue);
        RegCloseKey(found);
        if (!whole) return 0;
      }
      // Runs after the children and deletes the whole subtree, so NoRemove on a child does not
      // help when its parent lacks it.
      if (!add && !noRemove) SHDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    }
  }

  static int ValueIs(HKEY key, const std::string& value) {
    // One byte for the end mark and one spare. For "abc" the buffer is 5: a stored "abcd" fits but
    // its size 5 is not 4, and anything longer fails the query.
    std::string stored(value.size() + 2, '\0');
    DWORD type = 0, size = (DWORD)stored.size();
    if (RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)&stored[0], &size) || type != REG_SZ) return 0;
    return size == value.size() + 1 && !memcmp(stored.data(), value.c_str(), size);
  }

  std::string Replace(const std::string& value) const {
    std::string out = value;
    for (const auto& pair : replacements) {
      const std::string mark = "%" + pair.first + "%";
      // The search goes on behind the inserted text, so a replacement containing its own mark
      // cannot loop forever.
      for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + pair.second.size()))
        out.replace(at, mark.size(), pair.second);
    }
    return out;
  }

  std::string Peek() {
    size_t saved = at;
    int savedQuoted = lastQuoted;
    std::string word = Next();
    // Position and flag are both put back, so looking ahead leaves no trace.
    at = saved;
    lastQuoted = savedQuoted;
    return word;
  }

  // The next word: a brace, "=", a text in single quotes ('' is one
  // quote), or a run of other characters; empty at the end.
  std::string Next() {
    while (at < text.size() && (unsigned char)text[at] <= ' ') ++at;
    lastQuoted = 0;
    if (at >= text.size()) return std::string();
    char c = text[at];
    // A brace directly followed by a hex digit begins a class id. A block's brace therefore needs
    // a space or line end before a name like "Clsid", whose C is a hex digit.
    if (c == '{' && !(at + 1 < text.size() && isxdigit((unsigned char)text[at + 1]))) {
      ++at;
      return "{";
    }
    if (c == '}' || c == '=') {
      ++at;
      return std::string(1, c);
    }
    if (c == '\'') {
      std::string word;
      for (++at; at < text.size(); ++at) {
        if (text[at] == '\'') {
          // A doubled quote stands for one and does not end the text: 'it''s' reads as it's.
          if (at + 1 < text.size() && text[at + 1] == '\'') {
            word += '\'';
            ++at;
            continue;
          }
          ++at;
          lastQuoted = 1;
          return word;
        }
        word += text[at];
      }
      return std::string();  // unended
    }
    size_t start = at;
    // A key name in braces (a class id) is one word.
    if (c == '{') {
      size_t end = text.find('}', at);
      if (end == std::string::npos) return std::string();
      at = end + 1;
      return text.substr(start, at - start);
    }
    // A quote inside a bare word does not end it; only blanks, braces and "=" do.
    while (at < text.size() && (unsigned char)text[at] > ' ' && text[at] != '{' && text[at] != '}' &&
           text[at] != '=')
      ++at;
    return text.substr(start, at - start);
  }

  const std::string& text;
  const TRegistryReplacements& replacements;
  size_t at = 0;
  int lastQuoted = 0;
};

}  // namespace

int RunRegistryScript(const std::string& script, int add, const TRegistryReplacements& replacements) {
  return TScript(script, replacements).Run(add);
}

int RegistryScriptInPlace(const std::string& script, const TRegistryReplacements& replacements) {
  return TScript(script, replacements).Run(-1);
}

std::string RegistryScriptResource(HMODULE module, int id) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "REGISTRY");
  if (!found) return std::string();
  HGLOBAL loaded = LoadResource(module, found);
  const char* bytes = loaded ? (const char*)LockResource(loaded) : nullptr;
  if (!bytes) return std::string();
  // The length comes from the resource itself, as its bytes need not end in a null.
  return std::string(bytes, SizeofResource(module, found));
}
