// The month calendar control and the date dialog around it.
#include <stdio.h>

#include "pxcal.h"
#include "pxapp.h"
#include "pxcombo.h"
#include "pxdc.h"
#include "pxutil.h"

namespace {

const char kCalenderClass[] = "PxCalenderCtrl";

const char* const kMonthNames[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};

// Days count from 0 throughout this control, and only the drawn text adds 1: day 0 appears as 1.
void DrawDayNumber(TDC& dc, const RECT& cell, int day) {
  char text[8];
  snprintf(text, sizeof text, "%d", day + 1);
  dc.DrawTextA(cell, text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void Line(TDC& dc, COLORREF colour, const POINT* points, int count) {
  TPen pen(colour, PS_SOLID, 1);
  dc.Select(pen);
  dc.Polyline(points, count);
  // Deselects before the pen goes out of scope, since GDI does not delete a pen that is still
  // selected in a device context.
  dc.Select((TPen*)0);
}

}  // namespace

// --- TCalender ---

TCalender::TCalender(TWin* parent, int id, unsigned* day)
    : TControl(kCalenderClass, parent, id, 0), font(0), firstColumn(0), days(0),
      selectedDay(day), focused(0) {
  HWND parentWnd = parent ? parent->Handle() : (HWND)0;
  font = new TFont(parentWnd ? (HFONT)SendMessageA(parentWnd, WM_GETFONT, 0, 0) : (HFONT)0, 0);
  // A dialog item may have had the focus before the object bound to it.
  focused = hWnd && GetFocus() == hWnd;
}

TCalender::~TCalender() { delete font; }

int TCalender::HitWidth() const {
  RECT r;
  GetClientRect(hWnd, &r);
  return (r.right - 3) / 7;
}

// Maps a day to its cell, counting the blank cells before the first of the month. With firstColumn
// 3, day 10 is cell 13: row 1, column 6. The rectangle leaves a pixel free at the left and top,
// where the focus frame goes. The day is not checked here, so callers pass a valid one.
TRect TCalender::DayCell(int day) const {
  int w = HitWidth();
  int cell = firstColumn + day;
  int row = cell / 7, column = cell % 7;
  TRect r;
  r.left = w * column + 3;
  r.top = row * CellHeight + BandHeight + 1;
  r.right = w * (column + 1) + 2;
  r.bottom = r.top + CellHeight - 1;
  return r;
}

// The reverse of DayCell, giving -1 for the border, the weekday band, blank cells and the strip
// right of column 6. With a cell width of 21 and firstColumn 3, x = 130 in the second row gives
// column 128 / 21 = 6 and day 7 + 6 - 3 = 10.
int TCalender::HitTest(int x, int y) const {
  int w = HitWidth();
  if (x < 2 || y < BandHeight || w <= 0)
    return -1;
  int column = (x - 2) / w;
  if (column > 6)
    return -1;
  int day = ((y - BandHeight) / CellHeight) * 7 + column - firstColumn;
  return day >= 0 && day < days ? day : -1;
}

void TCalender::DrawCell(TDC& dc, int day, int selected) {
  TRect cell = DayCell(day);
  dc.Fill(cell, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  dc.BkMode(TRANSPARENT);
  dc.TextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawDayNumber(dc, cell, day);
}

// DrawFocusRect inverts pixels, so a second call at the same place removes the frame. Calls must
// therefore come in pairs around any change of *selectedDay.
void TCalender::ToggleFocusRect() {
  if (!selectedDay || (int)*selectedDay >= days)
    return;
  TWinDC dc(hWnd);
  TRect r = DayCell((int)*selectedDay);
  r.left -= 1;
  r.top -= 1;
  dc.DrawFocusRect(r);
}

void TCalender::SetMonth(int first, int count) {
  firstColumn = first;
  days = count;
  // Writes the clamped day straight into the linked variable: day 30 in a month of 28 days becomes
  // 27.
  if (selectedDay && count > 0 && *selectedDay >= (unsigned)count)
    *selectedDay = (unsigned)count - 1;
  if (hWnd)
    InvalidateRect(hWnd, 0, TRUE);
}

// Ignores days outside the month, so callers may pass the -1 of HitTest or days - 1 of an empty
// month. Only the two affected cells are redrawn, not the whole control.
void TCalender::SelectDay(int day) {
  if (day < 0 || !selectedDay || day == (int)*selectedDay || day >= days)
    return;
  // The old frame has to go while *selectedDay still names its cell; the second toggle then draws
  // it around the new one. The inner block releases its device context before that toggle opens
  // its own.
  if (focused)
    ToggleFocusRect();
  {
    TWinDC dc(hWnd);
    if (font && font->GetHandle())
      dc.Select(font);
    if ((int)*selectedDay < days)
      DrawCell(dc, (int)*selectedDay, 0);
    *selectedDay = (unsigned)day;
    DrawCell(dc, day, 1);
  }
  if (focused)
    ToggleFocusRect();
}

// Moves that would leave the month are dropped, not wrapped. In a month of 31 days, Down works up
// to day 23, which leads to 30. The result is 0 even for keys acted on.
int TCalender::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN || !selectedDay)
    return 0;
  int day = (int)*selectedDay;
  switch (msg.wParam) {
    case VK_END: SelectDay(days - 1); break;
    case VK_HOME: SelectDay(0); break;
    case VK_LEFT:
      if (day > 0)
        SelectDay(day - 1);
      break;
    case VK_RIGHT:
      if (day < days - 1)
        SelectDay(day + 1);
      break;
    case VK_UP:
      if (day > 6)
        SelectDay(day - 7);
      break;
    case VK_DOWN:
      if (day < days - 7)
        SelectDay(day + 7);
      break;
  }
  return 0;
}

int TCalender::IntoFocus(TWin*) {
  // The flag keeps the toggles balanced: the constructor may already have set it, and a second
  // toggle would erase the frame.
  if (!focused) {
    focused = 1;
    ToggleFocusRect();
  }
  return 0;
}

int TCalender::OutofFocus(TWin*) {
  if (focused) {
    focused = 0;
    ToggleFocusRect();
  }
  return 0;
}

int TCalender::Mouse(unsigned message, TPoint p, unsigned) {
  if (message == WM_LBUTTONDOWN) {
    ::SetFocus(hWnd);
    SelectDay(HitTest(p.x, p.y));
  } else if (message == WM_LBUTTONDBLCLK && HitTest(p.x, p.y) >= 0) {
    SelectDay(HitTest(p.x, p.y));
    // The parent gets the double click as a command only when it hit a day, and after that day is
    // selected, so it can read the linked variable at once.
    SendMessageA(::GetParent(hWnd), WM_COMMAND, MAKEWPARAM(id, DoubleClickCode), (LPARAM)hWnd);
  }
  return 0;
}

int TCalender::Other(TMsg& msg) {
  if (msg.message == WM_GETDLGCODE) {
    // Without this answer the dialog manager would use the arrow keys to move between controls and
    // Key would not see them.
    msg.result = DLGC_WANTARROWS;
    return 1;
  }
  return TControl::Other(msg);
}

int TCalender::Paint() {
  TPaintDC dc(hWnd);
  TRect r;
  GetClientRect(hWnd, &r);
  r.right -= 1;
  r.bottom -= 1;
  POINT outerDark[3] = {{r.right - 1, r.top}, {r.left, r.top}, {r.left, r.bottom}};
  // Polyline leaves out its last pixel, so the line runs to r.top - 1 in order to colour the
  // corner at r.top. The dark line stops one pixel short of that corner.
  POINT outerLight[3] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top - 1}};
  Line(dc, GetSysColor(COLOR_BTNSHADOW), outerDark, 3);
  Line(dc, GetSysColor(COLOR_BTNHIGHLIGHT), outerLight, 3);
  r.left += 1;
  r.top += 1;
  r.right -= 1;
  r.bottom -= 1;
  POINT innerDark[3] = {{r.right - 1, r.top}, {r.left, r.top}, {r.left, r.bottom}};
  POINT innerLight[3] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top - 1}};
  Line(dc, GetSysColor(COLOR_WINDOWFRAME), innerDark, 3);
  Line(dc, GetSysColor(COLOR_BTNFACE), innerLight, 3);

  TRect area(r.left + 1, r.top + 1, r.right, r.bottom);
  dc.Fill(TRect(area.left, area.top, area.right, 17), GetSysColorBrush(COLOR_BTNSHADOW));
  dc.Fill(TRect(area.left, 17, area.right, area.bottom), GetSysColorBrush(COLOR_WINDOW));

  int a = (area.right - area.left) / 7;
  if (font && font->GetHandle())
    dc.Select(font);
  dc.BkMode(TRANSPARENT);
  dc.TextColor(GetSysColor(COLOR_WINDOW));
  static const char* const weekdays[7] = {"S", "M", "T", "W", "T", "F", "S"};
  for (int i = 0; i < 7; ++i)
    dc.DrawTextA(TRect(area.left + a * i, 0, area.left + a * (i + 1), 19), weekdays[i],
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);

  dc.TextColor(GetSysColor(COLOR_WINDOWTEXT));
  // The first row starts at the weekday column of day 0; later rows start at the left edge. With
  // firstColumn 5, days 0 and 1 fill the first row and day 2 opens the second.
  int x = a * firstColumn + area.left;
  int y = BandHeight;
  int column = firstColumn;
  for (int day = 0; day < days; ++day) {
    if (selectedDay && day == (int)*selectedDay) {
      DrawCell(dc, day, 1);
      // DrawCell leaves the highlight text colour in the device context, which would spoil the
      // days that follow.
      dc.TextColor(GetSysColor(COLOR_WINDOWTEXT));
      // Drawn through the paint context, which is clipped to the area being repainted, so frame
      // pixels outside it are not inverted a second time.
      if (focused) {
        TRect f = DayCell(day);
        f.left -= 1;
        f.top -= 1;
        dc.DrawFocusRect(f);
      }
    } else {
      DrawDayNumber(dc, TRect(x, y, x + a, y + CellHeight), day);
    }
    x += a;
    if (++column > 6) {
      column = 0;
      x = area.left;
      y += CellHeight;
    }
  }
  return 1;
}

// --- TDateDlg ---

TDateDlg::TDateDlg(TWin* parent, unsigned* year, unsigned* month, unsigned* day)
    : TModalDlg(TSystem::LibInstance(), "DATEDLG", parent), yearData(&ownYear, 1900, 9999, 1),
      pYear(year), pMonth(month), pDay(day), ownYear(year ? (long)*year : 1900),
      ownMonth(month ? *month : 0), ownDay(day ? *day : 0), monthBox(0), yearEdit(0),
      calender(0) {
  HINSTANCE lib = TSystem::LibInstance();
  // Both classes are registered before Run creates the dialog, as its items need them by then.
  // CS_DBLCLKS is what makes Windows send the double clicks that TCalender::Mouse handles.
  RegisterPxWinClass(lib, kCalenderClass, CS_DBLCLKS | CS_GLOBALCLASS, 0, (HCURSOR)1, 0, 0, 0,
                     0, 0);
  TSpinBut::Register(lib);
}

TDateDlg::~TDateDlg() {}

// The links and all three controls are in place before the values are set, because filling the
// year field can send EN_CHANGE, and Command then reads yearEdit and updates the calendar.
int TDateDlg::InitDlg(int focusId) {
  monthBox = new TComboBox(this, IdMonth, 0);
  for (int i = 0; i < 12; ++i)
    monthBox->Insert(kMonthNames[i], i);
  yearEdit = new TSpinEdit(this, IdYear, 0);
  yearEdit->SetDataLink(&yearData, 8);
  calender = new TCalender(this, IdCalender, &ownDay);
  yearEdit->SetData();
  monthBox->SetSel((int)ownMonth);
  UpdateCalender();
  return TModalDlg::InitDlg(focusId);
}

void TDateDlg::UpdateCalender() {
  if (!calender)
    return;
  unsigned year = (unsigned)ownYear;
  // The calendar is linked to ownDay, so a shorter month changes it for good: going from 31
  // January to February in a common year gives the 28th, and going back to January keeps the 28th.
  calender->SetMonth((int)GetDayOfWeek(year, ownMonth, 0), (int)DaysInMonth(ownMonth, year));
}

// The dialog works on its own copies and writes to the caller's variables only on OK, so
// cancelling leaves them as they were. Each pointer may be null. The base class sees the command
// afterwards in every case.
int TDateDlg::Command(int id, unsigned code) {
  if (id == IDOK && code == 0) {
    if (pDay)
      *pDay = ownDay;
    if (pMonth)
      *pMonth = ownMonth;
    if (pYear)
      *pYear = (unsigned)ownYear;
  } else if (id == IdMonth && code == CBN_SELCHANGE && monthBox) {
    int sel = monthBox->GetSel();
    if (sel >= 0 && sel < 12) {
      ownMonth = (unsigned)sel;
      UpdateCalender();
    }
  } else if (id == IdYear && code == EN_CHANGE && yearEdit) {
    yearEdit->GetData();
    UpdateCalender();
  } else if (id == IdCalender && code == TCalender::DoubleClickCode) {
    // Posted rather than sent, so that the calendar's mouse handler, which is still waiting in
    // SendMessageA, returns before the dialog handles OK. The high word of IDOK is 0, which
    // matches the code tested above.
    PostMessageA(hWnd, WM_COMMAND, IDOK, 0);
  }
  return TModalDlg::Command(id, code);
}

// Month and day are counted from 0, the year is the full number. A null pointer starts that value
// at 1900 or 0 and drops the user's choice for it.
int ShowCalender(TWin* parent, unsigned* year, unsigned* month, unsigned* day) {
  TDateDlg dlg(parent, year, month, day);
  return dlg.Run(0, 2);
}
