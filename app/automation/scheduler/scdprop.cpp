// The job sheet, the sleep dialog and the choice of a command file.
#include "scdprop.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <string>

#include "filedlg.h"
#include "filetypes.h"
#include "msgdlg.h"
#include "pxcal.h"
#include "pxdtedit.h"
#include "pxsheet.h"
#include "pxutil.h"
#include "scheduler.h"

// ------------------------------------------------------------ the host

void TScdUiHost::MakeTransmitPath(const char* entered, char* out, int size) {
  lstrcpynA(out, entered, size);
}

// Translates between callers that count month and day from 1 and a calendar that counts from 0: 5
// March goes in as 2 and 4. Month and day are written back only after a choice.
int TScdUiHost::ShowCalendar(unsigned* year, unsigned* month, unsigned* day) {
  unsigned m = *month - 1, d = *day - 1;
  if (ShowCalender(OwnerWin(), year, &m, &d) != 1) return 0;
  *month = m + 1;
  *day = d + 1;
  return 1;
}

int TScdUiHost::ChooseScheduleFile(int open, char* path) {
  return ShowFileDialog(open, open ? "Tellarc - Load scheduler file" : "Tellarc - Save scheduler file", path,
                        FT_SCHEDULER, 0, nullptr);
}

int TScdUiHost::SelectCommandFile(char* path) {
  TSelFileDlg dlg(OwnerWin(), path);
  return dlg.Run(3899) == IDOK;
}

TSelFileDlg::TSelFileDlg(TWin* parent, char* path) : TFileOpenDlg(parent, path, "Select command file") {
  // The file need not exist yet; the current folder stays.
  ofn.Flags &= ~0x1000u;
  ofn.Flags |= 0x18;
  SetFilter(GetFileTypeFilter(1));
}

// --------------------------------------------------------------- texts

void ScdWhenText(char* out, int size, const char* format, const SYSTEMTIME& t) {
  // Index 0 is Sunday. The format must hold exactly three %s, for weekday, date and time in this
  // order.
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  char date[PX_PATHSIZE], time[PX_PATHSIZE];
  FormatDate(date, t.wYear, t.wMonth, t.wDay);
  FormatTime(time, t.wHour, t.wMinute);
  // GetDayOfWeek takes month and day counted from 0, unlike SYSTEMTIME. The remainder below keeps
  // the index within the table.
  unsigned weekday = GetDayOfWeek(t.wYear, t.wMonth - 1, t.wDay - 1);
  snprintf(out, size, format, days[weekday % 7], date, time);
}

namespace {

const char WarningTitle[] = "Tellarc - Warning";
const char ErrorTitle[] = "Tellarc - Error";

HWND OwnerOf(TDialog* dialog) { return dialog ? dialog->Handle() : nullptr; }

// Takes blanks and tabs off both ends. In "  ab " the first kept character is at 2 and the last at
// 3, so 3 - 2 + 1 = 2 are taken. Text of blanks alone gives "", which the callers treat as no
// name.
std::string Trimmed(const char* text) {
  std::string s(text ? text : "");
  size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string ItemText(HWND dialog, int id) {
  char text[ScdNameSize] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Entries are added in the order of the unit codes, so the list index is the unit. This holds only
// as long as the list box does not sort.
void FillUnits(HWND list, int unit) {
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (int u = 0; u < UnitCount; ++u) SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)ScdUnitWord(u));
  SendMessageA(list, CB_SETCURSEL, unit, 0);
}

// -1 (CB_ERR) when nothing is selected.
int Selected(HWND list) { return (int)SendMessageA(list, CB_GETCURSEL, 0, 0); }

// The value is tied to the index the list reports for the new entry.
int AddEntry(HWND list, const char* text, LPARAM value) {
  int index = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
  SendMessageA(list, CB_SETITEMDATA, index, value);
  return index;
}

// An entry "#n name" for each open channel window, its number as value;
// the index of the last one (-1: none), and that of the channel's entry.
int AddOpenChannels(HWND list, TSchedulerHost& host, int channel, int* selected) {
  int last = -1;
  // Window numbers run from 1 to the limit inclusive and may have gaps. *selected is written only
  // on a match, so the caller presets what is to hold without one.
  for (int n = 1; n <= host.ChannelLimit(); ++n) {
    if (!host.HasChannel(n)) continue;
    char name[ScdNameSize] = "", text[ScdNameSize + 16];
    host.ChannelName(n, name, sizeof name);
    snprintf(text, sizeof text, "#%d %s", n, name);
    last = AddEntry(list, text, n);
    if (n == channel) *selected = last;
  }
  return last;
}

void SetIcon(HWND dialog, int id, int icon) {
  // LoadIconA returns a shared icon, so nobody has to destroy it.
  HICON picture = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(icon));
  if (picture) SendDlgItemMessageA(dialog, id, BM_SETIMAGE, IMAGE_ICON, (LPARAM)picture);
}

// Hour, minute, year, month and day as the time and date edits write them
// (month and day counted from 0).
struct TTimeLinks {
  unsigned hour = 0, minute = 0, year = 0, month = 0, day = 0;
  TTimeData time;
  TDateData date;
  TTimeLinks() : time(&hour, &minute, nullptr), date(&year, &month, &day) {}
  // Not copyable: time and date hold pointers to the numbers of this very object, and a copy's
  // edits would write into the original.
  TTimeLinks(const TTimeLinks&) = delete;
  void From(const SYSTEMTIME& t) {
    hour = t.wHour;
    minute = t.wMinute;
    year = t.wYear;
    // The numbers are unsigned, so a month or day of 0 would wrap to a huge value without this
    // test.
    month = t.wMonth ? t.wMonth - 1 : 0;
    day = t.wDay ? t.wDay - 1 : 0;
  }
  // Counts month and day from 1 again. Seconds and milliseconds stay 0, which fits the comparisons
  // by the minute; the weekday is not filled in.
  SYSTEMTIME Get() const {
    SYSTEMTIME t = {};
    t.wYear = (WORD)year;
    t.wMonth = (WORD)(month + 1);
    t.wDay = (WORD)(day + 1);
    t.wHour = (WORD)hour;
    t.wMinute = (WORD)minute;
    return t;
  }
};

// Earlier than the current minute.
int IsPast(const SYSTEMTIME& t) {
  // With the clock at 09:07:45 an entry of 09:07 is not past, but 09:06 is.
  SYSTEMTIME now;
  ScdNowMinute(&now);
  return !TScheduler::IsNotLater(now, t);
}

// Neither time is later than the other, so they are equal.
int SameMinute(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return TScheduler::IsNotLater(a, b) && TScheduler::IsNotLater(b, a);
}

// The job's done-or-running line: its stop when it ran out, else its next
// start.
void RanText(const TScdItem& job, char* out, int size, const char* nextFormat) {
  // A job that goes on for ever has no last run; only being cancelled or stopped ends it.
  // nextFormat must take the three texts of ScdWhenText.
  if ((!job.forEver && !job.HasRunsLeft()) || job.state == ScdCancelled || job.state == ScdStopped)
    ScdWhenText(out, size, "Stopped: %s, %s at %s", job.stop);
  else
    ScdWhenText(out, size, nextFormat, job.nextStart);
}

// Fills a time or a date edit's links from its text.
void ReadLinks(TControlMap& entry) {
  // Without a control there is nothing to read, and the links keep the values they were filled
  // with.
  if (entry.control) entry.control->GetData();
}

// The way back: the links' numbers are written into the edit.
void ShowDate(TControlMap& entry) {
  if (entry.control) entry.control->SetData();
}

}  // namespace

// ---------------------------------------------------------- the sheet

class TScdGeneralSheet;
class TScdRepeatSheet;
class TScdLoggingSheet;

// The links of the sheet, made before the sheet that takes them.
struct TScdTransLinks {
  TScdTransLinks(TScdItem* item, int isNew);
  TScdItem* job;
  TTimeLinks start;
  long runCount = 1, interval = 1;
  TSpinData runSpin, intervalSpin;
  TControlMap generalMap[5];
  TControlMap repeatMap[4];
  TControlMap logMap[3];
  TSheetMap pageMap[4];
};

// The links must be the first base. Bases are built in this order, and TSheetDlg takes pageMap in
// its constructor, when the maps already have to be filled.
class TScdTransProp : public TScdTransLinks, public TSheetDlg {
 public:
  TScdTransProp(TScheduler& s, TScdUiHost& host, TScdItem* item, int fresh);

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Timer(int id) override;
  void NotifyClose() override;
  void EvaluateOk();

  TScheduler& scheduler;
  TScdUiHost& ui;
  int isNew;
  // Stays 0 until timer 3 has run, so that the change messages from filling the pages do not judge
  // a half-filled sheet.
  int ready = 0;

  TScdGeneralSheet* General() const;
  TScdRepeatSheet* Repeat() const;
  TScdLoggingSheet* Logging() const;

 private:
  // The checks of OK: 1 when the sheet may close.
  int MayClose();
};

// The page with name, file, channel and start. It works on the sheet's job and links directly and
// reports changes through EvaluateOk. The chosen channel alone is held back, until MayClose calls
// StoreChannel.
class TScdGeneralSheet : public TChildDlg {
 public:
  TScdGeneralSheet(const char* templ, TScdTransProp* owner, TControlMap* map)
      : TChildDlg(templ, owner, map), sheet(owner), job(owner->job) {}
  static TModelessDlg* Factory(const char* templ, TWin* parent, TControlMap* map) {
    // The cast is unchecked: this factory may stand only in the page map of a TScdTransProp.
    return new TScdGeneralSheet(templ, static_cast<TScdTransProp*>(parent), map);
  }

  int InitDlg(int focusId) override {
    int focus = TChildDlg::InitDlg(focusId);
    FillChannels();
    SetIcon(hWnd, ScdChannelButton, 46);
    SetIcon(hWnd, ScdCalendarButton, 47);
    // Once a run has been made, name, file, channel and start are fixed, even while the job waits
    // for its next run.
    int editable = job->state == ScdWaiting && job->runsDone == 0;
    for (int id : std::initializer_list<int>{ScdName, ScdFile, ScdChannelList, ScdChannelButton, ScdFileButton, ScdCalendarButton, ScdStartTime,
                   ScdStartTime + 1, ScdStartDate, ScdStartDate + 1})
      EnableDlgItem(id, editable);
    RefreshStatus();
    return focus;
  }

  int Command(int id, unsigned code) override {
    if ((id == ScdName || id == ScdFile) && code == EN_CHANGE) sheet->EvaluateOk();
    if (id == ScdChannelList && code == CBN_SELCHANGE) sheet->EvaluateOk();
    // Setting the same timer again restarts it, so the status follows half a second after the last
    // keystroke and not at every one.
    if ((id == ScdStartTime || id == ScdStartDate) && code == EN_CHANGE && hWnd) ::SetTimer(hWnd, 1, 500, nullptr);
    if (code == BN_CLICKED) {
      if (id == ScdChannelButton) return ChooseChannel(), 1;
      if (id == ScdFileButton) return ChooseFile(), 1;
      if (id == ScdCalendarButton) return ChooseDate(), 1;
    }
    return TChildDlg::Command(id, code);
  }

  // Timer 1 is the page's own and fires once per change. 2 and 3 belong to the sheet, which passes
  // them on.
  int Timer(int id) override {
    if (id == 1) {
      ::KillTimer(hWnd, 1);
      RefreshStatus();
    } else if (id == 2) {
      SYSTEMTIME now, entered = Entered();
      ScdNowMinute(&now);
      // Remembers that the entered time is the current minute. Entered 09:07 is noted during
      // 09:07; at 09:08 it is past, the status changes once, and noted goes back to 0 so the text
      // is not rewritten every second.
      if (SameMinute(entered, now)) noted = 1;
      else if (noted && IsPast(entered)) {
        noted = 0;
        RefreshStatus();
      }
    } else if (id == 3) {
      RefreshStatus();
    }
    return 1;
  }

  // Positions 2 and 3 are the time and date entries of generalMap; a change in the order of that
  // map must be followed here.
  SYSTEMTIME Entered() {
    ReadLinks(sheet->generalMap[2]);
    ReadLinks(sheet->generalMap[3]);
    return sheet->start.Get();
  }

  void RefreshStatus() {
    char text[2 * PX_PATHSIZE];
    // Only a job that has not run shows the time being entered. Any other shows its stop or its
    // next start.
    if (job->state == ScdWaiting && job->runsDone == 0) {
      SYSTEMTIME entered = Entered();
      if (IsPast(entered)) lstrcpynA(text, "The scheduled time is in the past", sizeof text);
      else ScdWhenText(text, sizeof text, "Start time: %s, %s at %s", entered);
    } else {
      RanText(*job, text, sizeof text, "Next start time: %s, %s at %s");
    }
    SetDlgItemTextA(ScdStartStatus, text);
  }

  int HasChannel() { return Selected(GetDlgItem(hWnd, ScdChannelList)) >= 0; }

  // The chosen entry into the job: an open channel by its number, the
  // extra entry by its identity with channel 0.
  void StoreChannel() {
    HWND list = GetDlgItem(hWnd, ScdChannelList);
    int index = Selected(list);
    if (index < 0) return;
    // The extra entry always comes after the open channels. With none open lastOpen is -1, so
    // index 0 is already the extra one.
    if (index > lastOpen) {
      lstrcpynA(job->channelDisplay, extraDisplay.c_str(), sizeof job->channelDisplay);
      lstrcpynA(job->channelIdentity, extraIdentity.c_str(), sizeof job->channelIdentity);
      job->channel = 0;
    } else {
      // Only the number is stored here; RunJobSheet fetches the identity that goes with it after
      // OK.
      job->channel = (int)SendMessageA(list, CB_GETITEMDATA, index, 0);
    }
  }

 private:
  void FillChannels() {
    HWND list = GetDlgItem(hWnd, ScdChannelList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    int selected = -1;
    lastOpen = AddOpenChannels(list, sheet->scheduler.Host(), job->channel, &selected);
    // The job's channel has no open window but is known by its identity: it gets an entry of its
    // own, so that opening the sheet does not lose it.
    if (selected < 0 && job->channelIdentity[0]) {
      extraIdentity = job->channelIdentity;
      extraDisplay = job->channelDisplay[0] ? job->channelDisplay : job->channelIdentity;
      selected = AddEntry(list, extraDisplay.c_str(), 0);
    }
    // With -1 the list shows no selection, and OK stays disabled until a channel is chosen.
    SendMessageA(list, CB_SETCURSEL, selected, 0);
  }

  void ChooseChannel() {
    char identity[ScdNameSize] = "";
    if (!sheet->ui.SelectChannel(identity, sizeof identity)) return;
    char display[ScdNameSize] = "";
    sheet->scheduler.Host().ResolveIdentity(identity, display, sizeof display);
    // An identity that cannot be resolved is shown as it is, so the entry is never blank.
    if (!display[0]) lstrcpynA(display, identity, sizeof display);
    // An earlier extra entry is removed first. There is room for one only, as extraIdentity and
    // extraDisplay hold a single channel.
    HWND list = GetDlgItem(hWnd, ScdChannelList);
    while ((int)SendMessageA(list, CB_GETCOUNT, 0, 0) > lastOpen + 1) SendMessageA(list, CB_DELETESTRING, lastOpen + 1, 0);
    extraIdentity = identity;
    extraDisplay = display;
    SendMessageA(list, CB_SETCURSEL, AddEntry(list, display, 0), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the check has to be called here.
    sheet->EvaluateOk();
  }

  void ChooseFile() {
    char path[PX_PATHSIZE] = "";
    GetDlgItemTextA(ScdFile, path, sizeof path);
    // With nothing entered the choice starts in a default directory.
    if (!path[0]) sheet->scheduler.Host().DefaultDirectory(5, path);
    if (!sheet->ui.SelectCommandFile(path)) return;
    SetDlgItemTextA(ScdFile, path);
    // Written into the job at once, before OK. RunJobSheet keeps the earlier path and puts it back
    // on cancel.
    lstrcpynA(job->commandFile, path, sizeof job->commandFile);
  }

  void ChooseDate() {
    // Reads the edits first, so that the calendar opens at the date entered and not at the one
    // last stored.
    SYSTEMTIME t = Entered();
    unsigned year = t.wYear, month = t.wMonth, day = t.wDay;
    if (!sheet->ui.ShowCalendar(&year, &month, &day)) return;
    sheet->start.year = year;
    sheet->start.month = month - 1;
    sheet->start.day = day - 1;
    // Only the date edit is rewritten; the time of day stays as entered.
    ShowDate(sheet->generalMap[3]);
    RefreshStatus();
  }

  TScdTransProp* sheet;
  TScdItem* job;
  int lastOpen = -1;
  int noted = 0;
  std::string extraIdentity, extraDisplay;
};

// The page with run count, unit and interval. The count, the interval and the choice between once
// and for ever travel through the map; the unit goes straight into the job, and RunJobSheet
// restores it on cancel.
class TScdRepeatSheet : public TChildDlg {
 public:
  TScdRepeatSheet(const char* templ, TScdTransProp* owner, TControlMap* map)
      : TChildDlg(templ, owner, map), sheet(owner), job(owner->job) {}
  static TModelessDlg* Factory(const char* templ, TWin* parent, TControlMap* map) {
    return new TScdRepeatSheet(templ, static_cast<TScdTransProp*>(parent), map);
  }

  int InitDlg(int focusId) override {
    int focus = TChildDlg::InitDlg(focusId);
    FillUnits(GetDlgItem(hWnd, ScdUnitList), job->unit);
    if (job->runsDone > 0) {
      char text[64];
      snprintf(text, sizeof text, job->runsDone == 1 ? "Run %d time" : "Run %d times", job->runsDone);
      SetDlgItemTextA(ScdRunsText, text);
    }
    // Everything is disabled first, then the job's state decides what is opened again.
    for (int id : std::initializer_list<int>{ScdRepeatGroup, ScdRunOnce, ScdRunForEver, ScdRunCount, ScdRunCount + 1, ScdUnitList, ScdInterval,
                   ScdInterval + 1})
      EnableDlgItem(id, 0);
    if (job->state == ScdWaiting) {
      for (int id : std::initializer_list<int>{ScdRepeatGroup, ScdRunOnce, ScdRunForEver}) EnableDlgItem(id, 1);
      Follow();
    } else if (job->runsDone > 0) {
      ::ShowWindow(GetDlgItem(sheet->Handle(), IDOK), SW_HIDE);
      ::SetDlgItemTextA(sheet->Handle(), IDCANCEL, "Close");
    }
    TimesText();
    return focus;
  }

  int Command(int id, unsigned code) override {
    if (id == ScdUnitList && code == CBN_SELCHANGE) {
      int unit = Selected(GetDlgItem(hWnd, ScdUnitList));
      // The list index is the unit's code, see FillUnits. -1 would mean no selection and must not
      // reach the job.
      if (unit >= 0) job->unit = unit;
      if (job->state == ScdWaiting) Follow();
    } else if ((id == ScdRunOnce || id == ScdRunForEver) && code == BN_CLICKED && job->state == ScdWaiting) {
      Follow();
    } else if (id == ScdRunCount && code == EN_CHANGE) {
      if (job->state == ScdWaiting) Follow();
      TimesText();
    }
    return TChildDlg::Command(id, code);
  }

 private:
  // An empty or unreadable field counts as 0.
  int RunCount() { return (int)GetDlgItemInt(hWnd, ScdRunCount, nullptr, FALSE); }
  void TimesText() { SetDlgItemTextA(ScdTimesText, RunCount() == 1 ? "time" : "times"); }
  // The run count follows "Run"; unit and interval follow what repeats.
  void Follow() {
    int forEver = DlgButtonChecked(ScdRunForEver) == BST_CHECKED;
    EnableDlgItem(ScdRunCount, !forEver);
    EnableDlgItem(ScdRunCount + 1, !forEver);
    // The interval is fixed after the first run and means nothing for a single one. A count of 0
    // differs from 1 and so leaves the unit open.
    int units = job->runsDone == 0 && (forEver || RunCount() != 1);
    EnableDlgItem(ScdUnitList, units);
    // "immediately" has no interval to enter.
    int every = units && job->unit != UnitImmediately;
    EnableDlgItem(ScdInterval, every);
    EnableDlgItem(ScdInterval + 1, every);
  }

  TScdTransProp* sheet;
  TScdItem* job;
};

// The page for the log. Its three options can be used only while the log box is both enabled and
// checked.
class TScdLoggingSheet : public TChildDlg {
 public:
  TScdLoggingSheet(const char* templ, TScdTransProp* owner, TControlMap* map)
      : TChildDlg(templ, owner, map), job(owner->job) {}
  static TModelessDlg* Factory(const char* templ, TWin* parent, TControlMap* map) {
    return new TScdLoggingSheet(templ, static_cast<TScdTransProp*>(parent), map);
  }

  int InitDlg(int focusId) override {
    int focus = TChildDlg::InitDlg(focusId);
    // Whether to log is settled before the first run, because later runs continue the same log.
    EnableDlgItem(ScdLogToFile, job->state == ScdWaiting && job->runsDone == 0);
    Follow();
    return focus;
  }
  int Command(int id, unsigned code) override {
    if (id == ScdLogToFile && code == BN_CLICKED) Follow();
    return TChildDlg::Command(id, code);
  }
  // Asks the button itself. MayClose needs the answer before the sheet's own handling of OK, when
  // job->logging may still hold the old value.
  int LogChecked() { return DlgButtonChecked(ScdLogToFile) == BST_CHECKED; }

 private:
  void Follow() {
    int on = DlgItemEnabled(ScdLogToFile) && LogChecked();
    for (int id : std::initializer_list<int>{ScdLogOption, ScdLogOption + 1, ScdLogOption + 2}) EnableDlgItem(id, on);
  }
  TScdItem* job;
};

TScdTransLinks::TScdTransLinks(TScdItem* item, int isNew)
    : job(item), runSpin(&runCount, 1, 999, 1), intervalSpin(&interval, 1, 999, 1) {
  // The maps point into the job and into this object, so both must outlive the sheet. The text
  // limits are one below the buffer sizes, for the terminating zero.
  TControlMap general[5] = {{ScdName, job->name, ScdNameSize - 1, &TEdit::New, nullptr},
                            {ScdFile, job->commandFile, ScdPathSize - 1, &TEdit::New, nullptr},
                            {ScdStartTime, &start.time, 8, &TTimeEdit::New, nullptr},
                            {ScdStartDate, &start.date, 10, &TDateEdit::New, nullptr},
                            {0, nullptr, 0, nullptr, nullptr}};
  TControlMap repeat[4] = {{ScdRepeatGroup, &job->forEver, 2, &TRBGroup::New, nullptr},
                           {ScdRunCount, &runSpin, 3, &TSpinEdit::New, nullptr},
                           {ScdInterval, &intervalSpin, 3, &TSpinEdit::New, nullptr},
                           {0, nullptr, 0, nullptr, nullptr}};
  TControlMap log[3] = {{ScdLogToFile, &job->logging, 1, &TButton::New, nullptr},
                        {ScdLogOption, &job->logOption, 2, &TRBGroup::New, nullptr},
                        {0, nullptr, 0, nullptr, nullptr}};
  // Arrays cannot be assigned, so the local tables are copied into the members, whose addresses
  // the page map and the dialogs keep.
  memcpy(generalMap, general, sizeof general);
  memcpy(repeatMap, repeat, sizeof repeat);
  memcpy(logMap, log, sizeof log);
  int help = isNew ? 4072 : 4012;
  // The first entry is the frame of the sheet. The pages follow, and General, Repeat and Logging
  // fetch them by this order, counted from 0.
  TSheetMap sheets[4] = {{nullptr, "SCDTRNPROPDLG", nullptr, help, nullptr},
                         {"General", "SCDTRNPROPGENERAL", generalMap, help, &TScdGeneralSheet::Factory},
                         {"Repeat", "SCDTRNPROPREPEAT", repeatMap, help, &TScdRepeatSheet::Factory},
                         {"Log", "SCDTRNPROPLOGGING", logMap, help, &TScdLoggingSheet::Factory}};
  memcpy(pageMap, sheets, sizeof sheets);
}

TScdTransProp::TScdTransProp(TScheduler& s, TScdUiHost& host, TScdItem* item, int fresh)
    : TScdTransLinks(item, fresh), TSheetDlg(host.OwnerWin(), 3, ScdSheetTabs, pageMap), scheduler(s), ui(host),
      isNew(fresh) {
  // The links get their values here, after the base classes are built but before Run lets the
  // controls show them.
  start.From(job->start);
  runCount = job->runCount;
  // The smallest count that can be entered. A waiting job with 3 runs done needs at least 4, as
  // another run is still to come; one that is no longer waiting may stay at 3. Without runs it is
  // 1.
  long least = job->state == ScdWaiting && job->runsDone > 0 ? job->runsDone + 1 : (job->runsDone > 1 ? job->runsDone : 1);
  runSpin.min = least;
  // A job for ever may have more runs behind it than its stored count; the count is raised to the
  // limit, then held to the three digits of the field.
  if (runCount < least) runCount = least;
  if (runCount > 999) runCount = 999;
  // A job without an interval shows 1, the least the field takes.
  interval = job->interval > 0 ? job->interval : 1;
  if (interval > 999) interval = 999;
  // The Repeat page is made before the General page shows the name.
  if (!job->name[0]) scheduler.MakeJobName(job->name);
}

// Null or a page without a window is possible, so callers test before they use it.
TScdGeneralSheet* TScdTransProp::General() const { return static_cast<TScdGeneralSheet*>(GetChildDlg(0)); }
TScdRepeatSheet* TScdTransProp::Repeat() const { return static_cast<TScdRepeatSheet*>(GetChildDlg(1)); }
TScdLoggingSheet* TScdTransProp::Logging() const { return static_cast<TScdLoggingSheet*>(GetChildDlg(2)); }

// Starts two timers after the pages are set up: 3 fires once after 100 ms to finish the start, 2
// runs every second to notice when the entered time passes.
int TScdTransProp::InitDlg(int focusId) {
  int focus = TSheetDlg::InitDlg(focusId);
  SetTitle(isNew ? "Tellarc - Add job to scheduler"
                 : IsDoneState(job->state) ? "Tellarc - View scheduled job" : "Tellarc - Modify scheduled job");
  ::SetTimer(hWnd, 3, 100, nullptr);
  ::SetTimer(hWnd, 2, 1000, nullptr);
  return focus;
}

int TScdTransProp::Timer(int id) {
  // Killed at its first tick, as the timer would otherwise repeat.
  if (id == 3) ::KillTimer(hWnd, 3);
  if (TScdGeneralSheet* page = General()) page->Timer(id);
  if (id == 3) {
    // From here on changes are judged. The first evaluation is made at once, since the ones during
    // filling were skipped.
    ready = 1;
    EvaluateOk();
  }
  return 1;
}

void TScdTransProp::NotifyClose() {
  ::KillTimer(hWnd, 2);
  ::KillTimer(hWnd, 3);
  TSheetDlg::NotifyClose();
}

void TScdTransProp::EvaluateOk() {
  TScdGeneralSheet* page = General();
  if (!ready || !page || !page->Handle()) return;
  // OK needs a channel, a file and a name that is more than blanks.
  int ok = page->HasChannel() && !ItemText(page->Handle(), ScdFile).empty() &&
           !Trimmed(ItemText(page->Handle(), ScdName).c_str()).empty();
  EnableDlgItem(IDOK, ok);
  // Enter must not lead to a disabled button, so the default moves to Cancel and back.
  DefaultID(ok ? IDOK : IDCANCEL);
}

int TScdTransProp::MayClose() {
  TScdGeneralSheet* page = General();
  if (!page || !page->Handle()) return 0;
  std::string name = Trimmed(ItemText(page->Handle(), ScdName).c_str());
  // The name of a job already listed is not free because of the job itself, so an unchanged name
  // passes, in upper or lower case alike. A new job has no such exception.
  if (!scheduler.IsNameFree(name.c_str()) && (isNew || lstrcmpiA(name.c_str(), job->name))) {
    ShowMsgDlg("COMMERRDLG", hWnd, 0, WarningTitle, 0, "Warning: Name '%s' is already in use", name.c_str());
    return 0;
  }
  char path[MAX_PATH];
  scheduler.MakeLogPath(path, name.c_str());
  TScdLoggingSheet* log = Logging();
  int logs = log && log->Handle() && log->LogChecked();
  // Only the first run can meet a foreign log. After that the existing file is the job's own and
  // is continued.
  if (logs && job->runsDone == 0 && FileExists(path)) {
    int answer = ShowMsgDlg("LOGEXISTSDLG", hWnd, 3985, "Tellarc - Log file", 549, "Log file '%s' already exists", path);
    // 548 deletes the old log, 549 keeps it so that the job appends to it, and any other answer
    // returns to the sheet. A failed deletion is reported but does not hold up OK.
    if (answer == 548) {
      if (!DeleteFileA(path))
        ShowMsgDlg("COMMERRDLG", hWnd, 0, ErrorTitle, 0, "Error: Can not remove log file '%s'", path);
    } else if (answer != 549) {
      return 0;
    }
  } else if (logs && !FileExists(path)) {
    // Tries the name out by creating the file, since a bad name would otherwise show only when the
    // job runs. CREATE_NEW never opens an existing file, so the deletion below removes only what
    // was made here.
    HANDLE probe = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      ShowMsgDlg("COMMERRDLG", hWnd, 0, WarningTitle, 0, "Warning: Invalid log file name \n'%s'", path);
      return 0;
    }
    CloseHandle(probe);
    DeleteFileA(path);
  }
  // Last of all, so that a refused OK leaves the job's channel as it was.
  page->StoreChannel();
  return 1;
}

int TScdTransProp::Command(int id, unsigned code) {
  // Only the click on OK is checked. Returning 1 without calling the base marks it as handled and
  // keeps the sheet open.
  if (id == IDOK && !code && !MayClose()) return 1;
  return TSheetDlg::Command(id, code);
}

// Runs the sheet on the job itself and returns that job after OK, else null. The job is not
// deleted on cancel; it stays with the caller.
TScdItem* RunJobSheet(TScheduler& scheduler, TScdUiHost& ui, TScdItem* job, int isNew) {
  // While this is set, TransmitMissed does not start the job, whose fields are changing under the
  // sheet.
  job->editing = 1;
  char enteredBefore[ScdPathSize];
  // Kept for cancel: the pages write the file and the unit at once, and the sheet's constructor
  // gives an unnamed job a name.
  lstrcpynA(enteredBefore, job->commandFile, sizeof enteredBefore);
  int unitBefore = job->unit, unnamed = !job->name[0];
  TScdTransProp sheet(scheduler, ui, job, isNew);
  int ok = sheet.Run(isNew ? 4072 : 4012) == IDOK;
  if (ok) {
    std::string name = Trimmed(job->name);
    lstrcpynA(job->name, name.c_str(), sizeof job->name);
    char path[ScdPathSize];
    ui.MakeTransmitPath(job->commandFile, path, sizeof path);
    // A missing file only brings a warning, as it may still be made before the start. Nothing is
    // shown while the frame is hidden.
    if (!FileExists(path) && ui.FrameVisible())
      ShowMsgDlg("COMMERRDLG", nullptr, 3898, WarningTitle, 0, "Warning: File '%s' does not exist.", job->commandFile);
    lstrcpynA(job->commandFile, path, sizeof job->commandFile);
    job->runCount = sheet.runCount;
    job->interval = sheet.interval;
    job->start = sheet.start.Get();
    // A window number holds only for the open channel, so its identity is stored along with it.
    if (job->channel > 0) scheduler.Host().ChannelIdentity(job->channel, job->channelIdentity, sizeof job->channelIdentity);
    SYSTEMTIME now;
    ScdNowMinute(&now);
    // A start in the past is a start at once.
    if (TScheduler::IsNotLater(job->start, now)) job->start = now;
    // After the first run the next start follows the repeat rule and must not fall back to the
    // first one.
    if (job->runsDone == 0) job->nextStart = job->start;
  } else {
    lstrcpynA(job->commandFile, enteredBefore, sizeof job->commandFile);
    job->unit = unitBefore;
    if (unnamed) job->name[0] = 0;
  }
  job->editing = 0;
  return ok ? job : nullptr;
}

// ---------------------------------------------------------- the sleep

namespace {

// The entry of a channel chosen from the directory (its identity is kept
// aside); 0 stands for "All Channels".
const LPARAM DirectoryEntry = -2;

}  // namespace

// The dialog for a sleep. The values of its channel list carry the choice: 0 for all channels, a
// window number, or DirectoryEntry. The base gets the address of map before the map is filled, so
// the constructor's body must fill it before Run.
class TScdSleepProp : public TModalDlg {
 public:
  TScdSleepProp(TScheduler& s, TScdUiHost& host, TScdItem* item, int fresh)
      : TModalDlg("SCDSLPPROP", host.OwnerWin(), map), scheduler(s), ui(host), job(item), isNew(fresh),
        runSpin(&runCount, 1, 999, 1), intervalSpin(&interval, 1, 999, 1) {
    start.From(job->start);
    stop.From(job->stop);
    runCount = job->runCount;
    // Here the runs already made are enough: 3 done gives a least count of 3, which lets the sleep
    // end without another run.
    long least = job->runsDone > 1 ? job->runsDone : 1;
    runSpin.min = least;
    if (runCount < least) runCount = least;
    if (runCount > 999) runCount = 999;
    interval = job->interval > 0 ? job->interval : 1;
    if (interval > 999) interval = 999;
    TControlMap links[8] = {{ScdName, job->name, ScdNameSize - 1, &TEdit::New, nullptr},
                            {ScdSleepStartTime, &start.time, 8, &TTimeEdit::New, nullptr},
                            {ScdSleepStartDate, &start.date, 10, &TDateEdit::New, nullptr},
                            {ScdSleepStopTime, &stop.time, 8, &TTimeEdit::New, nullptr},
                            {ScdSleepStopDate, &stop.date, 10, &TDateEdit::New, nullptr},
                            {ScdSleepRunCount, &runSpin, 3, &TSpinEdit::New, nullptr},
                            {ScdSleepInterval, &intervalSpin, 3, &TSpinEdit::New, nullptr},
                            {0, nullptr, 0, nullptr, nullptr}};
    memcpy(map, links, sizeof links);
    if (!job->name[0]) scheduler.MakeSleepName(job->name);
  }

  int InitDlg(int focusId) override {
    int focus = TModalDlg::InitDlg(focusId);
    FillUnits(GetDlgItem(hWnd, ScdSleepUnitList), job->unit);
    FillChannels();
    SetIcon(hWnd, ScdSleepChannelButton, 46);
    for (int id : std::initializer_list<int>{ScdSleepStartCalendar, ScdSleepStopCalendar}) SetIcon(hWnd, id, 47);
    // After the first run a waiting sleep keeps only its run count open. One that is not waiting
    // can just be viewed, so OK goes too.
    if (job->state != ScdWaiting || job->runsDone > 0) {
      for (int id : std::initializer_list<int>{ScdName, ScdSleepChannelList, ScdSleepChannelButton, ScdSleepUnitList, ScdSleepStartCalendar,
                     ScdSleepStopCalendar, ScdSleepStartTime, ScdSleepStartTime + 1, ScdSleepStartDate,
                     ScdSleepStartDate + 1, ScdSleepStopTime, ScdSleepStopTime + 1, ScdSleepStopDate,
                     ScdSleepStopDate + 1, ScdSleepInterval, ScdSleepInterval + 1})
        EnableDlgItem(id, 0);
      if (job->state != ScdWaiting) {
        EnableDlgItem(ScdSleepRunCount, 0);
        EnableDlgItem(ScdSleepRunCount + 1, 0);
        ::ShowWindow(GetDlgItem(hWnd, IDOK), SW_HIDE);
        SetDlgItemTextA(IDCANCEL, "Close");
      }
    } else {
      FollowRunCount();
    }
    if (job->unit == UnitImmediately) {
      EnableDlgItem(ScdSleepInterval, 0);
      EnableDlgItem(ScdSleepInterval + 1, 0);
    }
    SetTitle(isNew ? "Tellarc - Add sleep" : IsDoneState(job->state) ? "Tellarc - View sleep" : "Tellarc - Modify sleep");
    RefreshStatus();
    ::SetTimer(hWnd, 2, 1000, nullptr);
    return focus;
  }

  int Command(int id, unsigned code) override {
    if (id == ScdSleepChannelList && code == CBN_SELCHANGE) ChannelChosen();
    if (id == ScdSleepRunCount && code == EN_CHANGE) FollowRunCount();
    if (id == ScdSleepUnitList && code == CBN_SELCHANGE) {
      int unit = Selected(GetDlgItem(hWnd, ScdSleepUnitList));
      // Written into the job at once; RunSleepDialog puts the old unit back on cancel.
      if (unit >= 0) job->unit = unit;
      int every = job->unit != UnitImmediately && job->state == ScdWaiting;
      EnableDlgItem(ScdSleepInterval, every);
      EnableDlgItem(ScdSleepInterval + 1, every);
    }
    // All four edits share timer 1, and each change restarts it, so the status follows half a
    // second after the last one.
    if ((id == ScdSleepStartTime || id == ScdSleepStartDate || id == ScdSleepStopTime || id == ScdSleepStopDate) &&
        code == EN_CHANGE && hWnd)
      ::SetTimer(hWnd, 1, 500, nullptr);
    if (code == BN_CLICKED) {
      if (id == ScdSleepChannelButton) return ChooseChannel(), 1;
      // 1 and 3 are the places of the start and stop times in map; the date stands right after its
      // time.
      if (id == ScdSleepStartCalendar) return ChooseDate(start, 1), 1;
      if (id == ScdSleepStopCalendar) return ChooseDate(stop, 3), 1;
    }
    return TModalDlg::Command(id, code);
  }

  int Timer(int id) override {
    if (id == 1) {
      ::KillTimer(hWnd, 1);
      RefreshStatus();
    } else if (id == 2) {
      SYSTEMTIME now, first = Entered(start, 1), last = Entered(stop, 3);
      ScdNowMinute(&now);
      // Noted while either time is the current minute. Once one of them has passed, the status is
      // refreshed a single time, and noted is cleared until a time matches the minute again.
      if (SameMinute(first, now) || SameMinute(last, now)) noted = 1;
      else if (noted && (IsPast(first) || IsPast(last))) {
        noted = 0;
        RefreshStatus();
      }
    }
    return 1;
  }

  void NotifyClose() override {
    ::KillTimer(hWnd, 1);
    ::KillTimer(hWnd, 2);
    TModalDlg::NotifyClose();
  }

  int Ok() override {
    std::string name = Trimmed(ItemText(hWnd, ScdName).c_str());
    // The sleep's own unchanged name passes, as it is taken only by itself. Returning 1 without
    // the base keeps the dialog open.
    if (!scheduler.IsNameFree(name.c_str()) && (isNew || lstrcmpiA(name.c_str(), job->name))) {
      ShowMsgDlg("COMMERRDLG", hWnd, 0, "Tellarc - Warning", 0, "Warning: Name '%s' is already in use", name.c_str());
      return 1;
    }
    // Asked again although the button was enabled: the start may have passed since the last
    // refresh.
    if (!Confirmable()) {
      MessageBeep(MB_OK);
      return 1;
    }
    return TModalDlg::Ok();
  }

  TScheduler& scheduler;
  TScdUiHost& ui;
  TScdItem* job;
  int isNew;
  TTimeLinks start, stop;
  long runCount = 1, interval = 1;
  TSpinData runSpin, intervalSpin;
  TControlMap map[8];
  std::string directoryIdentity, directoryDisplay;

 private:
  // first is the place of the time edit in map; links must be the pair that this edit and the next
  // one write to.
  SYSTEMTIME Entered(TTimeLinks& links, int first) {
    ReadLinks(map[first]);
    ReadLinks(map[first + 1]);
    return links.Get();
  }

  // A waiting sleep that has not run needs a start and a stop to come, the
  // stop after the start.
  int Confirmable() {
    // The times of other sleeps cannot be edited, and their first start may well lie in the past.
    if (job->state != ScdWaiting || job->runsDone > 0) return 1;
    SYSTEMTIME first = Entered(start, 1), last = Entered(stop, 3);
    // The stop has to be strictly later: start 09:00 with stop 09:00 is refused, with 09:01
    // accepted.
    return !IsPast(first) && !IsPast(last) && !TScheduler::IsNotLater(last, first);
  }

  void RefreshStatus() {
    char first[2 * PX_PATHSIZE] = "", last[2 * PX_PATHSIZE] = "";
    if (job->state == ScdWaiting && job->runsDone == 0) {
      SYSTEMTIME from = Entered(start, 1), to = Entered(stop, 3);
      if (IsPast(from)) lstrcpynA(first, "The scheduled start time is in the past", sizeof first);
      else ScdWhenText(first, sizeof first, "Start time: %s, %s at %s", from);
      if (IsPast(to)) lstrcpynA(last, "The scheduled stop time is in the past", sizeof last);
      else if (TScheduler::IsNotLater(to, from)) lstrcpynA(last, "The scheduled stop time is before the start time", sizeof last);
      else ScdWhenText(last, sizeof last, "Stop time: %s, %s at %s", to);
      // Uses the same test as Ok, so the button and the final check agree.
      EnableDlgItem(IDOK, Confirmable());
    } else if ((!job->HasRunsLeft()) || job->state == ScdCancelled || job->state == ScdStopped) {
      ScdWhenText(first, sizeof first, "Stopped: %s, %s at %s", job->stop);
    } else {
      ScdWhenText(first, sizeof first, "Next start time: %s, %s at %s", job->nextStart);
      ScdWhenText(last, sizeof last, "Next stop time: %s, %s at %s", job->nextStop);
    }
    SetDlgItemTextA(ScdStartStatus, first);
    SetDlgItemTextA(ScdStopStatus, last);
  }

  void FillChannels() {
    HWND list = GetDlgItem(hWnd, ScdSleepChannelList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // Preselected, and replaced only when the job's channel is found among the open ones.
    // AllChannels is -1 and matches no window number.
    int selected = AddEntry(list, "All Channels", 0);
    AddOpenChannels(list, scheduler.Host(), job->channel, &selected);
    // Channel 0 with an identity is a channel from the directory; it gets its own entry again.
    if (job->channel == 0 && job->channelIdentity[0]) {
      directoryIdentity = job->channelIdentity;
      directoryDisplay = job->channelDisplay[0] ? job->channelDisplay : job->channelIdentity;
      selected = AddEntry(list, directoryDisplay.c_str(), DirectoryEntry);
    }
    SendMessageA(list, CB_SETCURSEL, selected, 0);
  }

  void ChannelChosen() {
    HWND list = GetDlgItem(hWnd, ScdSleepChannelList);
    int index = Selected(list);
    if (index < 0) return;
    LPARAM value = SendMessageA(list, CB_GETITEMDATA, index, 0);
    // Back from list value to channel: the entry of the directory becomes 0, "All Channels" with
    // value 0 becomes -1, and the rest are window numbers. The job changes at once, before OK.
    job->channel = value == DirectoryEntry ? 0 : value == 0 ? AllChannels : (int)value;
  }

  // A channel of the directory binds the sleep to that channel's identity:
  // it sleeps the windows of that channel when it starts.
  void ChooseChannel() {
    char identity[ScdNameSize] = "";
    if (!ui.SelectChannel(identity, sizeof identity)) return;
    char display[ScdNameSize] = "";
    scheduler.Host().ResolveIdentity(identity, display, sizeof display);
    if (!display[0]) lstrcpynA(display, identity, sizeof display);
    HWND list = GetDlgItem(hWnd, ScdSleepChannelList);
    // Runs backwards because a deletion shifts the entries behind it. The entry is found by its
    // value, so its position does not matter.
    for (int i = (int)SendMessageA(list, CB_GETCOUNT, 0, 0) - 1; i >= 0; --i)
      if (SendMessageA(list, CB_GETITEMDATA, i, 0) == DirectoryEntry) SendMessageA(list, CB_DELETESTRING, i, 0);
    directoryIdentity = identity;
    directoryDisplay = display;
    SendMessageA(list, CB_SETCURSEL, AddEntry(list, display, DirectoryEntry), 0);
    // Setting the selection by message sends no change notice, so the choice is passed to the job
    // here.
    ChannelChosen();
  }

  void ChooseDate(TTimeLinks& links, int first) {
    // The edits are read first, so an entry not yet taken over is kept and only the date is
    // replaced.
    SYSTEMTIME t = Entered(links, first);
    unsigned year = t.wYear, month = t.wMonth, day = t.wDay;
    if (!ui.ShowCalendar(&year, &month, &day)) return;
    links.year = year;
    links.month = month - 1;
    links.day = day - 1;
    ShowDate(map[first + 1]);
    RefreshStatus();
  }

  void FollowRunCount() {
    int count = (int)GetDlgItemInt(hWnd, ScdSleepRunCount, nullptr, FALSE);
    // Unit and interval matter only for a sleep that repeats. An empty count reads as 0 and leaves
    // them open.
    int units = count != 1 && job->state == ScdWaiting;
    EnableDlgItem(ScdSleepUnitList, units);
    int every = units && job->unit != UnitImmediately;
    EnableDlgItem(ScdSleepInterval, every);
    EnableDlgItem(ScdSleepInterval + 1, every);
  }

  int noted = 0;
};

// Runs the dialog on the job itself and returns it after OK, else null. Unlike the job sheet this
// dialog changes the channel at once, so the old channel is kept for cancel together with the unit
// and the missing name.
TScdItem* RunSleepDialog(TScheduler& scheduler, TScdUiHost& ui, TScdItem* job, int isNew) {
  job->editing = 1;
  int channelBefore = job->channel, unitBefore = job->unit, unnamed = !job->name[0];
  TScdSleepProp dialog(scheduler, ui, job, isNew);
  int ok = dialog.Run(isNew ? 4013 : 4014) == IDOK;
  if (ok) {
    std::string name = Trimmed(job->name);
    lstrcpynA(job->name, name.c_str(), sizeof job->name);
    // Number and identity must name the same channel: an open one gives its own identity, all
    // channels get a fixed text, and channel 0 takes what was chosen from the directory.
    if (job->channel > 0) {
      scheduler.Host().ChannelIdentity(job->channel, job->channelIdentity, sizeof job->channelIdentity);
    } else if (job->channel == AllChannels) {
      lstrcpynA(job->channelIdentity, "All Channels", sizeof job->channelIdentity);
    } else {
      lstrcpynA(job->channelIdentity, dialog.directoryIdentity.c_str(), sizeof job->channelIdentity);
      lstrcpynA(job->channelDisplay, dialog.directoryDisplay.c_str(), sizeof job->channelDisplay);
    }
    job->start = dialog.start.Get();
    job->stop = dialog.stop.Get();
    job->runCount = dialog.runCount;
    job->interval = dialog.interval;
    // Changing the run count of a sleep that has already run must not set it back to its first
    // period.
    if (job->runsDone == 0) {
      job->nextStart = job->start;
      job->nextStop = job->stop;
    }
  } else {
    job->channel = channelBefore;
    job->unit = unitBefore;
    if (unnamed) job->name[0] = 0;
  }
  // Cleared on both ways out; a job left marked would stay passed over by TransmitMissed.
  job->editing = 0;
  return ok ? job : nullptr;
}
