// The alarm pages: a report list of one of the channel's alarm lists above
// a read-only pane with the selected alarm's text. The rows are drawn in
// the class colours, sorted by the clicked column, and acknowledged,
// unacknowledged or looked up from here.
#pragma once

#include <memory>
#include <vector>

#include "channel.h"
#include "comctrls.h"

class TSettings;

enum { ALARMLIST_ACTIVE = 0, ALARMLIST_ACKNOWLEDGED = 1, ALARMLIST_CEASED = 2, ALARMLIST_FULL = 3 };

class TViewAlarmList : public TView {
 public:
  // The page must hold one list view and one memo. settings: the
  // program's one object when null.
  TViewAlarmList(TTabSheet* page, int kind, TSettings* settings = nullptr);
  ~TViewAlarmList() override;  // stores the column widths

  void SetChannel(TChannel* channel) override;
  void Update(unsigned tag, int event) override;
  void ShowAlarmDetails();
  // < 0 when a sorts before b, by the sort column.
  int CompareAlarmRows(const TAlarm& a, const TAlarm& b) const;
  // Draws the row into the row bitmap and copies it to the target (when
  // given) at the rectangle.
  void DrawAlarmRow(HDC target, int index, const RECT& rect, bool selected);
  void ColumnClick(int column);

  bool Acknowledge();
  bool Unacknowledge();
  bool ViewOPI();
  bool ViewPOD();
  bool HasSelection() const;
  void TakeColumnWidths(const TViewAlarmList& other);
  void TakeHeight(TControl* other);
  void DropRows();

  int Kind() const { return kind_; }
  const AnsiString& PageName() const { return name_; }
  TTabSheet* Page() const { return page_; }
  TListView* ListView() const { return list_; }
  TMemo* Pane() const { return pane_; }
  int SortColumn() const { return sortColumn_; }
  bool Reverse() const { return reverse_; }
  TBitmap& RowBitmap() { return rowBitmap_; }
  TAlarm* RowAlarm(int index) const;

 private:
  void Rebuild(int event);
  TAlarmList* ChannelList() const;
  bool Connected() const;
  std::vector<TAlarm*> SelectedAlarms(bool bottomUp) const;
  AnsiString CategoryName(const TAlarm& alarm) const;
  AnsiString ClassName(const TAlarm& alarm) const;
  TTabSheet* page_;
  TListView* list_ = nullptr;
  TMemo* pane_ = nullptr;
  int sortColumn_ = 0;
  bool reverse_ = false;
  TBitmap rowBitmap_;
  int kind_;
  AnsiString name_ = "not initialized";
  TSettings* settings_;
};

class TViewActiveAlarmList : public TViewAlarmList {
 public:
  explicit TViewActiveAlarmList(TTabSheet* page, TSettings* settings = nullptr)
      : TViewAlarmList(page, ALARMLIST_ACTIVE, settings) {}
};
class TViewAcknowledgedAlarmList : public TViewAlarmList {
 public:
  explicit TViewAcknowledgedAlarmList(TTabSheet* page, TSettings* settings = nullptr)
      : TViewAlarmList(page, ALARMLIST_ACKNOWLEDGED, settings) {}
};
class TViewCeasedAlarmList : public TViewAlarmList {
 public:
  explicit TViewCeasedAlarmList(TTabSheet* page, TSettings* settings = nullptr)
      : TViewAlarmList(page, ALARMLIST_CEASED, settings) {}
};
class TViewFullAlarmList : public TViewAlarmList {
 public:
  explicit TViewFullAlarmList(TTabSheet* page, TSettings* settings = nullptr)
      : TViewAlarmList(page, ALARMLIST_FULL, settings) {}
};
