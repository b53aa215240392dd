// A month calendar painted and driven by the library, and the small date
// dialog built around it.
#pragma once

#include "pxctrl.h"
#include "pxdlg.h"
#include "pxedit.h"
#include "pxgdi.h"

class TComboBox;

// One month: the caller's day variable (0-based) is the selected day.
class PXAPI TCalender : public TControl {
public:
  enum { CellHeight = 18, BandHeight = 20, DoubleClickCode = 2 };

  TCalender(TWin* parent, int id, unsigned* day);
  ~TCalender() override;

  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Other(TMsg& msg) override;
  int Paint() override;

  // The weekday column (0 Sunday) of the month's first day and its number
  // of days; a selected day beyond the month becomes its last.
  void SetMonth(int firstColumn, int days);
  // The day under the point, -1 for none.
  int HitTest(int x, int y) const;
  void SelectDay(int day);

  int FirstColumn() const { return firstColumn; }
  int Days() const { return days; }
  int IsFocused() const { return focused; }

protected:
  int HitWidth() const;
  TRect DayCell(int day) const;
  void DrawCell(TDC& dc, int day, int selected);
  void ToggleFocusRect();

  TFont* font;
  int firstColumn;
  int days;
  unsigned* selectedDay;
  int focused;
};

// Picks a date: month list, year spin edit and calendar. The caller's
// variables change only on OK.
class PXAPI TDateDlg : public TModalDlg {
public:
  enum { IdMonth = 101, IdYear = 102, IdYearSpin = 103, IdCalender = 104 };

  TDateDlg(TWin* parent, unsigned* year, unsigned* month, unsigned* day);
  ~TDateDlg() override;

  int Command(int id, unsigned notifyCode) override;
  int InitDlg(int focusId) override;

  // Lays the calendar out for the dialog's month and year.
  void UpdateCalender();
  unsigned Year() const { return (unsigned)ownYear; }
  unsigned Month() const { return ownMonth; }
  unsigned Day() const { return ownDay; }

protected:
  TSpinData yearData;
  unsigned* pYear;
  unsigned* pMonth;
  unsigned* pDay;
  long ownYear;
  unsigned ownMonth;
  unsigned ownDay;
  TComboBox* monthBox;
  TSpinEdit* yearEdit;
  TCalender* calender;
};

// 1 when the user accepted (the variables hold the date), 2 when cancelled.
PXAPI int ShowCalender(TWin* parent, unsigned* year, unsigned* month, unsigned* day);
