// Document main window: one document kept in a file, its title, the save
// question before the document is dropped, the standard File and Edit
// commands through virtual hooks, menu prompts and the window state.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"
#include "pxutil.h"
#include "pxwnd.h"

class TDialog;
class TFileOpenDlg;
class TFileSaveDlg;
class TPrintDlg;

class PXAPI TFileWin : public TWin {
public:
  // Command ids of the standard menus.
  enum {
    CmExit = 48, CmAbout = 49, CmNew = 51, CmOpen = 52, CmSave = 53, CmSaveAs = 54,
    CmClose = 55, CmPrint = 56, CmUndo = 64, CmCut = 66, CmCopy = 67, CmPaste = 68,
    CmDelete = 69
  };
  // Bits of AnySelected.
  enum { SelCopy = 1, SelCut = 2 };

  TFileWin(const char* className, const char* title);

  ~TFileWin() override;
  int Create() override;
  using TWin::Create;
  int Closed() override;
  int Enabled(int enable) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int MenuInit(HMENU menu) override;
  int MenuSelected(int item, unsigned flags, HMENU menu) override;
  int Moved(int x, int y) override;
  int QueryEnd(int ending) override;
  int Sized(TRect& rect, unsigned type) override;
  int Command(int id, unsigned notifyCode) override;

  virtual void GetWinRect();
  // Runs the dialog modally with the help id; returns its code.
  virtual int RunDlg(TDialog& dlg, int helpId);
  virtual int RunOpenDlg(TFileOpenDlg& dlg, int helpId);
  virtual int RunSaveDlg(TFileSaveDlg& dlg, int helpId);
  virtual int RunPrintDlg(TPrintDlg& dlg, int helpId);
  // The prompt id of a nested pop-up menu.
  virtual int PopupMenuSelected(HMENU menu);
  virtual int Prompt(int id, unsigned short mode);
  virtual void Prompt(char* text);
  virtual void DfltOpenName(char* name, int size);
  virtual void DfltSaveName(char* name, int size);
  virtual char* FileName();
  virtual void FileName(const char* name);
  virtual int ValidFileName();
  // "Save changes to <name>?"; the message box's answer.
  virtual int AskSaveFile(const char* name, int kind);
  virtual int Modified();
  virtual int Modified(int flag);
  virtual int AboutDlg();
  // Hooks of the commands: nonzero on success; 0 leaves the document as it
  // was.
  virtual int FileNew();
  virtual int FileOpen(const char* name);
  virtual int FileSave(const char* name);
  virtual int FilePrint(TPrintDlg* dlg);
  virtual int EditCut();
  virtual int EditCopy();
  virtual int EditPaste();
  virtual int EditDelete();
  virtual int EditUndo();
  virtual int AnySelected();
  virtual int CanPaste();
  virtual int CanUndo();
  virtual const char* UndoName();

  // Keeps the caption; opens the named file, if any, and takes its name.
  void FileInit(const char* name, const char* caption);
  const char* Caption() const { return caption; }
  void Caption(const char* text) { caption = text; }
  const char* Untitled() const { return untitled; }
  void Untitled(const char* text) { untitled = text; }
  int HasFocus() const { return focus; }
  int WinState() const { return winState; }
  const TRect& NormalRect() const { return normalRect; }

  // The application's help id when a menu opened.
  static int idOldHelp;

protected:
  void GetWinState();

  char fileName[PX_PATHSIZE];
  const char* caption;
  const char* untitled;
  int modified;
  int winState;  // 0 normal, 1 minimized (or-ed in), 2 maximized
  int focus;
  TRect normalRect;
  int sysMenuPromptBase;
  int menuPromptBase;

private:
  // kind 1 new document or closing a window, 2 opening another file, 3
  // closing the application's main window; nonzero to go ahead.
  int FileKillConfirm(int kind);
  void ShowTitle();
};

static_assert(sizeof(TFileWin) == 24 + 260 + 5 * 4 + 16 + 2 * 4, "TFileWin field layout");
