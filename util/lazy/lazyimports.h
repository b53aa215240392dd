// The common dialogs and the sound calls that the program and its libraries
// make, loaded when first called: a start that opens no dialog and plays no
// sound loads neither library (with the printing libraries the dialogs pull
// in). Code calls them as the platform declares them: a module that links
// `lazyimports` in place of comdlg32 and winmm has its import entries of
// these functions answered here (lazythunks.cpp).
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <cderr.h>
#include <mmsystem.h>

#include "lazylib.h"

struct TDialogApi {
  decltype(&::GetOpenFileNameA) GetOpenFileNameA;
  decltype(&::GetSaveFileNameA) GetSaveFileNameA;
  decltype(&::ChooseColorA) ChooseColorA;
  decltype(&::PrintDlgA) PrintDlgA;
  decltype(&::CommDlgExtendedError) CommDlgExtendedError;
};

// The common dialog library. A dialog asked for while the library is
// missing says so in a message box over its owner and is not shown, as if
// cancelled; CommDlgExtendedError then answers CDERR_INITIALIZATION.
class TDialogLibrary {
 public:
  explicit TDialogLibrary(const char* fileName);
  BOOL GetOpenFileNameA(LPOPENFILENAMEA dialog);
  BOOL GetSaveFileNameA(LPOPENFILENAMEA dialog);
  BOOL ChooseColorA(LPCHOOSECOLORA dialog);
  BOOL PrintDlgA(LPPRINTDLGA dialog);
  DWORD CommDlgExtendedError();
  const char* Error() { return library.Error(); }

 private:
  const TDialogApi* Api(HWND owner);
  // A dialog through its entry, or the box that says why there is none.
  template <class Dialog>
  BOOL Run(BOOL(WINAPI* TDialogApi::*entry)(Dialog*), Dialog* dialog);
  TDialogApi api;
  TLazyLibrary library;
};

struct TSoundApi {
  decltype(&::PlaySoundA) PlaySoundA;
};

// The sound library. Without it nothing plays: PlaySoundA fails with
// ERROR_MOD_NOT_FOUND and Error() says why.
class TSoundLibrary {
 public:
  explicit TSoundLibrary(const char* fileName);
  BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
  const char* Error() { return library.Error(); }

 private:
  TSoundApi api;
  TLazyLibrary library;
};

// The platform's libraries, comdlg32 and winmm.
TDialogLibrary& SystemDialogs();
TSoundLibrary& SystemSounds();

// Loads the print spooler (winspool) once, before the profile's printer
// entries ([windows] device, [devices]) are read: Wine brings them up to date
// with the print system only when the spooler loads, and a process that
// opened no dialog has not loaded it. False when it cannot be loaded.
bool LoadPrintSpooler();
