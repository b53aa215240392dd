// The Setup page of a shared channel: which of the terminal's channels,
// and what the terminal does while it is shared.
#include "qschannel.h"

#include <commctrl.h>
#include <prsht.h>
#include <stdlib.h>
#include <string.h>

#include "prtpage.h"

namespace qvshare {

namespace {

// The page's test finds the controls by these same numbers, so both must change together.
enum {
  IDC_CHANNELS = 257,
  IDC_HIDE = 258,
  IDC_MINIMIZE = 259,
  IDC_LOCK = 260,
  IDC_MESSAGE = 261,
  kHelpContext = 256,
};

// "Channel #3=name" (or "#3=name"): the number and the name; false when
// the text has no number.
bool ParseListedChannel(const std::string& text, int* number, std::string* name) {
  size_t hash = text.find('#');
  if (hash == std::string::npos) return false;
  char* end = 0;
  long n = strtol(text.c_str() + hash + 1, &end, 10);
  // No digit after the '#' leaves end where the parse began. Zero is refused as well, since
  // channel number 0 stands for the active channel.
  if (end == text.c_str() + hash + 1 || n <= 0) return false;
  *number = (int)n;
  *name = *end == '=' ? std::string(end + 1) : std::string(end);
  return true;
}

// Needs c->main, so it may run only after Connect has succeeded.
void FillChannels(HWND page, TChannel* c) {
  HWND list = GetDlgItem(page, IDC_CHANNELS);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  int current = 0;
  // A stored 0 is replaced by the active channel's number, so that the list can preselect it and
  // Apply compares real numbers.
  if (SUCCEEDED(c->main->GetCurrentChannel(&current)) && !c->channelNumber) c->channelNumber = (DWORD)current;
  SAFEARRAY* channels = 0;
  if (FAILED(c->main->ListChannels(&channels)) || !channels) return;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(channels, 1, &lower);
  SafeArrayGetUBound(channels, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    BSTR text = 0;
    if (FAILED(SafeArrayGetElement(channels, &i, &text))) continue;
    int number = 0;
    std::string name;
    if (ParseListedChannel(BstrToAnsi(text), &number, &name)) {
      std::string entry = std::to_string(number) + " " + name;
      LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)entry.c_str());
      if (at >= 0) {
        // The number is kept with the entry because the position in the list says nothing about
        // the channel.
        SendMessageA(list, CB_SETITEMDATA, at, (LPARAM)number);
        if ((DWORD)number == c->channelNumber) SendMessageA(list, CB_SETCURSEL, at, 0);
      }
    }
    // SafeArrayGetElement hands out a copy of the string, which is ours to free.
    SysFreeString(text);
  }
  SafeArrayDestroy(channels);
}

// Unattached, the choices are only stored. On the same channel they take effect at once; for
// another channel they are stored and the owner is asked to open again.
void Apply(HWND page, TChannel* c) {
  c->minimize = IsDlgButtonChecked(page, IDC_MINIMIZE) == BST_CHECKED;
  bool hide = IsDlgButtonChecked(page, IDC_HIDE) == BST_CHECKED;
  bool lock = IsDlgButtonChecked(page, IDC_LOCK) == BST_CHECKED;
  HWND list = GetDlgItem(page, IDC_CHANNELS);
  LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
  // With nothing selected, as when the list is disabled, the channel number stays as it was.
  DWORD selected = at == CB_ERR ? c->channelNumber : (DWORD)SendMessageA(list, CB_GETITEMDATA, at, 0);
  if (!c->Attached()) {
    // Kept for the next open.
    c->channelNumber = selected;
    c->hide = hide;
    c->lock = lock;
    return;
  }
  if (selected == c->channelNumber) {
    if (hide != (c->hide != 0)) {
      // The off call clears hideApplied first, so that the on call is really sent. Turning hide on
      // from off sends a single request, since there is nothing to take back.
      c->ApplyHide(false);
      if (hide) c->ApplyHide(true);
      c->hide = hide;
    }
    if (lock != (c->lock != 0)) {
      c->ApplyLock(false);
      if (lock) c->ApplyLock(true);
      c->lock = lock;
    }
    if (c->minimize && c->main) c->main->Minimize();
  } else {
    // Nothing is sent to the old channel here; its hide and lock are taken back when it is
    // released, and the next Open uses the new values.
    c->channelNumber = selected;
    c->hide = hide;
    c->lock = lock;
    c->PostEvent(PE_RE_OPENPORT);
  }
}

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  TChannel* c = PageChannelAs<TChannel>(page, message, lParam);
  if (!c) return FALSE;
  if (message == WM_INITDIALOG) {
    // The boxes are set before Connect, so the options show even when no terminal runs.
    CheckDlgButton(page, IDC_MINIMIZE, c->minimize ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_HIDE, c->hide ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_LOCK, c->lock ? BST_CHECKED : BST_UNCHECKED);
    if (!c->Connect()) {
      SetDlgItemTextA(page, IDC_MESSAGE, "Error: Tellarc is currently not running");
      EnableWindow(GetDlgItem(page, IDC_CHANNELS), FALSE);
      return TRUE;
    }
    FillChannels(page, c);
    return TRUE;
  }
  if (PageHelpMessage(page, c->AppWindow, message, lParam, kHelpContext)) return TRUE;
  UINT code = PageSheetCode(message, lParam);
  if (code == (UINT)PSN_SETACTIVE) return PageHandled(page);
  if (code == (UINT)PSN_APPLY) {
    Apply(page, c);
    return PageHandled(page);
  }
  return FALSE;
}

}  // namespace

void AddSharedChannelPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  AddDriverPage(record, addPage, "SETUPDLG", SetupPageProc, "Setup", "Define shared channel options");
}

}  // namespace qvshare
