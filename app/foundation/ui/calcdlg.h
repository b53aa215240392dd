// The number converter: one 32-bit value at once in decimal, hexadecimal,
// binary and as up to four characters, the edits kept in step while the
// user types in any of them.
#pragma once

#include <windows.h>

#include "pxdlg.h"
#include "pxedit.h"

// Edits of one number in another notation; the spin button steps it.
class THexEdit : public TSpinEdit {
 public:
  THexEdit(TWin* parent, int id) : TSpinEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL) {}
  static TControl* New(TWin* parent, int id) { return new THexEdit(parent, id); }
  using TSpinEdit::SetDataLink;
  void SetDataLink(void* data, int size) override;
  // A text that is no number reads as 0.
  long GetValue() const override;
  long SetValue(long value) override;
};

class TBinEdit : public TSpinEdit {
 public:
  TBinEdit(TWin* parent, int id) : TSpinEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL) {}
  static TControl* New(TWin* parent, int id) { return new TBinEdit(parent, id); }
  using TSpinEdit::SetDataLink;
  void SetDataLink(void* data, int size) override;
  long GetValue() const override;
  long SetValue(long value) override;
};

class TAsciiEdit : public TSpinEdit {
 public:
  TAsciiEdit(TWin* parent, int id) : TSpinEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL) {}
  static TControl* New(TWin* parent, int id) { return new TAsciiEdit(parent, id); }
  using TSpinEdit::SetDataLink;
  void SetDataLink(void* data, int size) override;
  long GetValue() const override;
  long SetValue(long value) override;
};

// Formats of the converter: what the value came from.
enum { QV_CALC_NONE = 0, QV_CALC_DECIMAL = 1, QV_CALC_HEX = 2, QV_CALC_CHARS = 4 };
// Controls of "CALCDLG".
enum { IDC_CALC_DECIMAL = 656, IDC_CALC_HEX = 658, IDC_CALC_BINARY = 660, IDC_CALC_ASCII = 662 };
enum { QV_CALC_HELP = 3938 };

class TCalcDlg : public TModalDlg {
 public:
  // value is read when the dialog starts and written when it is applied.
  TCalcDlg(TWin* parent, DWORD* value, int format, int applyAllowed);
  ~TCalcDlg() override;
  int Moved(int x, int y) override;
  int Command(int id, unsigned notifyCode) override;
  int InitDlg(int focusId) override;
  void SetData() override;
  // Stores the value as the user last changed it: the edits are not read
  // back, since the characters cannot tell a zero byte from a blank.
  int GetData() override;

 private:
  DWORD* value;
  DWORD current;
  int initialising;
  int updateAllowed;
  int applyAllowed;
  int format;
  TSpinEdit* edits[4];
  TSpinData data;
  TControlMap map[5];
};

// The converter's place on the screen, kept for the program run.
void GetCalcDlgPos(int& x, int& y);
void SetCalcDlgPos(int x, int y);
