// Ini-file reading: the file is read once and kept as sections of lines.
#include "inifiles.h"

#include <windows.h>

// On success *error is left untouched, unlike in WriteWholeFile, so a caller tests the result and
// not the code. A read that fails midway keeps the chunks already appended to text.
bool ReadWholeFile(const AnsiString& fileName, AnsiString& text, unsigned long* error) {
  text.clear();
  HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return false;
  }
  bool ok = true;
  char buffer[8192];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
      if (error) *error = GetLastError();
      ok = false;
      break;
    }
    // A successful read of zero bytes marks the end of the file.
    if (!read) break;
    text.append(buffer, read);
  }
  CloseHandle(file);
  return ok;
}

// code keeps the first failure of write, flush and close, and the move runs only while it is still
// 0. A failure, the move's included, deletes the new file. The handle must be closed before the
// move, as it was opened without sharing.
bool WriteWholeFile(const AnsiString& fileName, const AnsiString& text, unsigned long* error) {
  const AnsiString fresh = fileName + ".new";
  DWORD code = 0;
  HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    code = GetLastError();
  } else {
    DWORD written = 0;
    if (!WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr) || written != text.size())
      code = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    if (!FlushFileBuffers(file) && !code) code = GetLastError();
    if (!CloseHandle(file) && !code) code = GetLastError();
    if (!code && !MoveFileExA(fresh.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      code = GetLastError();
    if (code) DeleteFileA(fresh.c_str());
  }
  if (error) *error = code;
  return code == 0;
}

TIniFile::TIniFile(const AnsiString& fileName) : fileName_(fileName) {
  AnsiString text;
  loaded_ = ReadWholeFile(fileName, text);
  if (!loaded_) return;
  // A damaged file may hold NULs: they end a line as a line end does.
  for (char& c : text)
    if (!c) c = '\n';
  TStringList lines;
  lines.SetText(text);
  TSection* current = nullptr;
  for (int i = 0; i < lines.Count(); ++i) {
    AnsiString line = Trim(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Without a closing bracket the rest of the line is the name: "[Main" and "[Main] x" both
      // give Main.
      size_t close = line.find(']');
      AnsiString name = Trim(line.substr(1, close == AnsiString::npos ? AnsiString::npos : close - 1));
      // A section that comes again goes on filling the first one. current points into sections_,
      // whose elements push_back may move, so it is set anew after each push_back.
      current = const_cast<TSection*>(Find(name));
      if (!current) {
        sections_.push_back(TSection());
        sections_.back().name = name;
        current = &sections_.back();
      }
      continue;
    }
    size_t equals = line.find('=');
    // Entries before the first section are dropped, as are lines without an equals sign.
    if (!current || equals == AnsiString::npos) continue;
    AnsiString name = Trim(line.substr(0, equals));
    if (name.empty() || current->values.IndexOfName(name) >= 0) continue;  // the first entry of a name holds
    // The first equals sign splits the line: "a = b=c" is kept as "a=b=c", the name a with the
    // value b=c.
    current->values.Add(name + "=" + Trim(line.substr(equals + 1)));
  }
}

const TIniFile::TSection* TIniFile::Find(const AnsiString& section) const {
  for (const TSection& s : sections_)
    if (AnsiSameText(s.name, section)) return &s;
  return nullptr;
}

void TIniFile::ReadSections(TStrings& names) const {
  names.Clear();
  for (const TSection& s : sections_) names.Add(s.name);
}

bool TIniFile::SectionExists(const AnsiString& section) const { return Find(section) != nullptr; }

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings& values) const {
  values.Clear();
  if (const TSection* s = Find(section)) values.Assign(s->values);
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& name, const AnsiString& fallback) const {
  const TSection* s = Find(section);
  if (!s) return fallback;
  int index = s->values.IndexOfName(name);
  // An entry with nothing after its equals sign counts as found and gives its empty value, not the
  // fallback.
  return index < 0 ? fallback : s->values.ValueFromIndex(index);
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& name, int fallback) const {
  int value = 0;
  return TryStrToInt(ReadString(section, name, AnsiString()), value) ? value : fallback;
}

// A number other than 0 is true, so 2 reads as true; a word such as yes is no integer and gives
// the fallback.
bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& name, bool fallback) const {
  return ReadInteger(section, name, fallback ? 1 : 0) != 0;
}
