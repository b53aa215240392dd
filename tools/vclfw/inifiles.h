// The VCL's ini-file reading as the tools use it: a file of "[section]"
// lines and name=value lines, read whole at creation. Sections and names
// compare without case; a missing or unreadable file reads as empty.
#pragma once

#include <vector>

#include "classes.h"

// The whole file; false (text as far as it was read, error the system's
// code) when it cannot be opened or read.
bool ReadWholeFile(const AnsiString& fileName, AnsiString& text, unsigned long* error = nullptr);
// Writes a new file beside the old one and moves it over the old one once it
// is whole, so a failed write leaves the old file as it was.
bool WriteWholeFile(const AnsiString& fileName, const AnsiString& text, unsigned long* error = nullptr);

class TIniFile {
 public:
  explicit TIniFile(const AnsiString& fileName);
  const AnsiString& FileName() const { return fileName_; }
  // Whether the file could be read.
  bool Loaded() const { return loaded_; }
  // The section names in the file's order, each once.
  void ReadSections(TStrings& names) const;
  bool SectionExists(const AnsiString& section) const;
  // The section's name=value lines in the file's order (cleared first).
  void ReadSectionValues(const AnsiString& section, TStrings& values) const;
  AnsiString ReadString(const AnsiString& section, const AnsiString& name, const AnsiString& fallback) const;
  // The default unless the value is a decimal integer.
  int ReadInteger(const AnsiString& section, const AnsiString& name, int fallback) const;
  bool ReadBool(const AnsiString& section, const AnsiString& name, bool fallback) const;

 private:
  struct TSection {
    AnsiString name;
    TStringList values;
  };
  const TSection* Find(const AnsiString& section) const;
  AnsiString fileName_;
  bool loaded_ = false;
  std::vector<TSection> sections_;
};
