// The transmit dialog and the frame's transmit command, the channel's queue
// dialog and the window list of the command-file windows.
#include "trsmdlgs.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include "docwin.h"
#include "filetypes.h"

namespace {

// Holds the rule for naming a transmit log and three modal dialogs that hand their results to the
// caller in different ways. The transmit dialog writes through the caller's pointers when a file
// is accepted. The queue dialog marks entries in the caller's own vector as soon as they are
// deleted. The window list stores a handle that is read after the dialog ends. Both list dialogs
// address their data by list box line, so lines and vector elements must keep matching: the queue
// skips marked entries, the window list erases both together.
const char kAnyFilter[] = "All files (*.*)\0*.*\0";

}  // namespace

std::string TransmitLogName(const char* file) {
  std::string name = file ? file : "";
  size_t folder = name.find_last_of("\\/");
  size_t dot = name.find_last_of('.');
  // Only a dot behind the last folder separator counts: "run.txt" gives "run.log", while in
  // "C:\a.b\run" the dot at 4 lies before the separator at 6, so the result is "C:\a.b\run.log". A
  // null name gives just ".log".
  if (dot != std::string::npos && (folder == std::string::npos || dot > folder)) name.erase(dot);
  return name + ".log";
}

// ------------------------------------------------------------ transmit dialog

TTrsmDlg::TTrsmDlg(TWin* parent, const char* ext, char* path, int channel, int* line, int* log, int* sched)
    : TFileOpenDlg(parent, path, "Tellarc - Transmit file"), filter(GetFileDialogFilter(QV_FT_TRANSMIT)),
      startLine(line), autoLog(log), schedule(sched) {
  snprintf(caption, sizeof caption, "Tellarc - Transmit file #%d", channel);
  // ofn stores only the pointer, so the text has to be a member that lives until the dialog has
  // run.
  ofn.lpstrTitle = caption;
  SetFilter(filter ? filter : kAnyFilter);
  if (ext && *ext) ofn.nFilterIndex = GetFilterExtensionIndex(ofn.lpstrFilter, (std::string("x") + ext).c_str());
  SetTemplate("TRSMFILEDLG95");
}

// The filter is owned here. When the constructor fell back to kAnyFilter the member stayed null,
// so the constant is never deleted.
TTrsmDlg::~TTrsmDlg() { delete[] filter; }

int TTrsmDlg::InitDlg(int focusId) {
  int focus = TFileOpenDlg::InitDlg(focusId);
  // The 32-bit message is needed because the upper limit of 10000000 does not fit the 16-bit range
  // of UDM_SETRANGE.
  SendDlgItemMsg(IDC_TRSM_SPIN, UDM_SETRANGE32, 1, TransmitLineMax);
  SendDlgItemMsg(IDC_TRSM_SPIN, UDM_SETPOS32, 0, *startLine);
  char number[16];
  snprintf(number, sizeof number, "%d", *startLine);
  SetDlgItemTextA(IDC_TRSM_START, number);
  CheckDlgButton(IDC_TRSM_AUTOLOG, *autoLog ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_TRSM_SCHEDULE, *schedule ? BST_CHECKED : BST_UNCHECKED);
  // Must follow the check boxes, because it reads the schedule box to decide what is enabled.
  UpdateStates();
  return focus;
}

// Start line and automatic log are enabled only while the schedule box is clear. Disabling leaves
// their contents alone, and ReadControls still reads them.
void TTrsmDlg::UpdateStates() {
  bool now = DlgButtonChecked(IDC_TRSM_SCHEDULE) != BST_CHECKED;
  EnableDlgItem(IDC_TRSM_START, now);
  EnableDlgItem(IDC_TRSM_SPIN, now);
  EnableDlgItem(IDC_TRSM_AUTOLOG, now);
}

void TTrsmDlg::ReadControls() {
  char number[16] = "";
  GetDlgItemTextA(IDC_TRSM_START, number, sizeof number);
  long line = strtol(number, nullptr, 10);
  *startLine = line < 1 ? 1 : line > TransmitLineMax ? TransmitLineMax : (int)line;
  *autoLog = DlgButtonChecked(IDC_TRSM_AUTOLOG) == BST_CHECKED;
  *schedule = DlgButtonChecked(IDC_TRSM_SCHEDULE) == BST_CHECKED;
}

int TTrsmDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_TRSM_SCHEDULE && notifyCode == BN_CLICKED) {
    UpdateStates();
    return 1;
  }
  return TFileOpenDlg::Command(id, notifyCode);
}

int TTrsmDlg::Notify(int id, NMHDR* hdr, long* result) {
  // The OK button belongs to the common dialog, which is the parent of the template's window, so
  // the text is set through the parent once it has finished initialising.
  if (hdr && (int)hdr->code == (int)CDN_INITDONE)
    SendMessageA(::GetParent(hWnd), CDM_SETCONTROLTEXT, IDOK, (LPARAM) "OK");
  // CDN_FILEOK arrives while the controls still exist. Cancelling does not send it, so the
  // caller's values then stay unchanged.
  if (hdr && (int)hdr->code == (int)CDN_FILEOK) ReadControls();
  return TFileOpenDlg::Notify(id, hdr, result);
}

// ------------------------------------------------------------ queue dialog

TQueueDlg::TQueueDlg(TWin* parent, int channel, std::vector<Entry>& list)
    : TModalDlg("QUEUEDLG", parent), entries(list) {
  snprintf(caption, sizeof caption, "Tellarc - Queue #%d", channel);
  SetTitle(caption);
}

int TQueueDlg::EntryOfLine(int line) const {
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].deleted && line-- == 0) return (int)i;
  return -1;
}

void TQueueDlg::ShowCount() {
  int left = 0;
  for (const Entry& e : entries) left += !e.deleted;
  char number[16];
  snprintf(number, sizeof number, "%d", left);
  SetDlgItemTextA(IDC_QUEUE_COUNT, number);
  EnableDlgItem(IDC_QUEUE_DELETEALL, left > 0);
}

int TQueueDlg::InitDlg(int focusId) {
  int focus = TModalDlg::InitDlg(focusId);
  // Each entry gets a line, marked or not, so EntryOfLine fits only if no entry comes in already
  // deleted and the list box keeps the order of insertion.
  for (const Entry& e : entries) SendDlgItemMsg(IDC_QUEUE_LIST, LB_ADDSTRING, 0, (LPARAM)e.text.c_str());
  SendDlgItemMsg(IDC_QUEUE_LIST, LB_SETCURSEL, 0);
  EnableDlgItem(IDC_QUEUE_DELETE, !entries.empty());
  ShowCount();
  return focus;
}

int TQueueDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_QUEUE_LIST:
      if (notifyCode == LBN_SELCHANGE)
        EnableDlgItem(IDC_QUEUE_DELETE, SendDlgItemMsg(IDC_QUEUE_LIST, LB_GETCURSEL) != LB_ERR);
      return 1;
    case IDC_QUEUE_DELETE: {
      int line = (int)SendDlgItemMsg(IDC_QUEUE_LIST, LB_GETCURSEL);
      int entry = EntryOfLine(line);
      if (entry < 0) return 1;
      // The entry is looked up before it is marked, since marking shifts the numbering that
      // EntryOfLine uses; the list line goes right after, which brings both back in step.
      entries[entry].deleted = true;
      int left = (int)SendDlgItemMsg(IDC_QUEUE_LIST, LB_DELETESTRING, line);
      if (left > 0) SendDlgItemMsg(IDC_QUEUE_LIST, LB_SETCURSEL, line < left ? line : left - 1);
      EnableDlgItem(IDC_QUEUE_DELETE, FALSE);
      ShowCount();
      return 1;
    }
    case IDC_QUEUE_DELETEALL:
      for (Entry& e : entries) e.deleted = true;
      Ok();
      return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

// ------------------------------------------------------------ window list

TMoreDlg::TMoreDlg(TWin* parent, HWND mdiClient) : TModalDlg("MOREWINDLG", parent), client(mdiClient) {
  SetTitle("Tellarc - Windows");
}

// Without a list the path is returned uncompacted; a handle that is not a TMdiWin gives an empty
// line.
std::string TMoreDlg::LineOf(HWND window, HWND list) {
  TMdiWin* child = dynamic_cast<TMdiWin*>(TWin::GetWin(window));
  if (!child) return "";
  const char* name = child->FileName();
  char shown[MAX_PATH] = "";
  lstrcpynA(shown, name ? name : "", sizeof shown);
  const char* tail = child->Modified() ? " (modified)" : "";
  if (list) {
    RECT area;
    GetClientRect(list, &area);
    HDC dc = GetDC(list);
    // Both the measuring and the compacting depend on the selected font, so the list's own font
    // goes into the DC first.
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(list, WM_GETFONT, 0, 0));
    SIZE extra = {};
    GetTextExtentPoint32A(dc, tail, (int)strlen(tail), &extra);
    // The width of the tail is reserved so that " (modified)" stays visible: 300 pixels with a
    // tail of 60 leave 236 for the path.
    PathCompactPathA(dc, shown, (UINT)(area.right - area.left - 4 - extra.cx));
    SelectObject(dc, old);
    ReleaseDC(list, dc);
  }
  return std::string(shown) + tail;
}

int TMoreDlg::Selected() const { return (int)SendMessageA(GetDlgItem(hWnd, IDC_MORE_LIST), LB_GETCURSEL, 0, 0); }

// A list box cannot change a line's text in place, so the line is replaced. Deleting it loses the
// selection, which is therefore set again.
void TMoreDlg::ShowLine(int line) {
  HWND list = GetDlgItem(hWnd, IDC_MORE_LIST);
  SendMessageA(list, LB_DELETESTRING, line, 0);
  SendMessageA(list, LB_INSERTSTRING, line, (LPARAM)LineOf(windows[line], list).c_str());
  SendMessageA(list, LB_SETCURSEL, line, 0);
}

void TMoreDlg::UpdateButtons() {
  bool any = Selected() != LB_ERR;
  EnableDlgItem(IDC_MORE_ACTIVATE, any);
  EnableDlgItem(IDC_MORE_SAVE, any);
  EnableDlgItem(IDC_MORE_CLOSE, any);
  // With nothing selected, Enter cancels instead of pressing a disabled button.
  DefaultID(any ? IDC_MORE_ACTIVATE : IDC_MORE_CANCEL);
}

int TMoreDlg::InitDlg(int focusId) {
  int focus = TModalDlg::InitDlg(focusId);
  HWND list = GetDlgItem(hWnd, IDC_MORE_LIST);
  // The walk follows the Z order, so the topmost command-file window comes first and is
  // preselected.
  for (HWND child = client ? ::GetWindow(client, GW_CHILD) : nullptr; child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    TMdiWin* win = dynamic_cast<TMdiWin*>(TWin::GetWin(child));
    if (!win || win->Kind() != TMdiWin::KindCmdFile) continue;
    windows.push_back(child);
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)LineOf(child, list).c_str());
  }
  if (!windows.empty()) SendMessageA(list, LB_SETCURSEL, 0, 0);
  UpdateButtons();
  return focus;
}

int TMoreDlg::Command(int id, unsigned notifyCode) {
  int line = Selected();
  switch (id) {
    case IDC_MORE_LIST:
      if (notifyCode == LBN_DBLCLK && line != LB_ERR) return Command(IDC_MORE_ACTIVATE, BN_CLICKED);
      if (notifyCode == LBN_SELCHANGE) UpdateButtons();
      return 1;
    case IDC_MORE_ACTIVATE:
      if (line == LB_ERR) return 1;
      chosen = windows[line];
      EndDlg(IDC_MORE_ACTIVATE);
      return 1;
    case IDC_MORE_SAVE:
      if (line == LB_ERR) return 1;
      // The dialog is disabled while the window handles the message, so the operator cannot change
      // the list and make line stale in the meantime.
      EnableWindow(hWnd, FALSE);
      SendMessageA(windows[line], WM_COMMAND, 53, 0);
      EnableWindow(hWnd, TRUE);
      if (IsWindow(windows[line])) ShowLine(line);
      return 1;
    case IDC_MORE_CLOSE: {
      if (line == LB_ERR) return 1;
      HWND window = windows[line];
      EnableWindow(hWnd, FALSE);
      SendMessageA(window, WM_CLOSE, 0, 0);
      EnableWindow(hWnd, TRUE);
      // A window may refuse WM_CLOSE, so its line is removed only when the window is really gone.
      if (!IsWindow(window)) {
        windows.erase(windows.begin() + line);
        SendDlgItemMsg(IDC_MORE_LIST, LB_DELETESTRING, line);
        if (!windows.empty()) SendDlgItemMsg(IDC_MORE_LIST, LB_SETCURSEL, line > 0 ? line - 1 : 0);
      }
      // LB_SETCURSEL sends no LBN_SELCHANGE, so the buttons are updated explicitly.
      UpdateButtons();
      return 1;
    }
    case IDC_MORE_CANCEL:
      EndDlg(IDCANCEL);
      return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}
