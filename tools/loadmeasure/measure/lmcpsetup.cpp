// The CP load dialog.
#include "lmcpsetup.h"

#include <commctrl.h>

#include "lmtext.h"

namespace {
const int kSecondsPerDay = 86400;
// The first constructor of the dialog passes this to the second, which takes any kind; the code
// below asks m_kind wherever the kinds differ.
const TSetupKind kCpKind = {IDD_CP_SETUP, "CPSetup", "CP", "CPL0A", IDH_CP_SETUP, 0, true};

// Dropping the seconds keeps a start in the current minute from counting as past: at 14:30:45 a
// start of 14:30 is not before 14:30:00, so it stays in this year.
CTime NowToTheMinute() {
  CTime now = CTime::GetCurrentTime();
  return CTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), 0);
}

CString TwoDigits(int value) {
  CString text;
  text.Format("%02d", value);
  return text;
}

// Without an application object the given default stands.
int ProfileInt(const char* section, const char* entry, int value) {
  CWinApp* app = AfxGetApp();
  return app ? (int)app->GetProfileInt(section, entry, value) : value;
}
}  // namespace

// The text is kept even before the window exists. Once it does, the window text is set as well,
// because DDX_Text reads the field from there while Paint draws m_prefix.
void CPrefixEdit::SetPrefix(const char* text) {
  m_prefix = text;
  if (m_hWnd) {
    ::SetWindowTextA(m_hWnd, text);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
}

// Draws the whole field itself, grey on white, so that it looks the same whether enabled or not.
void CPrefixEdit::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT area;
  ::GetClientRect(m_hWnd, &area);
  ::FillRect(dc, &area, (HBRUSH)::GetStockObject(WHITE_BRUSH));
  // The dialog's font is borrowed, so it is never deleted here; a dialog without one leaves the
  // device context's default font.
  HWND parent = ::GetParent(m_hWnd);
  HFONT font = parent ? (HFONT)::SendMessageA(parent, WM_GETFONT, 0, 0) : nullptr;
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  ::SetBkColor(dc, RGB(255, 255, 255));
  ::SetTextColor(dc, RGB(96, 96, 96));
  ::TextOutA(dc, 0, 0, m_prefix, m_prefix.GetLength());
  // The borrowed font must be out of the device context before EndPaint gives that back.
  if (old) ::SelectObject(dc, old);
  ::EndPaint(m_hWnd, &ps);
}

// Mouse clicks and keys are swallowed, so the user can neither place a caret in the prefix nor
// change it; the text changes through SetPrefix.
LRESULT CPrefixEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, since Paint fills the whole area anyway; erasing first
      // would only flicker.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_CHAR:
    case WM_KEYDOWN:
      return 0;
    // The request is posted, not sent, so that it is handled after the current focus change has
    // finished.
    case WM_SETFOCUS:
      // Hand the focus on to the field that follows.
      if (HWND parent = ::GetParent(m_hWnd)) ::PostMessageA(parent, WM_NEXTDLGCTL, 0, 0);
      return 0;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CCpSetupDlg, CDialog)
ON_BN_CLICKED(IDC_CPS_CURRENT, OnCurrent)
ON_BN_CLICKED(IDC_CPS_SPECIFIC, OnRefresh)
ON_BN_CLICKED(IDC_CPS_ONLINE, OnRefresh)
ON_BN_CLICKED(IDC_CPS_OFFLINE, OnRefresh)
ON_BN_CLICKED(IDC_CPS_PERIODS, OnRefresh)
ON_BN_CLICKED(IDC_CPS_TIME, OnRefresh)
ON_BN_CLICKED(IDC_CPS_LESS_DAY, OnRefresh)
ON_BN_CLICKED(IDC_CPS_MORE_DAYS, OnRefresh)
ON_EN_CHANGE(IDC_CPS_MONTH, OnMonthChange)
ON_EN_CHANGE(IDC_CPS_MINUTE, OnRefresh)
ON_EN_CHANGE(IDC_CPS_HOUR, OnRefresh)
ON_EN_CHANGE(IDC_CPS_DAY, OnRefresh)
ON_EN_CHANGE(IDC_CPS_RPL, OnRefresh)
ON_EN_CHANGE(IDC_CPS_DAYS, OnRefresh)
ON_EN_CHANGE(IDC_CPS_NRP, OnNrpChange)
ON_EN_CHANGE(IDC_CPS_DELTA_MINUTE, OnDeltaMinuteChange)
ON_EN_CHANGE(IDC_CPS_DELTA_HOUR, OnDeltaHourChange)
ON_NOTIFY(UDN_DELTAPOS, IDC_CPS_RPL_SPIN, OnPeriodLengthSpin)
ON_BN_CLICKED(ID_CPS_DEFAULT, OnDefault)
ON_BN_CLICKED(IDC_CPS_HELP, OnHelpButton)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCpSetupDlg::CCpSetupDlg(CSettingsSheet& settings, CMeasurementHandler& handler, IMeasurementNames& names,
                         int& nameCounter, CWnd* parent)
    : CCpSetupDlg(kCpKind, settings, handler, names, nameCounter, parent) {}

// Each field starts from the value stored in the kind's profile section, or from the default given
// here. The destructor writes the same entries, so the two lists must stay in step.
CCpSetupDlg::CCpSetupDlg(const TSetupKind& kind, CSettingsSheet& settings, CMeasurementHandler& handler,
                         IMeasurementNames& names, int& nameCounter, CWnd* parent)
    : CDialog(kind.templateId, parent),
      m_kind(kind),
      m_settings(settings),
      m_handler(handler),
      m_names(names),
      m_counter(nameCounter) {
  const char* section = kind.section;
  m_rpl = ProfileInt(section, "RPL", 5);
  m_nrp = ProfileInt(section, "NRP", 5);
  m_effectiveNrp = m_nrp;
  m_days = ProfileInt(section, "DAYS", 1);
  m_currentTime = ProfileInt(section, "CurrentTime", 0);
  m_deltaHour = ProfileInt(section, "DeltaHour", 1);
  m_deltaMinute = ProfileInt(section, "DeltaMinute", 0);
  m_lessThanDay = ProfileInt(section, "LessThanDay", 0);
  m_offline = ProfileInt(section, "DoMeasurmentsOffline", 0);
  m_durationKind = ProfileInt(section, "DurationTimePeriods", 0);
}

// Runs however the dialog was closed, so the members are stored as they stand, also after a
// cancel. The entry names must match those read in the constructor letter for letter, odd
// spellings included; otherwise stored values are no longer found.
CCpSetupDlg::~CCpSetupDlg() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  const std::pair<const char*, int> values[] = {
      {"RPL", m_rpl},           {"NRP", m_nrp},
      {"DAYS", m_days},         {"CurrentTime", m_currentTime},
      {"DeltaHour", m_deltaHour}, {"DeltaMinute", m_deltaMinute},
      {"LessThanDay", m_lessThanDay}, {"DoMeasurmentsOffline", m_offline},
      {"DurationTimePeriods", m_durationKind}};
  for (const auto& value : values) app->WriteProfileInt(m_kind.section, value.first, value.second);
}

// Marks the numbers found in existing names of this kind and proposes the lowest unmarked one:
// with "CP load1" and "CP load3" present it gives "CP load2". It is only a proposal; OnOK still
// checks that the name is unused.
CString CCpSetupDlg::ProposeName() {
  bool marked[26] = {};
  for (const CString& name : m_names.MeasurementNames()) {
    if (name.Find(m_kind.kindText) < 0) continue;
    for (int number = 1; number <= 15; ++number) {
      if (name.Find(Decimal(number)) >= 0) {
        marked[number] = true;
        break;
      }
    }
  }
  int number = 1;
  while (number < 25 && marked[number]) ++number;
  m_counter = number;
  return CString(m_kind.kindText) + " load" + Decimal(number);
}

// Runs in both directions. Each range check directly follows the exchange of its field, because
// MFC puts the focus back on the field exchanged last when a check fails. The radio members hold
// the index of the chosen button in its group, so 0 in m_currentTime means the current time, and 0
// in m_offline means online.
void CCpSetupDlg::DoDataExchange(CDataExchange* dx) {
  // Only when the fields are being filled; on saving, the user's own name must survive.
  if (!dx->m_bSaveAndValidate) m_name = ProposeName();
  DDX_Control(dx, IDC_CPS_PREFIX, m_prefix);
  DDX_Text(dx, IDC_CPS_RPL, m_rpl);
  DDV_MinMaxInt(dx, m_rpl, 1, 1440);
  if (m_kind.dayLimit) {
    DDX_Text(dx, IDC_CPS_NRP, m_effectiveNrp);
    DDV_MinMaxInt(dx, m_effectiveNrp, 1, 1440);
  }
  // The same field as above, exchanged again: on saving both members get the typed number, and on
  // filling m_nrp is written last and is what the user sees.
  DDX_Text(dx, IDC_CPS_NRP, m_nrp);
  DDV_MinMaxInt(dx, m_nrp, 1, 1440);
  DDX_Text(dx, IDC_CPS_DAYS, m_days);
  DDV_MinMaxInt(dx, m_days, 1, 365);
  DDX_Radio(dx, IDC_CPS_CURRENT, m_currentTime);
  DDX_Text(dx, IDC_CPS_HOUR, m_startHour);
  DDV_MinMaxInt(dx, m_startHour, 0, 23);
  DDX_Text(dx, IDC_CPS_MINUTE, m_startMinute);
  DDV_MinMaxInt(dx, m_startMinute, 0, 59);
  DDX_Text(dx, IDC_CPS_NAME, m_name);
  DDV_MaxChars(dx, m_name, 20);
  DDX_Radio(dx, IDC_CPS_PERIODS, m_durationKind);
  // Unsigned, so that a negative duration is refused as not positive.
  UINT hours = (UINT)m_deltaHour, minutes = (UINT)m_deltaMinute;
  DDX_Text(dx, IDC_CPS_DELTA_HOUR, hours);
  DDV_MinMaxUInt(dx, hours, 0, 23);
  m_deltaHour = (int)hours;
  DDX_Text(dx, IDC_CPS_DELTA_MINUTE, minutes);
  DDV_MinMaxUInt(dx, minutes, 0, 59);
  m_deltaMinute = (int)minutes;
  DDX_Radio(dx, IDC_CPS_MORE_DAYS, m_lessThanDay);
  DDX_Text(dx, IDC_CPS_PREFIX, m_resultFile);
  DDX_Radio(dx, IDC_CPS_ONLINE, m_offline);
  ExchangeOwnFields(dx);
  DDX_Text(dx, IDC_CPS_SUFFIX, m_suffix);
  if (m_kind.dayLimit) DDV_MaxChars(dx, m_suffix, 6);
  // An online measurement has no result file. This also happens while filling, so OnInitDialog
  // sets the file name afterwards.
  if (m_offline == 0) m_resultFile.Empty();
}

// At least 1, because the result is used as a divisor.
int CCpSetupDlg::Brpl() {
  int brpl = m_settings.GetBrpl();
  return brpl > 0 ? brpl : 1;
}

void CCpSetupDlg::SpinRange(int id, int lower, int upper) {
  ::SendDlgItemMessageA(m_hWnd, id, UDM_SETRANGE32, lower, upper);
}

void CCpSetupDlg::SpinPos(int id, int position) { ::SendDlgItemMessageA(m_hWnd, id, UDM_SETPOS32, 0, position); }

BOOL CCpSetupDlg::OnInitDialog() {
  m_updating = 1;  // the fields' changes while filling are not yet refreshes
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_CPS_VOLUME, m_settings.GetMeasurementVolume());
  int brpl = Brpl();
  SpinRange(IDC_CPS_RPL_SPIN, m_kind.periodSpinLower, 1440);
  // A stored length may not fit the exchange's present BRPL: 7 with a BRPL of 5 becomes 5.
  if (m_rpl == 0 || m_rpl % brpl != 0) m_rpl = brpl;
  SpinPos(IDC_CPS_RPL_SPIN, m_rpl);
  const struct {
    int spin, lower, upper, position;
  } spins[] = {{IDC_CPS_NRP_SPIN, 1, 1440, m_nrp},
               {IDC_CPS_DAYS_SPIN, 1, 365, m_days},
               {IDC_CPS_MONTH_SPIN, 1, 12, -1},
               {IDC_CPS_DAY_SPIN, 1, 31, -1},
               {IDC_CPS_HOUR_SPIN, 0, 23, -1},
               {IDC_CPS_MINUTE_SPIN, 0, 59, -1},
               {IDC_CPS_DELTA_HOUR_SPIN, 0, 23, m_deltaHour},
               {IDC_CPS_DELTA_MINUTE_SPIN, 0, 59, m_deltaMinute}};
  // A position of -1 leaves the spin alone for now; month, day, hour and minute are set further
  // down, from the proposed start.
  for (const auto& spin : spins) {
    SpinRange(spin.spin, spin.lower, spin.upper);
    if (spin.position >= 0) SpinPos(spin.spin, spin.position);
  }
  const std::pair<int, int> limits[] = {{IDC_CPS_MONTH, 2}, {IDC_CPS_DAY, 2},  {IDC_CPS_HOUR, 2},  {IDC_CPS_MINUTE, 2},
                                        {IDC_CPS_DAYS, 3},  {IDC_CPS_NRP, 4}, {IDC_CPS_SUFFIX, 6}};
  for (const auto& limit : limits) ::SendDlgItemMessageA(m_hWnd, limit.first, EM_LIMITTEXT, limit.second, 0);
  InitOwnFields();
  m_resultFile = m_handler.MakeUniqueFileName(m_kind.filePrefix);
  // Works only after CDialog::OnInitDialog, whose data exchange attaches m_prefix to its window.
  m_prefix.SetPrefix(m_resultFile);
  // Ten minutes ahead, so that the proposed start is not yet past while the user fills in the
  // rest.
  CTime start = CTime::GetCurrentTime() + CTimeSpan(600);
  // Over several days it starts at midnight: the one that follows, not
  // the past one of today, which would put it a year ahead.
  if (!m_lessThanDay && m_kind.dayLimit)
    start = CTime(start.GetYear(), start.GetMonth(), start.GetDay() + 1, 0, 0, 0);
  SpinPos(IDC_CPS_MONTH_SPIN, start.GetMonth());
  SpinPos(IDC_CPS_DAY_SPIN, start.GetDay());
  SpinPos(IDC_CPS_HOUR_SPIN, start.GetHour());
  SpinPos(IDC_CPS_MINUTE_SPIN, start.GetMinute());
  m_updating = 0;
  // 50 seconds is less than a minute, so the clock shown keeps up with each new minute.
  SetTimer(IDT_CP_SETUP, 50000);
  UpdateControls();
  m_tips.Create(this);
  m_tips.Activate(TRUE);
  if (m_settings.GetDialogToolTips()) {
    const std::pair<int, const char*> tips[] = {
        {IDC_CPS_MONTH, "Range: 1-12. "},
        {IDC_CPS_DAY, "Range: 1-31"},
        {IDC_CPS_HOUR, "Range: 0-23"},
        {IDC_CPS_MINUTE, "Range: 0-59"},
        {IDC_CPS_START, "Starttime for current measurement"},
        {IDC_CPS_STOP, "Stoptime for the measurement"},
        {ID_CPS_DEFAULT, "Set values to default"},
        {IDCANCEL, "Cancels the operation.  Any changes will not be applied."},
        {IDOK, "Close the dialog box and use current settings"},
        {IDC_CPS_HELP, "Show help on this dialog"}};
    for (const auto& tip : tips) m_tips.AddTool(Item(tip.first), tip.second);
  }
  return TRUE;
}

BOOL CCpSetupDlg::PreTranslateMessage(MSG* msg) {
  // Messages already arrive before OnInitDialog has created the tooltip window.
  if (m_tips.m_hWnd) m_tips.RelayEvent(msg);
  return CDialog::PreTranslateMessage(msg);
}

void CCpSetupDlg::Enable(int id, bool enable) {
  if (CWnd* item = Item(id)) item->EnableWindow(enable);
}

void CCpSetupDlg::ShowBoth(const char* text) {
  SetDlgItemText(IDC_CPS_START, text);
  SetDlgItemText(IDC_CPS_STOP, text);
}

// The one place that brings the dialog in line with its fields: it enables controls, checks the
// input, works out start and stop and fills the dependent fields. Its own writes raise change
// messages that lead back here, so m_updating blocks the nested calls. Every exit after this point
// must reset it, or the dialog would never refresh again.
void CCpSetupDlg::UpdateControls() {
  if (m_updating || !m_hWnd) return;
  m_updating = 1;
  bool specific = Checked(IDC_CPS_SPECIFIC), less = Checked(IDC_CPS_LESS_DAY), time = Checked(IDC_CPS_TIME),
       offline = Checked(IDC_CPS_OFFLINE);
  const struct {
    std::vector<int> ids;
    bool enabled;
  } states[] = {
      {{IDC_CPS_MONTH, IDC_CPS_MONTH_SPIN, IDC_CPS_DAY, IDC_CPS_DAY_SPIN}, specific},
      {{IDC_CPS_HOUR, IDC_CPS_MINUTE, IDC_CPS_HOUR_SPIN, IDC_CPS_MINUTE_SPIN}, specific && (less || !m_kind.dayLimit)},
      {{IDC_CPS_NRP, IDC_CPS_NRP_SPIN}, less && !time},
      {{IDC_CPS_DELTA_HOUR, IDC_CPS_DELTA_MINUTE, IDC_CPS_DELTA_HOUR_SPIN, IDC_CPS_DELTA_MINUTE_SPIN}, less && time},
      {{IDC_CPS_TIME, IDC_CPS_PERIODS}, less},
      {{IDC_CPS_DAYS, IDC_CPS_DAYS_SPIN, IDC_CPS_PER_DAY}, !less},
      {{IDC_CPS_PREFIX, IDC_CPS_SUFFIX, IDC_CPS_VOLUME}, offline},
  };
  for (const auto& state : states)
    for (int id : state.ids) Enable(id, state.enabled);
  // With a day limit, a run over several days starts at midnight, so the current time cannot be
  // chosen.
  if (m_kind.dayLimit) Enable(IDC_CPS_CURRENT, less);

  const int fields[] = {IDC_CPS_MONTH, IDC_CPS_DAY, IDC_CPS_HOUR, IDC_CPS_MINUTE};
  // With a field empty no start can be worked out. The OK button is left as it is, since OnOK asks
  // for the missing value itself.
  for (int id : fields) {
    if (Item(id)->GetWindowTextLength() == 0) {
      ShowBoth(LoadResString(IDS_CANNOT_EVALUATE));
      m_updating = 0;
      return;
    }
  }
  int month = GetWindowInt(Item(IDC_CPS_MONTH)), day = GetWindowInt(Item(IDC_CPS_DAY)),
      hour = GetWindowInt(Item(IDC_CPS_HOUR)), minute = GetWindowInt(Item(IDC_CPS_MINUTE));
  // A period length of 0, also read from an empty field, passes the multiple check below; hence
  // the tests for at least 1 before the divisions further down.
  int brpl = Brpl(), rpl = GetWindowInt(Item(IDC_CPS_RPL));
  CString failure;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
    failure = LoadResString(IDS_FIELD_ERROR);
  else if (rpl % brpl != 0)
    failure = LoadResString(IDS_BRPL_MULTIPLE) + Decimal(brpl);
  if (!failure.IsEmpty()) {
    SetDlgItemText(IDC_CPS_START, failure);
    Enable(IDOK, false);
    m_updating = 0;
    return;
  }
  if (!less && m_kind.dayLimit) {
    // A measurement over several days starts at midnight.
    CheckDlgButton(IDC_CPS_SPECIFIC, BST_CHECKED);
    CheckDlgButton(IDC_CPS_CURRENT, BST_UNCHECKED);
    SpinPos(IDC_CPS_HOUR_SPIN, 0);
    SpinPos(IDC_CPS_MINUTE_SPIN, 0);
    specific = true;
    // These were read before the spins were reset, so they must be cleared as well for the start
    // computed below.
    hour = minute = 0;
  }
  CTime now = NowToTheMinute();
  SetDlgItemText(IDC_CPS_NOW_MONTH, TwoDigits(now.GetMonth()));
  SetDlgItemText(IDC_CPS_NOW_DAY, TwoDigits(now.GetDay()));
  SetDlgItemText(IDC_CPS_NOW_HOUR, TwoDigits(now.GetHour()));
  SetDlgItemText(IDC_CPS_NOW_MINUTE, TwoDigits(now.GetMinute()));
  // The dialog has no year field, so the year comes from the clock.
  CTime start = Checked(IDC_CPS_CURRENT) ? now : CTime(now.GetYear(), month, day, hour, minute, 0);
  // A date already past this year is the same date next year: 365 days on
  // would land a day early after a 29 February.
  if (start < now) start = CTime(now.GetYear() + 1, month, day, hour, minute, 0);
  SetDlgItemText(IDC_CPS_START, start.Format("%A ") + start.Format("%c"));
  CTime stop;
  if (!less) {
    stop = start + CTimeSpan((__int64)GetWindowInt(Item(IDC_CPS_DAYS)) * kSecondsPerDay);
  } else if (!time) {
    // The number of periods leads here and the duration fields follow. 10 periods of 15 minutes
    // are 9000 seconds: 2 hours, and 150 - 120 = 30 minutes. Whole days drop out of the hours, so
    // 1440 minutes show as 0 and 0.
    __int64 s = (__int64)rpl * GetWindowInt(Item(IDC_CPS_NRP)) * 60;
    stop = start + CTimeSpan(s);
    SetWindowInt((int)(s / 3600 - (s / kSecondsPerDay) * 24), Item(IDC_CPS_DELTA_HOUR));
    SetWindowInt((int)(s / 60 - (s / 3600) * 60), Item(IDC_CPS_DELTA_MINUTE));
  } else {
    __int64 s = ((__int64)GetWindowInt(Item(IDC_CPS_DELTA_HOUR)) * 60 + GetWindowInt(Item(IDC_CPS_DELTA_MINUTE))) * 60;
    stop = start + CTimeSpan(s);
    // The other way round, the duration leads and the number of periods is rounded down: 2 hours
    // 30 minutes with a length of 20 give 7.
    if (rpl >= 1) SetWindowInt((int)(s / 60 / rpl), Item(IDC_CPS_NRP));
  }
  SetDlgItemText(IDC_CPS_STOP, stop.Format("%A ") + stop.Format("%c "));
  // OK stays disabled until a later refresh gets past this check.
  if (m_kind.dayLimit && less && start.GetDay() != stop.GetDay()) {
    ShowBoth("Time may not exceed daylimit.");
    Enable(IDOK, false);
    m_updating = 0;
    return;
  }
  Enable(IDOK, true);
  // How many periods fill a whole day, 96 for a length of 15. OnOK takes this field as the number
  // of periods for runs over several days.
  if (rpl >= 1) SetWindowInt(1440 / rpl, Item(IDC_CPS_PER_DAY));
  // Reached only when the checks above have passed; a failed refresh leaves the previous start in
  // place.
  m_startTime = start;
  m_updating = 0;
}

void CCpSetupDlg::OnCurrent() {
  UpdateControls();
  Enable(IDOK, true);
}

// The fields that the refresh itself sets refresh only while the user can
// type in them.
void CCpSetupDlg::RefreshIfEnabled(int id) {
  if (CWnd* item = Item(id))
    if (::IsWindowEnabled(item->m_hWnd)) UpdateControls();
}

// Only February depends on the year. In March 2027 a February start lies in 2028, so the answer is
// 29; in February 2027 itself it is that of a common year. The century rule makes 2000 a leap year
// but not 2100.
int StartMonthLength(int month, const CTime& now) {
  int length = MonthLength(month);
  if (month != 2) return length;
  // The start lies in this year, or in the next once the month is past.
  int year = month < now.GetMonth() ? now.GetYear() + 1 : now.GetYear();
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return leap ? 29 : length;
}

void CCpSetupDlg::OnMonthChange() {
  int length = StartMonthLength(GetWindowInt(Item(IDC_CPS_MONTH)), NowToTheMinute());
  SpinRange(IDC_CPS_DAY_SPIN, 1, length);
  // Pulls a day that the new month lacks back to its last one: 31 becomes 30 when the month
  // changes to 4. An empty day field is left empty.
  if (Item(IDC_CPS_DAY)->GetWindowTextLength() > 0 && GetWindowInt(Item(IDC_CPS_DAY)) > length)
    SetWindowInt(length, Item(IDC_CPS_DAY));
  UpdateControls();
}

// Steps along multiples of the BRPL. With a BRPL of 5, up goes from 10 to 15 and from 7 to 10, the
// next multiple; down goes from 10 to 5 and from 12 to 10, and at 5 it stays.
void CCpSetupDlg::OnPeriodLengthSpin(NMHDR* header, LRESULT* result) {
  NMUPDOWN* spin = (NMUPDOWN*)header;
  int p = spin->iPos, d = spin->iDelta, b = Brpl(), next;
  if (d > 0)
    next = p + d * b - p % b;
  else if (p > b)
    next = p % b == 0 ? p - (d < 0 ? -d : d) * b : p - p % b;
  else
    next = b;
  // The spin control adds iDelta to its position after this handler, so changing it here redirects
  // the step; the result 0 lets the change happen.
  spin->iDelta = next - p;
  *result = 0;
}

// Fields are set through their spins, which relies on each spin writing its position into its edit
// field.
void CCpSetupDlg::OnDefault() {
  SpinPos(IDC_CPS_RPL_SPIN, 2 * Brpl());
  SpinPos(IDC_CPS_NRP_SPIN, 1);
  const std::pair<int, int> radios[] = {{IDC_CPS_ONLINE, IDC_CPS_OFFLINE},
                                        {IDC_CPS_TIME, IDC_CPS_PERIODS},
                                        {IDC_CPS_MORE_DAYS, IDC_CPS_LESS_DAY},
                                        {IDC_CPS_SPECIFIC, IDC_CPS_CURRENT}};
  // CheckDlgButton changes just the one button, so the other of each pair has to be cleared
  // explicitly.
  for (const auto& radio : radios) {
    CheckDlgButton(radio.first, BST_CHECKED);
    CheckDlgButton(radio.second, BST_UNCHECKED);
  }
  SpinPos(IDC_CPS_DAYS_SPIN, 1);
  CTime tomorrow = CTime::GetCurrentTime() + CTimeSpan(kSecondsPerDay);
  SpinPos(IDC_CPS_MONTH_SPIN, tomorrow.GetMonth());
  SpinPos(IDC_CPS_DAY_SPIN, tomorrow.GetDay());
  SpinPos(IDC_CPS_HOUR_SPIN, 0);
  SpinPos(IDC_CPS_MINUTE_SPIN, 0);
  // Setting radio buttons by code raises no click message, so the refresh must be called here.
  UpdateControls();
}

void CCpSetupDlg::OnHelpButton() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(m_kind.helpTopic, HELP_CONTEXT);
}

void CCpSetupDlg::OnTimer(UINT_PTR id) {
  if (id == IDT_CP_SETUP) UpdateControls();
}

void CCpSetupDlg::OnDestroy() {
  // OnOK has already stopped the timer, but a cancel has not.
  KillTimer(IDT_CP_SETUP);
  CDialog::OnDestroy();
}

void CCpSetupDlg::Warn(const char* text) {
  ::MessageBoxA(m_hWnd, text, LoadResString(IDS_MEASURE_CAPTION), MB_OK | MB_ICONWARNING);
}

// The checks come first, and each refusal returns with the dialog still open. Only when all have
// passed do the counter, the timer and the results change. EndDialog is called directly because
// UpdateData has already run here.
void CCpSetupDlg::OnOK() {
  const int required[] = {IDC_CPS_MONTH, IDC_CPS_DAY, IDC_CPS_HOUR, IDC_CPS_MINUTE};
  for (int id : required) {
    if (Item(id)->GetWindowTextLength() == 0) {
      ::MessageBoxA(m_hWnd, "This value is required", nullptr, MB_OK);
      Item(id)->SetFocus();
      return;
    }
  }
  CString name;
  GetDlgItemText(IDC_CPS_NAME, name);
  int nrp = GetWindowInt(Item(IDC_CPS_NRP)), rpl = GetWindowInt(Item(IDC_CPS_RPL)), brpl = Brpl();
  if (rpl % brpl != 0) {
    Warn("The \"period length\" must be a multiple of the BRPL which is " + Decimal(brpl) + ".");
    return;
  }
  // 15 minutes times 96 is exactly 1440 and passes; 97 periods are refused.
  if (rpl * nrp > 1440) {
    Warn("The product of the \"period length\" and the \"number of periods\" may not exceed 1440min (24h).");
    return;
  }
  CTime now = CTime::GetCurrentTime();
  CTime midnight(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
  // Only the time of day matters for the day limit, so the chosen hour and minute are put on
  // today's date and the chosen month and day are left out. At 22:00, 12 periods of 15 minutes end
  // at 01:00, past the following midnight, and are refused.
  CTime end = Checked(IDC_CPS_CURRENT) ? now
                                       : CTime(now.GetYear(), now.GetMonth(), now.GetDay(),
                                               GetWindowInt(Item(IDC_CPS_HOUR)), GetWindowInt(Item(IDC_CPS_MINUTE)), 0);
  end += CTimeSpan((__int64)rpl * nrp * 60);
  if (m_kind.dayLimit && end > midnight + CTimeSpan(kSecondsPerDay)) {
    Warn("The product of the \"period length\" and the \"number of periods\" may not exceed day limit");
    return;
  }
  if (m_handler.NameExists(name)) {
    Warn("Please enter a name not previously used.");
    return;
  }
  // Runs DoDataExchange, which moves the fields into the members; a value out of range is reported
  // there and ends the attempt.
  if (!UpdateData(TRUE)) return;
  CString suffix;
  GetDlgItemText(IDC_CPS_SUFFIX, suffix);
  if (m_offline) {
    // Checked before the counter moves and the timer stops, so that a
    // refused name leaves the dialog as it was.
    for (int i = 0; i < suffix.GetLength(); ++i) {
      char c = suffix[i];
      // Lower-case letters are refused, not converted. An empty suffix passes, and the file name
      // is then the prefix alone.
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
        Warn("The \"Filename on Ravix\" must contain charecters A-Z and 0-9 only ");
        return;
      }
    }
  }
  // The last step that can refuse, so nothing after it has to be undone.
  if (!AcceptOwnFields()) return;
  KillTimer(IDT_CP_SETUP);
  ++m_counter;
  // Over several days the periods fill each day, so the per-day number counts. Under a day, a kind
  // with a day limit keeps the number that DoDataExchange has already stored.
  if (!Checked(IDC_CPS_LESS_DAY))
    m_effectiveNrp = GetWindowInt(Item(IDC_CPS_PER_DAY));
  else if (!m_kind.dayLimit)
    m_effectiveNrp = GetWindowInt(Item(IDC_CPS_NRP));
  // Replaces what the data exchange left in m_resultFile, which was the prefix field alone.
  m_resultFile = m_offline ? m_prefix.GetPrefix() + suffix : CString();
  EndDialog(IDOK);
}
