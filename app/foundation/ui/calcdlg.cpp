// The number edits and the converter dialog.
#include "calcdlg.h"

#include <string.h>

#include "numconv.h"

namespace {

// Centred on its window until the user moves it, as the frame placement's
// default says.
int calcX = TDialog::CentreOnParent, calcY = TDialog::CentreOnParent;

// Limit counts characters without the terminator, so 10 asks for 11 bytes. The request is capped
// at the 64-byte buffer, and longer window text is cut off.
std::string TextOf(HWND edit, int limit) {
  char text[64] = "";
  GetWindowTextA(edit, text, limit + 1 < (int)sizeof text ? limit + 1 : (int)sizeof text);
  return text;
}

}  // namespace

void GetCalcDlgPos(int& x, int& y) {
  x = calcX;
  y = calcY;
}

void SetCalcDlgPos(int x, int y) {
  calcX = x;
  calcY = y;
}

// ------------------------------------------------------------------ edits

void THexEdit::SetDataLink(void* data, int size) {
  TSpinEdit::SetDataLink(data, size);
  SetLegalChars("hH'0123456789ABCDEFabcdef");
}

// Long has 32 bits on Windows, so the cast keeps the bit pattern: FFFFFFFF comes back as -1.
long THexEdit::GetValue() const {
  DWORD value = 0;
  HexTextToValue(TextOf(hWnd, 10).c_str(), false, value);
  return (long)value;
}

long THexEdit::SetValue(long value) {
  SetWindowTextA(hWnd, ValueToHexText((DWORD)value).c_str());
  return value;
}

void TBinEdit::SetDataLink(void* data, int size) {
  TSpinEdit::SetDataLink(data, size);
  SetLegalChars("01 ");
}

long TBinEdit::GetValue() const {
  DWORD value = 0;
  // Forty characters leave room for 32 binary digits and eight spaces.
  BinaryTextToValue(TextOf(hWnd, 40).c_str(), value);
  return (long)value;
}

long TBinEdit::SetValue(long value) {
  SetWindowTextA(hWnd, ValueToBinaryText((DWORD)value).c_str());
  return value;
}

void TAsciiEdit::SetDataLink(void* data, int size) {
  TSpinEdit::SetDataLink(data, size);
  SetLegalChars(nullptr);
}

long TAsciiEdit::GetValue() const { return (long)CharsToValue(TextOf(hWnd, 4).c_str()); }

long TAsciiEdit::SetValue(long value) {
  SetWindowTextA(hWnd, ValueToChars((DWORD)value).c_str());
  return value;
}

// ---------------------------------------------------------------- dialog

TCalcDlg::TCalcDlg(TWin* parent, DWORD* value, int format, int applyAllowed)
    : TModalDlg("CALCDLG", parent, map, calcX, calcY),
      value(value),
      current(*value),
      initialising(1),
      updateAllowed(1),
      applyAllowed(applyAllowed),
      format(format),
      data((long*)value, 0, (long)0xFFFFFFFF, -1) {
  // The pointers stay null until InitDlg fills them, and Command tests for that.
  memset(edits, 0, sizeof edits);
  // The template's spin buttons need their class.
  TSpinBut::Register();
  // All four edits share one data object. Row order matters, since Command uses one index for both
  // map and edits.
  const TControlMap entries[5] = {{IDC_CALC_DECIMAL, &data, 10, &TSpinEdit::New, nullptr},
                                  {IDC_CALC_HEX, &data, 10, &THexEdit::New, nullptr},
                                  {IDC_CALC_BINARY, &data, 39, &TBinEdit::New, nullptr},
                                  {IDC_CALC_ASCII, &data, 4, &TAsciiEdit::New, nullptr},
                                  {0, nullptr, 0, nullptr, nullptr}};
  memcpy(map, entries, sizeof map);
}

TCalcDlg::~TCalcDlg() {}

int TCalcDlg::InitDlg(int focusId) {
  TModalDlg::InitDlg(focusId);
  // The cast gives null for a control that is not a TSpinEdit, and Command then leaves that row
  // out.
  for (int i = 0; i < 4; ++i) edits[i] = dynamic_cast<TSpinEdit*>(map[i].control);
  promptIdOffset = 663;
  // With applying disallowed, Enter must land on the cancel button, because OK is disabled.
  if (!applyAllowed) {
    SendMessageA(hWnd, DM_SETDEFID, IDCANCEL, 0);
    SetDlgItemTextA(IDCANCEL, "Close");
    EnableDlgItem(IDOK, FALSE);
  }
  int first = format == QV_CALC_CHARS ? IDC_CALC_ASCII : format == QV_CALC_HEX ? IDC_CALC_HEX : IDC_CALC_DECIMAL;
  // The class library moves the focus only to buttons.
  ::SetFocus(GetDlgItem(hWnd, first));
  return first;
}

// Without a format the edits stay empty.
void TCalcDlg::SetData() {
  // The flag drops only after the base call, so change notifications sent while the edits are
  // being filled are ignored.
  if (format) TModalDlg::SetData();
  initialising = 0;
}

// Typing 41 in the hex edit makes changed 1 and current 65, which is then written to the other
// three edits.
int TCalcDlg::Command(int id, unsigned notifyCode) {
  if (notifyCode == EN_CHANGE && !initialising && updateAllowed) {
    int changed = -1;
    for (int i = 0; i < 4; ++i)
      if (map[i].id == id && edits[i]) changed = i;
    if (changed >= 0) {
      current = (DWORD)edits[changed]->GetValue();
      // SetWindowText makes an edit send EN_CHANGE before it returns, so without this flag each
      // write would re-enter this block and start another round of updates.
      updateAllowed = 0;
      // The edit being typed in is skipped, so its text and caret stay as the user left them.
      for (int i = 0; i < 4; ++i)
        if (i != changed && edits[i]) edits[i]->SetValue((long)current);
      updateAllowed = 1;
    }
  }
  return TModalDlg::Command(id, notifyCode);
}

int TCalcDlg::GetData() {
  // Compare before storing, or the result would always be 0.
  int changed = *value != current;
  *value = current;
  return changed;
}

// Keeps the outer window corner in screen coordinates for the next dialog's constructor. If the
// call fails, the earlier position stays.
int TCalcDlg::Moved(int x, int y) {
  RECT r;
  if (GetWindowRect(hWnd, &r)) SetCalcDlgPos(r.left, r.top);
  return TModalDlg::Moved(x, y);
}
