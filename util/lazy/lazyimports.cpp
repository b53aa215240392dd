// The common dialog and sound libraries bound on first use.
#include "lazyimports.h"

#include <string.h>
#include <winspool.h>

namespace {

// Binds the common dialog, sound and print spooler libraries when one of their functions is first
// wanted. A wrapper asks its TLazyLibrary to bind, then calls through the table that was filled,
// or answers with a failure value. The dialog wrappers pass through Run and Api, which also shows
// the box that says what is missing. The statics in the functions at the end hold the process's
// instances, so the outcome of the first bind stands for later calls.
const TLazyLibrary::TEntry kDialogEntries[] = {
    LAZY_ENTRY(TDialogApi, GetOpenFileNameA), LAZY_ENTRY(TDialogApi, GetSaveFileNameA),
    LAZY_ENTRY(TDialogApi, ChooseColorA),     LAZY_ENTRY(TDialogApi, PrintDlgA),
    LAZY_ENTRY(TDialogApi, CommDlgExtendedError),
};

const TLazyLibrary::TEntry kSoundEntries[] = {LAZY_ENTRY(TSoundApi, PlaySoundA)};

struct TSpoolerApi {
  decltype(&::GetDefaultPrinterA) GetDefaultPrinterA;
};
const TLazyLibrary::TEntry kSpoolerEntries[] = {LAZY_ENTRY(TSpoolerApi, GetDefaultPrinterA)};

// The program's file name without its folder and extension, as the title
// of the box that says a library is missing.
void ProgramTitle(char* title, size_t size) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  // "C:\Apps\Kit.exe" gives "Kit.exe" here and "Kit" once the last dot is cut.
  const char* name = strrchr(path, '\\');
  name = name ? name + 1 : path;
  lstrcpynA(title, name, (int)size);
  if (char* dot = strrchr(title, '.')) *dot = 0;
}

}  // namespace

TDialogLibrary::TDialogLibrary(const char* fileName) : library(fileName, "dialog library", api, kDialogEntries) {}

const TDialogApi* TDialogLibrary::Api(HWND owner) {
  if (library.Bind()) return &api;
  char title[MAX_PATH];
  ProgramTitle(title, sizeof title);
  MessageBoxA(owner, library.Error(), title, MB_OK | MB_ICONERROR);
  return nullptr;
}

template <class Dialog>
BOOL TDialogLibrary::Run(BOOL(WINAPI* TDialogApi::*entry)(Dialog*), Dialog* dialog) {
  // Without a dialog struct the box has no owner; the null itself still goes on to the entry.
  const TDialogApi* bound = Api(dialog ? dialog->hwndOwner : nullptr);
  return bound ? (bound->*entry)(dialog) : FALSE;
}

BOOL TDialogLibrary::GetOpenFileNameA(LPOPENFILENAMEA dialog) { return Run(&TDialogApi::GetOpenFileNameA, dialog); }
BOOL TDialogLibrary::GetSaveFileNameA(LPOPENFILENAMEA dialog) { return Run(&TDialogApi::GetSaveFileNameA, dialog); }
BOOL TDialogLibrary::ChooseColorA(LPCHOOSECOLORA dialog) { return Run(&TDialogApi::ChooseColorA, dialog); }
BOOL TDialogLibrary::PrintDlgA(LPPRINTDLGA dialog) { return Run(&TDialogApi::PrintDlgA, dialog); }

DWORD TDialogLibrary::CommDlgExtendedError() {
  // No dialog was asked for yet: none failed.
  if (!library.Tried()) return 0;
  // This does not try the load again: a failed bind is final, so Bind only reports the earlier
  // outcome.
  return library.Bind() ? api.CommDlgExtendedError() : (DWORD)CDERR_INITIALIZATION;
}

TSoundLibrary::TSoundLibrary(const char* fileName) : library(fileName, "sound library", api, kSoundEntries) {}

BOOL TSoundLibrary::PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
  if (library.Bind()) return api.PlaySoundA(sound, module, flags);
  // Set after Bind, whose own system calls may change the last error.
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}

TDialogLibrary& SystemDialogs() {
  static TDialogLibrary library("comdlg32.dll");
  return library;
}

TSoundLibrary& SystemSounds() {
  static TSoundLibrary library("winmm.dll");
  return library;
}

bool LoadPrintSpooler() {
  // The entry is bound but not called here: what counts is that the library is loaded and stays
  // so.
  static TSpoolerApi api;
  static TLazyLibrary library("winspool.drv", "print spooler", api, kSpoolerEntries);
  return library.Bind();
}
