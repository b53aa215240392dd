// The command-file window: one command file in an edit view, bound to a
// channel, saved with backups and reloaded when it changes on disk.
#pragma once

#include <string>

#include "docwin.h"
#include "viewwin.h"

class TEditWin;

// Where a command-file window was and what its view showed; the frame
// keeps one per window in the desktop file.
struct CmdWinRecord {
  RECT rect;
  int state;  // bit value 1: minimised
  TViewState view;
  int channel;  // 0 none
};
static_assert(sizeof(CmdWinRecord) == 56, "CmdWinRecord layout");

class TCFWin : public TMdiWin {
 public:
  enum { HelpContext = 4067, IconId = 17, CmIntoFocus = 372, CmAssociateFirst = 8192, CmAssociateLast = 8447 };

  // record: the placement and view state to restore, or null; channel: the
  // channel the window belongs to (0 none).
  TCFWin(TMdiFrame* frame, const char* title, const CmdWinRecord* record, int channel);
  ~TCFWin() override;

  int Create() override;
  using TWin::Create;
  int Destroy() override;
  int QueryEnd(int ending) override;
  int AskSaveFile(const char* name, int reason) override;
  char* FileName() override;
  void FileName(const char* name) override;
  int Sized(TRect& rect, unsigned type) override;
  int Paint() override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;
  // The Compile command: every macro of the text to its file.
  int CmdCompileMacro();
  MdiPlacement* GetPlacement(MdiPlacement* record) override;

  int CreateView() override;
  void FocusChanged(int type) override;
  int GetTransmitState() override;
  int CanReplace() override;
  int CanSend() override;
  int CanConnect() override;
  int CanRelease() override;
  int CanBreak() override;
  int CanChangeMode() override;
  int HasDocumentLink() override;
  int CanOpenForm() override;
  int InsertText(const char* text) override;
  void RecheckSyntax() override;
  int GetAutoBackupName(char* path) override;
  int SetFileTime(const FILETIME* time) override;
  int GetFileTime(FILETIME* time) override;
  int GetIncludeFile(char* path) override;
  void Channel(int number) override;
  int FillContextMenu(HMENU menu) override;
  int HasDocumentation() override;

  // named 0 keeps the window unnamed (a new file).
  void SetFileName(const char* name, int named);
  // Loads the file (fromBackup: its automatic backup, the window then is
  // modified); 0 or the file error code.
  int LoadFile(const char* path, void* unused, int fromBackup);
  // Asks to reload a file changed on disk. 0 ends the walk over the
  // windows; *removableSeen tells a removable drive was checked already.
  int CheckReload(int* removableSeen);
  // How much of the file the window holds: the size when it was loaded,
  // or the length at which a log it shows was opened again.
  long LoadedLength() const { return loadedLength; }
  void SetLoadedLength(long length) { loadedLength = length; }
  // Repaints a line (-1 all) for the transmit and breakpoint marks.
  void RepaintLine(int line);
  // Line 1-based: the caret goes there and the line is selected.
  void GoToLine(int line);

  TEditWin* EditView() const;

  // "dir\name.cmd" -> "dir\name.~md"; a name without '.' gets ".~".
  static std::string AutoBackupName(const char* path);
  // The file named by an include line, or "" when the line names none.
  static std::string ParseIncludeLine(const char* line);

 private:
  HWND clientWnd;
  long loadedLength = 0;
};

// The client's command-file windows from the top down: the first below
// after (the first of all for null), or null. The system is asked for the
// windows of their class at once, not once for every window of the client.
TCFWin* NextCmdWin(HWND client, TCFWin* after);
// The frame's current command-file window, or null.
extern TCFWin* CurrentCmdWin;
// Set while the program asks about unsaved windows at exit.
extern int CmdWinQuitting;
// Counter of unnamed windows ("noname%02d.cmd").
extern int UnnamedCmdWins;

// Makes a command-file window for the file (or a new unnamed one) in the
// frame: title "#n name" for a channel's window.
TCFWin* CreateCmdFileWindow(TMdiFrame* frame, const char* path, const CmdWinRecord* record, int channel);
// The command-file directory (the setting, else the default directory).
std::string CmdFileDirectory();
