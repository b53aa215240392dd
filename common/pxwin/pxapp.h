// Application object, modules, threads with the message loop, and the
// process-wide system information.
#pragma once

#include "pxdefs.h"

class TWin;
class TPromptWin;
class TModelessDlg;

// A loaded module: the program itself or a library.
class PXAPI TModule {
public:
  explicit TModule(const char* moduleName);
  explicit TModule(HINSTANCE instance);

  HINSTANCE Handle() const { return hInstance; }
  DWORD GetFileName(char* buffer, unsigned long size) const;
  // The whole command line of the process.
  char* GetCmdLineEx() const { return cmdLine; }
  // The parameters: the command line without the program name.
  char* GetCmdLine() const;

  FARPROC GetAddress(const char* name) const;
  FARPROC GetAddress(int ordinal) const;
  // The address only when name and ordinal both exist and agree.
  FARPROC GetAddress(const char* name, int ordinal) const;

  HMENU LoadMenuA(const char* name) const;
  HMENU LoadMenuA(int id) const;
  HBITMAP LoadBitMap(const char* name) const;
  HBITMAP LoadBitMap(int id) const;
  HICON LoadIconA(const char* name) const;
  HICON LoadIconA(int id) const;
  HCURSOR LoadCursorA(const char* name) const;
  HCURSOR LoadCursorA(int id) const;
  int LoadStringA(unsigned id, char* buffer, int size) const;
  HRSRC FindResourceA(const char* name, const char* type) const;
  // Copies at most size bytes into buffer (when given); returns the
  // resource's size, 0 when it is missing.
  unsigned long LoadResource(const char* name, const char* type, char* buffer,
                             unsigned long size) const;
  unsigned long LoadResource(int id, const char* type, char* buffer, unsigned long size) const;

protected:
  HINSTANCE hInstance;
  char* cmdLine;
};

static_assert(sizeof(TModule) == 8, "TModule: instance and command line");

// A library loaded for the lifetime of the object.
class PXAPI TLib : public TModule {
public:
  explicit TLib(const char* fileName);
  ~TLib();

private:
  TLib(const TLib&) = delete;
  TLib& operator=(const TLib&) = delete;
};

// A kernel object that the message loop waits on.
class PXAPI THandle {
public:
  explicit THandle(void* handle) : hObject(handle) {}
  HANDLE Handle() const { return hObject; }
  // Called on the loop's thread; abandoned is 0x80 for an abandoned mutex.
  virtual void Signaled(unsigned long abandoned);

protected:
  HANDLE hObject;
};

static_assert(sizeof(THandle) == 8, "THandle: vtable and handle");

class PXAPI TThread {
public:
  // Maximum of wait objects; one wait slot stays for the message queue.
  enum { MaxWaitObjects = 63 };

  TThread();
  TThread(void* threadHandle, unsigned long threadId);
  virtual ~TThread();

  DWORD Resume();
  DWORD Suspend();
  BOOL GetExitCode(unsigned long* code);
  int GetPriority();
  BOOL SetPriority(int priority);
  HANDLE ThreadHandle() const { return hThread; }
  DWORD ThreadId() const { return threadId; }

  int AddWaitObject(THandle* object);
  int DelWaitObject(THandle* object);
  THandle* GetWaitObject(int index) const;
  int NumObjects() const { return numObjects; }
  DWORD Wait(unsigned long milliseconds, unsigned long wakeMask);

private:
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

protected:
  THandle** waitObjects;
  HANDLE* waitHandles;
  int numObjects;
  int waitAll;
  HANDLE hThread;
  DWORD threadId;
};

static_assert(sizeof(TThread) == 28, "TThread field layout");

// The thread that runs the message loop of the library's windows.
class PXAPI TWinThread : public TThread {
  friend class TApp;

public:
  TWinThread();
  ~TWinThread() override;

  HACCEL LoadAccel(HINSTANCE instance, const char* tableName);
  HACCEL GetAccel() const { return hAccel; }
  void AddDialog(TModelessDlg* dlg);
  void RemoveDialog(TModelessDlg* dlg);
  TModelessDlg* FirstDialog() const { return dialogs; }
  // Accelerators also in modal dialogs, through a message-filter hook.
  void EnableAccelInDlgs(int enable);
  HHOOK MsgFilterHook() const { return hMsgHook; }

  // Slot holding each message-loop thread's object.
  static DWORD dwTLS;

protected:
  int Run(HWND mainWindow, HWND mdiClient);
  int DialogMsg(MSG& msg);

  TModelessDlg* dialogs;
  HHOOK hMsgHook;
  HWND hMainWnd;
  HACCEL hAccel;

private:
  static LRESULT CALLBACK MsgFilterProc(int code, WPARAM wParam, LPARAM lParam);
  static int liveCount;
};

static_assert(sizeof(TWinThread) == 44, "TWinThread field layout");

typedef void (*TAssertHandler)(const char*, const char*, unsigned);

// The application object: one per process, built by the client program.
class PXAPI TApp : public TModule {
public:
  TApp(HINSTANCE instance, WNDPROC clientWndProc);
  ~TApp();

  // The client's start routine: creates the main window, stores it with
  // SetMainWin and calls Run.
  virtual void Start() = 0;
  virtual void Quit(int exitCode);

  void Init(HINSTANCE prevInstance, char* cmdLine, int showState);
  HACCEL LoadAccel(const char* tableName);
  int Run(int showState);
  int Run() { return Run(SW_SHOWDEFAULT); }
  void Done() {}

  void AddDialog(TModelessDlg* dlg) { thread->AddDialog(dlg); }
  void RemoveDialog(TModelessDlg* dlg) { thread->RemoveDialog(dlg); }
  void EnableAccelInDlgs(int enable) { thread->EnableAccelInDlgs(enable); }

  static TApp* GetApp() { return TheApp; }

  int ExitCode() const { return exitCode; }
  int ShowState() const { return showState; }
  TWin* GetMainWin() const { return mainWin; }
  void SetMainWin(TWin* win) { mainWin = win; }
  WNDPROC GetWndProc() const { return wndProc; }
  DLGPROC GetDlgProc() const { return dlgProc; }
  void SetTheDlgProc(DLGPROC proc) { dlgProc = proc; }
  HWND GetMdiClient() const { return hMdiClient; }
  void SetMdiClient(HWND client) { hMdiClient = client; }
  char* PromptBuffer() { return promptText; }
  enum { PromptBufferSize = 1024 };
  int Use3D() const { return use3D; }
  void Use3D(int on) { use3D = on; }
  int GetHelpId() const { return helpId; }
  void SetHelpId(int id) { helpId = id; }
  char* GetHelpFile() const { return helpFile; }
  void SetHelpFile(char* file) { helpFile = file; }
  int HelpUsed() const { return helpUsed; }
  void HelpUsed(int used) { helpUsed = used; }
  TPromptWin* GetPromptWin() const { return promptWin; }
  void SetPromptWin(TPromptWin* win) { promptWin = win; }
  TWinThread* GetThread() const { return thread; }
  TAssertHandler GetAssertHandler() const { return assertHandler; }
  void SetAssertHandler(TAssertHandler handler) { assertHandler = handler; }

  static TApp* TheApp;

private:
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

protected:
  int exitCode;
  int showState;
  TWin* mainWin;
  WNDPROC wndProc;
  DLGPROC dlgProc;
  HWND hMdiClient;
  char promptText[PromptBufferSize];
  int use3D;
  int helpId;
  char* helpFile;
  int helpUsed;
  TPromptWin* promptWin;
  TWinThread* thread;
  TAssertHandler assertHandler;
};

static_assert(sizeof(TApp) == 1088, "TApp field layout");

// What the library needs to know about the system it runs on.
class PXAPI TSystem {
public:
  enum { Win32s = 1, Win95 = 2, WinNT = 3 };

  TSystem();
  ~TSystem();

  static TSystem* GetSystem() { return pSystem; }
  // The instance of panelux32, also when no TSystem exists.
  static HINSTANCE LibInstance();

  int Platform() const { return platform; }
  int NewShell() const { return newShell; }
  int LargeFonts() const { return largeFonts; }
  UINT SquareTextFormat() const { return squareTextFormat; }
  HINSTANCE PxInstance() const { return pxInstance; }

  static TSystem* pSystem;

private:
  TSystem(const TSystem&) = delete;
  TSystem& operator=(const TSystem&) = delete;

  int platform;
  int newShell;
  int largeFonts;
  UINT squareTextFormat;
  HINSTANCE pxInstance;
};

static_assert(sizeof(TSystem) == 20, "TSystem field layout");

// Returns 1 when the client was built with the same debug option as the
// library; else optionally tells the user and returns 0.
PXAPI int CheckPxWinDebugVersion(HINSTANCE instance, int debugBuild, int showMessage);
PXAPI int ErrorBox(const char* format, ...);
PXAPI void DoAssert(const char* expr, const char* file, unsigned line);
