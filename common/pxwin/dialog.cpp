// Dialog objects: binding, the control map, the standard commands, focus
// tracking for the prompt line, help and placement.
#include "pxdlg.h"

#include <string.h>

#include <map>
#include <mutex>

#include "ownwin.h"
#include "pxapp.h"
#include "pxcombo.h"
#include "pxctrl.h"
#include "pxdc.h"
#include "pxedit.h"
#include "pxgdi.h"
#include "pxlist.h"
#include "pxstatic.h"
#include "pxstatus.h"
#include "pxutil.h"

namespace {

// The same marker as the other windows of the library carry.
const char kHelpHookProp[] = "PXHelpHook";

// The button-face brush of the 3D look, shared by every dialog.
HBRUSH sharedBackBrush = 0;

HINSTANCE AppInstance() {
  TApp* app = TApp::GetApp();
  return app ? app->Handle() : (HINSTANCE)0;
}

// The library draws its own 3D frames and colours only with the 3D look on
// a system without the new shell. Without a system object the system is
// taken to be a current one.
int Own3DLook() {
  TApp* app = TApp::GetApp();
  if (!app || !app->Use3D())
    return 0;
  TSystem* system = TSystem::GetSystem();
  return system && !system->NewShell();
}

TControl* ControlOf(HWND wnd) {
  TWin* win = TWin::GetWin(wnd);
  // The cast is made only after the object itself has said it is a control; windows without an
  // object give null.
  return win && win->IsControl() ? static_cast<TControl*>(win) : (TControl*)0;
}

int ClassIs(HWND wnd, const char* name) {
  // Starts empty, so a failing GetClassName counts as no match.
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  return lstrcmpiA(cls, name) == 0;
}

int IsPushButton(HWND wnd) {
  // The control is asked for its dialog code instead of comparing class names, so any window that
  // answers as a push button counts.
  return wnd && (SendMessageA(wnd, WM_GETDLGCODE, 0, 0) &
                 (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The parent window and start position each dialog was constructed with.
// Every window object made between a dialog's constructor and its Run
// refills TWin::wca (another dialog's constructor too), so both are kept
// here; beside the object, since its layout is fixed.
struct TKeptPlace {
  HWND parent;
  int x, y;
};
std::mutex placesLock;
std::map<const TDialog*, TKeptPlace>& KeptPlaces() {
  // The map does no locking itself: callers must hold placesLock for as long as they use the
  // reference or an iterator.
  static std::map<const TDialog*, TKeptPlace> places;
  return places;
}

}  // namespace

// --- construction ---

void TDialog::InitFields(HINSTANCE instance, const char* templ, TWin* parent, TControlMap* map,
                         int x, int y) {
  promptWin = parent ? parent->GetPromptWin() : (TPromptWin*)0;
  ctrlMap = map;
  alwaysNotify = 0;
  modified = 0;
  active = 0;
  localPrompt = 0;
  title = 0;
  hInstance = instance;
  templateName = templ;
  memTemplate = 0;
  dlgProc = TheDlgProc;
  helpId = 0;
  returnCode = 0;
  promptIdOffset = 0;
  runMode = 2;
  hFont = 0;
  if (TApp* app = TApp::GetApp())
    app->SetTheDlgProc(TheDlgProc);
  std::lock_guard<std::mutex> hold(placesLock);
  // Assignment replaces whatever stood under this address. The destructor erases the entry, so a
  // later dialog at the same address cannot inherit it.
  KeptPlaces()[this] = TKeptPlace{parent ? parent->Handle() : (HWND)0, x, y};
}

TDialog::TDialog(HINSTANCE instance, const char* templ, TWin* parent, TControlMap* map, int x,
                 int y)
    : TWin((const char*)0, parent, 0) {
  InitFields(instance, templ, parent, map, x, y);
}

TDialog::TDialog(const char* templ, TWin* parent, TControlMap* map, int x, int y)
    : TWin((const char*)0, parent, 0) {
  InitFields(AppInstance(), templ, parent, map, x, y);
}

TDialog::~TDialog() {
  std::lock_guard<std::mutex> hold(placesLock);
  KeptPlaces().erase(this);
}

HWND TDialog::CreationParent() const {
  std::lock_guard<std::mutex> hold(placesLock);
  auto kept = KeptPlaces().find(this);
  // Falls back to the shared wca when no entry exists or the dialog was constructed without a
  // parent.
  return kept != KeptPlaces().end() && kept->second.parent ? kept->second.parent : wca.parent;
}

// Init reads the position once, so a call after the dialog has started moves nothing.
void TDialog::SetStartPos(int x, int y) {
  std::lock_guard<std::mutex> hold(placesLock);
  TKeptPlace& kept = KeptPlaces()[this];
  kept.x = x;
  kept.y = y;
}

TPoint TDialog::StartPos() const {
  std::lock_guard<std::mutex> hold(placesLock);
  auto kept = KeptPlaces().find(this);
  return kept != KeptPlaces().end() ? TPoint(kept->second.x, kept->second.y) : TPoint(KeepPos, KeepPos);
}

int TDialog::Create() {
  // No window is made here. The object is parked in a thread-local slot, from which TheDlgProc
  // fetches it on WM_INITDIALOG. The derived Create functions call this first and then start the
  // system dialog on the same thread.
  if (dwNewDlgTls != TLS_OUT_OF_INDEXES)
    TlsSetValue(dwNewDlgTls, this);
  return 1;
}

int TDialog::Run(int newHelpId, int mode) {
  TApp* app = TApp::GetApp();
  // The application's help file and id are saved, because the dialog may change them while it
  // runs; both are put back once Create returns.
  int oldHelpId = app ? app->GetHelpId() : 0;
  char* oldHelpFile = app ? app->GetHelpFile() : (char*)0;
  if (newHelpId) {
    helpId = newHelpId;
    HelpID(newHelpId);
  }
  runMode = mode;
  Create();
  if (app) {
    app->SetHelpFile(oldHelpFile);
    app->SetHelpId(oldHelpId);
  }
  return returnCode;
}

void TDialog::LinkDialog(HWND wnd) {
  hWnd = wnd;
  SetWindowLongPtrA(wnd, GWLP_USERDATA, (LONG_PTR)this);
  ::SetPropA(wnd, kHelpHookProp, (HANDLE)1);
  MarkOwnWindow(wnd);
  // Kept, not replaced: the dialog's messages come through TheDlgProc.
  oldWndProc = (WNDPROC)GetWindowLongPtrA(wnd, GWLP_WNDPROC);
}

void TDialog::LoadError() {
  // A template name may be a number carried in the pointer. It has to be printed as a number,
  // since reading it as a string would access an invalid address.
  if (IS_INTRESOURCE(templateName))
    ErrorBox("Cannot load dialog box from resource: %d", (int)(ULONG_PTR)templateName);
  else
    ErrorBox("Cannot load dialog box from resource: %s", templateName);
}

// --- the dialog procedure ---

INT_PTR CALLBACK TDialog::TheDlgProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The object becomes known only with this message. Earlier ones, such as WM_SETFONT, find no
    // object further down and are answered with FALSE.
    TDialog* dlg = dwNewDlgTls != TLS_OUT_OF_INDEXES ? (TDialog*)TlsGetValue(dwNewDlgTls)
                                                     : (TDialog*)0;
    if (!dlg)
      return FALSE;
    // Emptied before Init runs, so the slot is free for dialogs opened from there, and so the
    // Create functions can tell that the object was taken.
    TlsSetValue(dwNewDlgTls, 0);
    dlg->LinkDialog(wnd);
    return dlg->Init((HWND)wParam);
  }
  TWin* win = GetWin(wnd);
  if (!win || win->IsDialog() != 1)
    return FALSE;
  TDialog* dlg = static_cast<TDialog*>(win);
  if (message == WM_DESTROY) {
    // The order counts: controls are notified while they are still linked, then the map forgets
    // them, then the window is unlinked. The auto-delete flag is read before unlinking, and
    // deletion comes last because nothing may touch the object afterwards.
    dlg->NotifyClose();
    // The controls' objects go with their windows right after this.
    if (dlg->ctrlMap)
      for (TControlMap* e = dlg->ctrlMap; e->id; ++e)
        e->control = 0;
    int autoDelete = dlg->IsAutoDelete();
    dlg->UnlinkWindow();
    if (autoDelete)
      delete dlg;
    return FALSE;
  }
  TMsg msg = {message, wParam, lParam, 0};
  LRESULT answer = dlg->DispatchEvent(msg);
  // For these messages the system takes the dialog procedure's return value as the answer itself.
  // For the others the answer goes through DWLP_MSGRESULT and the return value only says whether
  // the message was handled.
  switch (message) {
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_COMPAREITEM:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return msg.result;
  }
  // The object may be gone (a modeless dialog that destroyed itself); the
  // window then is too and this does nothing.
  SetWindowLongPtrA(wnd, DWLP_MSGRESULT, msg.result);
  return answer;
}

int TDialog::Init(HWND focus) {
  active = 1;
  InitDlgEx();
  hFont = (HFONT)SendMessageA(hWnd, WM_GETFONT, 0, 0);
  TPoint start = StartPos();
  // Skipped only when both coordinates are KeepPos; SetDlgPos itself handles a single one.
  if (start.x != KeepPos || start.y != KeepPos)
    SetDlgPos(hWnd, CreationParent(), start.x, start.y);

  modified = 0;
  if (ctrlMap) {
    // An entry with id 0 ends the map. Entries whose item is not in this template keep a null
    // control, so the other loops over the map test for that.
    for (TControlMap* e = ctrlMap; e->id; ++e) {
      e->control = 0;
      if (!GetDlgItem(hWnd, e->id))
        continue;
      TControl* control = ControlOf(GetDlgItem(hWnd, e->id));
      // The factory is used only when the item has no object yet, so objects created earlier are
      // kept.
      if (!control && e->factory)
        control = e->factory(this, e->id);
      e->control = control;
      if (!control)
        continue;
      // An entry without data or with a size below 1 gets an explicit empty link, so no link from
      // earlier remains.
      if (e->data && e->size >= 1)
        control->SetDataLink(e->data, e->size);
      else
        control->SetDataLink(0, 0);
    }
  }

  if (title)
    SetWindowTextA(hWnd, title);

  int focusId = focus ? GetDlgCtrlID(focus) : 0;
  // Runs after the controls have their objects and before SetData, so an override can use the
  // controls and still change linked variables before they are shown. Returning another id than
  // focusId asks for a different initial focus.
  int wanted = InitDlg(focusId);

  if (localPrompt) {
    int height = 0;
    if (HDC dc = GetDC(hWnd)) {
      SIZE size;
      if (GetTextExtentPoint32A(dc, "X", 1, &size))
        height = size.cy;
      ReleaseDC(hWnd, dc);
    }
    TRect r = WindowRect();
    // The window grows by one text line to make room for the prompt line: 200 pixels with a 16
    // pixel character height become 216.
    SetWindowPos(hWnd, 0, 0, 0, r.Width(), r.Height() + height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    promptWin = new TDlgPromptWin(this, hFont, height);
  }

  if (alwaysNotify)
    alwaysNotify->NotifyCtrl(0, 0);

  SetData();

  // Returning 1 lets the system set its default focus; 0 leaves the focus alone. Only a push
  // button is focused here, so for any other wanted control the focus is as InitDlg left it.
  if (wanted == focusId)
    return 1;
  HWND target = wanted ? GetDlgItem(hWnd, wanted) : (HWND)0;
  if (target && IsPushButton(target)) {
    // The button that had the default frame loses it first, otherwise two buttons would appear as
    // the default.
    if (focus && focus != target && IsPushButton(focus))
      SendMessageA(focus, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    ::SetFocus(target);
    SendMessageA(target, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  return 0;
}

// --- virtual operations ---

LRESULT TDialog::MsgProc(TMsg& msg) { return DfltMsgProc(msg); }

TPromptWin* TDialog::GetPromptWin() { return promptWin; }

int TDialog::IsDialog() { return 1; }

int TDialog::HelpContext(HELPINFO* info) {
  // The flag swallows a single help message and resets itself.
  if (bEatHelpMessage) {
    bEatHelpMessage = 0;
    return 1;
  }
  if (!(Style() & DS_CONTEXTHELP)) {
    // Without the context help style the request becomes command 9, which Command answers with the
    // dialog's general help.
    PostMsg(WM_COMMAND, 9, 0);
    bEatHelpMessage = 0;
    return 1;
  }
  if (!info)
    return 1;
  // The cast to short turns a control id of 65535 into -1, which the next test rejects along with
  // 0.
  int id = info->dwContextId ? (int)info->dwContextId : (int)(short)info->iCtrlId;
  if (id <= 0 || (id >= 144 && id <= 159))
    return 1;
  if (info->iContextType == HELPINFO_WINDOW && info->hItemHandle &&
      ClassIs((HWND)info->hItemHandle, "PxSpinButton"))
    id = 79;
  else
    id = PromptId(id);
  return Help(id, HELP_CONTEXTPOPUP);
}

int TDialog::Activated(unsigned state, int) {
  active = state != 0;
  if (active) {
    // While the dialog was inactive another window may have set its own prompt and help id, so
    // both are set again.
    UpdateFocus();
    if (helpId)
      HelpID(helpId);
  }
  return 0;
}

int TDialog::Closed() {
  // Takes the same path as the Cancel button, so the always-notify control and the item's own
  // control hear of it first and can stop it.
  Command(IDCANCEL, 0);
  // Handled: the system would otherwise post a second Cancel.
  return 1;
}

int TDialog::Scrolled(unsigned, int, int) { return 1; }

int TDialog::Other(TMsg& msg) {
  switch (msg.message) {
    case WM_SYSCOLORCHANGE:
      // The brush carries the old button-face colour, so it is dropped and made anew at once.
      if (sharedBackBrush) {
        DeleteObject(sharedBackBrush);
        sharedBackBrush = 0;
      }
      BackBrush();
      return 0;
    case WM_DRAWITEM: {
      TControl* control = ControlOf(GetDlgItem(hWnd, (int)msg.wParam));
      return control ? control->DrawItem((DRAWITEMSTRUCT*)msg.lParam) : 0;
    }
    case WM_DELETEITEM: {
      TControl* control = ControlOf(GetDlgItem(hWnd, (int)msg.wParam));
      return control ? control->DeleteItem((DELETEITEMSTRUCT*)msg.lParam) : 0;
    }
    case WM_MEASUREITEM: {
      TControl* control = ControlOf(GetDlgItem(hWnd, (int)msg.wParam));
      return control ? control->MeasureItem((MEASUREITEMSTRUCT*)msg.lParam) : 0;
    }
    // Controls send these when they paint: the prompt line follows the
    // focus through them.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSCROLLBAR:
    case DM_GETDEFID:
      UpdateFocus();
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      UpdateFocus();
      HBRUSH brush = 0;
      // The message numbers are consecutive, so the difference gives the type CtlColor expects: 2
      // for list boxes, 3 for buttons, 4 for the dialog and 6 for static controls.
      if (CtlColor((HDC)msg.wParam, (HWND)msg.lParam, msg.message - WM_CTLCOLORMSGBOX, brush)) {
        msg.result = (LRESULT)brush;
        return 1;
      }
      return 0;
    }
  }
  return 0;
}

int TDialog::Command(int id, unsigned code) {
  // A command passes through three stages: the always-notify control, the object of the item
  // itself, then the standard ids. A nonzero answer from either of the first two ends it.
  if (alwaysNotify && alwaysNotify->NotifyCtrl(id, code))
    return 1;
  // The always-notify control has heard it already.
  if (TControl* control = ControlOf(GetDlgItem(hWnd, id)))
    if (control != alwaysNotify && control->NotifyCtrl(id, code))
      return 1;
  // A nonzero code is a control notification, not a button press or menu choice, so it must not
  // trigger the standard ids.
  if (code)
    return 0;
  switch (id) {
    case IDOK:
    case 8:
      return Ok();
    case IDCANCEL:
      return Cancel();
    case IDYES:
    case IDNO:
      // Set before Destroy, because TModalDlg::Destroy hands returnCode to EndDialog.
      returnCode = id;
      Destroy();
      return 1;
    case 9:
      Help(0, HELP_CONTEXT);
      return 1;
  }
  return 0;
}

int TDialog::Notify(int, NMHDR* hdr, long*) {
  // The property sheet's help notification.
  if (hdr && (int)hdr->code == -205) {
    if (!helpId)
      return 0;
    Help(helpId, HELP_CONTEXT);
    return 1;
  }
  return 0;
}

int TDialog::Paint() {
  if (Own3DLook() && !(Style() & WS_CHILD)) {
    TWinDC dc(hWnd);
    TRect r = ClientRect();
    // PaintShadow draws on the right and bottom coordinates themselves, which in a client
    // rectangle lie just outside the visible area.
    r.right -= 1;
    r.bottom -= 1;
    dc.PaintShadow(r, 0);
  }
  // Gives objects to items that have none yet. It runs on every paint, but AutoCreateControl skips
  // items that already have one.
  for (HWND child = GetWindow(hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    AutoCreateControl(child);
  return 0;
}

void TDialog::AutoCreateControl(HWND child) {
  int id = GetDlgCtrlID(child);
  // Static items commonly share the id -1, which cannot identify a single window.
  if (id == -1 || id == 0xFFFF || GetWin(child))
    return;
  // The object binds to the item with its id: with two items of one id it
  // would take the first one's place.
  if (GetDlgItem(hWnd, id) != child)
    return;
  char cls[16] = "";
  ::GetClassNameA(child, cls, sizeof cls);
  CharUpperA(cls);
  long style = GetWindowLongA(child, GWL_STYLE);
  if (!strcmp(cls, "BUTTON")) {
    // The low four style bits hold the button type; only group boxes get an object here. The
    // pointer is not kept, since the object binds itself to the item and GetWin finds it from then
    // on.
    if ((style & 0xF) == BS_GROUPBOX)
      new TBGroup(this, id, 0);
  } else if (!strcmp(cls, "EDIT")) {
    new TEdit(this, id, 0x800080);
  } else if (!strcmp(cls, "LISTBOX")) {
    new TListBox(this, id, 0xA00081);
  } else if (!strcmp(cls, "COMBOBOX")) {
    new TComboBox(this, id, 0x800042);
  } else if (!strcmp(cls, "STATIC")) {
    if ((style & SS_TYPEMASK) == SS_GRAYFRAME)
      new TGrayFrame(this, id, 0);
    else if ((style & SS_TYPEMASK) == SS_ETCHEDFRAME)
      new TEtchedFrame(this, id, 0);
  }
}

void TDialog::UpdateFocus() {
  if (!promptWin || !hWnd)
    return;
  HWND focus = ::GetFocus();
  // When the focus is outside the dialog, the prompt line keeps its last text.
  if (!focus || focus == hWnd || !IsChild(hWnd, focus))
    return;
  // The edit of a drop-down combo box stands for the combo box.
  HWND parent = ::GetParent(focus);
  if (parent && parent != hWnd && IsChild(hWnd, parent) && ClassIs(parent, "COMBOBOX") &&
      (GetWindowLongA(parent, GWL_STYLE) & 3) != CBS_DROPDOWNLIST && GetDlgCtrlID(parent) > 0)
    focus = parent;
  // This is called from painting messages and therefore often; stopping here while the focus is
  // unchanged means FocusChanged runs only on a real change.
  if (focus == promptWin->GetFocusWin())
    return;
  int id = PromptId((short)GetDlgCtrlID(focus));
  promptWin->SetFocusCtrl(hInstance, focus, id);
  FocusChanged(id);
}

void TDialog::FocusChanged(int) {}

int TDialog::DialogMessage(MSG& msg) { return IsDialogMessageA(hWnd, &msg); }

void TDialog::InitDlgEx() {}

void TDialog::DoneDlgEx() {}

void TDialog::NotifyClose() {
  // The controls hear of the closing first, then the prompt line is released, and DoneDlgEx comes
  // last.
  for (HWND child = GetWindow(hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (TControl* control = ControlOf(child))
      control->NotifyClose();
  if (promptWin) {
    promptWin->SetFocusCtrl(hInstance, 0, 0);
    // The dialog's own prompt line goes with it: neither the application
    // nor the dialogs inside this one (pages) may keep it.
    if (promptWin->Handle() && ::GetParent(promptWin->Handle()) == hWnd) {
      TApp* app = TApp::GetApp();
      if (app && app->GetPromptWin() == promptWin)
        app->SetPromptWin(savedPromptWin);
      EnumChildWindows(hWnd, ForgetPromptWin, (LPARAM)promptWin);
    }
  }
  DoneDlgEx();
}

BOOL CALLBACK TDialog::ForgetPromptWin(HWND wnd, LPARAM promptLine) {
  TWin* win = GetWin(wnd);
  if (win && win->IsDialog() == 1) {
    TDialog* dlg = static_cast<TDialog*>(win);
    if (dlg->promptWin == (TPromptWin*)promptLine)
      dlg->promptWin = 0;
  }
  // TRUE keeps the enumeration going, so all nested pages are reached.
  return TRUE;
}

int TDialog::InitDlg(int focusId) { return focusId; }

int TDialog::GetData() {
  int changed = 0;
  if (ctrlMap)
    for (TControlMap* e = ctrlMap; e->id; ++e)
      if (e->control && e->control->GetData()) {
        modified = 1;
        changed = 1;
      }
  return changed;
}

void TDialog::SetData() {
  if (ctrlMap)
    for (TControlMap* e = ctrlMap; e->id; ++e)
      if (e->control)
        e->control->SetData();
}

int TDialog::Ok() {
  // The values must be fetched before Destroy, while the controls still exist.
  GetData();
  returnCode = IDOK;
  Destroy();
  return 1;
}

int TDialog::Cancel() {
  // QueryEnd can refuse, and then the dialog stays open; the command still counts as handled.
  if (QueryEnd(1)) {
    returnCode = IDCANCEL;
    Destroy();
  }
  return 1;
}

int TDialog::CtlColor(HDC dc, HWND control, unsigned type, HBRUSH& brush) {
  // Answering 0 leaves the colours to the system.
  if (!Own3DLook())
    return 0;
  switch (type) {
    case 2:  // list box
      if (control && ClassIs(control, "COMBOBOX") &&
          (GetWindowLongA(control, GWL_STYLE) & 3) == CBS_DROPDOWN) {
        brush = (HBRUSH)GetStockObject(NULL_BRUSH);
        return 1;
      }
      return 0;
    case 3:  // button
    case 4:  // dialog
    case 6:  // static
      SetTextColor(dc, RGB(0, 0, 0));
      // Text is drawn without its own background so that the face-coloured brush shows through
      // behind it.
      SetBkMode(dc, TRANSPARENT);
      brush = BackBrush();
      return 1;
  }
  return 0;
}

int TDialog::SetDlgItemPrompt(int id) {
  if (!promptWin)
    return 0;
  return promptWin->Prompt(hInstance, PromptId(id), 6, 0);
}

// --- other operations ---

void TDialog::EndDlg(int code) {
  returnCode = code;
  Destroy();
}

TControl* TDialog::AlwaysNotify(TControl* control) {
  TControl* previous = alwaysNotify;
  alwaysNotify = control;
  // The previous control is returned so that a caller can put it back.
  return previous;
}

void TDialog::SetTitle(const char* text) {
  // Only the pointer is stored, so the text must stay valid until Init has put it on the window.
  title = text;
  if (hWnd)
    SetWindowTextA(hWnd, text);
}

int TDialog::AutoCheckRadioButton(int id) {
  if (!id || !ctrlMap)
    return 0;
  for (TControlMap* e = ctrlMap; e->id; ++e) {
    if (!e->control)
      continue;
    int owned = e->control->Owns();
    // A group's buttons are numbered directly after it. A group with id 100 that owns 3 covers 101
    // to 103, so 102 checks that button and clears the other two; 100 itself does not match.
    if (owned > 0 && id > e->id && id <= e->id + owned) {
      CheckRadioButton(hWnd, e->id + 1, e->id + owned, id);
      return 1;
    }
  }
  return 0;
}

HWND TDialog::FocusDlgItem(int id) {
  HWND item = GetDlgItem(hWnd, id);
  // The message is used instead of SetFocus so that the dialog manager also moves the default
  // button frame.
  if (item)
    SendMessageA(hWnd, WM_NEXTDLGCTL, (WPARAM)item, TRUE);
  UpdateFocus();
  return item;
}

int TDialog::Focused() { return promptWin ? promptWin->GetFocusId() : 0; }

void TDialog::CursorToButton(int id) {
  HWND item = GetDlgItem(hWnd, id);
  if (!item)
    return;
  RECT r;
  GetClientRect(item, &r);
  // The pointer goes to the middle of the width and two thirds down: a 90x24 button gives (45,16).
  POINT p = {r.right / 2, r.bottom * 2 / 3};
  ClientToScreen(item, &p);
  SetCursorPos(p.x, p.y);
}

int TDialog::DefaultID() {
  LRESULT r = SendMessageA(hWnd, DM_GETDEFID, 0, 0);
  // The id counts only when the high word confirms that there is a default button; otherwise 0 is
  // returned.
  return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : 0;
}

void TDialog::DefaultID(int id) { SendMessageA(hWnd, DM_SETDEFID, id, 0); }

void TDialog::SetDlgButtonStyle(int id, unsigned long style, int redraw) {
  SendDlgItemMessageA(hWnd, id, BM_SETSTYLE, style, redraw);
}

void TDialog::SetDlgItemFile(int id, const char* path) {
  if (!path || !*path) {
    ::SetDlgItemTextA(hWnd, id, path ? path : "");
    return;
  }
  HWND item = GetDlgItem(hWnd, id);
  if (!item)
    return;
  RECT r;
  GetClientRect(item, &r);
  char shortPath[PX_PATHSIZE] = "";
  {
    TWinDC dc(item);
    TFont font(hFont, 0);
    // The text is measured in the dialog's font, since widths in another font would shorten the
    // path at the wrong place.
    if (hFont)
      dc.Select(font);
    ShortenPath(shortPath, path, dc, r.right - r.left);
  }
  ::SetDlgItemTextA(hWnd, id, shortPath);
}

void TDialog::SetDlgPos(HWND dialog, HWND parent, int x, int y) {
  RECT r;
  GetWindowRect(dialog, &r);
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  // A missing or minimized parent has no useful rectangle, so centring on it becomes centring on
  // the screen.
  if (!parent || ::IsIconic(parent)) {
    if (x == CentreOnParent)
      x = CentreOnScreen;
    if (y == CentreOnParent)
      y = CentreOnScreen;
  }
  if (parent) {
    RECT p;
    GetWindowRect(parent, &p);
    if (x == CentreOnParent)
      x = p.left + ((p.right - p.left - w) >> 1);
    if (y == CentreOnParent)
      y = p.top + ((p.bottom - p.top - h) >> 1);
    RECT work;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
      SetRect(&work, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // The marker values are not coordinates yet and must not be clamped. Real ones are moved into
    // the work area: with a right edge of 1024 and a width of 200, an x of 900 becomes 824.
    if (x != KeepPos && x != CentreOnScreen) {
      if (x < work.left)
        x = work.left;
      if (x + w > work.right)
        x = work.right - w;
    }
    if (y != KeepPos && y != CentreOnScreen) {
      if (y < work.top)
        y = work.top;
      if (y + h > work.bottom)
        y = work.bottom - h;
    }
  }
  if (x == CentreOnScreen)
    x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  if (y == CentreOnScreen)
    y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  if (x == KeepPos)
    x = r.left;
  if (y == KeepPos)
    y = r.top;
  // The positions are screen coordinates; a child dialog moves in its
  // parent's client area.
  POINT at = {x, y};
  if ((GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD) && ::GetParent(dialog))
    ScreenToClient(::GetParent(dialog), &at);
  SetWindowPos(dialog, 0, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH TDialog::BackBrush() {
  // Made on first use and shared by every dialog, so callers must not delete the returned brush.
  if (!sharedBackBrush)
    sharedBackBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  return sharedBackBrush;
}

// --- TModalDlg ---

TModalDlg::~TModalDlg() {}

int TModalDlg::Create() {
  TDialog::Create();
  // The object belongs to whoever runs the dialog.
  autoDelete = 0;
  // Both calls return only when the dialog has ended. The result is the value passed to EndDialog,
  // or -1 if the dialog could not be started.
  INT_PTR result =
      memTemplate
          ? DialogBoxIndirectParamA(hInstance, memTemplate, CreationParent(), dlgProc, 0)
          : DialogBoxParamA(hInstance, templateName, CreationParent(), dlgProc, 0);
  // Nothing took the object when no dialog started.
  if (dwNewDlgTls != TLS_OUT_OF_INDEXES && TlsGetValue(dwNewDlgTls) == (void*)this)
    TlsSetValue(dwNewDlgTls, 0);
  returnCode = (int)result;
  if (result == -1)
    LoadError();
  hWnd = 0;
  return result != -1;
}

// EndDialog only marks the dialog to end; the window goes once the current message has been
// handled, so callers can still return through the object.
int TModalDlg::Destroy() { return EndDialog(hWnd, returnCode); }

void TModalDlg::DlgStarted(TModalDlg* dlg) {
  if (TWin* parent = GetWin(::GetParent(hWnd)))
    parent->DlgStarted(dlg ? dlg : (active ? this : (TModalDlg*)0));
}

void TModalDlg::InitDlgEx() {
  if (TWin* parent = GetWin(::GetParent(hWnd)))
    parent->DlgStarted(this);
}

void TModalDlg::DoneDlgEx() {
  if (TWin* parent = GetWin(::GetParent(hWnd)))
    parent->DlgStarted(0);
}

// --- TModelessDlg ---

TModelessDlg::TModelessDlg(HINSTANCE instance, const char* templ, TWin* parent,
                           TControlMap* map, int x, int y)
    : TDialog(instance, templ, parent, map, x, y), next(0) {
  // Listed with the application from construction until the destructor removes it, whether or not
  // a window exists.
  if (TApp* app = TApp::GetApp())
    app->AddDialog(this);
}

TModelessDlg::TModelessDlg(const char* templ, TWin* parent, TControlMap* map, int x, int y)
    : TDialog(templ, parent, map, x, y), next(0) {
  if (TApp* app = TApp::GetApp())
    app->AddDialog(this);
}

TModelessDlg::~TModelessDlg() {
  if (TApp* app = TApp::GetApp())
    app->RemoveDialog(this);
}

int TModelessDlg::Create() {
  // Without any template the object is created as an ordinary window.
  if (!templateName && !memTemplate)
    return TWin::Create();
  TDialog::Create();
  HWND wnd = memTemplate
                 ? CreateDialogIndirectParamA(hInstance, memTemplate, CreationParent(), dlgProc, 0)
                 : CreateDialogParamA(hInstance, templateName, CreationParent(), dlgProc, 0);
  if (!wnd) {
    // The object was not picked up, so the slot is emptied; otherwise the next dialog started on
    // this thread could be bound to it.
    if (dwNewDlgTls != TLS_OUT_OF_INDEXES && TlsGetValue(dwNewDlgTls) == (void*)this)
      TlsSetValue(dwNewDlgTls, 0);
    LoadError();
    return 0;
  }
  // hWnd is set by LinkDialog during WM_INITDIALOG, so it shows whether the object is still bound
  // to a window after the call.
  return hWnd != 0;
}

int TModelessDlg::Run(int newHelpId) {
  if (newHelpId)
    helpId = newHelpId;
  // Does not wait for the dialog to close, so the value returned is whatever returnCode holds
  // right after creation.
  Create();
  return returnCode;
}
