// Filling, sorting, drawing and acting on an alarm page.
#include "alarmlist.h"

#include "colours.h"
#include "datetext.h"
#include "settings.h"

namespace {

// Indexed by kind_, so the order must follow the ALARMLIST_ values 0 to 3. The text is also the
// start of the tab caption.
const char* const kPageNames[] = {"Active", "Acknowledged", "Ceased", "Full Alarm List"};
const int kColumns = 5;
const int kSloganWidth = 4000;
const unsigned kAlarmListEvents = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 11) |
                                  (1u << 12) | (1u << 13) | (1u << 16);

// Returns null when the page holds no control of this type and throws at the second one. The view
// accepts null and leaves out its list work.
template <class T>
T* OnlyOne(TTabSheet* page, const char* error) {
  T* found = nullptr;
  for (TControl* control : page->Controls())
    if (T* one = dynamic_cast<T*>(control)) {
      if (found) throw Exception(error);
      found = one;
    }
  return found;
}

// Orders doubles by comparing, since a difference such as 0.4 would become 0, and so "equal", once
// turned into an int.
int Sign(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// A null page is accepted and gives a view without list or pane. The handlers set here capture
// this, so the list must not raise them after the view is gone.
TViewAlarmList::TViewAlarmList(TTabSheet* page, int kind, TSettings* settings)
    : TView(kAlarmListEvents), page_(page), kind_(kind), settings_(settings ? settings : TSettings::Instance()) {
  // kind_ later indexes kPageNames without another check, so a wrong value has to stop here.
  if (kind < ALARMLIST_ACTIVE || kind > ALARMLIST_FULL) throw Exception("Unexpected alarm type detected");
  if (page_) {
    pane_ = OnlyOne<TMemo>(page_, "Expects only one Memo in this tab sheet");
    list_ = OnlyOne<TListView>(page_, "Expects only one Listview in this tab sheet");
  }
  if (!list_) return;
  const struct {
    const char* caption;
    TAlignment alignment;
  } columns[kColumns] = {{"Severity", taLeftJustify},
                         {"Category", taLeftJustify},
                         {"Number", taRightJustify},
                         {"Time", taLeftJustify},
                         {"Slogan", taLeftJustify}};
  // The tag, not the position, names a column when its width is stored and when the sort key is
  // chosen. Tag 4, the slogan, starts at the fixed width instead of the stored one.
  for (int tag = 0; tag < kColumns; ++tag)
    list_->AddColumn(columns[tag].caption, tag == 4 ? kSloganWidth : settings_->GetAlarmListColWidth(tag),
                     columns[tag].alignment, tag);
  // Data is an untyped pointer. These casts hold because Rebuild, which adds the rows, always puts
  // a TAlarm there.
  list_->OnCompare = [this](const TListItem& a, const TListItem& b) {
    return CompareAlarmRows(*(const TAlarm*)a.Data, *(const TAlarm*)b.Data);
  };
  list_->OnDrawItem = [this](int index, const RECT& rect, bool selected, HDC dc) {
    DrawAlarmRow(dc, index, rect, selected);
  };
  list_->OnColumnClick = [this](int column) { ColumnClick(column); };
  list_->OnSelectItem = [this] { ShowAlarmDetails(); };
}

// Reads the widths from the list itself, so the page's controls must still exist when the view is
// destroyed.
TViewAlarmList::~TViewAlarmList() {
  if (!list_) return;
  for (int i = 0; i < list_->ColumnCount(); ++i)
    settings_->SetAlarmListColWidth(list_->Column(i).Tag, list_->ColumnWidth(i));
}

// The base call comes first because Rebuild reads the channel through Channel(). The page name is
// set only here; until then it is "not initialized".
void TViewAlarmList::SetChannel(TChannel* channel) {
  TView::SetChannel(channel);
  name_ = kPageNames[kind_];
  Rebuild(CHANNEL_LISTS);
}

void TViewAlarmList::Update(unsigned, int event) { Rebuild(event); }

// Hands out the channel's own list, not a copy, so clearing it changes the channel. Null without a
// channel.
TAlarmList* TViewAlarmList::ChannelList() const {
  TChannel* channel = Channel();
  if (!channel) return nullptr;
  switch (kind_) {
    case ALARMLIST_ACTIVE:
      return &channel->ActiveAlarms();
    case ALARMLIST_ACKNOWLEDGED:
      return &channel->AcknowledgedAlarms();
    case ALARMLIST_CEASED:
      return &channel->CeasedAlarms();
    default:
      return &channel->FullListAlarms();
  }
}

bool TViewAlarmList::Connected() const { return Channel() && Channel()->State() == CHANNEL_CONNECTED; }

// An index of -1, meaning no selection, or one past the end gives null, so callers can pass
// SelectedIndex() unchecked.
TAlarm* TViewAlarmList::RowAlarm(int index) const {
  return list_ && index >= 0 && index < list_->Count() ? (TAlarm*)list_->Item(index)->Data : nullptr;
}

AnsiString TViewAlarmList::ClassName(const TAlarm& alarm) const {
  return Channel() ? Channel()->AlarmClasses().Get(alarm.ClassIndex) : AnsiString();
}

AnsiString TViewAlarmList::CategoryName(const TAlarm& alarm) const {
  return Channel() ? Channel()->AlarmCategories().Get(alarm.CategoryIndex) : AnsiString();
}

// Refills the page from the channel's list. The rows hold plain pointers to the channel's alarms,
// so they are dropped before anything else happens.
void TViewAlarmList::Rebuild(int event) {
  if (!list_ || !pane_) {
    if (page_) page_->SetCaption(name_);
    return;
  }
  // Kept only as an address to look for among the new rows. The alarm may no longer exist, so it
  // must not be dereferenced.
  TAlarm* remembered = RowAlarm(list_->SelectedIndex());
  list_->Clear();
  pane_->Clear();
  // Leaves the page empty on purpose: no row points at an alarm while the lists change. A later
  // event fills it again.
  if (event == CHANNEL_CEASED_CHANGING) return;
  COLORREF text = SystemColour(Connected() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  list_->FontColour = text;
  pane_->FontColour = text;
  pane_->Invalidate();
  TAlarmList* alarms = ChannelList();
  // The active page itself empties the channel's active list when a stream starts, before the
  // count is taken.
  if (event == CHANNEL_STREAM_STARTED && kind_ == ALARMLIST_ACTIVE && alarms) alarms->Clear();
  int count = alarms ? alarms->Count() : 0;
  AnsiString caption = name_;
  // Three active alarms give "Active [3]"; an empty list shows the bare name.
  if (settings_->GetShowAlarmListCount() && count > 0) caption += " [" + IntToStr(count) + "]";
  page_->SetCaption(caption);
  page_->SetTabVisible(kind_ != ALARMLIST_FULL || count > 0);
  // The sub-items must be added in column order, because DrawAlarmRow reads column n from
  // SubItems[n - 1]. A negative number is shown as XXX.
  for (int i = 0; i < count; ++i) {
    TAlarm* alarm = alarms->Alarm(i);
    TListItem* row = list_->AddItem(ClassName(*alarm), alarm);
    row->SubItems.Add(CategoryName(*alarm));
    row->SubItems.Add(alarm->Number < 0 ? AnsiString("XXX") : IntToStr(alarm->Number));
    row->SubItems.Add(DateToStr(alarm->Time) + " " + FormatHourMinute(alarm->Time));
    row->SubItems.Add(alarm->GetSloganLine());
  }
  // Sorting moves the rows, so the old selection is looked up by its alarm afterwards, not by its
  // index.
  list_->Sort();
  int again = remembered ? list_->IndexOfData(remembered) : -1;
  if (again >= 0) list_->SetSelected(again, true);
  // If selecting a row has already filled the pane through OnSelectItem, the line count is no
  // longer 0 and the text is not written again.
  if (pane_->LineCount() == 0 && list_->Count() > 0 && list_->SelectedIndex() < 0) list_->SetSelected(0, true);
  if (pane_->LineCount() == 0 && list_->SelectedIndex() >= 0) ShowAlarmDetails();
}

void TViewAlarmList::ShowAlarmDetails() {
  if (!pane_) return;
  pane_->Clear();
  TAlarm* alarm = list_ ? RowAlarm(list_->SelectedIndex()) : nullptr;
  if (!alarm) return;
  if (!alarm->RawFirstLine.empty()) pane_->Add(alarm->RawFirstLine);
  pane_->Add(alarm->Header);
  pane_->Append(alarm->Details, 0);
}

// Equal rows fall back to the class, or to the category when sorting by class. Reversing negates
// only the main key: numbers 12 and 7 give 1, reversed -1, so 12 comes first, but two alarms
// numbered 7 with classes 0 and 2 give -2 either way.
int TViewAlarmList::CompareAlarmRows(const TAlarm& a, const TAlarm& b) const {
  int first = 0;
  switch (sortColumn_) {
    case 0:
      first = a.ClassIndex - b.ClassIndex;
      break;
    case 1:
      first = AnsiCompareText(CategoryName(a), CategoryName(b));
      break;
    case 2:
      first = a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
      break;
    case 3:
      first = Sign(a.Time, b.Time);
      break;
    default:
      first = AnsiCompareText(a.GetSloganLine(), b.GetSloganLine());
      break;
  }
  if (first) return reverse_ ? -first : first;
  if (sortColumn_ == 0) return AnsiCompareText(CategoryName(a), CategoryName(b));
  return a.ClassIndex - b.ClassIndex;
}

// A click on the current sort column flips the direction; another column starts ascending. Only
// the order changes, so the rows and their alarms stay.
void TViewAlarmList::ColumnClick(int column) {
  if (!list_ || column < 0 || column >= list_->ColumnCount()) return;
  int tag = list_->Column(column).Tag;
  if (tag == sortColumn_) {
    reverse_ = !reverse_;
  } else {
    sortColumn_ = tag;
    reverse_ = false;
  }
  list_->Sort();
}

// Paints the whole row into rowBitmap_ and copies it in one step, which avoids flicker. With a
// null target the picture just stays in the bitmap.
void TViewAlarmList::DrawAlarmRow(HDC target, int index, const RECT& rect, bool selected) {
  try {
    TAlarm* alarm = RowAlarm(index);
    if (!alarm) return;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    rowBitmap_.SetSize(width, height);
    TCanvas& canvas = rowBitmap_.Canvas();
    bool connected = Connected();
    const TClassColours& colours = ClassColours(alarm->ClassIndex);
    // Only the first cell uses this colour. Without a connection each state drops one step: a
    // selected row takes the colour of an unselected connected one, and an unselected row takes
    // the "none" colour.
    COLORREF first = connected ? (selected ? colours.rowSelected : colours.some) : (selected ? colours.some : colours.none);
    COLORREF text = selected ? SystemColour(COLOR_HIGHLIGHTTEXT)
                             : SystemColour(connected ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    canvas.FontName = "Arial";
    // A row 20 high gets a font of 16; at 4 or less the full height is used, so the result never
    // reaches 0 or below for a visible row.
    canvas.FontHeight = height > 4 ? height - 4 : height;
    TListItem* row = list_->Item(index);
    int left = 0;
    for (int column = 0; column < list_->ColumnCount(); ++column) {
      int cellWidth = list_->ColumnWidth(column);
      RECT cell = {left, 0, left + cellWidth, height};
      const AnsiString& cellText = column == 0 ? row->Caption : row->SubItems[column - 1];
      canvas.BrushColour = column == 0 ? first : SystemColour(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
      canvas.FillRect(cell);
      canvas.FontColour = text;
      // Right-justified text ends 6 before the cell edge: with the edge at 100 and a text 30 wide
      // it starts at 64.
      if (column > 0 && list_->Column(column).Alignment == taRightJustify)
        canvas.TextOut(cell.right - 6 - canvas.TextWidth(cellText), 1, cellText);
      else
        canvas.TextOut(cell.left + 6, 1, cellText);
      left += cellWidth;
    }
    // The bitmap is shared by the rows, so the strip right of the last column must be painted too.
    if (left < width) {
      canvas.BrushColour = SystemColour(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
      canvas.FillRect(RECT{left, 0, width, height});
    }
    if (target) BitBlt(target, rect.left, rect.top, width, height, canvas.Handle(), 0, 0, SRCCOPY);
  } catch (...) {
    // A row that cannot be drawn stays as it was.
  }
}

// The pointers are gathered before the channel acts on them, so a Rebuild set off by that action
// cannot disturb this loop.
std::vector<TAlarm*> TViewAlarmList::SelectedAlarms(bool bottomUp) const {
  std::vector<TAlarm*> alarms;
  if (!list_) return alarms;
  for (int i = 0; i < list_->Count(); ++i) {
    int index = bottomUp ? list_->Count() - 1 - i : i;
    if (list_->Selected(index)) alarms.push_back(RowAlarm(index));
  }
  return alarms;
}

bool TViewAlarmList::HasSelection() const { return list_ && list_->SelectedIndex() >= 0; }

// True means that the request was passed on, not that the channel acknowledged anything. The
// alarms go top to bottom here, but bottom to top in Unacknowledge.
bool TViewAlarmList::Acknowledge() {
  if (!pane_ || !HasSelection() || !Channel()) return false;
  Channel()->Acknowledge(SelectedAlarms(false));
  return true;
}

bool TViewAlarmList::Unacknowledge() {
  if (!pane_ || !HasSelection() || !Channel()) return false;
  Channel()->Unacknowledge(SelectedAlarms(true));
  return true;
}

// Looks up one alarm, the row at SelectedIndex(), even when several are selected.
bool TViewAlarmList::ViewOPI() {
  if (!pane_ || !HasSelection() || !Channel()) return false;
  return Channel()->ViewOPI(RowAlarm(list_->SelectedIndex()));
}

bool TViewAlarmList::ViewPOD() {
  if (!pane_ || !HasSelection() || !Channel()) return false;
  return Channel()->ViewPOD(RowAlarm(list_->SelectedIndex()));
}

void TViewAlarmList::TakeColumnWidths(const TViewAlarmList& other) {
  if (!list_ || !other.list_) return;
  for (int i = 0; i < list_->ColumnCount() && i < other.list_->ColumnCount(); ++i)
    list_->SetColumnWidth(i, other.list_->ColumnWidth(i));
}

// Null also throws, since dynamic_cast of null gives null.
void TViewAlarmList::TakeHeight(TControl* other) {
  if (!dynamic_cast<TListView*>(other)) throw Exception("Assertion failure");
  if (list_) list_->SetHeight(other->Height());
}

// Lets go of the alarm pointers held by the rows. The pane keeps its text.
void TViewAlarmList::DropRows() {
  if (list_) list_->Clear();
}
