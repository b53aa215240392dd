// Dialog objects: a dialog template bound to an object, the control map
// that moves program data in and out of its controls, the standard
// commands, the prompt line and the placement rules.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"
#include "pxapp.h"
#include "pxwnd.h"
#include "pxctrl.h"

class TModalDlg;

class PXAPI TDialog : public TWin {
public:
  // Positions given to the constructors besides screen coordinates.
  static const int KeepPos = (int)0x80000000;         // the template's position
  static const int CentreOnParent = (int)0x80000001;  // centred on the parent
  static const int CentreOnScreen = (int)0x80000002;  // centred on the screen

  // The template is a name or an integer id (MAKEINTRESOURCE). The forms
  // without instance take the application's.
  TDialog(HINSTANCE instance, const char* templ, TWin* parent, TControlMap* map = 0,
          int x = KeepPos, int y = KeepPos);
  TDialog(const char* templ, TWin* parent, TControlMap* map = 0, int x = KeepPos,
          int y = KeepPos);
  ~TDialog() override;

  // Dialog messages arrive through TheDlgProc; this only passes a message
  // on to the window's own procedure.
  LRESULT MsgProc(TMsg& msg) override;
  TPromptWin* GetPromptWin() override;
  int IsDialog() override;
  // Hands the object to the dialog procedure; the derived classes create
  // the window.
  int Create() override;
  using TWin::Create;
  int HelpContext(HELPINFO* info) override;
  int Activated(unsigned state, int minimized) override;
  int Closed() override;
  int Scrolled(unsigned code, int id, int pos) override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int Paint() override;

  // Tells the prompt window which control has the focus.
  virtual void UpdateFocus();
  virtual void FocusChanged(int id);
  // The system's dialog-message test, for modeless dialogs in the loop.
  virtual int DialogMessage(MSG& msg);
  virtual void InitDlgEx();
  virtual void DoneDlgEx();
  // The dialog is about to close: tells its controls and clears the prompt.
  virtual void NotifyClose();
  // Returns the id of the control to get the focus.
  virtual int InitDlg(int focusId);
  // Reads every control of the map; nonzero when any reported a change.
  virtual int GetData();
  virtual void SetData();
  virtual int Ok();
  virtual int Cancel();
  // type is the WM_CTLCOLOR message less WM_CTLCOLORMSGBOX.
  virtual int CtlColor(HDC dc, HWND control, unsigned type, HBRUSH& brush);
  virtual int SetDlgItemPrompt(int id);

  // Modal: returns the return code after the dialog ended.
  int Run(int helpId = 0, int mode = 2);
  void EndDlg(int code);
  // Returns the previous one.
  TControl* AlwaysNotify(TControl* control);
  void SetLocalPrompt() { localPrompt = 1; }
  void SetTitle(const char* text);
  int AutoCheckRadioButton(int id);
  HWND FocusDlgItem(int id);
  // The control that the prompt window holds as focused, or 0.
  int Focused();
  void CursorToButton(int id);
  int DefaultID();
  void DefaultID(int id);
  void SetDlgButtonStyle(int id, unsigned long style, int redraw);
  BOOL EnableDlgItem(int id, int enable) { return EnableWindow(GetDlgItem(hWnd, id), enable); }
  BOOL DlgItemEnabled(int id) const { return IsWindowEnabled(GetDlgItem(hWnd, id)); }
  BOOL CheckDlgButton(int id, unsigned state) { return ::CheckDlgButton(hWnd, id, state); }
  UINT DlgButtonChecked(int id) const { return IsDlgButtonChecked(hWnd, id); }
  LRESULT SendDlgItemMsg(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(hWnd, id, msg, wParam, lParam);
  }
  UINT GetDlgItemTextA(int id, char* buffer, int size) const {
    return ::GetDlgItemTextA(hWnd, id, buffer, size);
  }
  BOOL SetDlgItemTextA(int id, const char* text) { return ::SetDlgItemTextA(hWnd, id, text); }
  // Dialog units to pixels.
  BOOL MapRect(TRect& rect) const { return MapDialogRect(hWnd, &rect); }
  int ReturnCode() const { return returnCode; }
  TWin* GetControl(int id) const { return GetChild(id); }
  // The path shortened to the control's width in the dialog's font.
  void SetDlgItemFile(int id, const char* path);

  static void SetDlgPos(HWND dialog, HWND parent, int x, int y);
  // The window the dialog is made under: the parent given to the
  // constructor, or without one the parent in TWin::wca.
  HWND CreationParent() const;
  // Where the dialog goes when it starts (screen coordinates or one of the
  // positions above): given to the constructor or set before it runs.
  void SetStartPos(int x, int y);
  TPoint StartPos() const;

  int Modified() const { return modified; }
  void Modified(int flag) { modified = flag; }
  int IsActive() const { return active; }
  HFONT GetFont() const { return hFont; }
  HINSTANCE GetInstance() const { return hInstance; }
  const char* GetTemplate() const { return templateName; }
  TControlMap* GetControlMap() const { return ctrlMap; }
  int DlgHelpId() const { return helpId; }
  void DlgHelpId(int id) { helpId = id; }
  int RunMode() const { return runMode; }

  static INT_PTR CALLBACK TheDlgProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The shared button-face brush of the 3D look.
  static HBRUSH BackBrush();

  // Carries the object of a dialog being created to its WM_INITDIALOG.
  static DWORD dwNewDlgTls;

protected:
  // The steps of WM_INITDIALOG; returns what the dialog procedure answers.
  int Init(HWND focus);
  // Binds the window without subclassing it.
  void LinkDialog(HWND wnd);
  void LoadError();
  void AutoCreateControl(HWND child);
  // Id as prompts and help ids look it up.
  int PromptId(int id) const { return id >= 1 && id <= 8 ? id + promptIdOffset : id; }

  TPromptWin* promptWin;
  TControlMap* ctrlMap;
  TControl* alwaysNotify;
  int modified;
  int active;
  int localPrompt;
  const char* title;
  HINSTANCE hInstance;
  const char* templateName;
  const DLGTEMPLATE* memTemplate;  // used instead of the name when set
  DLGPROC dlgProc;
  int helpId;
  int returnCode;
  int promptIdOffset;
  int runMode;
  HFONT hFont;

private:
  void InitFields(HINSTANCE instance, const char* templ, TWin* parent, TControlMap* map, int x,
                  int y);
  static BOOL CALLBACK ForgetPromptWin(HWND wnd, LPARAM promptLine);
};

static_assert(sizeof(TDialog) == 24 + 16 * 4, "TDialog field layout");

// A dialog run by the system's modal loop; its object is never deleted by
// the window's destruction.
class PXAPI TModalDlg : public TDialog {
public:
  TModalDlg(HINSTANCE instance, const char* templ, TWin* parent, TControlMap* map = 0,
            int x = KeepPos, int y = KeepPos)
      : TDialog(instance, templ, parent, map, x, y) {}
  TModalDlg(const char* templ, TWin* parent, TControlMap* map = 0, int x = KeepPos,
            int y = KeepPos)
      : TDialog(templ, parent, map, x, y) {}
  ~TModalDlg() override;

  // Blocks until the dialog ends; 0 when the template could not be loaded.
  int Create() override;
  using TWin::Create;
  // Ends the modal loop with the return code.
  int Destroy() override;
  // Tells the parent which modal dialog is current.
  void DlgStarted(TModalDlg* dlg) override;
  void InitDlgEx() override;
  void DoneDlgEx() override;
};

// A dialog that lives beside its parent and takes part in the thread's
// message loop.
class PXAPI TModelessDlg : public TDialog {
public:
  TModelessDlg(HINSTANCE instance, const char* templ, TWin* parent, TControlMap* map = 0,
               int x = KeepPos, int y = KeepPos);
  TModelessDlg(const char* templ, TWin* parent, TControlMap* map = 0, int x = KeepPos,
               int y = KeepPos);
  ~TModelessDlg() override;

  // Without a template Create makes a plain window from the creation
  // settings, for objects that only take part in the loop.
  int Create() override;
  using TWin::Create;
  // Creates the dialog and returns at once with the return code (0 until
  // it ends).
  int Run(int helpId = 0);

  // Next modeless dialog of the thread (newest first).
  TModelessDlg* next;
};
