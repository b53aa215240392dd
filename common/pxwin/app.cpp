// Modules, libraries, the application object and the system information.
#include "pxapp.h"
#include "pxdlgbase.h"
#include "pxwnd.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Instance of this library, kept by the entry point.
extern HINSTANCE pxLibInstance;

// --- TModule ---

TModule::TModule(const char* moduleName)
    : hInstance(GetModuleHandleA(moduleName)), cmdLine(GetCommandLineA()) {}

// Keeps a handle without loading or adding a reference, so the module must stay loaded for as long
// as this object is used. Only TLib, which loads its module itself, frees one.
TModule::TModule(HINSTANCE instance) : hInstance(instance), cmdLine(GetCommandLineA()) {}

DWORD TModule::GetFileName(char* buffer, unsigned long size) const {
  return GetModuleFileNameA(hInstance, buffer, size);
}

// Skips the program name and returns a pointer into the system's own command line, not a copy. For
// "C:\a b\x.exe" /q with the quotes, the search ends at the closing quote and the result is /q.
// Without arguments the result is an empty string at the end of the text; null comes back only
// when there is no command line.
char* TModule::GetCmdLine() const {
  char* p = cmdLine;
  if (!p)
    return 0;
  if (*p == '"') {
    char* close = strchr(p + 1, '"');
    if (!close)
      return p + strlen(p);
    // Steps over one blank after the closing quote; further blanks stay in the result.
    return close[1] == ' ' ? close + 2 : close + 1;
  }
  char* blank = strchr(p, ' ');
  return blank ? blank + 1 : p + strlen(p);
}

// The null check matters because a TLib whose LoadLibraryA failed has a null handle; its lookups
// then give null.
FARPROC TModule::GetAddress(const char* name) const {
  return hInstance ? GetProcAddress(hInstance, name) : (FARPROC)0;
}

FARPROC TModule::GetAddress(int ordinal) const {
  return hInstance ? GetProcAddress(hInstance, MAKEINTRESOURCEA(ordinal)) : (FARPROC)0;
}

// Succeeds only when the name and the ordinal lead to the same address. If either is missing, or
// the ordinal belongs to another export, the result is null, so a library with a different export
// table is rejected.
FARPROC TModule::GetAddress(const char* name, int ordinal) const {
  FARPROC byName = GetAddress(name);
  FARPROC byOrdinal = GetAddress(ordinal);
  return byName && byName == byOrdinal ? byName : (FARPROC)0;
}

HMENU TModule::LoadMenuA(const char* name) const { return ::LoadMenuA(hInstance, name); }

HMENU TModule::LoadMenuA(int id) const { return ::LoadMenuA(hInstance, MAKEINTRESOURCEA(id)); }

HBITMAP TModule::LoadBitMap(const char* name) const { return ::LoadBitmapA(hInstance, name); }

HBITMAP TModule::LoadBitMap(int id) const {
  return ::LoadBitmapA(hInstance, MAKEINTRESOURCEA(id));
}

HICON TModule::LoadIconA(const char* name) const { return ::LoadIconA(hInstance, name); }

HICON TModule::LoadIconA(int id) const { return ::LoadIconA(hInstance, MAKEINTRESOURCEA(id)); }

HCURSOR TModule::LoadCursorA(const char* name) const { return ::LoadCursorA(hInstance, name); }

HCURSOR TModule::LoadCursorA(int id) const {
  return ::LoadCursorA(hInstance, MAKEINTRESOURCEA(id));
}

int TModule::LoadStringA(unsigned id, char* buffer, int size) const {
  return ::LoadStringA(hInstance, id, buffer, size);
}

HRSRC TModule::FindResourceA(const char* name, const char* type) const {
  return ::FindResourceA(hInstance, name, type);
}

// Returns the full size of the resource, not the number of bytes copied. A null buffer just asks
// for the size. With a resource of 100 bytes and a buffer of 40, 40 bytes are copied and 100 is
// returned, so a result above size tells the caller that the data was cut. Zero means not found or
// not loadable.
unsigned long TModule::LoadResource(const char* name, const char* type, char* buffer,
                                    unsigned long size) const {
  HRSRC found = ::FindResourceA(hInstance, name, type);
  if (!found)
    return 0;
  unsigned long resSize = SizeofResource(hInstance, found);
  HGLOBAL loaded = ::LoadResource(hInstance, found);
  const void* data = loaded ? LockResource(loaded) : 0;
  if (!data)
    return 0;
  if (buffer)
    memcpy(buffer, data, size < resSize ? size : resSize);
  return resSize;
}

unsigned long TModule::LoadResource(int id, const char* type, char* buffer,
                                    unsigned long size) const {
  return LoadResource(MAKEINTRESOURCEA(id), type, buffer, size);
}

// --- TLib ---

TLib::TLib(const char* fileName) : TModule(LoadLibraryA(fileName)) {}

// The handle is null when loading failed; otherwise this gives back the one reference the
// constructor took.
TLib::~TLib() {
  if (hInstance)
    FreeLibrary(hInstance);
}

// --- TApp ---

TApp* TApp::TheApp = 0;
// The out-of-indexes value marks a slot that is not allocated; ~TApp tests for it before freeing.
DWORD TDialog::dwNewDlgTls = TLS_OUT_OF_INDEXES;

// Publishes itself as TheApp and allocates the two thread-local slots, so the application object
// has to exist before code that uses either. A second object would take over TheApp and overwrite
// both slot numbers.
TApp::TApp(HINSTANCE instance, WNDPROC clientWndProc)
    : TModule(instance), exitCode(0), showState(SW_SHOWDEFAULT), mainWin(0),
      wndProc(clientWndProc), dlgProc(0), hMdiClient(0), use3D(1), helpId(0), helpFile(0),
      helpUsed(0), promptWin(0), thread(new TWinThread), assertHandler(0) {
  promptText[0] = 0;
  TheApp = this;
  TWin::dwNewWinTls = TlsAlloc();
  TDialog::dwNewDlgTls = TlsAlloc();
}

TApp::~TApp() {
  if (TWin::dwNewWinTls != TLS_OUT_OF_INDEXES)
    TlsFree(TWin::dwNewWinTls);
  TWin::dwNewWinTls = TLS_OUT_OF_INDEXES;
  if (TDialog::dwNewDlgTls != TLS_OUT_OF_INDEXES)
    TlsFree(TDialog::dwNewDlgTls);
  TDialog::dwNewDlgTls = TLS_OUT_OF_INDEXES;
  // Another object may have taken the pointer since; it is cleared only if it still points here.
  if (TheApp == this)
    TheApp = 0;
  delete thread;
}

void TApp::Quit(int code) { PostQuitMessage(code); }

void TApp::Init(HINSTANCE, char*, int show) {
  showState = show;
  cmdLine = GetCommandLineA();
  // The accelerator table is optional, so it is looked up first and loaded only when the module
  // has one.
  if (::FindResourceA(hInstance, "AppAccel", (LPCSTR)RT_ACCELERATOR))
    thread->LoadAccel(hInstance, "AppAccel");
}

HACCEL TApp::LoadAccel(const char* tableName) { return thread->LoadAccel(hInstance, tableName); }

// Shows the main window and stays in the thread's message loop until that ends. Without a main
// window there is nothing to run, and the current exitCode, initially 0, is returned at once.
int TApp::Run(int show) {
  if (!mainWin || !mainWin->Handle())
    return exitCode;
  HWND main = mainWin->Handle();
  ShowWindow(main, show);
  UpdateWindow(main);
  exitCode = thread->Run(main, hMdiClient);
  return exitCode;
}

// --- TSystem ---

TSystem* TSystem::pSystem = 0;

HINSTANCE TSystem::LibInstance() { return pxLibInstance; }

TSystem::TSystem()
    : platform(0), newShell(0), largeFonts(0), squareTextFormat(0), pxInstance(pxLibInstance) {
  OSVERSIONINFOA version;
  memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  // Five 4-byte fields and a 128-byte string make 148; another packing or the wide variant would
  // stop the build here.
  static_assert(sizeof version == 148, "the version record the platform is read from");
  if (GetVersionExA(&version)) {
    switch (version.dwPlatformId) {
      case VER_PLATFORM_WIN32s: platform = Win32s; break;
      case VER_PLATFORM_WIN32_WINDOWS: platform = Win95; break;
      case VER_PLATFORM_WIN32_NT: platform = WinNT; break;
      default: platform = 0; break;
    }
    // True for Win95 and for WinNT from major version 4 on: NT 3.51 gives 0, NT 4.0 gives 1.
    // TComboBox::Paint draws its own sunken frame only when this is 0.
    newShell = platform == Win95 || (platform == WinNT && version.dwMajorVersion > 3);
  }
  // An information context is enough to read the metrics of the default font. A height of 16
  // counts as normal, 20 as large.
  if (HDC ic = CreateICA("DISPLAY", 0, 0, 0)) {
    TEXTMETRICA tm;
    if (GetTextMetricsA(ic, &tm))
      largeFonts = tm.tmHeight > 17;
    DeleteDC(ic);
  }
  // Windows returns the same number for the same name in every process, so programs that register
  // it can exchange this format.
  squareTextFormat = RegisterClipboardFormatA("SquareText");
  pSystem = this;
}

TSystem::~TSystem() {
  if (pSystem == this)
    pSystem = 0;
}

// --- free functions ---

int CheckPxWinDebugVersion(HINSTANCE instance, int debugBuild, int showMessage) {
  // The library is built without its debug option.
  if (!debugBuild)
    return 1;
  if (showMessage) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(instance, path, sizeof path);
    const char* name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    // The fixed words take 50 characters and the name at most MAX_PATH - 1, so the 64 extra bytes
    // also hold the final zero.
    char text[MAX_PATH + 64];
    wsprintfA(text, "Fatal error: recompile '%s' %s PXDEBUG and RTTI", name, "without");
    MessageBoxA(0, text, "Fatal error", MB_OK | MB_ICONSTOP);
  }
  return 0;
}

// Text beyond 2047 characters is cut. The null caption makes Windows show its standard error
// title.
int ErrorBox(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Some runtimes leave a cut text unterminated.
  text[sizeof text - 1] = 0;
  return MessageBoxA(0, text, 0, MB_OK | MB_ICONEXCLAMATION);
}

// Does nothing without an application object or a handler. When the handler returns, so does this
// function, and the caller carries on after the failed assertion.
void DoAssert(const char* expr, const char* file, unsigned line) {
  TApp* app = TApp::GetApp();
  if (app && app->GetAssertHandler())
    app->GetAssertHandler()(expr, file, line);
}
