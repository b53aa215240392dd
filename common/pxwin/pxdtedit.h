// Spin edits whose text holds several numbers: the field under the caret is
// the one that steps. Time and date edits lay their fields out in the
// user's regional format and write them straight into the program's
// variables.
#pragma once

#include "pxedit.h"

// Hours 0-23, minutes and seconds; no seconds pointer: no seconds field.
class PXAPI TTimeData : public TSpinData {
public:
  TTimeData(unsigned* hours, unsigned* minutes, unsigned* seconds);

  unsigned* hours;
  unsigned* minutes;
  unsigned* seconds;
};

// Full year, month 0-11 and day 0-based.
class PXAPI TDateData : public TSpinData {
public:
  TDateData(unsigned* year, unsigned* month, unsigned* day);

  unsigned* year;
  unsigned* month;
  unsigned* day;
};

class PXAPI TMultiFieldSpinEdit : public TSpinEdit {
public:
  TMultiFieldSpinEdit(TWin* parent, int id);
  ~TMultiFieldSpinEdit() override;

  // Clicks, keys and changes move the caret: each ends in a posted command
  // 3 that follows the field under the caret.
  int Key(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Command(int id, unsigned notifyCode) override;
  // The variables are written whenever the text is read.
  int GetData() override;
  void Changed() override;
  long IncValue() override;
  long DecValue() override;
  long MaxValue() override;
  long MinValue() override;
  // Chooses the field from the caret and points the spin data at it.
  virtual void SetLimits();

  int Field() const { return field; }

  enum { FieldCommand = 3 };

protected:
  void FollowCaret();
  int SelStart() const;
  // Field 0 first, the spin value on its variable up to max.
  void LinkFields(TSpinData* data, unsigned* first, long max, int maxLen);

  int field;
};

class PXAPI TTimeEdit : public TMultiFieldSpinEdit {
public:
  TTimeEdit(TWin* parent, int id);
  ~TTimeEdit() override;
  static TControl* New(TWin* parent, int id);

  int OutofFocus(TWin* next) override;
  void SetDataLink(void* data, int size) override;
  long GetValue() const override;
  long SetValue(long value) override;
  void SetSelFocus(int focus) override;
  void SetLimits() override;

  void SetDataLink(TTimeData* data, int maxLen);
  void Show();
  const char* MorningDesignator() const { return amText; }
  const char* AfternoonDesignator() const { return pmText; }
  char Separator() const { return separator; }
  int Is24Hour() const { return b24Hour; }

protected:
  unsigned* FieldVar(int f) const { return f == 0 ? hours : f == 1 ? minutes : seconds; }

  unsigned* hours;
  unsigned* minutes;
  unsigned* seconds;
  char legal[44];
  char amText[16];
  char pmText[16];
  char separator;
  int b24Hour;
};

class PXAPI TDateEdit : public TMultiFieldSpinEdit {
public:
  enum { Year = 0, Month = 1, Day = 2 };

  TDateEdit(TWin* parent, int id);
  ~TDateEdit() override;
  static TControl* New(TWin* parent, int id);

  int OutofFocus(TWin* next) override;
  void SetDataLink(void* data, int size) override;
  long GetValue() const override;
  long SetValue(long value) override;
  void SetSelFocus(int focus) override;
  void SetLimits() override;

  void SetDataLink(TDateData* data, int maxLen);
  void Show();
  const char* Format() const { return format; }
  // The field at a format position, and each field's place in the text.
  int PosField(int pos) const { return posField[pos]; }
  int PosOffset(int pos) const { return posOffset[pos]; }
  int FieldOffset(int f) const { return fieldOffset[f]; }
  int FieldWidth(int f) const { return fieldWidth[f]; }

protected:
  unsigned* FieldVar(int f) const { return f == Year ? year : f == Month ? month : day; }

  unsigned* year;
  unsigned* month;
  unsigned* day;
  char legal[49];
  char format[32];
  int posField[3];
  int posOffset[3];
  int fieldOffset[3];
  int fieldWidth[3];
};
