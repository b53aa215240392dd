// Image lists, list controls, views, the static splitter and tool bars.
#include "wfviews.h"

#include "wfdoc.h"

#include "wfapp.h"

// Wraps Win32 image lists, list controls and tool bars, and arranges views in the panes of a
// splitter. The splitter stores a wanted size per row and column; RecalcLayout turns these into
// pane rectangles, and the mouse handlers change them and lay out again. A view paints by handing
// the DC of WM_PAINT to OnDraw, and the list view fills its area with a child list control. On a
// tool bar the pictures should be loaded before SetButtons, which assigns them by their count, and
// UpdateButtons later asks a command target for the state of the buttons.
CImageList::~CImageList() {
  if (m_hImageList) ImageList_Destroy(m_hImageList);
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  // A former list is destroyed first, so a control still using its handle must be given the new
  // one.
  if (m_hImageList) ImageList_Destroy(m_hImageList);
  // The number of images follows from the bitmap's width divided by cx, and pixels of the mask
  // colour become transparent.
  m_hImageList = ImageList_LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(bitmapId), cx, grow, mask,
                                      IMAGE_BITMAP, LR_CREATEDIBSECTION);
  return m_hImageList != nullptr;
}

BOOL CImageList::CreateFromIcons(const UINT* iconIds, int count, int size) {
  if (m_hImageList) ImageList_Destroy(m_hImageList);
  m_hImageList = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 0);
  if (!m_hImageList) return FALSE;
  for (int i = 0; i < count; ++i) {
    HICON icon = (HICON)LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(iconIds[i]), IMAGE_ICON, size, size, 0);
    // Just an icon loaded for this call is destroyed below; the system's application icon is
    // shared and must be left alone.
    bool own = icon != nullptr;
    if (!icon) icon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
    // The list copies the picture, so the icon is no longer needed afterwards.
    ImageList_AddIcon(m_hImageList, icon);
    if (own) DestroyIcon(icon);
  }
  return TRUE;
}

// ------------------------------------------------------------ list control

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width) {
  LVCOLUMNA info = {};
  // A negative width leaves the width flag out, and the control uses its own default.
  info.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM | (width >= 0 ? LVCF_WIDTH : 0);
  info.fmt = format;
  info.pszText = const_cast<char*>(heading ? heading : "");
  info.cx = width;
  info.iSubItem = column;
  return (int)::SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, column, (LPARAM)&info);
}

int CListCtrl::GetColumnCount() const {
  HWND header = (HWND)::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0);
  // A list without a header window reports no columns.
  return header ? (int)::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) : 0;
}

CString CListCtrl::GetColumnHeading(int column) const {
  char heading[256] = "";
  LVCOLUMNA info = {};
  info.mask = LVCF_TEXT;
  info.pszText = heading;
  // A heading longer than 255 characters is cut to fit.
  info.cchTextMax = sizeof heading;
  if (!::SendMessageA(m_hWnd, LVM_GETCOLUMNA, column, (LPARAM)&info)) return CString();
  return CString(heading);
}

// The message reports the characters it copied, not the length of the whole text, so a filled
// buffer may mean a cut one. A result of 1023 in the first buffer of 1024 therefore leads to
// another try with 4096.
CString CListCtrl::GetItemText(int item, int subItem) const {
  // A buffer that the text fills is made larger until the whole text fits.
  for (int size = 1024;; size *= 4) {
    CString buffer;
    char* text = buffer.GetBuffer(size);
    text[0] = 0;
    LVITEMA info = {};
    info.iSubItem = subItem;
    info.pszText = text;
    info.cchTextMax = size;
    int n = (int)::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, item, (LPARAM)&info);
    // The sizes go 1024, 4096, 16384, 65536 and 262144; the last is accepted even when full, which
    // ends the loop.
    if (n < size - 1 || size >= 0x40000) {
      // Read through info.pszText because the control may point it at text of its own instead of
      // filling the buffer.
      CString result(info.pszText ? info.pszText : "", n);
      buffer.ReleaseBuffer(0);
      return result;
    }
    buffer.ReleaseBuffer(0);
  }
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEMA info = {};
  info.mask = LVIF_PARAM;
  info.iItem = item;
  // A result of 0 can mean a failed query as well as an item that stores 0.
  return GetItem(&info) ? (DWORD_PTR)info.lParam : 0;
}

int CListCtrl::GetItemImage(int item) const {
  LVITEMA info = {};
  info.mask = LVIF_IMAGE;
  info.iItem = item;
  return GetItem(&info) ? info.iImage : -1;
}

// Bits outside the mask keep their value. An item of -1 applies the change to all items, as the
// message defines it.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMA info = {};
  info.state = state;
  info.stateMask = mask;
  return (BOOL)::SendMessageA(m_hWnd, LVM_SETITEMSTATE, item, (LPARAM)&info);
}

// ------------------------------------------------------------ view

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView() {
  // A view with a document signs off from it before it goes.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::CreateView(CWnd* parent, UINT id, const RECT& rect) {
  const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
  // WS_CLIPCHILDREN keeps the view's own painting from running over its child windows.
  return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

void CView::OnPaint() {
  PAINTSTRUCT paint;
  // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming. The DC is
  // valid until EndPaint, so OnDraw must not keep it.
  HDC dc = BeginPaint(m_hWnd, &paint);
  OnDraw(dc);
  EndPaint(m_hWnd, &paint);
}

// ------------------------------------------------------------ splitter

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_SIZE()
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
END_MESSAGE_MAP()

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int columns, DWORD style, UINT id) {
  if (rows < 1 || columns < 1) return FALSE;
  m_rows = rows;
  m_columns = columns;
  m_firstId = id;
  // The panes lie row by row, at row * columns + column. The arrays are sized before the window is
  // created, because a WM_SIZE can lead to RecalcLayout, which indexes them.
  m_panes.SetSize(rows * columns);
  m_ideal.SetSize(rows);
  m_minimum.SetSize(rows);
  m_idealWidth.SetSize(columns);
  m_minimumWidth.SetSize(columns);
  RECT client = {0, 0, 0, 0};
  if (parent) parent->GetClientRect(&client);
  const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
  return CreateEx(0, cls, "", style | WS_CHILD | WS_CLIPCHILDREN, client, parent, id);
}

BOOL CSplitterWnd::CreateView(int row, int column, CView* view, SIZE initial) {
  if (!view || row < 0 || row >= m_rows || column < 0 || column >= m_columns) return FALSE;
  RECT rect = {0, 0, initial.cx, initial.cy};
  if (!view->CreateView(this, IdFromRowCol(row, column), rect)) return FALSE;
  m_panes[row * m_columns + column] = view;
  // The sizes belong to the whole row and column, so the view created last in either one sets
  // them.
  m_ideal[row] = initial.cy;
  m_idealWidth[column] = initial.cx;
  RecalcLayout();
  return TRUE;
}

CView* CSplitterWnd::GetPane(int row, int column) const {
  if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return nullptr;
  return m_panes[row * m_columns + column];
}

// Stores the sizes without moving anything; they show at the next RecalcLayout. The minimum is
// applied while dragging, not by the layout.
void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
  if (row < 0 || row >= m_rows) return;
  m_ideal[row] = ideal;
  m_minimum[row] = minimum;
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const {
  current = minimum = 0;
  if (row < 0 || row >= m_rows) return;
  // The height is measured on the row's first pane, since the last row gets the remaining space
  // and not its wanted height. Without a window there the current height is 0.
  CView* pane = GetPane(row, 0);
  RECT rect = {};
  if (pane && pane->m_hWnd) pane->GetWindowRect(&rect);
  current = rect.bottom - rect.top;
  minimum = m_minimum[row];
}

void CSplitterWnd::SetColumnInfo(int column, int ideal, int minimum) {
  if (column < 0 || column >= m_columns) return;
  m_idealWidth[column] = ideal;
  m_minimumWidth[column] = minimum;
}

void CSplitterWnd::GetColumnInfo(int column, int& current, int& minimum) const {
  current = minimum = 0;
  if (column < 0 || column >= m_columns) return;
  // Measured on the pane in the top row, for the same reason as the height of a row.
  CView* pane = GetPane(0, column);
  RECT rect = {};
  if (pane && pane->m_hWnd) pane->GetWindowRect(&rect);
  current = rect.right - rect.left;
  minimum = m_minimumWidth[column];
}

void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  int y = 0;
  for (int row = 0; row < m_rows; ++row) {
    // The last row takes what is left, whatever its wanted height: in a client area 300 high with
    // a first row of 100, it gets 200 less the bar.
    int height = row == m_rows - 1 ? client.bottom - y : m_ideal[row];
    // When the client area is too small, the remainder is negative and the pane is given no
    // height.
    if (height < 0) height = 0;
    int x = 0;
    for (int column = 0; column < m_columns; ++column) {
      int width = column == m_columns - 1 ? client.right - x : m_idealWidth[column];
      if (width < 0) width = 0;
      if (CView* pane = GetPane(row, column))
        if (pane->m_hWnd) pane->MoveWindow(x, y, width, height);
      // The gap of kBar pixels is left uncovered, so the mouse there reaches the splitter itself
      // and not a pane.
      x += width + kBar;
    }
    y += height + kBar;
  }
}

void CSplitterWnd::OnSize(UINT, int, int) { RecalcLayout(); }

// The start of a pane is the sum of the sizes and bars before it: sizes 100 and 50 put the third
// pane at 150 plus two bars.
int CSplitterWnd::Offset(const TWfArray<int>& ideal, int index) {
  int at = 0;
  for (int i = 0; i < index; ++i) at += ideal[i] + kBar;
  return at;
}

int CSplitterWnd::BarAt(const TWfArray<int>& ideal, int count, int at) {
  // The last pane has no bar after it, so it is left out; a single row or column gives -1.
  for (int i = 0; i < count - 1; ++i) {
    int bar = Offset(ideal, i) + ideal[i];
    // The first pixel belongs to the bar, the one at bar + kBar to the next pane. The index
    // returned is that of the pane before the bar, which dragging resizes.
    if (at >= bar && at < bar + kBar) return i;
  }
  return -1;
}

LRESULT CSplitterWnd::OnLButtonDown(WPARAM, LPARAM lParam) {
  // The coordinates are signed, hence the casts to short. Rows are tested first, so where two bars
  // cross, the row's bar is the one dragged.
  m_dragging = BarAt(m_ideal, m_rows, (short)HIWORD(lParam));
  m_draggingColumn = m_dragging < 0 ? BarAt(m_idealWidth, m_columns, (short)LOWORD(lParam)) : -1;
  // With the mouse captured, moves keep arriving after the pointer has left the narrow bar.
  if (m_dragging >= 0 || m_draggingColumn >= 0) SetCapture(m_hWnd);
  return 0;
}

LRESULT CSplitterWnd::OnMouseMove(WPARAM, LPARAM lParam) {
  if (m_dragging >= 0) {
    // The new size runs from the pane's start to the mouse. For the first row a mouse at 120 gives
    // 120, or 150 if that is the minimum.
    int height = (short)HIWORD(lParam) - Offset(m_ideal, m_dragging);
    m_ideal[m_dragging] = height < m_minimum[m_dragging] ? m_minimum[m_dragging] : height;
  } else if (m_draggingColumn >= 0) {
    int width = (short)LOWORD(lParam) - Offset(m_idealWidth, m_draggingColumn);
    int minimum = m_minimumWidth[m_draggingColumn];
    m_idealWidth[m_draggingColumn] = width < minimum ? minimum : width;
  } else {
    // No drag is going on, so the layout is left alone.
    return 0;
  }
  RecalcLayout();
  return 0;
}

LRESULT CSplitterWnd::OnLButtonUp(WPARAM, LPARAM) {
  if (m_dragging >= 0 || m_draggingColumn >= 0) ReleaseCapture();
  // Both back to -1, or later moves without a button would go on resizing.
  m_dragging = m_draggingColumn = -1;
  return 0;
}

LRESULT CSplitterWnd::OnSetCursor(WPARAM wParam, LPARAM lParam) {
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(m_hWnd, &at);
  // A child passes this message up to its parent before handling it, so wParam is checked for the
  // splitter itself and the panes keep their own cursors.
  if ((HWND)wParam == m_hWnd) {
    // The same order as in OnLButtonDown, so the cursor shows the direction a drag would take.
    LPCSTR shape = BarAt(m_ideal, m_rows, at.y) >= 0                 ? IDC_SIZENS
                   : BarAt(m_idealWidth, m_columns, at.x) >= 0 ? IDC_SIZEWE
                                                                     : nullptr;
    if (shape) {
      SetCursor(LoadCursor(nullptr, shape));
      // TRUE ends the handling; otherwise the class cursor would replace the shape.
      return TRUE;
    }
  }
  return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

// ------------------------------------------------------------ tool bar

BOOL CToolBar::CreateEx(CWnd* parent, DWORD style, UINT id) {
  RECT none = {0, 0, 0, 0};
  if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, "", style | WS_CHILD | TBSTYLE_FLAT, none, parent, id)) return FALSE;
  // The control must know the size of TBBUTTON before the first button is added.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return TRUE;
}

CToolBar::~CToolBar() {
  // The control does not free a list it was given, so the bar does.
  if (m_imageList) ImageList_Destroy(m_imageList);
}

// The pictures go in with a mask of their button-face grey background: a
// disabled button then shows its picture embossed, where a picture without
// one is drawn as a grey square.
BOOL CToolBar::LoadToolBar(UINT bitmapId) {
  HBITMAP bitmap = (HBITMAP)LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, 0);
  if (!bitmap) return FALSE;
  BITMAP info = {};
  GetObjectA(bitmap, sizeof info, &info);
  // A bitmap 160 wide with pictures of 16 gives 10; a remainder narrower than one picture is not
  // counted.
  m_images = info.bmWidth / m_imageWidth;
  // Remembered so that SetSizes can cut the same bitmap again at another width.
  m_bitmap = bitmapId;
  HIMAGELIST images = ImageList_Create(m_imageWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, m_images, 0);
  if (images && ImageList_AddMasked(images, bitmap, RGB(192, 192, 192)) < 0) {
    ImageList_Destroy(images);
    images = nullptr;
  }
  // The image list holds its own copy by now.
  DeleteObject(bitmap);
  if (!images) return FALSE;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(m_imageWidth, info.bmHeight));
  SendMessage(TB_SETIMAGELIST, 0, (LPARAM)images);
  // The old list goes after the control has the new one, so the control is never left with a
  // destroyed list.
  if (m_imageList) ImageList_Destroy(m_imageList);
  m_imageList = images;
  return TRUE;
}

BOOL CToolBar::SetSizes(SIZE button, SIZE image) {
  // Refuses an empty picture and a button too small to hold it.
  if (image.cx <= 0 || image.cy <= 0 || button.cx < image.cx || button.cy < image.cy) return FALSE;
  m_imageWidth = image.cx;
  // The new width must be stored first, because LoadToolBar divides the bitmap by it.
  if (m_bitmap && !LoadToolBar(m_bitmap)) return FALSE;
  // Sent again after the reload, which sets the size with the bitmap's own height.
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(button.cx, button.cy));
  SendMessage(TB_AUTOSIZE);
  return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
  m_ids.RemoveAll();
  int image = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON button = {};
    if (ids[i]) {
      // Separators use up no picture: ids 10, 0, 11 get picture 0, a gap and picture 1. Buttons
      // beyond the last picture show none.
      button.iBitmap = image < m_images ? image : I_IMAGENONE;
      ++image;
      button.idCommand = (int)ids[i];
      button.fsState = TBSTATE_ENABLED;
      button.fsStyle = TBSTYLE_BUTTON;
    } else {
      button.fsStyle = TBSTYLE_SEP;
    }
    if (!SendMessage(TB_ADDBUTTONSA, 1, (LPARAM)&button)) return FALSE;
    // Separators are stored too, so an index in m_ids matches the button's place on the bar.
    m_ids.Add(ids[i]);
  }
  SendMessage(TB_AUTOSIZE);
  return TRUE;
}

void CToolBar::UpdateButtons(CCmdTarget* target, BOOL disableIfNoHandler) {
  // Passes what a command handler sets on to the button with the same id.
  struct TButtonUI : CCmdUI {
    CToolBar* bar;
    void Enable(BOOL on) override {
      m_bEnableChanged = TRUE;
      bar->SendMessage(TB_ENABLEBUTTON, m_nID, MAKELPARAM(on ? TRUE : FALSE, 0));
    }
    // Any value but 0 shows as pressed, so there is no third state.
    void SetCheck(int check) override { bar->SendMessage(TB_CHECKBUTTON, m_nID, MAKELPARAM(check ? 1 : 0, 0)); }
    void SetText(const char*) override {}
  };
  for (int i = 0; i < m_ids.GetSize(); ++i) {
    // An id of 0 is a separator and has no command to ask about.
    if (!m_ids[i]) continue;
    TButtonUI ui;
    ui.bar = this;
    ui.m_nID = m_ids[i];
    ui.m_nIndex = i;
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

// Such a string holds the longer prompt, a line feed and the tip: "Open a file\nOpen" gives
// "Open". Without a line feed there is no tip.
CString CToolBar::TipText(UINT id) {
  CString text;
  text.LoadString(id);
  int feed = text.Find('\n');
  return feed >= 0 ? text.Mid(feed + 1) : CString();
}

BOOL CToolBar::OnToolTipText(NMHDR* header) {
  if (!header || header->code != TTN_GETDISPINFOA) return FALSE;
  NMTTDISPINFOA* info = (NMTTDISPINFOA*)header;
  CString tip = TipText((UINT)header->idFrom);
  // A longer tip is cut to the 80 characters of szText, the closing zero included.
  lstrcpynA(info->szText, tip, sizeof info->szText);
  // Points into the structure itself, since the local string is gone once this returns.
  info->lpszText = info->szText;
  return TRUE;
}

int CToolBar::Height() const {
  RECT rect = {};
  // Measured on the window, so it reflects the size the control gave itself; it is 0 before
  // creation.
  if (m_hWnd) GetWindowRect(&rect);
  return rect.bottom - rect.top;
}

// ------------------------------------------------------------ list view

BEGIN_MESSAGE_MAP(CListView, CView)
ON_WM_SIZE()
ON_MESSAGE(WM_SETFOCUS, OnSetFocus)
END_MESSAGE_MAP()

BOOL CListView::CreateView(CWnd* parent, UINT id, const RECT& rect) {
  if (!CView::CreateView(parent, id, rect)) return FALSE;
  RECT client;
  GetClientRect(&client);
  if (m_list.Create(ListStyle(), client, this, kListId)) return TRUE;
  // A view without its list is of no use, so the half-made window is removed before the failure is
  // reported.
  DestroyWindow();
  return FALSE;
}

void CListView::OnSize(UINT, int cx, int cy) {
  // The view can be sized while it is being created, before the list exists.
  if (m_list.m_hWnd) m_list.MoveWindow(0, 0, cx, cy);
}

LRESULT CListView::OnSetFocus(WPARAM, LPARAM) {
  // The focus goes on to the list, so that the keyboard works there and not on the covered view.
  if (m_list.m_hWnd) m_list.SetFocus();
  return 0;
}
