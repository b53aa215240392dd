// Start routine of the terminal program: from the start banner to the end of
// the message loop, with the single guard for an exception anywhere in it.
#include "myapp.h"

#include <process.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "commandforms.h"
#include "comserver.h"
#include "crashreport.h"
#include "docbrowser.h"
#include "filetypes.h"
#include "framemacros.h"
#include "framephonebook.h"
#include "framescheduler.h"
#include "qvobjects.h"
#include "install.h"
#include "migrate.h"
#include "msgdlg.h"
#include "msgwin.h"
#include "pathutil.h"
#include "prefs.h"
#include "programparts.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "pxutil.h"
#include "quiskwin.h"
#include "regset.h"
#include "regutil.h"
#include "splash.h"
#include "setfiles.h"
#include "startup.h"

// Takes the program from process start to exit code. RunTellarc makes the system object, a mouse
// hook and the application object, whose Start reads the settings files, builds and binds the
// frame, runs the message loop and writes the files back. An exception on the way goes to
// EndAfterException, which asks about saving and ends the process with code 1. RunningApp and
// UiKitMade are the state this path shares with the normal one.
const char QV_CRASH_QUESTION[] =
    "Tellarc has encountered a serious problem and must close.\n\n"
    "Do you want to save the unsaved data?";

namespace {

// Set when Start begins, because the crash filter receives nothing but exception pointers and
// still needs the exit code and the main window.
TMyApp* RunningApp = nullptr;

// The message window and the preferences give the defaults of their records
// in an older desktop file.
class TProgramRecordDefaults : public TLegacyRecordDefaults {
 public:
  void MsgWinDefaults(MsgWinOptions& record) override { LoadMsgWinOptions(record); }
  void PreferenceDefaults(PreferenceRecord& record) override { LoadPreferences(record); }
};

// Handed to ReadDesktopFile as a callback; the object that supplies the defaults lives just for
// this call.
int ConvertOlderDesktop(TDeskTop* legacy, TPropList* desktop) {
  TProgramRecordDefaults owners;
  return ConvertLegacyDesktop(legacy, desktop, owners);
}

// 1 between InitUiKit and DoneUiKit, so the various exits can call DeleteUiKit without ending the
// kit twice.
int UiKitMade = 0;

// The format has to hold one %s for text; fixed messages carry it at their end and take the empty
// default.
void Detail(const char* format, const char* text = "") { TPxTrace::instance().Log(QV_TRACE_INFO, format, text); }

void DeleteUiKit() {
  if (!UiKitMade) return;
  DoneUiKit();
  UiKitMade = 0;
}

// Does more than log: it also installs the assert handler, clears both settings file names and
// starts the UI kit, which the later steps rely on.
void LogStartBanner(TMyApp* app) {
  TPxTrace& trace = TPxTrace::instance();
  std::string stars(60, '*');
  trace.Log(QV_TRACE_INFO, "%s", stars.c_str());
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[64], time[64];
  FormatLocalDate(date, now.wYear, now.wMonth, now.wDay);
  FormatLocalTime(time, now.wHour, now.wMinute, now.wSecond);
  trace.Log(QV_TRACE_INFO, "Date   : %s", date);
  trace.Log(QV_TRACE_INFO, "Time   : %s", time);
  trace.Log(QV_TRACE_INFO, "Version: %i.%i (Build %i, %s)", 7, 2, 57, __DATE__);
  trace.Log(QV_TRACE_INFO, "Build date: %s %s", __DATE__, __TIME__);
  trace.Log(QV_TRACE_INFO, "Tellarc loaded at address 0x%08lX", (unsigned long)app->Handle());
  trace.Log(QV_TRACE_INFO, "Panelux loaded at address 0x%08lX", (unsigned long)TSystem::LibInstance());
  trace.Log(QV_TRACE_INFO, "%s", stars.c_str());
  app->SetAssertHandler(MyAssertProc);
  SystemFileName[0] = DesktopFileName[0] = 0;
  InitUiKit(UIKIT_STARTUP);
  UiKitMade = 1;
}

// The application path and the directory setting it gives.
struct TDefaultDir {
  int kind;
  // The number handed to EnsureDefaultDirectory. It is not the row's position: the rows go 1, 2,
  // 3, 9, 5, 6, 7.
  int setting;
  const char* trace;
};
const TDefaultDir kDefaultDirs[] = {
    {QV_DIR_CMDFILES, 1, "Setting default CmdFiles directory: %s"},
    {QV_DIR_TRANSMIT, 2, "Setting default Transmit directory: %s"},
    {QV_DIR_LOGFILES, 3, "Setting default LogFiles directory: %s"},
    {QV_DIR_SCHEDULER, 9, "Setting default Schedule directory: %s"},
    {QV_DIR_MACRO, 5, "Setting default Macro directory   : %s"},
    {QV_DIR_MESSAGE, 6, "Setting default Message directory : %s"},
    {QV_DIR_XMODEM, 7, "Setting default X-Modem directory : %s"},
};

void SetDefaultDirectories() {
  for (const TDefaultDir& row : kDefaultDirs) {
    char directory[256];
    // A path that can't be had, or comes back empty, leaves its setting untouched and the loop
    // goes on with the next row.
    if (!GetAppPath(row.kind, directory, sizeof directory) || !directory[0]) continue;
    CreateDirectoryPath(directory);
    EnsureDefaultDirectory(directory, row.setting);
    Detail(row.trace, directory);
  }
}

// Answer of the crash question, written by its own thread.
unsigned __stdcall AskSaveAfterException(void* answer) {
  // A message prepared by the crash report takes precedence over the fixed question.
  const char* question = CrashMessage ? CrashMessage : QV_CRASH_QUESTION;
  // The box has no owner, since it runs on its own thread while the crashed one waits and handles
  // no messages.
  int choice = MessageBoxA(nullptr, question, "Tellarc - Exception", MB_YESNO | MB_ICONERROR | MB_TASKMODAL);
  *(int*)answer = choice == IDYES;
  return 0;
}

// After the crash report: the question, the save, the end with code 1.
void EndAfterException(EXCEPTION_POINTERS* pointers) {
  static LONG entered = 0;
  // The exchange returns the old value: the first entry gets 0 and goes on, a later one gets 1 and
  // ends the process, so a fault during the save can't start the handler again.
  if (InterlockedExchange(&entered, 1)) ExitProcess(1);
  if (RunningApp) RunningApp->SetExitCode(1);
  // The catch block in Start passes null, so a crash handled there gets no crash report but still
  // the question and the save.
  if (pointers && pointers->ExceptionRecord) {
    int exitCode = 1;
    HandleProgramCrash(pointers, &exitCode);
  }
  TWin* main = RunningApp ? RunningApp->GetMainWin() : nullptr;
  // Gives null when there is no main window or it is of another class; then nothing is asked and
  // nothing saved.
  TQuiskWin* frame = dynamic_cast<TQuiskWin*>(main);
  int yes = 0;
  if (CanAskAfterException(frame ? frame->Handle() : nullptr, StartedByAutomation)) {
    // The answer lands in yes on this stack, which stays valid because the wait has no time limit.
    // If the thread can't be started, yes stays 0 and the save is skipped.
    HANDLE thread = (HANDLE)_beginthreadex(nullptr, 0, AskSaveAfterException, &yes, 0, nullptr);
    if (thread) {
      // Somebody is there to answer, so the question may take its time.
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
  }
  if (yes && frame) frame->EmergencySave();
  Detail("Tellarc terminated abnormally%s");
  ShutdownComServer(1);
  DeleteUiKit();
  TPxTrace::instance().Flush();
  ExitProcess(1);
}

// EndAfterException ends the process, so the return value just satisfies the signature.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  EndAfterException(pointers);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int CanAskAfterException(HWND frame, int automationStart) {
  // A crash before the frame is visible therefore ends without a question.
  return !automationStart && frame && IsWindow(frame) && IsWindowVisible(frame);
}

TMyApp::TMyApp(HINSTANCE instance) : TApp(instance, TheWndProc) {}

void TMyApp::Start() {
  RunningApp = this;
  // An exception anywhere in the start or the loop ends here; the guard
  // stays for the whole life of the routine.
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(CrashFilter);
  try {
    LogStartBanner(this);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    LogSystemInfo();
    char* commandLine = GetCmdLineEx();
    // A second start passes its command line to the running program and leaves before the COM
    // server is started or a settings file is read.
    if (!MultipleInstancesAllowed() && HandOverCommandLine(commandLine)) {
      DeleteUiKit();
      return;
    }
    CheckIfInstalled();
    if (!InitComServer(Handle())) {
      exitCode = 1;
      return;
    }
    if (!ParseComSwitches(commandLine)) {
      DeleteUiKit();
      return;
    }
    StartSplash();
    InitProductKeys();
    const TFrameParts& parts = ProgramParts();
    parts.forms->PrepareTempDirectory();
    MigrateChannelDirectory();
    MigrateCmdFileDirectory();
    SystemFileName[0] = DesktopFileName[0] = 0;
    NameSettingsFiles(commandLine);
    int systemRead = ReadSystemFile(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION);
    // The defaults are skipped only if the read returned 2 and the command line named the system
    // file; a result of 2 without that switch still sets them.
    if (!(systemRead == 2 && SystemFileFromSwitch(commandLine))) SetDefaultDirectories();
    ReadDesktopFile(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION, ConvertOlderDesktop, QV_LEGACY_VERSION,
                    QV_OLDEST_LEGACY_VERSION);
    int phoneBookMode = SelectPhonebookFile(commandLine);
    // The scheduler, the macros and the phone book serve the frame they
    // are bound to.
    TFrameScheduler& scheduler = ProgramScheduler();
    TFrameMacros& macros = ProgramMacros();
    TFramePhoneBook& phoneBook = ProgramPhoneBook();
    TQuiskWin* frame = CreateMainFrame(parts);
    scheduler.Bind(frame);
    macros.Bind(frame);
    phoneBook.Bind(frame);
    // Automation and DDE clients schedule their transmissions with it.
    ProgramAutomation().SetScheduler(&scheduler);
    // and look documents up through the channel's documentation link.
    static TClientDocuments documents;
    ProgramAutomation().SetDocuments(&documents);
    SetMainWin(frame);
    // A frame that can't be made or completed ends with code 1, and the settings files are not
    // written back.
    if (!frame || !frame->DeferredConstructor(ShowState(), phoneBookMode)) {
      exitCode = 1;
      ShutdownComServer(0);
      DeleteUiKit();
      return;
    }
    Run(SW_HIDE);
    macros.Bind(nullptr);
    // The jobs go to LastScheduled.txt with the frame's directories.
    scheduler.DestroyJobList();
    // Reached only after the loop has ended normally and the job list is gone.
    WriteDesktopFile(0);
    WriteSystemFile(0);
    Detail("Tellarc terminated normally%s");
    ShutdownComServer(0);
    DeleteUiKit();
  } catch (...) {
    EndAfterException(nullptr);
  }
  SetUnhandledExceptionFilter(previous);
  RunningApp = nullptr;
}

int RunTellarc(HINSTANCE instance) {
  TSystem* system = new TSystem();
  if (!CheckPxWinDebugVersion(instance, 0, 1)) {
    delete system;
    return 1;
  }
  // A hook for this thread alone, which is why no module handle is needed.
  HHOOK hook = SetWindowsHookExA(WH_MOUSE, MouseHookProc, nullptr, GetCurrentThreadId());
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  // wShowWindow counts only when the starter set the flag; otherwise the window opens normally.
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
  int code;
  {
    // The inner block destroys the application object before the system object is deleted below.
    TMyApp app(instance);
    app.Init(nullptr, app.GetCmdLineEx(), show);
    app.Start();
    app.Done();
    if (hook) UnhookWindowsHookEx(hook);
    // Must be read while app still exists.
    code = app.ExitCode();
  }
  delete system;
  return code;
}
