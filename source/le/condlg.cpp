// The progress dialog of a running login or logout script, and the thread
// hook that gives its keyboard interface inside the caller's message loop.
#include <windows.h>

#include <commctrl.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "connect.h"
#include "leres.h"
#include "pxhelp.h"

namespace {

// Runs a modeless dialog for a CConnect, whose pointer is kept in DWLP_USER so that button presses
// and timer ticks reach that object. Each thread has its own list of open dialogs behind a TLS
// slot: WM_INITDIALOG adds to it, WM_DESTROY removes from it, and a message hook is installed with
// the first entry and removed with the last. LeDialogsAttach has to run before a dialog is
// created, or there is no slot and the dialog gets no key handling. Destruction clears the pointer
// first, so late messages find no owner.
enum { RECEIVED_MAX = 4095 };

// The open dialogs of one thread and the hook that serves them.
struct TThreadDialogs {
  // Zero while the thread has no open dialog.
  HHOOK hook = 0;
  std::vector<HWND> dialogs;
};

// TLS_OUT_OF_INDEXES stands both for not yet attached and for a failed TlsAlloc; the functions
// below then do without the list.
DWORD dialogSlot = TLS_OUT_OF_INDEXES;

// Without create, a thread that has never opened a dialog gets null. With create, null means that
// there is no slot or no memory.
TThreadDialogs* ThreadDialogs(bool create) {
  if (dialogSlot == TLS_OUT_OF_INDEXES) return 0;
  TThreadDialogs* own = (TThreadDialogs*)TlsGetValue(dialogSlot);
  if (!own && create) {
    own = new (std::nothrow) TThreadDialogs;
    TlsSetValue(dialogSlot, own);
  }
  return own;
}

// The caller's loop knows nothing of these dialogs: their keys go through
// the dialog's own handling, and what it takes becomes an empty message.
LRESULT CALLBACK KeyHook(int code, WPARAM wParam, LPARAM lParam) {
  TThreadDialogs* own = ThreadDialogs(false);
  MSG* message = (MSG*)lParam;
  // A message peeked with PM_NOREMOVE will be seen again, so acting on it here would handle one
  // key twice.
  if (code >= 0 && own && wParam == PM_REMOVE && message->message == WM_KEYDOWN) {
    for (HWND dialog : own->dialogs) {
      if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) continue;
      // IsDialogMessageA has already dispatched the key when it returns true. Without blanking the
      // message the caller's loop would dispatch it a second time.
      if (IsDialogMessageA(dialog, message)) {
        message->message = WM_NULL;
        message->wParam = 0;
        message->lParam = 0;
      }
      break;
    }
  }
  return CallNextHookEx(own ? own->hook : 0, code, wParam, lParam);
}

void AddDialog(HWND dialog) {
  TThreadDialogs* own = ThreadDialogs(true);
  if (!own) return;
  // The hook is bound to the current thread, so loops on other threads are not affected.
  if (own->dialogs.empty() && !own->hook)
    own->hook = SetWindowsHookExA(WH_GETMESSAGE, KeyHook, 0, GetCurrentThreadId());
  own->dialogs.push_back(dialog);
}

void RemoveDialog(HWND dialog) {
  TThreadDialogs* own = ThreadDialogs(false);
  if (!own) return;
  own->dialogs.erase(std::remove(own->dialogs.begin(), own->dialogs.end(), dialog), own->dialogs.end());
  if (own->dialogs.empty() && own->hook) {
    UnhookWindowsHookEx(own->hook);
    own->hook = 0;
  }
}

// Null before WM_INITDIALOG has stored the pointer and again once destruction starts, so callers
// test it.
CConnect* Owner(HWND dialog) { return (CConnect*)GetWindowLongPtrA(dialog, DWLP_USER); }

void SetTitle(HWND dialog, bool login) {
  std::string title = "Tellarc & Tools";
  HWND owner = GetWindow(dialog, GW_OWNER);
  char text[512] = "";
  if (owner && GetWindowTextA(owner, text, sizeof text) > 0) {
    title = text;
    // Keeps the part before the first hyphen: "Host - Main" becomes "Host ", with its blank.
    // Without a hyphen find gives npos and the whole title stays.
    title = title.substr(0, title.find('-'));
  }
  title += LeString(login ? IDS_LOGIN_TITLE : IDS_LOGOUT_TITLE);
  SetWindowTextA(dialog, title.c_str());
}

void CentreOver(HWND dialog, HWND window) {
  RECT over, own;
  if (!window || !GetWindowRect(window, &over) || IsRectEmpty(&over) || !GetWindowRect(dialog, &own)) return;
  int width = own.right - own.left, height = own.bottom - own.top;
  // For a window from 100 to 900 and a dialog 300 wide, the left edge is 100 + (800 - 300) / 2 =
  // 350.
  SetWindowPos(dialog, 0, over.left + (over.right - over.left - width) / 2,
               over.top + (over.bottom - over.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lives on the stack of CreateConnectDialog. That is enough because WM_INITDIALOG is sent before
// CreateDialogParamA returns.
struct TCreateParams {
  CConnect* connect;
  bool login;
};

INT_PTR CALLBACK ConnectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      TCreateParams* params = (TCreateParams*)lParam;
      SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)params->connect);
      SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, params->connect->LineCount());
      SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
      SetTitle(dialog, params->login);
      // Makes Enter press the continue button.
      SendMessageA(dialog, DM_SETDEFID, IDC_CONTINUE, 0);
      AddDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      CConnect* connect = Owner(dialog);
      switch (LOWORD(wParam)) {
        case IDC_STOP:
        // Esc and the title bar's close button arrive as IDCANCEL and so act like Stop. Abort
        // destroys this dialog before it returns, so the handle is not used afterwards.
        case IDCANCEL:
          if (connect) connect->Abort();
          return TRUE;
        case IDC_CONTINUE:
        case IDOK:
          if (connect) connect->Continue();
          return TRUE;
        case IDC_HELP_BUTTON:
          PxHelp(dialog, LeHelpPath(), HELP_CONTEXT, 100);
          return TRUE;
      }
      break;
    }
    case WM_HELP: {
      HELPINFO* info = (HELPINFO*)lParam;
      // Plain F1 opens the general topic; with Shift held, or without F1, help goes to the
      // control, unless it has the id -1.
      if (GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0)
        PxHelp(dialog, LeHelpPath(), HELP_CONTEXT, 100);
      else if (info && info->iContextType == HELPINFO_WINDOW && info->iCtrlId != -1)
        PxHelp((HWND)info->hItemHandle, LeHelpPath(), HELP_CONTEXTPOPUP, (ULONG_PTR)info->iCtrlId);
      return TRUE;
    }
    case WM_TIMER: {
      CConnect* connect = Owner(dialog);
      if (!connect) return TRUE;
      if (wParam == LE_TIMEOUT_TIMER) {
        // A stopped script already shows its error, which a timeout must not replace.
        if (connect->State() != LE_STATE_STOPPED) connect->Error(IDS_TIMEOUT);
      } else if (wParam == LE_LOGOUT_TIMER) {
        connect->LogoutTick();
      }
      return TRUE;
    }
    case WM_DESTROY:
      RemoveDialog(dialog);
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

void LeDialogsAttach() { dialogSlot = TlsAlloc(); }

void LeDialogsThreadDetach() {
  if (dialogSlot == TLS_OUT_OF_INDEXES) return;
  TThreadDialogs* own = (TThreadDialogs*)TlsGetValue(dialogSlot);
  if (!own) return;
  // The hook goes before the record whose list it reads.
  if (own->hook) UnhookWindowsHookEx(own->hook);
  delete own;
  TlsSetValue(dialogSlot, 0);
}

void LeDialogsDetach() {
  // The record must go first, since its pointer is reachable only through the slot.
  LeDialogsThreadDetach();
  if (dialogSlot != TLS_OUT_OF_INDEXES) TlsFree(dialogSlot);
  dialogSlot = TLS_OUT_OF_INDEXES;
}

HWND CreateConnectDialog(CConnect* connect, bool login) {
  static bool controlsReady;
  if (!controlsReady) {
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    // Stays false after a failure, so the next dialog tries again.
    controlsReady = InitCommonControlsEx(&classes) != 0;
  }
  // Serves as owner and as the window to centre on; null leaves the dialog unowned and where it
  // was created.
  HWND active = GetActiveWindow();
  TCreateParams params = {connect, login};
  HWND dialog = CreateDialogParamA(LeInstance(), MAKEINTRESOURCEA(IDD_CONNECT), active, ConnectDialogProc,
                                   (LPARAM)&params);
  if (dialog) CentreOver(dialog, active);
  return dialog;
}

void DestroyConnectDialog(HWND dialog) {
  if (!dialog || !IsWindow(dialog)) return;
  ::KillTimer(dialog, LE_TIMEOUT_TIMER);
  ::KillTimer(dialog, LE_LOGOUT_TIMER);
  // Messages sent during DestroyWindow then find no owner and cannot call back into the object.
  SetWindowLongPtrA(dialog, DWLP_USER, 0);
  DestroyWindow(dialog);
}

void AppendReceivedText(HWND dialog, const char* text, int length) {
  HWND box = GetDlgItem(dialog, IDC_RECEIVED);
  if (!box || length <= 0) return;
  std::string chunk(text, length);
  // A zero byte would end the string early in EM_REPLACESEL.
  for (char& c : chunk)
    if (!c) c = ' ';
  if (chunk.size() > RECEIVED_MAX) chunk.erase(0, chunk.size() - RECEIVED_MAX);
  int used = GetWindowTextLengthA(box);
  // With 4000 characters shown and 200 new ones, drop is 105: the oldest 105 go, 3895 stay and the
  // box ends at 4095. The chunk was cut to that limit above, so drop never exceeds used.
  int drop = used + (int)chunk.size() - RECEIVED_MAX;
  if (drop > 0) {
    SendMessageA(box, EM_SETSEL, 0, drop);
    SendMessageA(box, EM_REPLACESEL, FALSE, (LPARAM) "");
    used -= drop;
  }
  SendMessageA(box, EM_SETSEL, used, used);
  SendMessageA(box, EM_REPLACESEL, FALSE, (LPARAM)chunk.c_str());
}
