// The document main window: file name and title, the save question and the
// standard commands.
#include "pxfilewin.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "pxapp.h"
#include "pxdlg.h"
#include "pxfiledlg.h"
#include "pxprint.h"

// Shared by all windows of this class: MenuInit saves the current help ID here when a menu opens,
// and MenuSelected puts it back when the menu closes.
int TFileWin::idOldHelp = 0;

TFileWin::TFileWin(const char* className, const char* title)
    : TWin(className, 0, 0),
      caption(0),
      untitled("untitled"),
      modified(0),
      winState(0),
      focus(1),
      sysMenuPromptBase(32),
      menuPromptBase(81) {
  fileName[0] = 0;
  SetRectEmpty(&normalRect);
  wca.title = title;
  wca.style = WS_OVERLAPPEDWINDOW;
}

TFileWin::~TFileWin() {}

int TFileWin::Create() {
  if (!TWin::Create())
    return 0;
  GetWinState();
  return 1;
}

// Keeps the text pointer itself, so the text must outlive the window. FileName comes after
// FileOpen because it clears the modified flag and renews the title, wiping any change mark that
// loading the document has set.
void TFileWin::FileInit(const char* name, const char* text) {
  caption = text;
  if (name && *name)
    FileOpen(name);
  FileName(name);
}

// --- window state ---

void TFileWin::GetWinRect() {
  if (hWnd)
    normalRect = WindowRect();
}

// normalRect is refreshed only in the plain state, so it keeps the last restored position while
// the window is maximized or an icon.
void TFileWin::GetWinState() {
  if (IsZoomed()) {
    winState = 2;
  } else if (IsIconic()) {
    winState = 1;
  } else {
    winState = 0;
    GetWinRect();
  }
}

int TFileWin::Sized(TRect&, unsigned type) {
  switch (type) {
    case SIZE_RESTORED:
      winState = 0;
      GetWinRect();
      break;
    case SIZE_MINIMIZED:
      // Adds to the state rather than replacing it: a maximized window (2) that is minimized
      // becomes 3, which still tells that it was maximized, while a plain one becomes 1.
      winState |= 1;
      break;
    case SIZE_MAXIMIZED:
      winState = 2;
      break;
  }
  return 0;
}

int TFileWin::Moved(int, int) {
  if (!IsIconic() && !IsZoomed())
    GetWinRect();
  return 0;
}

int TFileWin::IntoFocus(TWin*) {
  focus = 1;
  return 0;
}

int TFileWin::OutofFocus(TWin*) {
  focus = 0;
  return 0;
}

// --- file name and title ---

char* TFileWin::FileName() { return fileName; }

// Takes a null name as untitled and cuts a long one to fit the buffer. Since it also resets the
// modified flag, Command calls it only after a new, open or save hook has reported success.
void TFileWin::FileName(const char* name) {
  lstrcpynA(fileName, name ? name : "", sizeof fileName);
  Modified(0);
  ShowTitle();
}

void TFileWin::ShowTitle() {
  if (!caption)
    return;
  TApp* app = TApp::GetApp();
  char own[PX_PATHSIZE + 128];
  // The application's prompt buffer serves as scratch space when there is one, so building a title
  // overwrites whatever prompt text it held. The local buffer covers a window without an
  // application.
  char* text = app ? app->PromptBuffer() : own;
  int size = app ? (int)TApp::PromptBufferSize : (int)sizeof own;
  const char* shown = fileName[0] ? fileName : untitled;
  if (shown)
    snprintf(text, size, "%s - [%s]", caption, shown);
  else
    lstrcpynA(text, caption, size);
  if (hWnd)
    SetText(text);
}

int TFileWin::ValidFileName() { return fileName[0] != 0; }

int TFileWin::Modified() { return modified; }

int TFileWin::Modified(int flag) {
  modified = flag;
  return modified;
}

void TFileWin::DfltOpenName(char* name, int size) {
  if (name && size > 0)
    *name = 0;
}

void TFileWin::DfltSaveName(char* name, int size) {
  if (name && size > 0)
    *name = 0;
}

// --- the save question ---

int TFileWin::AskSaveFile(const char* name, int) {
  char text[PX_PATHSIZE + 32];
  if (ValidFileName() && name && *name)
    snprintf(text, sizeof text, "Save changes to %s?", name);
  else
    lstrcpyA(text, "Save changes?");
  MessageBeep(MB_OK);
  return MessageBoxA(hWnd, text, caption, MB_ICONQUESTION | MB_YESNOCANCEL);
}

// Answers whether the current document may be dropped: 1 when nothing changed, the user said No or
// the save worked; 0 on Cancel, a dismissed file dialog or a failed save. Callers stop on 0, so a
// failed save does not cost the user the document. The kind goes on to AskSaveFile: 1 for new or
// an ordinary close, 2 for open, 3 for closing the main window.
int TFileWin::FileKillConfirm(int kind) {
  if (!Modified())
    return 1;
  switch (AskSaveFile(fileName, kind)) {
    case IDYES: {
      if (ValidFileName())
        return FileSave(fileName);
      char name[PX_PATHSIZE];
      DfltSaveName(name, sizeof name);
      TFileSaveDlg dlg(this, name, 0);
      if (RunSaveDlg(dlg, 0) != IDOK)
        return 0;
      return FileSave(name);
    }
    case IDNO:
      return 1;
  }
  return 0;
}

int TFileWin::QueryEnd(int ending) { return FileKillConfirm(ending ? 3 : 1); }

namespace {
// The top-level windows whose close waits for their dialog to end.
std::vector<HWND> closesPutOff;
}  // namespace

int TFileWin::Closed() {
  // A disabled top-level window has a dialog of its own running, and the
  // handler that runs the dialog is still under way on this window: a close
  // that comes meanwhile (another program posts it) would destroy the window
  // under that handler. It is carried out once the window is enabled again.
  if (!(GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) && !IsWindowEnabled(hWnd)) {
    if (std::find(closesPutOff.begin(), closesPutOff.end(), hWnd) == closesPutOff.end())
      closesPutOff.push_back(hWnd);
    return 1;
  }
  TApp* app = TApp::GetApp();
  if (QueryEnd(app && app->GetMainWin() == this))
    Destroy();
  return 1;
}

int TFileWin::Enabled(int enable) {
  std::vector<HWND>::iterator put = std::find(closesPutOff.begin(), closesPutOff.end(), hWnd);
  if (enable && put != closesPutOff.end()) {
    // The entry goes first so that a later enable does not close again. The message is posted, not
    // sent, so the close runs after this enabling has finished and Closed finds the window
    // enabled.
    closesPutOff.erase(put);
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
  }
  return TWin::Enabled(enable);
}

// --- dialogs ---

int TFileWin::RunDlg(TDialog& dlg, int helpId) { return dlg.Run(helpId, 2); }

int TFileWin::RunOpenDlg(TFileOpenDlg& dlg, int helpId) { return RunDlg(dlg, helpId); }

int TFileWin::RunSaveDlg(TFileSaveDlg& dlg, int helpId) { return RunDlg(dlg, helpId); }

int TFileWin::RunPrintDlg(TPrintDlg& dlg, int helpId) { return RunDlg(dlg, helpId); }

int TFileWin::AboutDlg() {
  TApp* app = TApp::GetApp();
  TModalDlg dlg(app ? app->Handle() : GetModuleHandleA(0), "ABOUTDLG", this);
  if (RunDlg(dlg, 49) == -1)
    MessageBeep(MB_OK);
  return 1;
}

// --- commands ---

int TFileWin::Command(int id, unsigned) {
  switch (id) {
    case CmExit:
    case CmClose:
      // Goes through WM_CLOSE rather than destroying directly, so that the delay and the save
      // question in Closed apply. The window may be gone when the call returns, so nothing of it
      // is touched afterwards.
      SendMsg(WM_CLOSE);
      return 1;
    case CmAbout:
      return AboutDlg();
    case CmNew:
      if (FileKillConfirm(1) && FileNew())
        FileName("");
      return 1;
    case CmOpen: {
      if (!FileKillConfirm(2))
        return 1;
      char name[PX_PATHSIZE];
      DfltOpenName(name, sizeof name);
      TFileOpenDlg dlg(this, name, 0);
      if (RunOpenDlg(dlg, 1038) == IDOK && FileOpen(name))
        FileName(name);
      return 1;
    }
    case CmSave:
      if (ValidFileName()) {
        if (FileSave(fileName))
          Modified(0);
        return 1;
      }
    // Fall through: an untitled document is saved under a new name.
    case CmSaveAs: {
      char name[PX_PATHSIZE];
      if (ValidFileName())
        lstrcpyA(name, fileName);
      else
        DfltSaveName(name, sizeof name);
      TFileSaveDlg dlg(this, name, 0);
      if (RunSaveDlg(dlg, 0) == IDOK && FileSave(name))
        FileName(name);
      return 1;
    }
    case CmPrint: {
      TPrintDlg dlg(this);
      if (RunPrintDlg(dlg, 57) == IDOK)
        return FilePrint(&dlg);
      return 1;
    }
    case CmUndo:
      return EditUndo();
    case CmCut:
      return EditCut();
    case CmCopy:
      return EditCopy();
    case CmPaste:
      return EditPaste();
    case CmDelete:
      return EditDelete();
  }
  return 0;
}

// --- menus and prompts ---

int TFileWin::MenuInit(HMENU menu) {
  // Saved before the menu test, so the help ID can be restored after a shortcut menu too. The
  // graying below concerns just the window's own menu bar.
  idOldHelp = HelpID();
  if (!hWnd || menu != GetMenu(hWnd))
    return 0;
  int bits = AnySelected();
  auto enable = [menu](int id, int on) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  enable(CmCut, bits & SelCut);
  enable(CmDelete, bits & SelCut);
  enable(CmCopy, bits & SelCopy);
  enable(CmPaste, CanPaste());
  enable(CmUndo, CanUndo());
  return 1;
}

// Turns the highlighted item into an ID and a mode for Prompt. The closing case must be tested
// first, because its flags have all bits set and would pass for a separator; separators, system
// menu, plain commands and popups follow in that order.
int TFileWin::MenuSelected(int item, unsigned flags, HMENU menu) {
  int id;
  unsigned short mode;
  if ((int)flags == -1) {
    id = idOldHelp;
    mode = 1;
  } else if (flags & MF_SEPARATOR) {
    id = 3;
    mode = 2;
  } else if (flags & MF_SYSMENU) {
    if ((item & 0xF000) == 0xF000) {
      // Standard system commands differ in bits 4 to 8. With the base at 32, 0xF000 gives 16 + 0 =
      // 16, 0xF060 gives 22 and 0xF120 gives 34.
      id = sysMenuPromptBase - 16 + ((item >> 4) & 0x1F);
      mode = 3;
    } else if (item) {
      id = item;
      mode = 5;
    } else {
      id = sysMenuPromptBase;
      mode = 3;
    }
  } else if (!(flags & MF_POPUP)) {
    id = item;
    mode = 5;
  } else if (hWnd && menu == GetMenu(hWnd)) {
    // A maximized document puts its system menu first, as a bitmap.
    int bitmapFirst = (GetMenuState(menu, 0, MF_BYPOSITION) & MF_BITMAP) != 0;
    if (bitmapFirst && item == 0) {
      id = 112;
      mode = 3;
    } else {
      // With the base at 81, item 1 gives 82, but 81 when a bitmap comes first, so each menu keeps
      // its prompt whether or not the document is maximized.
      id = menuPromptBase + item - (bitmapFirst ? 1 : 0);
      mode = 4;
    }
  } else {
    id = PopupMenuSelected(GetSubMenu(menu, item));
    mode = 4;
  }
  HelpID(Prompt(id, mode));
  return 1;
}

int TFileWin::PopupMenuSelected(HMENU) { return 0; }

int TFileWin::Prompt(int id, unsigned short mode) {
  TApp* app = TApp::GetApp();
  TPromptWin* prompt = app ? app->GetPromptWin() : (TPromptWin*)0;
  if (prompt && id)
    return prompt->Prompt(app->Handle(), id, mode, 0);
  return id;
}

void TFileWin::Prompt(char* text) {
  TApp* app = TApp::GetApp();
  if (TPromptWin* prompt = app ? app->GetPromptWin() : (TPromptWin*)0)
    prompt->Prompt(text, 0);
}

// --- hooks the document fills in ---

int TFileWin::FileNew() { return 0; }
// A hook's 0 means not done. Command then keeps the old name and modified flag, and
// FileKillConfirm refuses to drop the document when FileSave gives 0.
int TFileWin::FileOpen(const char*) { return 0; }
int TFileWin::FileSave(const char*) { return 0; }
int TFileWin::FilePrint(TPrintDlg*) { return 0; }
int TFileWin::EditCut() { return 0; }
int TFileWin::EditCopy() { return 0; }
int TFileWin::EditPaste() { return 0; }
int TFileWin::EditDelete() { return 0; }
int TFileWin::EditUndo() { return 0; }
int TFileWin::AnySelected() { return 0; }
int TFileWin::CanPaste() { return 0; }
int TFileWin::CanUndo() { return 0; }
const char* TFileWin::UndoName() { return 0; }
