// The file-analysis result view.
#include "lmresultview.h"

#include <windowsx.h>

#include "lmsettings.h"
#include "lmtext.h"

namespace {

// Shows an analysis as a tree with columns, files at the top level and their subfiles below them.
// OnInitialUpdate creates all columns once, applies the minimal layout and adds the document's
// rows through AddRow. The view commands only change column widths afterwards: a hidden column has
// width 0, so column numbers and cell texts stay valid in each layout. OnDraw fits the control to
// its frame, and saving is passed on to the document.
struct TColumn {
  const char* title;
  int alignment;  // 0 left, 2 centre, as the tree-list takes them
  int width;
};
// The positions are the column constants of the view, used as indices by the width functions and
// AddRow, and they match the field order of the log. A new column needs its place in all of them.
const TColumn kResultColumns[CTreeListViewM::kColumns] = {
    {"Name", 0, 120},     {"Subf.", 2, 40},      {"Expand", 2, 60},     {"Transf.", 2, 60},
    {"Volume", 0, 120},   {"Node", 2, 60},       {"IO", 2, 60},         {"FClass", 2, 60},
    {"RLength", 2, 60},   {"Blk", 2, 60},        {"Size", 2, 60},       {"Exp", 2, 60},
    {"Infinte", 2, 60},   {"FPU", 2, 60},        {"ActiveSub", 2, 60},  {"NextSub", 2, 60},
    {"MaxSize", 2, 60},   {"MaxTime", 2, 60},    {"Dest", 2, 60},       {"Remove", 2, 60},
    {"Start Time", 2, 60}, {"Stop Time", 2, 60}, {"Fail Time", 2, 60},
};

// The number at the start of a text, up to its first "/"; 0 when it is
// not one.
int LeadingNumber(const CString& text) {
  CString head(text);
  int slash = head.Find('/');
  // "12/30" is cut to "12" and gives 12; a text without a slash is converted whole.
  if (slash >= 0) head = head.Left(slash);
  int value = 0;
  return TextToInt(head, value) ? value : 0;
}

CString Number(int value) {
  CString text;
  IntToText(value, text, FALSE);
  return text;
}

// An empty text shows, and is kept, as "-".
const CString& Dashed(CString& text) {
  // The dash is written into the record itself, so a log saved after the rows were shown contains
  // it too.
  if (text.IsEmpty()) text = "-";
  return text;
}

}  // namespace

void MinimalResultWidths(int widths[CTreeListViewM::kColumns]) {
  // Everything is cleared first, so only the eight columns named below stay visible, 580 units
  // wide in total.
  for (int c = 0; c < CTreeListViewM::kColumns; ++c) widths[c] = 0;
  for (int c : {CTreeListViewM::kName, CTreeListViewM::kSubfiles, CTreeListViewM::kExpand, CTreeListViewM::kTransfer,
                CTreeListViewM::kVolume, CTreeListViewM::kFileClass, CTreeListViewM::kInfinite, CTreeListViewM::kFpu})
    widths[c] = kResultColumns[c].width;
}

void AllResultWidths(int widths[CTreeListViewM::kColumns]) {
  for (int c = 0; c < CTreeListViewM::kColumns; ++c) widths[c] = kResultColumns[c].width;
  // These two columns are left to the minimal layout; the others add up to 1360.
  widths[CTreeListViewM::kInfinite] = widths[CTreeListViewM::kFpu] = 0;
}

void SpecificResultWidths(int widths[CTreeListViewM::kColumns]) {
  TSettingsHold settings;
  // The switches stand in column order. The name is always shown, and the two zeros are the
  // Infinite and FPU columns.
  const int shown[CTreeListViewM::kColumns] = {
      1,
      settings->GetShowSubFiles(),
      settings->GetShowExpand(),
      settings->GetAutoTransferTime(),
      settings->GetShowVolumes(),
      settings->GetShowNode(),
      settings->GetShowIo(),
      settings->GetShowFClass(),
      settings->GetShowRlength(),
      settings->GetShowBlock(),
      settings->GetShowSize(),
      settings->GetShowExp(),
      0,
      0,
      settings->GetShowActiveSub(),
      settings->GetShowNextSub(),
      settings->GetShowMaxSize(),
      settings->GetShowMaxTime(),
      settings->GetShowDest(),
      settings->GetShowRemove(),
      settings->GetShowStartTime(),
      settings->GetShowStopTime(),
      settings->GetShowFailTime(),
  };
  for (int c = 0; c < CTreeListViewM::kColumns; ++c) widths[c] = shown[c] ? kResultColumns[c].width : 0;
}

BEGIN_MESSAGE_MAP(CTreeListViewM, CFormView)
ON_COMMAND(ID_VIEW_ALL, OnViewAll)
ON_COMMAND(ID_VIEW_MINIMAL, OnViewMinimal)
ON_COMMAND(ID_VIEW_SPECIFIC, OnViewSpecific)
ON_COMMAND(ID_ANALYSIS_SAVE_AS, OnSaveAs)
ON_UPDATE_COMMAND_UI(ID_VIEW_ALL, OnUpdateViewAll)
ON_UPDATE_COMMAND_UI(ID_VIEW_MINIMAL, OnUpdateViewMinimal)
ON_UPDATE_COMMAND_UI(ID_VIEW_SPECIFIC, OnUpdateViewSpecific)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
ON_MESSAGE(WM_SIZE, OnSize)
END_MESSAGE_MAP()

CTreeListViewM::CTreeListViewM() : CFormView(IDD_TREELIST_VIEW) {}

// The result interface is a separate base of the document, so only a dynamic cast can reach it; it
// gives null without a document or with one that holds no analysis.
IAnalysisResult* CTreeListViewM::Result() { return dynamic_cast<IAnalysisResult*>(GetDocument()); }

BOOL CTreeListViewM::IsSaved() {
  IAnalysisResult* result = Result();
  // Without a result there is nothing to save, which counts as saved.
  return result ? result->IsSaved() : TRUE;
}

void CTreeListViewM::OnInitialUpdate() {
  // A second pass would add the columns and rows again. If the control cannot be attached, the
  // flag stays unset and a later call can try again.
  if (m_initialised || !m_treeList.Attach(IDC_TREELIST, this)) return;
  CTreeListTree& tree = m_treeList.Tree();
  // The colour given is the one drawn as transparent. If the bitmap does not load, the tree simply
  // has no pictures.
  if (m_rowImages.Create(IDB_RESULT_ROWS, 16, 1, RGB(0xC0, 0xFF, 0xC0))) tree.SetImageList(&m_rowImages, TVSIL_NORMAL);
  for (int c = 0; c < kColumns; ++c)
    tree.InsertColumn(c, kResultColumns[c].title, kResultColumns[c].alignment, kResultColumns[c].width);
  int widths[kColumns];
  MinimalResultWidths(widths);
  ApplyWidths(widths);
  if (IAnalysisResult* result = Result()) {
    for (CFileRow* row : result->ResultRows()) {
      // The file must be added before its subfiles, because AddRow hangs them under the last file
      // it inserted.
      AddRow(0, *row->m_record);
      if (row->m_hasSubfiles)
        for (CFileRecord* subfile : row->m_subfiles) AddRow(1, *subfile);
    }
  }
  CFormView::OnInitialUpdate();
  m_initialised = 1;
}

HTREEITEM CTreeListViewM::AddRow(int level, CFileRecord& record) {
  CTreeListTree& tree = m_treeList.Tree();
  if (!tree.m_hWnd) return nullptr;
  bool file = level == 0;
  HTREEITEM item;
  if (file) {
    // Image 2 marks a composite file, 0 any other file and 1 a subfile.
    int image = record.m_fileClass == "CMP" ? 2 : 0;
    item = m_lastTop = tree.InsertItem(record.m_name, image, image);
  } else {
    // A subfile that comes before any file goes to the top level.
    item = tree.InsertItem(record.m_name, 1, 1, m_lastTop ? m_lastTop : TVI_ROOT);
  }
  // A record that failed to parse or to be exchanged shows its name only, with no values and no
  // colours.
  if (!item || record.m_parseError == 1 || record.m_exchangeError == 1) return item;

  CString texts[kColumns];
  // For a subfile these three cells stay empty, as in the log.
  if (file) {
    texts[kSubfiles] = record.m_subfileCount ? Number(record.m_subfileCount) : CString("-");
    texts[kInfinite] = record.m_infinite == 1 ? "Yes" : "No";
    texts[kFpu] = record.m_fpu == 1 ? "Yes" : "No";
  }
  // The file's own attributes show "-" for a file, the subfile's times for
  // a subfile.
  auto shown = [](CString& text, bool dashed) { return dashed ? Dashed(text) : text; };
  texts[kActiveSub] = shown(record.m_activeSub, file);
  texts[kNextSub] = shown(record.m_nextSub, file);
  texts[kMaxSize] = shown(record.m_maxSize, file);
  texts[kMaxTime] = shown(record.m_maxTime, file);
  texts[kDest] = shown(record.m_destText, file);
  texts[kRemove] = shown(record.m_remove, file);
  texts[kStartTime] = shown(record.m_startTime, !file);
  texts[kStopTime] = shown(record.m_stopTime, !file);
  texts[kFailTime] = shown(record.m_failTime, !file);
  texts[kExpand] = record.m_expand;
  // Dashed at both levels, unlike the fields above, where it depends on the kind of row.
  texts[kTransfer] = Dashed(record.m_transfer);
  texts[kVolume] = record.m_volume;
  texts[kNode] = record.m_node;
  texts[kIo] = record.m_io;
  texts[kFileClass] = record.m_fileClass;
  texts[kRecordLength] = Number(record.m_recordLength);
  texts[kBlock] = Number(record.m_block);
  texts[kSize] = Number(record.m_size);
  texts[kExp] = Number(record.m_expansion);
  // Column 0 already has the name from InsertItem.
  for (int c = 1; c < kColumns; ++c) tree.SetItemText(item, c, texts[c]);

  TSettingsHold settings;
  int expansion = LeadingNumber(record.m_expand);
  // Threshold A is tested first, so it has to be the higher one for light red to appear. With A at
  // 50 and B at 20, 60 is red, 30 is light red and 20 stays plain, since a value equal to the
  // threshold does not count.
  if (expansion > settings->GetThresholdA()) {
    tree.SetItemBold(item, kExpand, TRUE, FALSE);
    tree.SetItemColor(item, kExpand, kRed);
  } else if (expansion > settings->GetThresholdB()) {
    tree.SetItemBold(item, kExpand, TRUE, FALSE);
    tree.SetItemColor(item, kExpand, kLightRed);
  }
  if (LeadingNumber(record.m_transfer) > settings->GetTransferTimeLimit()) {
    tree.SetItemBold(item, kTransfer, TRUE, FALSE);
    tree.SetItemColor(item, kTransfer, kRed);
  }
  return item;
}

void CTreeListViewM::ApplyWidths(const int* widths) {
  // Before the control is attached there is no tree window to set widths on.
  if (!m_treeList.Tree().m_hWnd) return;
  for (int c = 0; c < kColumns; ++c) m_treeList.SetColumnWidth(c, widths[c]);
  m_treeList.Tree().Invalidate();
}

void CTreeListViewM::SetLayout(int minimal, int all, int specific) {
  m_minimal = minimal;
  m_all = all;
  m_specific = specific;
  int widths[kColumns];
  // All wins over specific, and minimal is what remains when neither is set; the handlers below
  // each set exactly one flag.
  if (all)
    AllResultWidths(widths);
  else if (specific)
    SpecificResultWidths(widths);
  else
    MinimalResultWidths(widths);
  ApplyWidths(widths);
}

void CTreeListViewM::OnViewAll() { SetLayout(0, 1, 0); }
void CTreeListViewM::OnViewMinimal() { SetLayout(1, 0, 0); }
// The switches are read each time: the settings may have changed.
void CTreeListViewM::OnViewSpecific() { SetLayout(0, 0, 1); }

void CTreeListViewM::OnSaveAs() {
  if (IAnalysisResult* result = Result()) result->SaveAnalysisLog();
}

// The control fills the frame's client area, the header over the tree's
// top; a resize shows at the next drawing.
void CTreeListViewM::OnDraw(HDC) {
  HWND frame = ::GetParent(m_hWnd);
  if (!frame || !m_treeList.m_hWnd) return;
  RECT client;
  ::GetClientRect(frame, &client);
  // A client rectangle starts at 0, so its right and bottom edges are the width and height.
  int width = client.right, height = client.bottom;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(m_treeList.m_hWnd, nullptr, 0, 0, width, height, flags);
  CTreeListTree& tree = m_treeList.Tree();
  // Needed before the tree is placed, as the tree begins where the header ends.
  int header = m_treeList.HeaderHeight();
  ::SetWindowPos(tree.m_header.m_hWnd, nullptr, -1, -1, width + 1, header, flags);
  // Room is kept for the horizontal scroll bar and a margin of 4: a height of 400 with a header of
  // 20 and a bar of 17 leaves 359. In a very small frame the result can be negative, so the call
  // below uses 0 instead.
  int treeHeight = height - header - GetSystemMetrics(SM_CYHSCROLL) - 4;
  ::SetWindowPos(tree.m_hWnd, nullptr, 0, header, width - 4, treeHeight > 0 ? treeHeight : 0, flags);
  // Comes after the resizing because the scroll range depends on the new width.
  m_treeList.FitHorizontalScroll();
  tree.UpdateWindow();
}

POINT CTreeListViewM::ContextMenuPoint(LPARAM position) {
  // The macros keep the sign, which matters on a monitor to the left of or above the main one.
  POINT point = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  // Both being -1 means the menu was asked for from the keyboard, with no mouse position; a window
  // at 100, 200 then gives 105, 205.
  if (point.x == -1 && point.y == -1) {
    RECT rect;
    GetWindowRect(&rect);
    point = {rect.left + 5, rect.top + 5};
  }
  return point;
}

LRESULT CTreeListViewM::OnContextMenu(WPARAM, LPARAM position) {
  CMenu menu;
  if (!menu.LoadMenu(IDR_RESULT_CONTEXT)) return 0;
  // A loaded menu is a bar, and only its submenu can be tracked as a popup; it goes away with the
  // local menu object.
  HMENU popup = ::GetSubMenu(menu, 0);
  HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
  POINT point = ContextMenuPoint(position);
  // The chosen command is sent to the top-level window, not to this view, and has to be routed
  // back from there.
  if (popup) ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, top, nullptr);
  return 0;
}
