// The monitor's control wrappers.
#include "qvcontrols.h"

#include <stdio.h>
#include <string.h>

// Fills and reads the native controls behind a setup dialog through window messages, and reports a
// field that failed validation. Edit text passes through one static number parser. The combo and
// list boxes share a single prefix search, and both remember whether an item was ever added with
// data, because that decides what their selection answers. The error object is given a control and
// a text first; showing it moves the focus there and uses the text up.
QvEdit::QvEdit(TWin* parent, int id) : TEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL) {}

void QvEdit::SetText(const KvString& text) {
  if (text.Text() && hWnd) SetWindowTextA(hWnd, text.Text());
}

void QvEdit::SetNumber(int n) {
  char text[16];
  snprintf(text, sizeof text, "%d", n);
  if (hWnd) SetWindowTextA(hWnd, text);
}

// Unsigned decimal only: a sign or letter fails. Null or empty text counts as a valid 0. On
// failure the digits read so far stay in out, so "12a" returns 0 with out at 12. Positions count
// from the start, leading blanks included, and nothing from the 17th character on is looked at.
int QvEdit::ParseNumber(const char* text, int& out) {
  char buffer[32] = {};
  if (text) strncpy(buffer, text, 31);
  int at = 0;
  while (buffer[at] == ' ') ++at;
  int value = 0;
  out = 0;
  for (; at < 16; ++at) {
    out = value;
    char c = buffer[at];
    if (!c) return 1;
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      continue;
    }
    if (c == ' ') {
      // Blanks to the 16th character end the number.
      for (int rest = at; rest < 16 && buffer[rest]; ++rest)
        if (buffer[rest] != ' ') return 0;
      return 1;
    }
    return 0;
  }
  out = value;
  return 1;
}

int QvEdit::GetNumber(int& out) {
  char text[32] = {};
  if (hWnd) GetWindowTextA(hWnd, text, sizeof text);
  return ParseNumber(text, out);
}

namespace {

// The caller passes its own message numbers, so one search serves both control types. "norm"
// selects "Normal"; an empty text matches the first readable item. With no match the selection
// stays as it was.
int SelectPrefix(HWND control, UINT countMessage, UINT textMessage, UINT lengthMessage, UINT selectMessage,
                 const char* text) {
  if (!control || !text) return -1;
  int count = (int)SendMessageA(control, countMessage, 0, 0);
  size_t want = strlen(text);
  for (int i = 0; i < count; ++i) {
    int length = (int)SendMessageA(control, lengthMessage, i, 0);
    if (length < 0) continue;
    char* item = new char[length + 1];
    SendMessageA(control, textMessage, i, (LPARAM)item);
    int match = strlen(item) >= want && _strnicmp(item, text, want) == 0;
    delete[] item;
    if (match) {
      SendMessageA(control, selectMessage, i, 0);
      return i;
    }
  }
  return -1;
}

}  // namespace

QvComboBox::QvComboBox(TWin* parent, int id) : TComboBox(parent, id, 0) {}

void QvComboBox::SelectText(const char* text) {
  SelectPrefix(hWnd, CB_GETCOUNT, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_SETCURSEL, text);
}

int QvComboBox::AddString(const char* text) { return (int)SendMessageA(hWnd, CB_ADDSTRING, 0, (LPARAM)text); }

int QvComboBox::AddItem(LPARAM data, const char* text) {
  int index = AddString(text);
  // The data goes to the index the control returned, since a sorted control may insert the item
  // anywhere.
  if (index >= 0) SendMessageA(hWnd, CB_SETITEMDATA, index, data);
  carriesData = 1;
  return index;
}

LPARAM QvComboBox::SelectedData() {
  int index = (int)SendMessageA(hWnd, CB_GETCURSEL, 0, 0);
  // With nothing selected the index is -1, the query fails, and -1 is returned.
  LPARAM data = SendMessageA(hWnd, CB_GETITEMDATA, index, 0);
  // Items added without data have none to answer: their index stands in.
  return !carriesData || data == (LPARAM)-1 ? index : data;
}

QvListBox::QvListBox(TWin* parent, int id) : TListBox(parent, id, 0) {}

void QvListBox::SelectText(const char* text) {
  SelectPrefix(hWnd, LB_GETCOUNT, LB_GETTEXT, LB_GETTEXTLEN, LB_SETCURSEL, text);
}

int QvListBox::AddString(const char* text) { return (int)SendMessageA(hWnd, LB_ADDSTRING, 0, (LPARAM)text); }

int QvListBox::AddItem(LPARAM data, const char* text) {
  int index = AddString(text);
  if (index >= 0) SendMessageA(hWnd, LB_SETITEMDATA, index, data);
  carriesData = 1;
  return index;
}

LPARAM QvListBox::SelectedData() {
  int index = (int)SendMessageA(hWnd, LB_GETCURSEL, 0, 0);
  LPARAM data = SendMessageA(hWnd, LB_GETITEMDATA, index, 0);
  return !carriesData || data == (LPARAM)-1 ? index : data;
}

void QvDriverDialogError::SetControl(TWin* window) {
  control = window;
  id = window && window->Handle() ? GetDlgCtrlID(window->Handle()) : 0;
}

// With a dialog the control is looked up by its number; only without one is the stored pointer
// used, so that window must still exist then.
void QvDriverDialogError::FocusControl(HWND dialog) {
  if (dialog) {
    if (HWND child = GetDlgItem(dialog, id)) SetFocus(child);
  } else if (control && control->Handle()) {
    SetFocus(control->Handle());
  }
}

void QvDriverDialogError::Show(HWND dialog) {
  FocusControl(dialog);
  if (!message.IsEmpty()) {
    MessageBoxA(dialog, message.Text(), nullptr, MB_OK);
    message.Assign("");
  }
  // The message box took the focus, so it is set a second time.
  FocusControl(dialog);
}
