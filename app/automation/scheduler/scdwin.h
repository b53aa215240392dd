// The scheduler window: every job of the scheduler as a row of a report
// list, from which jobs are added, modified, deleted, sent or cancelled,
// schedules loaded and saved, rows copied and printed.
#pragma once

#include "docwin.h"
#include "pxlview.h"
#include "scdhost.h"
#include "scdprop.h"

class TScheduler;
class TScdWin;

// Where the window goes without a stored placement: within the MDI
// client's area, from a quarter of its width and a third of its height
// (and 20 more) on, to its right edge and half the height below.
RECT ScdDefaultPlacement(const RECT& client);

class TScdList : public TPxListView {
 public:
  enum { Id = 235, FirstIcon = 20736 };
  explicit TScdList(TScdWin* owner);
  ~TScdList() override;
  int Closed() override { return 0; }
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Compare(long first, long second, int column) override;

  TScdItem* JobAt(int row) const;
  int RowOf(const TScdItem* job) const;
  int FocusedRow() const { return GetNextItem(-1, LVNI_FOCUSED); }
  TScdItem* FocusedJob() const { return JobAt(FocusedRow()); }

  HIMAGELIST images = nullptr;
  TScdWin* owner;
  TScdItem* selected = nullptr;
};

// The scheduler window's class, by which the frame knows it under a drop.
const char ScdWinClass[] = "QvScheduleWin";

class TScdWin : public TMdiWin, public TScdRows {
 public:
  enum { Columns = 10, HelpContext = 4071, IconId = 19 };
  enum {
    CmSave = 53, CmPrefs = 358, CmContextMenu = 432, CmAddJob = 1398, CmAddSleep = 1399, CmDelete = 1400,
    CmDeleteAll = 1401, CmModify = 1402, CmLoad = 1403, CmSaveSchedule = 1404, CmOpenFile = 1405, CmSendNow = 1406,
    CmCancelJob = 1407
  };

  TScdWin(TMdiFrame* frame, TScheduler& scheduler, TScdUiHost& ui);
  ~TScdWin() override;

  int Create() override;
  using TWin::Create;
  int Destroy() override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override { return 0; }
  int Sized(TRect& rect, unsigned type) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  char* FileName() override { return ownName; }
  void FileName(const char*) override {}
  int EditCopy() override;
  int CreateView() override;
  void FocusChanged(int type) override;
  void EnterDialog(int) override {}
  int CanFind() override { return 0; }
  int Print(TPrintJob* job, int selectionOnly = 0) override;

  // ---- the rows, kept in step by the scheduler
  void InsertRow(TScdItem* job) override;
  void RefreshRow(TScdItem* job) override;
  void DeleteRow(TScdItem* job) override;
  void DeleteAllRows() override;
  TScdItem* SelectedJob() override { return list ? list->selected : nullptr; }

  // A new transmission job of the file on the channel, through its sheet;
  // 1 when it was added.
  int NewFileJob(const char* file, int channel);
  void EditJob(TScdItem* job);
  // p in the list's client coordinates.
  void RunContextMenu(TPoint p);
  void LoadSchedule();
  void SaveSchedule();

  // A cell of the list as the row's job shows it.
  void CellText(const TScdItem& job, int column, char* out, int size) const;
  TScdList* List() const { return list; }
  TScheduler& Scheduler() const { return scheduler; }

 private:
  void NewSleep();
  void DeleteFocused();
  void DeleteAll();
  int Ask(const char* text);
  void Select(TScdItem* job);

  TScheduler& scheduler;
  TScdUiHost& ui;
  TScdList* list = nullptr;
  char ownName[16];
};

struct SchedulerOptions;
// The stored record, and with a window its placement (rectangle and state)
// as the window has it now, for a desktop saved while the window is open.
unsigned LoadSchedulerOptionsFromWindow(SchedulerOptions& record, TMdiWin* window);
