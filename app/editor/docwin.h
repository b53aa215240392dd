// The base of every document window inside the main frame (channel,
// command-file, message, scheduler and plug-in windows): one view, the
// channel it belongs to, the edit commands of the frame kept in step with
// the view, and the clipboard, block and file commands they share.
#pragma once

#include <windows.h>

#include "mdiwin.h"

class TAppFont;
class TColorTable;
class TIOWin;
class TPrintJob;
class TViewWin;

// The output log file in use (status bar); empty when none.
extern char OutputLogInUse[MAX_PATH];

class TMdiWin : public TMdiChild {
 public:
  // Window kinds.
  enum { KindNone = 0, KindChannel = 1, KindCmdFile = 2, KindMessage = 3, KindScheduler = 4, KindPlugin = 5 };
  // Commands and messages of the document windows.
  enum {
    CmFocusView = 239, CmBookmarkFirst = 447, CmBookmarkLast = 456, CmDropFirst = 437, CmDropLast = 446,
    CmWriteBlock = 308, CmSend = 330, CmSendLine = 331, CmToggleBreakpoint = 429, SysMoveToCorner = 413,
    MsgLineSize = 1538, MsgFind = 1539, MsgUndoLevels = 1540
  };
  // Edit commands the window enables in the frame.
  enum { CmdDelete = 294, CmdCut = 288, CmdCopy = 290, CmdPaste = 292, CmdUndo = 284, CmdRedo = 286 };

  TMdiWin(TMdiFrame* frame, const char* className, const char* title);
  ~TMdiWin() override;

  int Create() override;
  using TWin::Create;
  int IntoFocus(TWin* previous) override;
  int Moved(int x, int y) override;
  int Sized(TRect& rect, unsigned type) override;
  int Other(TMsg& msg) override;
  int SysCommand(int command, TPoint p) override;
  int Command(int id, unsigned notifyCode) override;
  int RunSaveDlg(TFileSaveDlg& dlg, int helpId) override;
  int ValidFileName() override;
  int Modified() override;
  int Modified(int flag) override;
  int FileSave(const char* name) override;
  int EditCut() override;
  int EditCopy() override;
  int EditPaste() override;
  int EditDelete() override;
  int EditUndo() override;
  int AnySelected() override;
  int CanPaste() override;
  int CanUndo() override;
  const char* UndoName() override;
  // Kept as the class library's activation hook.
  int MdiActivated(int activated, HWND activatedWnd, HWND deactivatedWnd) override;
  virtual void SetActivated(int active);

  // Operations of the document windows, with the base's behaviour.
  virtual int CreateView();
  virtual TViewWin* GetActiveView();
  virtual void LayoutView(const RECT& rect);
  virtual void ViewRestored();
  virtual int WriteBlock();
  // The save dialog of a kind (SaveAs, SaveBlock, SaveMessages, SaveInput)
  // in path (MAX_PATH bytes, the proposed name in): its title and file type
  // by the kind; an existing file is overwritten only when confirmed, No
  // asks again. 1 when a name was chosen.
  enum { SaveAs = 1, SaveBlock = 2, SaveMessages = 3, SaveInput = 4 };
  int RunSaveDialog(char* path, int kind);
  // The kind of Save as for the window.
  virtual int SaveDialogKind() { return SaveAs; }
  virtual void ClosingAll(int quitting);
  virtual void PluginUnloading(void* plugin);
  // type 0 reset (nothing active), 1 deactivated, 2 activated, 3 minimised
  // with a command-file window about, 4 refresh.
  virtual void FocusChanged(int type);
  virtual void RedrawBlock();
  virtual void EnterDialog(int on);
  virtual int GetTransmitState();
  virtual void SendText(int mode, int lineOnly);
  virtual int FillContextMenu(HMENU menu);
  virtual int WriteBackup(const char* path);
  virtual int SetFileTime(const FILETIME* time);
  virtual int GetFileTime(FILETIME* time);
  virtual int EditRedo();
  virtual int CanRedo();
  virtual const char* RedoName();
  virtual int CanSave();
  virtual int CanPrint();
  virtual int CanCut();
  virtual int CanCopy();
  virtual int CanDelete();
  virtual int CanFind();
  virtual int CanReplace();
  virtual int CanSend();
  virtual int CanConnect();
  virtual int CanRelease();
  virtual int CanBreak();
  virtual int CanChangeMode();
  virtual int CanLog();
  virtual int CanOpenForm();
  virtual int HasDocumentLink();
  virtual void RecheckSyntax();
  virtual int GetIncludeFile(char* path);
  virtual int GetAutoBackupName(char* path);
  virtual void Channel(int number);
  // 1 when nothing was inserted (the base inserts nothing).
  virtual int InsertText(const char* text);
  virtual char* GetCaretLineText(char* buffer);
  // Prints the window (or only its selection) through the job; 1 when done.
  virtual int Print(TPrintJob* job, int selectionOnly = 0);
  virtual int IsDocumentLookUpReady();
  virtual int HasDocumentation();
  virtual void ActivateChild();
  // The closing notice: empty for document windows.
  virtual void ClosingNotice();

  TIOWin* GetChannel();
  void GoToLine(int line);
  // 5 printout header, 6 alarm, 7 alarm ceasing, else 1.
  int ClassifyLine(const char* text);
  int IsPrintoutHeader(const char* text);
  void UpdateEditCommands(int selectionFlags);
  void SetUndoEnabled(int on);
  void SetRedoEnabled(int on);
  void ToggleLineBreakpoint();
  // Whether the window's file has a line breakpoint on the line (0-based)
  // in the setup of the window's channel, else the common one.
  int HasBreakpointAt(int line);
  // Enables or greys a command of the frame's menu and bars.
  void EnableFrameCommand(int id, int on);

  // The number converter holds the active view while it runs.
  void HoldView(int hold);
  int RunCalcDlg(DWORD& value, int format, int applyAllowed);

  TMdiFrame* Frame() const { return frame; }
  // The MDI client and the frame by their windows (the objects may be gone
  // while the frame is being destroyed).
  HWND ClientWnd() const { return hWnd ? ::GetParent(hWnd) : nullptr; }
  HWND FrameWnd() const { return hWnd && ::GetParent(hWnd) ? ::GetParent(::GetParent(hWnd)) : nullptr; }
  TViewWin* View() const { return view; }
  int ChannelNumber() const { return channelNumber; }
  void* ChannelHandle() const { return channelHandle; }
  int Kind() const { return kind; }
  int SelectionFlags() const { return selectionFlags; }
  int IsActivated() const { return activated; }
  int BackupCurrent() const { return backupCurrent; }
  void SetBackupCurrent(int value) { backupCurrent = value; }
  void SetHasFileName(int value) { hasFileName = value; }
  const TAppFont* EditOptions() const { return editOptions; }
  const TColorTable* ViewOptionsTable() const { return viewOptions; }
  void SetFontAndColours(const TAppFont* font, const TColorTable* colours) {
    editOptions = font;
    viewOptions = colours;
  }
  void SetFocusOnCreate(int value) { focusOnCreate = value; }
  // While the frame makes many windows in a row, one does not pull the
  // focus into its view as it is made or focused (each next window takes
  // it again, its pane's caret and scroll bars made and dropped); the frame
  // gives it to the one that ends active.
  void HoldViewFocus(int hold) { viewFocusHeld = hold; }
  int ViewFocusHeld() const { return viewFocusHeld; }

 protected:
  void* channelHandle;
  int channelNumber;
  int spare;
  int kind;
  int selectionFlags;
  int activated;
  int focusOnCreate;
  int hasFileName;
  int backupCurrent;
  const TAppFont* editOptions;
  const TColorTable* viewOptions;
  TMdiFrame* frame;
  TViewWin* view;
  FILETIME fileTime;
  // Set by a window that fills its view after the base's Create and shows
  // it itself once whole: a view that shows draws each step at once.
  int showsViewItself = 0;
  int viewFocusHeld = 0;
};

// Every document window of the frame in turn; null at the end.
TMdiWin* NextMdiWin(HWND client, TMdiWin* after);
// Writes the automatic backups of the document windows that need one.
void WriteAutoBackups(HWND client);
