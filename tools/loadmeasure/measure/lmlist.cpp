// The measurement list window.
#include "lmlist.h"

#include "lmdialogs.h"
#include "lmframe.h"
#include "lmtext.h"

namespace {

// Indexed by pane row, so the order must match the kDefined, kRunning and kStopped panes that
// CActFrm fills.
const char* const kCaptions[3] = {"Defined", "Initiated/Running", "Stopped/Completed"};
const char kNoTime[] = "    -    ";
const char kNoTimeFound[] = "   -";
// A 0 is a separator. OnCreateClient passes the length, 9, as a number of its own, so both must
// change together.
const UINT kToolBarIds[] = {ID_LIST_DELETE, 0, ID_LIST_DIAGRAM, ID_LIST_PARAMETERS, 0, ID_LIST_START,
                            ID_LIST_STOP,   0, ID_LIST_HELP};
// A column's position here is also its index in MeasurementRow::texts. Column 0 has no heading and
// carries the data mark.
const struct {
  const char* heading;
  int width;
} kColumns[6] = {{"", 25}, {"Program", 90}, {"Type", 95}, {"Start", 120}, {"Stop", 90}, {"File Name", 130}};

}  // namespace

// ------------------------------------------------------------ list control

CMeasurementListCtrl::~CMeasurementListCtrl() {
  // The control owns its row records. Rows taken out by DeleteRow were freed there and are no
  // longer in m_rows.
  for (int i = 0; i < m_rows.GetSize(); ++i) delete m_rows[i];
}

// Appends a row at the end of both m_rows and the control. The two are kept in step: item i of the
// control is m_rows[i], and every lookup by index relies on it.
void CMeasurementListCtrl::InsertRow(const char* name, const char* type, const char* start, const char* stop,
                                     const char* file) {
  auto* row = new MeasurementRow;
  // The first text is the image number, "0" until MarkRow turns it to "1".
  row->texts[0] = "0";
  row->texts[1] = name;
  row->texts[2] = type;
  row->texts[3] = start;
  row->texts[4] = stop;
  row->texts[5] = file;
  // The record goes in before the item, because the control may ask for the item's text as soon as
  // it exists, and OnGetDispInfo answers from m_rows.
  m_rows.Add(row);
  ++m_inserted;
  SetCallbackMask(GetCallbackMask() | LVIS_STATEIMAGEMASK);
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = GetItemCount();
  // The control keeps no text of its own. It sends LVN_GETDISPINFO to the pane, which passes it on
  // to OnGetDispInfo below.
  item.pszText = LPSTR_TEXTCALLBACKA;
  item.iImage = 0;
  item.lParam = (LPARAM)row;
  InsertItem(&item);
  Invalidate();
}

CString CMeasurementListCtrl::GetCellText(int index, int column) const {
  if (index < 0 || index >= m_rows.GetSize() || column < 0 || column > 5) return CString();
  return m_rows[index]->texts[column];
}

// An index outside the rows leaves the caller's strings as they were. The image text in column 0
// is not handed out.
void CMeasurementListCtrl::GetRowTexts(int index, CString& name, CString& type, CString& start, CString& stop,
                                       CString& file) const {
  if (index < 0 || index >= m_rows.GetSize()) return;
  const MeasurementRow& row = *m_rows[index];
  name = row.texts[1];
  type = row.texts[2];
  start = row.texts[3];
  stop = row.texts[4];
  file = row.texts[5];
}

void CMeasurementListCtrl::DeleteRow(int index) {
  if (index < 0 || index >= m_rows.GetSize()) return;
  MeasurementRow* row = m_rows[index];
  // Out of m_rows first, then out of the control, and freed last, so that no notification sent
  // during DeleteItem can reach a freed record.
  m_rows.RemoveAt(index);
  DeleteItem(index);
  delete row;
}

// Gives the row its data mark. The image is set in the control and repeated in the record, since
// OnGetDispInfo reads the image number from the record.
void CMeasurementListCtrl::MarkRow(int index) {
  if (index < 0 || index >= m_rows.GetSize()) return;
  LVITEMA item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  item.iImage = 1;
  SetItem(&item);
  m_rows[index]->texts[0] = "1";
  Invalidate();
}

void CMeasurementListCtrl::OnGetDispInfo(NMHDR* header, LRESULT* result) {
  NMLVDISPINFOA* info = (NMLVDISPINFOA*)header;
  LVITEMA& item = info->item;
  *result = 0;
  // A request for an item without a record is left unanswered.
  if (item.iItem < 0 || item.iItem >= m_rows.GetSize()) return;
  const MeasurementRow& row = *m_rows[item.iItem];
  if (item.iSubItem == 0 && (item.mask & LVIF_IMAGE)) item.iImage = atoi(row.texts[0]);
  if ((item.mask & LVIF_TEXT) && item.iSubItem >= 0 && item.iSubItem <= 5) {
    // The list control may still use a returned text while it asks for the next two, so three
    // buffers take turns. With a single buffer, neighbouring cells could show the same text.
    char* buffer = m_buffers[m_nextBuffer];
    m_nextBuffer = (m_nextBuffer + 1) % 3;
    // Copies at most the buffer size less one character and always ends the text, so long texts
    // are cut in the display only; the record keeps them whole.
    lstrcpynA(buffer, row.texts[item.iSubItem], sizeof m_buffers[0]);
    item.pszText = buffer;
  }
}

// ------------------------------------------------------------ pane

BEGIN_MESSAGE_MAP(COwnListView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND(ID_LIST_DELETE, OnDelete)
ON_COMMAND(ID_LIST_DIAGRAM, OnDiagram)
ON_COMMAND(ID_LIST_PARAMETERS, OnParameters)
ON_UPDATE_COMMAND_UI(ID_LIST_DELETE, OnUpdateDelete)
ON_UPDATE_COMMAND_UI(ID_LIST_DIAGRAM, OnUpdateDiagram)
ON_UPDATE_COMMAND_UI(ID_LIST_PARAMETERS, OnUpdateParameters)
ON_NOTIFY(LVN_GETDISPINFOA, IDC_LIST_CONTROL, OnGetDispInfo)
ON_NOTIFY(NM_DBLCLK, IDC_LIST_CONTROL, OnDoubleClick)
ON_NOTIFY(NM_SETFOCUS, IDC_LIST_CONTROL, OnListFocus)
END_MESSAGE_MAP()

int COwnListView::OnCreate(LPCREATESTRUCT create) {
  // Each failure returns -1, which makes the creation of the window fail. The caption is created
  // from m_title, so SetCaption has to come before the window.
  if (CView::OnCreate(create) == -1) return -1;
  RECT none = {0, 0, 0, 0};
  if (!m_caption.Create(m_title, WS_CHILD | WS_VISIBLE | SS_LEFT, none, this)) return -1;
  m_font = CreateFontA(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Arial");
  m_caption.SendMessage(WM_SETFONT, (WPARAM)m_font, FALSE);
  // Report mode, left-aligned, shown, the selection shown always. No sort
  // style: a sorted control refuses rows whose texts it asks for.
  if (!m_list.Create(WS_VISIBLE | LVS_REPORT | LVS_ALIGNLEFT | LVS_SHOWSELALWAYS, none, this, IDC_LIST_CONTROL))
    return -1;
  DWORD extended = m_list.GetExtendedStyle();
  extended |= LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_INFOTIP;
  extended &= ~(LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_REGIONAL);
  m_list.SetExtendedStyle(extended);
  return 0;
}

// The window goes first: its caption still uses the font, and its list control still reads the
// rows that m_list frees after this body.
COwnListView::~COwnListView() {
  if (m_hWnd) DestroyWindow();
  if (m_font) DeleteObject(m_font);
}

// To be run once per pane, after the list control exists; a second run would insert the six
// columns again.
void COwnListView::OnInitialUpdate() {
  // The bitmap is a strip of images 16 pixels wide with white as the transparent colour. Image 0
  // is the plain row and image 1 the marked one.
  if (m_images.Create(IDB_ROW_IMAGES, 16, 1, RGB(255, 255, 255))) m_list.SetImageList(&m_images, LVSIL_SMALL);
  for (int column = 0; column < 6; ++column)
    m_list.InsertColumn(column, kColumns[column].heading, LVCFMT_LEFT, kColumns[column].width);
}

void COwnListView::OnSize(UINT, int cx, int cy) {
  if (m_caption.m_hWnd) m_caption.MoveWindow(0, 0, cx, 18);
  // The caption keeps the top 18 pixels and the list gets the rest: a pane 100 high gives a list
  // of 82, and one of 10 gives 0 instead of a negative height.
  if (m_list.m_hWnd) m_list.MoveWindow(0, 18, cx, cy > 18 ? cy - 18 : 0);
}

void COwnListView::SetCaption(const char* caption) {
  m_title = caption;
  if (m_caption.m_hWnd) m_caption.SetWindowText(caption);
}

// The pane's place in the frame, found by comparing addresses. It is -1 without a frame, and
// FocusPane ignores that value.
int COwnListView::Row() const {
  for (int row = 0; m_frame && row < 3; ++row)
    if (m_frame->Pane(row) == this) return row;
  return -1;
}

void COwnListView::AddRow(const char* name, const char* type, const char* start, const char* stop,
                          const char* file) {
  m_list.InsertRow(name, type, start, stop, file);
}

void COwnListView::GetRow(int index, CString& name, CString& type, CString& start, CString& stop,
                          CString& file) const {
  m_list.GetRowTexts(index, name, type, start, stop, file);
}

// Compares the whole name, case included, and gives the first match or -1. The name is the only
// tie between a row and its measurement.
int COwnListView::FindRow(const char* name) const {
  for (int i = 0; i < m_list.GetRowCount(); ++i)
    if (strcmp(m_list.GetCellText(i, 1), name) == 0) return i;
  return -1;
}

void COwnListView::RemoveRow(const char* name) {
  int index = FindRow(name);
  if (index >= 0) m_list.DeleteRow(index);
}

void COwnListView::ClearRows() {
  while (m_list.GetRowCount() > 0) m_list.DeleteRow(0);
}

void COwnListView::MarkDataReceived(const char* name) {
  int index = FindRow(name);
  if (index >= 0) m_list.MarkRow(index);
}

// Gives copies of the names, not indices, so a caller can go on through them while its work
// removes rows and shifts the others.
std::vector<CString> COwnListView::SelectedNames() const {
  std::vector<CString> names;
  for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
    names.push_back(m_list.GetCellText(i, 1));
  return names;
}

// Looks the measurement up again by name, so a row whose measurement the handler no longer knows
// opens nothing. The same holds for a kind other than CP or SP load.
void COwnListView::ShowParameters(const char* name) {
  CMeasurementHandler* handler = m_frame ? m_frame->Handler() : nullptr;
  CMeasurement* measurement = handler ? handler->FindMeasurement(name) : nullptr;
  if (!measurement) return;
  if (measurement->GetKind() == MEASUREMENT_CP_LOAD)
    CCpParametersDlg(measurement).DoModal();
  else if (measurement->GetKind() == MEASUREMENT_SP_LOAD)
    CSpParametersDlg(measurement).DoModal();
}

void COwnListView::OnParameters() {
  for (const CString& name : SelectedNames()) ShowParameters(name);
}

void COwnListView::OnDelete() {
  CMeasurementHandler* handler = m_frame ? m_frame->Handler() : nullptr;
  if (!handler) return;
  // Anything left over in the queue would be deleted along with the selection, so it is emptied
  // first. DeleteQueued then works through what was queued here.
  handler->DeleteQueue().RemoveAll();
  for (const CString& name : SelectedNames())
    if (CMeasurement* measurement = handler->FindMeasurement(name)) handler->QueueDelete(measurement);
  handler->DeleteQueued();
}

// A diagram is found by the exact names it shows.
void COwnListView::OnDiagram() {
  CMeasurementHandler* handler = m_frame ? m_frame->Handler() : nullptr;
  if (!handler) return;
  IMeasurementDocuments& documents = handler->Documents();
  std::vector<CString> names = SelectedNames();
  for (const CString& name : names) {
    // One selected measurement that is already shown ends the whole command before any file is
    // fetched. Its diagram is raised only when it was the sole selection.
    if (!documents.IsShownAsDiagram(name)) continue;
    if (names.size() == 1) {
      AfxMessageBox(name + " is already shown as a diagram.\n", MB_OK);
      documents.BringDiagramToTop(name);
    } else {
      AfxMessageBox(name + " is already shown as a diagram.\nPlease close and then select view diagram again.", MB_OK);
    }
    return;
  }
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::vector<CMeasurement*> kept;
  for (const CString& name : names) {
    CMeasurement* measurement = handler->FindMeasurement(name);
    if (!measurement) continue;
    bool fetched = true;
    // The values of an off-line measurement come from its result file, so that file has to be
    // fetched before the diagram opens.
    if (measurement->IsOffline() == 1) {
      // Repeats until the fetch succeeds or the answer is not Yes. No and Cancel act alike: this
      // measurement is left out and the loop goes on with the next one.
      while (!(fetched = documents.OpenMeasurementLog(measurement) != 0))
        if (::MessageBoxA(m_frame->m_hWnd, "The filetransfer was not completed.\nRetry?", "RavixTool",
                          MB_YESNOCANCEL | MB_ICONWARNING) != IDYES)
          break;
    }
    if (fetched) kept.push_back(measurement);
  }
  if (!kept.empty()) {
    CString title;
    // Several measurements give a joined title, such as "M1 & M2" for M1 and M2. A single one uses
    // its own title instead.
    for (size_t i = 0; i < kept.size(); ++i) title += (i ? " & " : "") + kept[i]->GetName();
    if (kept.size() == 1) title = kept[0]->GetTitle();
    int number = m_frame->NextDiagramNumber();
    // The number is remembered only when the diagram's window opened.
    if (documents.OpenDiagram(number, kept, title)) m_diagrams.push_back(number);
  }
  SetCursor(previous);
}

void COwnListView::OnUpdateDelete(CCmdUI* ui) {
  int row = Row();
  // A running measurement cannot be deleted from its pane; it has to be stopped first. The command
  // is also off while the program is busy.
  ui->Enable(m_frame && !m_frame->IsBusy() && (row == CActFrm::kDefined || row == CActFrm::kStopped) &&
             HasRowsAndSelection());
}

void COwnListView::OnUpdateDiagram(CCmdUI* ui) {
  int row = Row();
  ui->Enable((row == CActFrm::kRunning || row == CActFrm::kStopped) && HasRowsAndSelection());
}

void COwnListView::OnUpdateParameters(CCmdUI* ui) {
  int row = Row();
  ui->Enable((row == CActFrm::kDefined || row == CActFrm::kRunning) && HasRowsAndSelection());
}

void COwnListView::OnGetDispInfo(NMHDR* header, LRESULT* result) { m_list.OnGetDispInfo(header, result); }

// Works in all three panes, also in the stopped one, where the parameters command itself is
// disabled.
void COwnListView::OnDoubleClick(NMHDR*, LRESULT* result) {
  for (const CString& name : SelectedNames()) ShowParameters(name);
  *result = 0;
}

void COwnListView::OnListFocus(NMHDR*, LRESULT* result) {
  if (m_frame) m_frame->FocusPane(Row());
  *result = 0;
}

// ------------------------------------------------------------ frame

BEGIN_MESSAGE_MAP(CActFrm, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_MESSAGE(WM_GETMINMAXINFO, OnGetMinMaxInfo)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
ON_COMMAND(ID_LIST_START, OnStart)
ON_COMMAND(ID_LIST_STOP, OnStop)
ON_COMMAND(ID_LIST_HELP, OnHelpList)
ON_COMMAND(ID_LIST_CLOSE, OnCloseList)
ON_UPDATE_COMMAND_UI(ID_LIST_START, OnUpdateStart)
ON_UPDATE_COMMAND_UI(ID_LIST_STOP, OnUpdateStop)
END_MESSAGE_MAP()

CActFrm::~CActFrm() {
  // Destroyed here, while the object is still a CActFrm, so that OnDestroy runs and saves the
  // position, and while the panes and the splitter still exist.
  if (m_hWnd) DestroyWindow();
}

BOOL CActFrm::CreateFrame() {
  if (!LoadFrame(IDR_MEASUREMENT_LIST, WS_OVERLAPPEDWINDOW)) return FALSE;
  SetWindowText("Measurement list");
  InitialUpdateFrame(nullptr, FALSE);
  return TRUE;
}

// At the saved rectangle before the panes are sized from it.
int CActFrm::OnCreate(LPCREATESTRUCT create) {
  CWinApp* app = AfxGetApp();
  // The same values as the profile defaults below, so without an application object the window
  // also opens 500 wide and 360 high.
  RECT rect = {100, 100, 600, 460};
  if (app) {
    rect.left = (int)app->GetProfileInt("Appearance", "Al", 100);
    rect.top = (int)app->GetProfileInt("Appearance", "At", 100);
    rect.right = (int)app->GetProfileInt("Appearance", "Ar", 600);
    rect.bottom = (int)app->GetProfileInt("Appearance", "Ab", 460);
  }
  MoveWindow(rect);
  return CFrameWnd::OnCreate(create);
}

// The panes are the frame's own, whatever view kind the context names;
// they show the context's document.
BOOL CActFrm::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  RECT client;
  GetClientRect(&client);
  // Each pane starts with 5/18 of the client height: 360 pixels give 100 per pane.
  int height = (client.bottom - client.top) * 5 / 18, width = client.right - client.left;
  if (!m_splitter.CreateStatic(this, 3, 1, WS_CHILD | WS_VISIBLE)) return FALSE;
  for (int row = 0; row < 3; ++row) {
    // Frame and caption are set before CreateView, because the pane's OnCreate builds its caption
    // window from the title.
    m_views[row].SetFrame(this);
    m_views[row].SetCaption(kCaptions[row]);
    if (!m_splitter.CreateView(row, 0, &m_views[row], SIZE{width, height})) return FALSE;
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(&m_views[row]);
  }
  CWinApp* app = AfxGetApp();
  DWORD tips = app && app->GetProfileInt("PR", "ToolbTT", 1) ? TBSTYLE_TOOLTIPS : 0;
  if (!m_toolBar.CreateEx(this, WS_CHILD | WS_VISIBLE | CCS_TOP | tips) || !m_toolBar.LoadToolBar(IDR_LIST_TOOLBAR) ||
      !m_toolBar.SetButtons(kToolBarIds, 9))
    return FALSE;
  SetActiveView(&m_views[kDefined]);
  RecalcLayout();
  // The window stays hidden after creation; Activate shows it.
  ShowWindow(SW_HIDE);
  return TRUE;
}

void CActFrm::InitialUpdateFrame(CDocument*, BOOL visible) {
  for (COwnListView& view : m_views) view.OnInitialUpdate();
  if (visible) ShowWindow(SW_SHOW);
}

void CActFrm::RecalcLayout() {
  // Layout can be asked for before the splitter exists, and there is nothing to place then.
  if (!m_splitter.m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  int top = 0;
  if (m_toolBar.m_hWnd) {
    // The toolbar adjusts to the frame's width first, as its height is needed to place the
    // splitter. With a client height of 300 and a toolbar of 28, the panes share 272.
    m_toolBar.SendMessage(TB_AUTOSIZE);
    top = m_toolBar.Height();
  }
  m_splitter.MoveWindow(0, top, client.right, client.bottom > top ? client.bottom - top : 0);
}

BOOL CActFrm::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CToolBar::OnToolTipText((NMHDR*)lParam)) {
    *result = 0;
    return TRUE;
  }
  return CFrameWnd::OnNotify(wParam, lParam, result);
}

LRESULT CActFrm::OnIdleUpdate(WPARAM wParam, LPARAM lParam) {
  CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  UpdateToolBar();
  return 0;
}

void CActFrm::OnDestroy() {
  WINDOWPLACEMENT placement = {sizeof placement};
  CWinApp* app = AfxGetApp();
  // A minimised or maximised window has no rectangle worth restoring, so the one saved before
  // stays in the profile.
  if (app && !IsIconic(m_hWnd) && !IsZoomed(m_hWnd)) {
    RECT rect;
    GetWindowRect(&rect);
    app->WriteProfileInt("Appearance", "Al", rect.left);
    app->WriteProfileInt("Appearance", "At", rect.top);
    app->WriteProfileInt("Appearance", "Ar", rect.right);
    app->WriteProfileInt("Appearance", "Ab", rect.bottom);
  }
  (void)placement;
  CFrameWnd::OnDestroy();
}

void CActFrm::OnClose() { OnCloseList(); }

// Closing only hides the window. The rows stay and keep following the measurements, and the shared
// flag tells the owner that the list is not shown.
void CActFrm::OnCloseList() {
  ShowWindow(SW_HIDE);
  if (m_shown) *m_shown = 0;
}

LRESULT CActFrm::OnGetMinMaxInfo(WPARAM, LPARAM info) {
  MINMAXINFO* limits = (MINMAXINFO*)info;
  // Limits how wide the window can be dragged; the columns together take 550 pixels. The height
  // keeps the system's limit.
  limits->ptMaxTrackSize.x = 570;
  return 0;
}

// A flag given to the frame takes precedence over the application's own. Only the value 1 counts
// as busy, and without either source the answer is 0.
int CActFrm::IsBusy() const {
  if (m_busy) return *m_busy == 1;
  CRavixtApp* app = CRavixtApp::Instance();
  return app && app->m_busy == 1;
}

// Remembers the pane for the Start and Stop buttons, which are enabled only when their own pane
// was the last one focused.
void CActFrm::FocusPane(int row) {
  if (row < 0 || row > 2) return;
  m_focused = row;
  SetActiveView(&m_views[row]);
}

void CActFrm::Activate() {
  // A window already visible keeps its present state; a hidden one comes back at its normal size
  // and position.
  ShowWindow(IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL);
  if (m_shown) *m_shown = 1;
}

void CActFrm::ShowList(BOOL show) {
  if (show)
    Activate();
  else
    OnCloseList();
}

CString CActFrm::TypeText(CMeasurement* measurement) const {
  CString text;
  measurement->GetTypeText(text);
  return text;
}

CString CActFrm::FileText(CMeasurement* measurement) {
  CString file = measurement->GetResultFile();
  // Lowers the case of a copy, for display only.
  file.MakeLower();
  return file;
}

// Without a set start time both time columns show dashes. Otherwise the stop is the start plus the
// run time in minutes: 10:00 with 90 gives 11:30.
void CActFrm::AddDefined(CMeasurement* m) {
  CString start = kNoTime, stop = kNoTime;
  if (m->HasStartTime() == 1) {
    CTime at(m->GetStartTime());
    start = TimeText(at);
    stop = TimeText(at + CTimeSpan(0, 0, m->GetRunTime(), 0));
  }
  m_views[kDefined].AddRow(m->GetName(), TypeText(m), start, stop, FileText(m));
  FocusPane(kDefined);
  CMeasurementListCtrl& list = m_views[kDefined].List();
  // Index -1 applies the change to all rows, which clears the earlier selection.
  list.SetItemState(-1, 0, LVIS_SELECTED);
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Activate();
}

void CActFrm::MoveToRunning(CMeasurement* m) {
  int index = m_views[kDefined].FindRow(m->GetName());
  CString name, type, start, stop, file;
  if (index >= 0) {
    // The texts are copied before the row is removed below. A measurement with no row in the
    // defined pane still gets a running row, built from its own data.
    m_views[kDefined].GetRow(index, name, type, start, stop, file);
  } else {
    name = m->GetName();
    type = TypeText(m);
    file = FileText(m);
  }
  // Without a set start time the measurement counts as started now, and the planned stop is
  // reckoned from this moment.
  CTime at = m->HasStartTime() == 1 ? CTime(m->GetStartTime()) : CTime::GetCurrentTime();
  m_views[kRunning].AddRow(name, type, TimeText(at), TimeText(at + CTimeSpan(0, 0, m->GetRunTime(), 0)), file);
  m_views[kDefined].RemoveRow(m->GetName());
  Activate();
}

// A measurement without a running row is ignored. The planned stop gives way to the present time,
// and the new row begins without the data mark.
void CActFrm::MoveToStopped(CMeasurement* m) {
  int index = m_views[kRunning].FindRow(m->GetName());
  if (index < 0) return;
  CString name, type, start, stop, file;
  m_views[kRunning].GetRow(index, name, type, start, stop, file);
  m_views[kStopped].AddRow(name, type, start, TimeText(CTime::GetCurrentTime()), file);
  m_views[kRunning].RemoveRow(m->GetName());
  Activate();
}

// Needs a measurement with a valid start time, as it is not checked here. Unlike the moves between
// panes, this does not bring the window up.
void CActFrm::AddRunning(CMeasurement* m) {
  CTime at(m->GetStartTime());
  m_views[kRunning].AddRow(m->GetName(), TypeText(m), TimeText(at),
                           TimeText(at + CTimeSpan(0, 0, m->GetRunTime(), 0)), FileText(m));
}

void CActFrm::AddStopped(CMeasurement* m) {
  m_views[kStopped].AddRow(m->GetName(), TypeText(m), kNoTimeFound, kNoTimeFound, FileText(m));
}

void CActFrm::RemoveMeasurement(CMeasurement* m) {
  // Only the first pane that holds the name loses its row, with the stopped pane searched first.
  for (int row : {kStopped, kDefined, kRunning})
    if (m_views[row].FindRow(m->GetName()) >= 0) {
      m_views[row].RemoveRow(m->GetName());
      break;
    }
  Activate();
}

void CActFrm::ClearAll() {
  for (int row : {kStopped, kDefined, kRunning}) m_views[row].ClearRows();
}

void CActFrm::MarkDataReceived(CMeasurement* m) { m_views[kRunning].MarkDataReceived(m->GetName()); }

// A start at a given time must not lie in a minute already past.
void CActFrm::OnStart() {
  if (!m_handler) return;
  m_handler->StartQueue().RemoveAll();
  CTime now = CTime::GetCurrentTime();
  // Cuts the present time to its full minute: at 10:15:42 it is 10:15:00, so a start at 10:15 is
  // still accepted and one at 10:14 is refused.
  __time64_t thisMinute = now.GetTime() - now.GetSecond();
  for (const CString& name : m_views[kDefined].SelectedNames()) {
    CMeasurement* m = m_handler->FindMeasurement(name);
    if (!m) continue;
    if (m->HasStartTime() == 1 && m->GetStartTime() < thisMinute) {
      CString text = "The start time " + CTime(m->GetStartTime()).Format("%Y-%m-%d") + " for the measurement " + name +
                     "is not valid";
      ::MessageBoxA(m_hWnd, text, "Ravix Tool - Message", MB_OK | MB_ICONINFORMATION);
      // A refused measurement stays defined, and the others selected are still started.
      continue;
    }
    m_handler->QueueStart(m);
  }
  m_handler->StartQueued();
}

void CActFrm::OnStop() {
  // The selection is read only after the operator has confirmed, so it is the one standing at that
  // moment.
  if (CStopSelectedDlg(this).DoModal() != IDOK) return;
  if (!m_handler || !m_views[kRunning].List().GetSelectedCount()) return;
  m_handler->StopQueue().RemoveAll();
  for (const CString& name : m_views[kRunning].SelectedNames())
    if (CMeasurement* m = m_handler->FindMeasurement(name)) m_handler->QueueStop(m);
  m_handler->StopQueued();
}

void CActFrm::OnHelpList() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(IDH_MEASUREMENT_LIST, HELP_CONTEXT);
}

void CActFrm::OnUpdateStart(CCmdUI* ui) {
  ui->Enable(!IsBusy() && m_focused == kDefined && m_views[kDefined].HasRowsAndSelection());
}

void CActFrm::OnUpdateStop(CCmdUI* ui) {
  ui->Enable(!IsBusy() && m_focused == kRunning && m_views[kRunning].HasRowsAndSelection());
}

// Lists the names in pane order: defined, running, stopped. A pane whose list has no window yet is
// skipped.
std::vector<CString> CActFrm::MeasurementNames() {
  std::vector<CString> names;
  for (COwnListView& view : m_views) {
    if (!view.List().m_hWnd) continue;
    for (int i = 0; i < view.List().GetItemCount(); ++i) {
      CString name, type, start, stop, file;
      view.GetRow(i, name, type, start, stop, file);
      names.push_back(name);
    }
  }
  return names;
}

// The view class is there because the template asks for one; the frame puts in its own three panes
// in OnCreateClient.
CSingleDocTemplate* NewMeasurementListTemplate() {
  return new CSingleDocTemplate(IDR_MEASUREMENT_LIST, WfNew<CRavixtDoc, CDocument>, WfNew<CActFrm, CFrameWnd>,
                                WfNew<CActGridView, CView>);
}

CActFrm* CreateMeasurementList(CSingleDocTemplate& listTemplate, CWnd* owner, CDocument*& document) {
  document = listTemplate.CreateNewDocument();
  CActFrm* frame = dynamic_cast<CActFrm*>(listTemplate.CreateNewFrame(document, owner, CActFrm::kFrameStyle));
  // The document was created for this frame, so without a frame it is deleted and the caller's
  // pointer cleared: the caller gets both or neither.
  if (!frame) {
    delete document;
    document = nullptr;
    return nullptr;
  }
  // FALSE keeps the finished window hidden until something activates it.
  listTemplate.InitialUpdateFrame(frame, document, FALSE);
  frame->SetWindowText("RavixTool - Measurement list");
  return frame;
}
