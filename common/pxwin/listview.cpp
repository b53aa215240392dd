// List view, header control, the library's report list view and the image
// list owner.
#include "pxlview.h"
#include "pxapp.h"
#include "pxdc.h"

namespace {

// The common controls register their window classes on request; without
// that, Create would register a plain class of the same name.
const char* CommonClass(DWORD icc, const char* className) {
  // Runs while the constructor's arguments are evaluated, so the class is registered before
  // TControl receives its name.
  INITCOMMONCONTROLSEX init = {sizeof init, icc};
  InitCommonControlsEx(&init);
  return className;
}

// Serves as both state and mask, so selection and focus are set and cleared together.
const unsigned kSelFocus = LVIS_SELECTED | LVIS_FOCUSED;

// Rounds towards minus infinity, so a point above the top line is no line.
int FloorDiv(int a, int b) {
  // Division in C++ cuts towards zero: -5 / 16 gives 0 with remainder -5, and the correction makes
  // it -1.
  int q = a / b;
  if ((a % b) && ((a < 0) != (b < 0)))
    --q;
  return q;
}

}  // namespace

// --- TListView ---

TListView::TListView(TWin* parent, int id, long style)
    : TControl(CommonClass(ICC_LISTVIEW_CLASSES, WC_LISTVIEWA), parent, id, style) {}

// Only the bits in mask change. An index of -1 applies the change to every item.
int TListView::SetItemState(int index, unsigned state, unsigned mask) {
  LVITEMA item = {};
  item.stateMask = mask;
  item.state = state;
  return (int)SendMessageA(hWnd, LVM_SETITEMSTATE, index, (LPARAM)&item);
}

int TListView::GetItemRect(int index, TRect* rect, int code) const {
  if (!rect)
    return 0;
  // The message reads from left which part of the item is wanted, then overwrites it with the
  // result.
  rect->left = code;
  return (int)SendMessageA(hWnd, LVM_GETITEMRECT, index, (LPARAM)(RECT*)rect);
}

// With a buffer, the result is the length of what it really holds, at most size - 1. Without one,
// the message's own answer is returned.
int TListView::GetItemText(int index, int subItem, char* text, int size) const {
  LVITEMA item = {};
  item.iSubItem = subItem;
  item.pszText = text;
  item.cchTextMax = size;
  int len = (int)SendMessageA(hWnd, LVM_GETITEMTEXTA, index, (LPARAM)&item);
  // Some list views fill a short buffer to the end without terminating it.
  if (text && size > 0) {
    text[size - 1] = 0;
    len = lstrlenA(text);
  }
  return len;
}

int TListView::SetItemText(int index, int subItem, const char* text) {
  LVITEMA item = {};
  item.iSubItem = subItem;
  // The cast is needed because the structure serves reading too; setting a text does not write to
  // it.
  item.pszText = (char*)text;
  return (int)SendMessageA(hWnd, LVM_SETITEMTEXTA, index, (LPARAM)&item);
}

// --- THdrCtrl ---

THdrCtrl::THdrCtrl(TWin* parent, int id, long style)
    : TControl(CommonClass(ICC_LISTVIEW_CLASSES, WC_HEADERA), parent, id, style) {}

// --- TPxListView ---

TPxListView::TPxListView(TWin* parent, int id, long style)
    : TListView(parent, id, style),
      parentWin(parent),
      insertId(0),
      deleteId(0),
      doubleClickId(0),
      enterId(0),
      ascending(1),
      sortColumn(0) {}

TPxListView::~TPxListView() {}

// The first two values are the item data of the lines compared, the third is the column. The
// default calls all lines equal; a derived view returns a negative, zero or positive order for
// ascending sorting.
int TPxListView::Compare(long, long, int) { return 0; }

// An id of 0 turns its command off, which is also the state after construction.
void TPxListView::LinkIdentifiers(int doubleClickCmd, int insertCmd, int deleteCmd,
                                  int enterCmd) {
  doubleClickId = doubleClickCmd;
  insertId = insertCmd;
  deleteId = deleteCmd;
  enterId = enterCmd;
}

// Sent, not posted: the parent has finished with the command when this returns. Both the
// notification code and lParam are 0, as for a menu command.
void TPxListView::SendCommand(int commandId) {
  if (commandId && parentWin && parentWin->Handle())
    SendMessageA(parentWin->Handle(), WM_COMMAND, MAKEWPARAM(commandId, 0), 0);
}

// The three keys return 1 even when their command is 0 and nothing is sent.
int TPxListView::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN)
    return 0;
  switch (msg.wParam) {
    case VK_RETURN: SendCommand(enterId); return 1;
    case VK_INSERT: SendCommand(insertId); return 1;
    case VK_DELETE: SendCommand(deleteId); return 1;
  }
  return 0;
}

int TPxListView::Mouse(unsigned message, TPoint p, unsigned) {
  if (message == WM_LBUTTONUP)
    return 1;
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK)
    return 0;
  if (GetItemCount() <= 0)
    return 0;
  SetFocus();
  // The line is reckoned from the top line's rectangle, so a click anywhere across the row counts.
  // With top 10, a line from 20 to 36 and y 55, the index is 10 + 35 / 16 = 12.
  int top = GetTopIndex();
  TRect line;
  int index = -1;
  // A view that cannot tell its line height picks no line.
  if (GetItemRect(top, &line, LVIR_BOUNDS) && line.bottom > line.top)
    index = top + FloorDiv(p.y - line.top, line.bottom - line.top);
  FocusItem(index);
  // Posted, so the parent acts on it only after this mouse message is done, with the new line
  // already focused.
  if (message == WM_LBUTTONDBLCLK && doubleClickId && parentWin && parentWin->Handle())
    PostMessageA(parentWin->Handle(), WM_COMMAND, MAKEWPARAM(doubleClickId, 0), 0);
  return 1;
}

// An index outside the list clears the selection and sets none. Lines without either state are
// skipped, which saves needless changes.
void TPxListView::FocusItem(int index) {
  int count = GetItemCount();
  // The others first: focusing index then leaves it the only focused item.
  for (int i = 0; i < count; i++)
    if (i != index && GetItemState(i, kSelFocus))
      SetItemState(i, 0, kSelFocus);
  // -1 would address every item at once.
  if (index >= 0 && index < count)
    SetItemState(index, kSelFocus, kSelFocus);
}

// The column is stored before the message, because CompareFunc reads it from the view while the
// sort runs. The view itself travels as the sort parameter.
void TPxListView::Sort(int column) {
  sortColumn = column;
  SendMessageA(hWnd, LVM_SORTITEMS, (WPARAM)this, (LPARAM)CompareFunc);
}

// Keeps column and direction, for instance to put lines in order after some were added.
void TPxListView::SortLast() { Sort(sortColumn); }

// A new column starts ascending, the same column turns the order round. As the view starts with
// column 0 ascending, a first click on column 0 sorts descending. The direction must be set before
// Sort, which uses it at once.
void TPxListView::ColumnClick(NMLISTVIEW* info) {
  if (!info)
    return;
  if (info->iSubItem != sortColumn)
    ascending = 1;
  else
    ascending = !ascending;
  Sort(info->iSubItem);
}

int CALLBACK TPxListView::CompareFunc(LPARAM lParam1, LPARAM lParam2, LPARAM viewParam) {
  TPxListView* view = (TPxListView*)viewParam;
  if (!view)
    return 0;
  int order = view->Compare(lParam1, lParam2, view->sortColumn);
  if (view->ascending)
    return order;
  // By sign: the most negative order has no negation.
  return (order < 0) - (order > 0);
}

// --- TImageList ---

TImageList::TImageList(int cx, int cy, unsigned flags, int initial, int grow)
    : hList(ImageList_Create(cx, cy, flags, initial, grow)) {}

// The object owns the list, so a handle taken from it is dead after this.
TImageList::~TImageList() {
  if (hList)
    ImageList_Destroy(hList);
}

int TImageList::GetCount() const { return ImageList_GetImageCount(hList); }

int TImageList::Add(HBITMAP image, HBITMAP mask) { return ImageList_Add(hList, image, mask); }

int TImageList::AddMasked(HBITMAP image, COLORREF mask) {
  return ImageList_AddMasked(hList, image, mask);
}

int TImageList::AddIcon(HICON icon) {
  if (!icon)
    return -1;
  // Index -1 appends the icon instead of replacing an image.
  return ImageList_ReplaceIcon(hList, -1, icon);
}

int TImageList::AddIcon(int resourceId) {
  TApp* app = TApp::GetApp();
  HINSTANCE module = app ? app->Handle() : GetModuleHandleA(0);
  // Loaded icons are shared: the list copies it and nothing is freed here.
  return AddIcon(::LoadIconA(module, MAKEINTRESOURCEA(resourceId)));
}

// The hotspot is counted from the image's upper left corner.
int TImageList::BeginDrag(int image, TPoint hotspot) {
  return ImageList_BeginDrag(hList, image, hotspot.x, hotspot.y);
}

void TImageList::EndDrag() { ImageList_EndDrag(); }

// The point is relative to the window's upper left corner, borders and title included, not to its
// client area. A null window means the whole screen.
int TImageList::DragEnter(TWin* win, TPoint p) {
  return ImageList_DragEnter(win ? win->Handle() : (HWND)0, p.x, p.y);
}

int TImageList::DragLeave(TWin* win) { return ImageList_DragLeave(win ? win->Handle() : (HWND)0); }

int TImageList::DragMove(TPoint p) { return ImageList_DragMove(p.x, p.y); }

// Hides the drag image while the window beneath is repainted, and shows it again after.
int TImageList::DragShowNolock(int show) { return ImageList_DragShowNolock(show); }

int TImageList::Draw(int image, TDC& dc, TPoint p, unsigned style) {
  return ImageList_Draw(hList, image, dc.Handle(), p.x, p.y, style);
}

// A width or height of 0 in size draws the image at its full extent in that direction.
int TImageList::DrawEx(int image, TDC& dc, TPoint position, TPoint size, COLORREF background,
                       COLORREF foreground, unsigned style) {
  return ImageList_DrawEx(hList, image, dc.Handle(), position.x, position.y, size.x, size.y,
                          background, foreground, style);
}
