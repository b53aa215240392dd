// The VCL's open dialog: the system's box for choosing an existing file.
#pragma once

#include <windows.h>

#include "classes.h"

// Filter "Text|*.ext|..."; true with FileName set when the user chose a
// file that exists.
class TOpenDialog {
 public:
  AnsiString Title;
  AnsiString Filter;
  AnsiString InitialDir;
  AnsiString FileName;
  // Read-only files are offered too.
  bool Execute(HWND owner = nullptr);
};

// The system dialog's filter: "|" separators as zeros, two zeros at the end.
AnsiString DialogFilter(const AnsiString& filter);

// The system's open (save false) or save box with these settings and OFN
// flags; true with the file name set when the user chose one.
bool RunFileDialog(bool save, HWND owner, const AnsiString& filter, const AnsiString& title,
                   const AnsiString& initialDir, const AnsiString& defaultExt, DWORD flags, AnsiString& fileName);
