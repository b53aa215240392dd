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
