// The scheduler window and its list.
#include "scdwin.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "edithooks.h"
#include "msgdlg.h"
#include "printjob.h"
#include "pxutil.h"
#include "scheduler.h"

namespace {

const char* const kTitles[TScdWin::Columns] = {"Name",   "Status", "Type",  "Channel", "Start",
                                               "Stop",   "Repeat", "Every", "Logging", "File"};
const char* const kSamples[TScdWin::Columns] = {"XXXXXXXXXXXX",     "Cancelled", "Transmit",    "Channel XXXX",
                                                "12:00 1998/01/01", "12:00 1998/01/01", "Repeat", "immediately",
                                                "Enabled",          "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"};

int HasStop(const TScdItem& job) { return job.kind == ScdSleep || IsDoneState(job.state); }

// The order of two times: the later first.
int LaterFirst(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  int aFirst = TScheduler::IsNotLater(b, a), bFirst = TScheduler::IsNotLater(a, b);
  return aFirst && bFirst ? 0 : aFirst ? -1 : 1;
}

int Smaller(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------- list

TScdList::TScdList(TScdWin* win)
    : TPxListView(win, Id, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS), owner(win) {}

TScdList::~TScdList() {
  if (images) ImageList_Destroy(images);
}

TScdItem* TScdList::JobAt(int row) const {
  if (row < 0) return nullptr;
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  return GetItem(&item) ? (TScdItem*)item.lParam : nullptr;
}

int TScdList::RowOf(const TScdItem* job) const {
  LVFINDINFOA find = {};
  find.flags = LVFI_PARAM;
  find.lParam = (LPARAM)job;
  return FindItem(-1, &find);
}

int TScdList::Mouse(unsigned message, TPoint p, unsigned keys) {
  if (message == WM_RBUTTONUP) {
    SetFocus();
    int index = -1;
    TRect line;
    int top = GetTopIndex();
    if (GetItemCount() > 0 && GetItemRect(top, &line, LVIR_BOUNDS) && line.bottom > line.top && p.y >= line.top)
      index = top + (p.y - line.top) / (line.bottom - line.top);
    // A click below the last row focuses none.
    FocusItem(index < GetItemCount() ? index : -1);
    if (index >= GetItemCount()) SetItemState(FocusedRow(), 0, LVIS_FOCUSED | LVIS_SELECTED);
    owner->RunContextMenu(p);
    return 1;
  }
  return TPxListView::Mouse(message, p, keys);
}

int TScdList::Compare(long first, long second, int column) {
  const TScdItem* a = (const TScdItem*)first;
  const TScdItem* b = (const TScdItem*)second;
  if (!a || !b) return 0;
  int order = 0;
  switch (column) {
    case 0: order = CompareStringA(LOCALE_USER_DEFAULT, 0, a->name, -1, b->name, -1) - CSTR_EQUAL; break;
    case 1: order = Smaller(a->state, b->state); break;
    case 2: order = Smaller(a->kind, b->kind); break;
    case 3: order = Smaller(a->channel, b->channel); break;
    case 4: break;
    case 5:
      // A transmission that has not ended has no stop: it comes first.
      if (HasStop(*a) != HasStop(*b)) return HasStop(*a) ? 1 : -1;
      return LaterFirst(a->stop, b->stop);
    case 6: order = Smaller(a->forEver ? 1000 : a->runCount, b->forEver ? 1000 : b->runCount); break;
    case 7: order = Smaller(a->unit, b->unit); break;
    case 8: return a->logging && !b->logging ? 1 : !a->logging && b->logging ? -1 : 1;
    case 9: return lstrcmpiA(a->commandFile, b->commandFile);
  }
  return order ? order : LaterFirst(a->start, b->start);
}

// -------------------------------------------------------------- window

RECT ScdDefaultPlacement(const RECT& area) {
  RECT r;
  r.left = area.left + (area.right - area.left) / 4;
  r.top = area.top + (area.bottom - area.top) / 3 + 20;
  r.right = area.right;
  r.bottom = r.top + (area.bottom - r.top) / 2;
  return r;
}

TScdWin::TScdWin(TMdiFrame* owner, TScheduler& s, TScdUiHost& host)
    : TMdiWin(owner, ScdWinClass, "Scheduler"), scheduler(s), ui(host) {
  kind = KindScheduler;
  lstrcpynA(ownName, "Scheduler", sizeof ownName);
  wca.wc.hIcon = LoadIconA(wca.wc.hInstance, MAKEINTRESOURCEA(IconId));
}

TScdWin::~TScdWin() {
  if (scheduler.Rows() == this) scheduler.SetRows(nullptr);
  ui.WindowGone();
}

int TScdWin::Create() {
  if (hWnd) return 1;
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  const RECT& r = options.window;
  int stored = options.windowState != -1;
  if (stored && (options.windowState & 2)) wca.style |= WS_MAXIMIZE;
  if (stored && !(options.windowState & 2) && r.right > r.left && r.bottom > r.top) {
    wca.x = r.left;
    wca.y = r.top;
    wca.cx = r.right - r.left;
    wca.cy = r.bottom - r.top;
    if (ui.Starting() && (options.windowState & 1)) wca.style |= WS_MINIMIZE;
  } else if (HWND client = GetClient() ? GetClient()->Handle() : nullptr) {
    RECT area;
    GetClientRect(client, &area);
    RECT place = ScdDefaultPlacement(area);
    wca.x = place.left;
    wca.y = place.top;
    wca.cx = place.right - place.left;
    wca.cy = place.bottom - place.top;
  }
  wca.style |= WS_CLIPCHILDREN;
  if (!TMdiChild::Create()) return 0;
  if (!CreateView()) return 0;
  scheduler.SetRows(this);
  FocusChanged(2);
  Modified(0);
  return 1;
}

int TScdWin::CreateView() {
  list = new TScdList(this);
  RECT area = {0, 0, 100, 100};
  GetClientRect(hWnd, &area);
  list->wca.x = 0;
  list->wca.y = 0;
  list->wca.cx = area.right;
  list->wca.cy = area.bottom;
  if (!list->Create()) {
    delete list;
    list = nullptr;
    return 0;
  }
  list->images = ImageList_Create(16, 14, ILC_COLOR32 | ILC_MASK, 8, 0);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  for (int i = 0; i < 8; ++i) {
    HICON icon = (HICON)LoadImageA(instance, MAKEINTRESOURCEA(TScdList::FirstIcon + i), IMAGE_ICON, 16, 14, 0);
    ImageList_ReplaceIcon(list->images, -1, icon ? icon : LoadIconA(nullptr, IDI_APPLICATION));
    if (icon) DestroyIcon(icon);
  }
  list->SetImageList(list->images, LVSIL_SMALL);
  list->LinkIdentifiers(CmModify, CmAddJob, CmDelete, CmModify);
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  for (int c = 0; c < Columns; ++c) {
    int sample = list->GetStringWidth(kSamples[c]) + 16;
    int width = options.columnWidths[c] ? options.columnWidths[c] : sample;
    if (c == 8 && width > sample) width = sample;
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = c == 6 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = width;
    column.pszText = (char*)kTitles[c];
    column.iSubItem = c;
    list->InsertColumn(c, &column);
  }
  // Rows in list order, each at the top, then sorted.
  std::vector<TScdItem*> jobs;
  for (TScdItem* job = scheduler.First(); job; job = job->next) jobs.push_back(job);
  for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) InsertRow(*it);
  int column = options.sortColumn >= 0 && options.sortColumn < Columns ? options.sortColumn : 0;
  list->Sort(column);
  list->SetFocus();
  return 1;
}

unsigned LoadSchedulerOptionsFromWindow(SchedulerOptions& record, TMdiWin* window) {
  unsigned got = LoadSchedulerOptions(record);
  if (window && window->Handle()) {
    MdiPlacement place;
    window->GetPlacement(&place);
    record.window = place.rect;
    record.windowState = place.state;
  }
  return got;
}

int TScdWin::Destroy() {
  TEditHooks::Call(TEditHooks::WindowType, nullptr, 0, 0);
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  if (hWnd) {
    MdiPlacement place;
    GetPlacement(&place);
    options.window = place.rect;
    options.windowState = place.state;
    // A window closed minimised opens restored in the same run.
    if (!ui.Closing()) options.windowState &= ~1;
  }
  if (list && list->Handle()) {
    for (int c = 0; c < Columns; ++c) options.columnWidths[c] = list->GetColumnWidth(c);
    options.sortColumn = list->GetSortColumn();
  }
  SaveSchedulerOptions(options);
  if (scheduler.Rows() == this) scheduler.SetRows(nullptr);
  ui.StatusMessage(nullptr);
  scheduler.Host().ShowSelectedJob(nullptr);
  return TMdiChild::Destroy();
}

int TScdWin::IntoFocus(TWin* previous) {
  TMdiWin::IntoFocus(previous);
  FocusChanged(2);
  UpdateEditCommands(list && list->FocusedRow() >= 0 ? 1 : 0);
  if (list && list->Handle()) list->SetFocus();
  return 1;
}

int TScdWin::Sized(TRect& rect, unsigned type) {
  TMdiWin::Sized(rect, type);
  if (list && list->Handle() && type != SIZE_MINIMIZED) {
    RECT area;
    GetClientRect(hWnd, &area);
    MoveWindow(list->Handle(), 0, 0, area.right, area.bottom, TRUE);
  }
  return 0;
}

void TScdWin::FocusChanged(int type) {
  if (type == 2 || type == 4) {
    TEditHooks::Call(TEditHooks::WindowType, nullptr, 7, 0);
    EnableFrameCommand(CmdPaste, 0);
    return;
  }
  TMdiWin::FocusChanged(type);
}

// ---------------------------------------------------------------- rows

void TScdWin::CellText(const TScdItem& job, int column, char* out, int size) const {
  if (size > 0) out[0] = 0;
  switch (column) {
    case 0: lstrcpynA(out, job.name, size); break;
    case 1: lstrcpynA(out, ScdStateWord(job.state), size); break;
    case 2: lstrcpynA(out, ScdKindWord(job.kind), size); break;
    case 3: job.GetChannelText(out, size); break;
    case 4: {
      char text[2 * PX_PATHSIZE];
      ScdTimeText(text, job.start);
      lstrcpynA(out, text, size);
      break;
    }
    case 5:
      if (HasStop(job)) {
        char text[2 * PX_PATHSIZE];
        ScdTimeText(text, job.stop);
        lstrcpynA(out, text, size);
      }
      break;
    case 6:
      if (job.forEver) lstrcpynA(out, "for ever", size);
      else if (job.runCount) snprintf(out, size, "%d", job.runCount);
      break;
    case 7: job.GetIntervalText(out, size); break;
    case 8: lstrcpynA(out, job.logging ? "Enabled" : "-", size); break;
    case 9: lstrcpynA(out, job.commandFile, size); break;
  }
}

void TScdWin::InsertRow(TScdItem* job) {
  if (!list || !list->Handle()) return;
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = 0;
  item.pszText = job->name;
  item.iImage = job->state - 1;
  item.lParam = (LPARAM)job;
  int row = list->Insert(&item);
  for (int c = 1; c < Columns; ++c) list->SetItemText(row, c, LPSTR_TEXTCALLBACKA);
}

void TScdWin::RefreshRow(TScdItem* job) {
  int row = list && list->Handle() ? list->RowOf(job) : -1;
  if (row < 0) return;
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = row;
  item.pszText = job->name;
  item.iImage = job->state - 1;
  list->SetItem(&item);
  list->RedrawItems(row, row);
}

void TScdWin::DeleteRow(TScdItem* job) {
  int row = list && list->Handle() ? list->RowOf(job) : -1;
  if (row >= 0) list->Delete(row);
  if (list && list->selected == job) Select(nullptr);
}

void TScdWin::DeleteAllRows() {
  if (list && list->Handle()) list->Clear();
  Select(nullptr);
}

void TScdWin::Select(TScdItem* job) {
  if (list) list->selected = job;
  UpdateEditCommands(job ? 1 : 0);
  scheduler.Host().ShowSelectedJob(job);
}

int TScdWin::Notify(int id, NMHDR* hdr, long* result) {
  if (id != TScdList::Id || !hdr || !list) return TMdiWin::Notify(id, hdr, result);
  switch (hdr->code) {
    case LVN_GETDISPINFOA: {
      NMLVDISPINFOA* info = (NMLVDISPINFOA*)hdr;
      const TScdItem* job = (const TScdItem*)info->item.lParam;
      if (!job) job = list->JobAt(info->item.iItem);
      if (job && (info->item.mask & LVIF_TEXT) && info->item.pszText) {
        if (info->item.iSubItem == 9) {
          // The path shortened to the column's width.
          char path[PX_PATHSIZE];
          lstrcpynA(path, job->commandFile, sizeof path);
          HDC dc = GetDC(list->Handle());
          HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(list->Handle(), WM_GETFONT, 0, 0));
          RECT box = {0, 0, list->GetColumnWidth(9) - 12, 100};
          DrawTextA(dc, path, -1, &box, DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_CALCRECT);
          SelectObject(dc, old);
          ReleaseDC(list->Handle(), dc);
          lstrcpynA(info->item.pszText, path, info->item.cchTextMax);
        } else {
          CellText(*job, info->item.iSubItem, info->item.pszText, info->item.cchTextMax);
        }
      }
      return 1;
    }
    case LVN_COLUMNCLICK:
      list->ColumnClick((NMLISTVIEW*)hdr);
      return 1;
    case LVN_ITEMCHANGED: {
      NMLISTVIEW* change = (NMLISTVIEW*)hdr;
      if (!(change->uChanged & LVIF_STATE)) return 1;
      if (change->uNewState & LVIS_SELECTED) Select((TScdItem*)change->lParam);
      else if (change->uOldState & LVIS_SELECTED) Select(nullptr);
      return 1;
    }
  }
  return TMdiWin::Notify(id, hdr, result);
}

// ------------------------------------------------------------ commands

int TScdWin::NewFileJob(const char* file, int channel) {
  TScdItem* job = new TScdItem(ScdTransmit, ScdWaiting, file, channel, 0, "");
  TScheduler::AddInterval(job->start, 10, UnitMinute);
  job->nextStart = job->start;
  if (!RunJobSheet(scheduler, ui, job, 1)) {
    delete job;
    return 0;
  }
  scheduler.AddJob(job);
  if (list) list->FocusItem(0);
  return 1;
}

void TScdWin::NewSleep() {
  TScdItem* job = new TScdItem(ScdSleep, ScdWaiting, "", AllChannels, 0, "");
  TScheduler::AddInterval(job->start, 10, UnitMinute);
  TScheduler::AddInterval(job->stop, 11, UnitMinute);
  job->nextStart = job->start;
  job->nextStop = job->stop;
  if (!RunSleepDialog(scheduler, ui, job, 1)) {
    delete job;
    return;
  }
  scheduler.AddJob(job);
  if (list) list->FocusItem(0);
}

void TScdWin::EditJob(TScdItem* job) {
  TScdItem* done = job->kind == ScdTransmit ? RunJobSheet(scheduler, ui, job, 0)
                   : job->kind == ScdSleep  ? RunSleepDialog(scheduler, ui, job, 0)
                                            : nullptr;
  if (!done) return;
  if (job->HasRunsLeft()) RefreshRow(job);
  else scheduler.SetJobState(job, ScdFinished);
}

int TScdWin::Ask(const char* text) {
  return ShowMsgDlg("DELBUTDLG", FrameWnd(), 4015, "Scheduled items", 0, "%s", text) == IDYES;
}

void TScdWin::DeleteFocused() {
  TScdItem* job = list ? list->FocusedJob() : nullptr;
  if (!job || (job->kind == ScdTransmit && job->state == ScdActive)) return;
  if (!Ask("Do you want to delete the selected item?")) return;
  // The job may have gone while the question was open.
  if (!scheduler.Contains(job)) return;
  DeleteRow(job);
  scheduler.RemoveJob(job);
}

void TScdWin::DeleteAll() {
  if (scheduler.HasBusyJobs()) return;
  if (!Ask("Do you want to delete all items?")) return;
  scheduler.Clear();
  DeleteAllRows();
}

void TScdWin::SaveSchedule() {
  if (scheduler.HasBusyJobs()) return;
  char path[MAX_PATH] = "";
  if (ui.ChooseScheduleFile(0, path)) scheduler.WriteFile(path);
}

void TScdWin::LoadSchedule() {
  if (scheduler.HasBusyJobs()) return;
  char path[MAX_PATH] = "";
  if (ui.ChooseScheduleFile(1, path)) {
    if (!TScheduler::IsScheduleFile(path)) {
      char text[MAX_PATH + 64];
      snprintf(text, sizeof text, "Error: File\n\"%s\" is not a valid schedule", path);
      MessageBoxA(FrameWnd(), text, "Tellarc - Error", MB_OK | MB_ICONERROR);
      return;
    }
    DeleteAllRows();
    scheduler.Clear();
    scheduler.ReadFile(path);
  }
  scheduler.ApplyHistoryOptions();
}

void TScdWin::RunContextMenu(TPoint p) {
  if (!list) return;
  ui.StatusMessage(" ");
  TScdItem* job = list->FocusedJob();
  HMENU menu = CreatePopupMenu();
  if (job && job->state == ScdMissed) {
    AppendMenuA(menu, MF_STRING, CmSendNow, "&Send immediately");
    AppendMenuA(menu, MF_STRING, CmCancelJob, "&Cancel");
  } else {
    int busy = scheduler.HasBusyJobs();
    auto grey = [](int off) { return MF_STRING | (off ? MF_GRAYED : 0); };
    AppendMenuA(menu, grey(!job || job->state == ScdActive || job->state == ScdPending), CmModify,
                job && IsDoneState(job->state) ? "&View \t Enter" : "&Modify \t Enter");
    AppendMenuA(menu, MF_STRING, CmAddJob, "&Add job \t Ins");
    AppendMenuA(menu, MF_STRING, CmAddSleep, "Add s&leep");
    AppendMenuA(menu, grey(!job || (job->kind == ScdTransmit && job->state == ScdActive)), CmDelete,
                "&Delete \t Del");
    AppendMenuA(menu, grey(busy), CmDeleteAll, "Delete a&ll");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, grey(busy), CmLoad, "&Load schedule... \t Ctrl+O");
    AppendMenuA(menu, grey(busy), CmSaveSchedule, "&Save schedule... \t Ctrl+S");
    AppendMenuA(menu, grey(!job || job->kind == ScdSleep), CmOpenFile, "Open scheduled &file");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, CmPrefs, "&Options...");
    SetMenuDefaultItem(menu, 0, TRUE);
  }
  FillContextMenu(menu);
  POINT screen = p;
  ClientToScreen(list->Handle(), &screen);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, hWnd, nullptr);
  DestroyMenu(menu);
  ui.StatusMessage(nullptr);
}

int TScdWin::Command(int id, unsigned notifyCode) {
  TScdItem* job = list ? list->FocusedJob() : nullptr;
  switch (id) {
    case CmSave:
    case CmSaveSchedule: SaveSchedule(); return 1;
    // Ctrl+O of the frame loads a schedule here, as the menu says.
    case 52:
    case CmLoad: LoadSchedule(); return 1;
    case CmPrefs: ui.ShowPrefs(); return 1;
    case CmContextMenu: RunContextMenu(TPoint(100, 4)); return 1;
    case CmAddJob: NewFileJob(nullptr, ui.ActiveChannel()); return 1;
    case CmAddSleep: NewSleep(); return 1;
    case CmDelete: DeleteFocused(); return 1;
    case CmDeleteAll: DeleteAll(); return 1;
    case CmModify:
      if (job && job->state != ScdActive && job->state != ScdPending) EditJob(job);
      return 1;
    case CmOpenFile:
      if (job && job->kind != ScdSleep) ui.OpenCmdFile(job->commandFile, job->channel);
      return 1;
    case CmSendNow:
      if (job) scheduler.StartTransmission(job);
      return 1;
    case CmCancelJob:
      if (job) scheduler.SetJobState(job, ScdCancelled);
      return 1;
  }
  return TMdiWin::Command(id, notifyCode);
}

int TScdWin::EditCopy() {
  TScdItem* job = list ? list->FocusedJob() : nullptr;
  if (!job || !OpenClipboard(hWnd)) return 0;
  char text[3 * ScdNameSize];
  job->GetRowText(text, sizeof text);
  EmptyClipboard();
  size_t n = strlen(text) + 1;
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, n)) {
    memcpy(GlobalLock(memory), text, n);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
  }
  CloseClipboard();
  return 1;
}

int TScdWin::Print(TPrintJob* job, int) {
  if (!list || !job || list->GetItemCount() == 0) return 0;
  job->StartPage();
  for (int row = 0; row < list->GetItemCount(); ++row) {
    TScdItem* item = list->JobAt(row);
    if (!item) continue;
    char text[3 * ScdNameSize];
    item->GetRowText(text, sizeof text);
    if (!job->WriteLine(text, (int)strlen(text))) return job->GetErrorId();
  }
  return 0;
}
