// List boxes filled from a data source, and the check list that keeps each
// item's check state in its item data.
#include "pxlist.h"
#include "pxapp.h"
#include "pxdc.h"
#include "pxfill.h"

#include <string.h>

#include <vector>

namespace {

// The library's check mark: a 7 x 7 bitmap of its resources.
const int kCheckMarkId = 34;
const int kCheckMarkSize = 7;

// The new-shell check box is this many pixels square.
const int kBoxSize = 10;

// Each call loads a new bitmap that the caller must delete, as DrawCheckItem does.
HBITMAP LoadCheckMark() {
  return LoadBitmapA(TSystem::LibInstance(), MAKEINTRESOURCEA(kCheckMarkId));
}

// The item's text into text (size bytes, always terminated): a longer text
// is cut instead of running past the buffer.
void ReadItemText(HWND list, int index, char* text, int size) {
  // Set before the early returns, so a missing item or a failed message leaves an empty string.
  text[0] = 0;
  if (index < 0)
    return;
  // The length leaves out the terminator, so a text fits only when len is less than size.
  int len = (int)SendMessageA(list, LB_GETTEXTLEN, index, 0);
  if (len < 0)
    return;
  if (len < size) {
    if (SendMessageA(list, LB_GETTEXT, index, (LPARAM)text) < 0)
      text[0] = 0;
    return;
  }
  // LB_GETTEXT takes no buffer size, so a long text is read whole first. With size 80 and 200
  // characters, 201 bytes are allocated, 79 characters are copied and the terminator goes to index
  // 79.
  std::vector<char> whole(len + 1, 0);
  if (SendMessageA(list, LB_GETTEXT, index, (LPARAM)whole.data()) < 0)
    return;
  memcpy(text, whole.data(), size - 1);
  text[size - 1] = 0;
}

// Without a system object the answer is 0, and Paint then draws no frame.
int OldShell() {
  TSystem* sys = TSystem::GetSystem();
  return sys && !sys->NewShell();
}

}  // namespace

// --- TListData ---

TListData::TListData(int* sel) : selection(sel) {}

int TListData::FillList(TListBox* box, int redraw) { return PxFillFromSource(*this, box, redraw); }

int TListData::FirstItem() { return 0; }
int TListData::NextItem() { return 0; }

void TListData::GetItemText(char* text, int size) {
  if (text && size > 0)
    text[0] = 0;
}

unsigned long TListData::GetItemData() { return 0; }
void TListData::Selected(char*, unsigned long) {}

// --- TListBox ---

TListBox::TListBox(TWin* parent, int id, long style)
    : TControl("ListBox", parent, id, style), dataLink(0) {}

TListBox::~TListBox() {}

TControl* TListBox::New(TWin* parent, int id) {
  return new TListBox(parent, id, WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_USETABSTOPS);
}

int TListBox::Paint() {
  TApp* app = TApp::GetApp();
  if (!app || !app->Use3D() || !OldShell())
    return 0;
  HWND parent = ::GetParent(hWnd);
  if (!parent)
    return 0;
  // The frame lies outside the list's client area, so it is drawn on the parent, in the parent's
  // coordinates.
  TWinDC dc(parent);
  TRect frame(hWnd, parent);
  frame.left -= 2;
  frame.top -= 2;
  frame.right += 1;
  frame.bottom += 1;
  // The client rectangle ends where the scroll bar begins.
  if (Style() & WS_VSCROLL)
    frame.right += GetSystemMetrics(SM_CXVSCROLL) - 1;
  dc.PaintShadow(frame, 1);
  return 0;
}

void TListBox::SetDataLink(void* data, int) { SetList((TListData*)data, 1); }

void TListBox::SetList(TListData* source, int redraw) {
  dataLink = source;
  if (!source)
    return;
  Clear();
  if (source->FillList(this, redraw))
    SetSel(source->selection ? *source->selection : 0);
}

// Stores the selection in the source's variable, with -1 for none, and tells whether it changed.
// Selected is called even when it did not.
int TListBox::GetData() {
  if (!dataLink || !dataLink->selection)
    return 0;
  int previous = *dataLink->selection;
  int index = GetSel();
  if (index < 0)
    index = -1;
  *dataLink->selection = index;
  TApp* app = TApp::GetApp();
  // The text lies in the application's prompt buffer or in this local one, so an override of
  // Selected must copy what it wants to keep.
  char own[TApp::PromptBufferSize];
  char* text = app ? app->PromptBuffer() : own;
  ReadItemText(hWnd, index, text, TApp::PromptBufferSize);
  dataLink->Selected(text, GetItemData(index));
  return index != previous;
}

void TListBox::SetData() {
  if (dataLink && dataLink->selection)
    SetSel(*dataLink->selection);
}

int TListBox::GetItemRect(int index, TRect* rect) const {
  if (!rect || !hWnd)
    return 0;
  return Msg(LB_GETITEMRECT, index, (LPARAM)(RECT*)rect) != LB_ERR;
}

// LB_GETTEXT has no size limit, so the caller's buffer must hold the longest item and its
// terminator.
int TListBox::GetSel(char* text) const {
  int index = GetSel();
  if (index < 0) {
    if (text)
      text[0] = 0;
    return LB_ERR;
  }
  return Msg(LB_GETTEXT, index, (LPARAM)text);
}

void TListBox::SetIntegralHeight(int lines, int itemHeight) {
  if (!hWnd)
    return;
  if (!itemHeight)
    itemHeight = GetItemHeight(0);
  if (itemHeight <= 0)
    return;
  TRect client = ClientRect();
  TRect window = WindowRect();
  if (!lines)
    lines = client.Height() / itemHeight;
  int height = window.Height() - client.Height() + lines * itemHeight;
  SetWindowPos(hWnd, 0, 0, 0, window.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- TCheckListBox ---

TCheckListBox::TCheckListBox(TWin* parent, int id, long style)
    : TListBox(parent, id, style), focused(1), itemHeight(0) {}

TControl* TCheckListBox::New(TWin* parent, int id) {
  return new TCheckListBox(parent, id,
                           WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_USETABSTOPS |
                               LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
}

// The check is set at the index the list reports, since a sorted list may place the text anywhere.
// A negative index means the text was not added.
int TCheckListBox::AppendCheck(const char* text, int checked) {
  int index = Append(text);
  if (index >= 0)
    SetCheck(index, checked);
  return index;
}

int TCheckListBox::InsertCheck(const char* text, int index, int checked) {
  int at = Insert(text, index);
  if (at >= 0)
    SetCheck(at, checked);
  return at;
}

void TCheckListBox::SetItemHeight(int height) {
  itemHeight = height;
  // The list's lines take the height too, so that clicks and repaints,
  // which count in this height, meet the lines the list shows.
  if (height > 0)
    TListBox::SetItemHeight(0, height);
  SetIntegralHeight(0, height);
}

// Clicks, repaints and drawing all measure with this height, so they must keep using the same
// source. A result of 0 makes Mouse ignore the click.
int TCheckListBox::LineHeight() const {
  if (itemHeight > 0)
    return itemHeight;
  int h = GetItemHeight(0);
  return h > 0 ? h : 0;
}

int TCheckListBox::MeasureItem(MEASUREITEMSTRUCT* item) {
  // Before a height is set the list's own measure stands.
  if (!item || itemHeight <= 0)
    return 0;
  item->itemHeight = itemHeight;
  return 1;
}

// Toggle reads this flag to decide whether to draw the focus rectangle again.
int TCheckListBox::IntoFocus(TWin*) {
  focused = 1;
  return 0;
}

int TCheckListBox::OutofFocus(TWin*) {
  focused = 0;
  return 0;
}

int TCheckListBox::Key(TMsg& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_SPACE) {
    int index = GetSel();
    if (index >= 0)
      Toggle(index);
  }
  return 0;
}

// The second press of a quick pair arrives as a double click, so both messages toggle; otherwise
// fast clicking would lose every other change.
int TCheckListBox::Mouse(unsigned message, TPoint p, unsigned) {
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK)
    return 0;
  int h = LineHeight();
  if (h <= 0 || p.x >= h || p.y < 0)
    return 0;
  int index = GetTopIndex() + p.y / h;
  // Below the last line there is no item to check.
  if (index >= Count())
    return 0;
  SetSel(index);
  Toggle(index);
  // The list box still sees the click.
  return 0;
}

// The new state is stored first, because the repaint forced by UpdateWindow reads it through
// DrawCheckItem. The parent is told last, when both state and picture are current.
void TCheckListBox::Toggle(int index) {
  SetCheck(index, GetCheck(index) ? 0 : 1);
  int h = LineHeight();
  int top = (index - GetTopIndex()) * h;
  TRect square(0, top, h, top + h);
  InvalidateRect(hWnd, &square, TRUE);
  UpdateWindow(hWnd);
  // DrawItem fills the whole line and covers the focus rectangle, so it is put back here with the
  // same left edge as in DrawItem.
  if (focused) {
    TWinDC dc(hWnd);
    TRect line(h + 1, top, ClientRect().right, top + h);
    dc.DrawFocusRect(line);
  }
  // The lParam is 0 instead of the list's handle, so the parent must recognise the list by its id.
  SendMessageA(::GetParent(hWnd), WM_COMMAND, MAKEWPARAM(id, CheckChanged), 0);
}

int TCheckListBox::DrawItem(DRAWITEMSTRUCT* item) {
  if (!item)
    return 0;
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    // An empty list can ask for drawing with item -1; there is nothing to draw then, but the
    // request still counts as handled.
    if ((int)item->itemID >= 0) {
      TSystem* sys = TSystem::GetSystem();
      if (sys && sys->Platform() == TSystem::Win32s) {
        DrawCheckItem(item, item->hDC);
      } else {
        // Only a line wholly inside the client area, on the list's own
        // context clipped to it.
        TRect client = ClientRect();
        const RECT& r = item->rcItem;
        if (r.left >= client.left && r.top >= client.top && r.right <= client.right &&
            r.bottom <= client.bottom) {
          TWinDC dc(hWnd);
          dc.IntersectClipRect(r);
          // The list's own context does not come with the control's font, so it is selected here
          // and taken out again afterwards.
          HFONT font = (HFONT)SendMessageA(hWnd, WM_GETFONT, 0, 0);
          HGDIOBJ oldFont = font ? SelectObject(dc.Handle(), font) : 0;
          DrawCheckItem(item, dc.Handle());
          if (oldFont)
            SelectObject(dc.Handle(), oldFont);
        }
      }
    }
    return 1;
  }
  if (item->itemAction & ODA_FOCUS) {
    // DrawFocusRect inverts pixels, so a second call with the same rectangle removes it. That
    // serves both gaining and losing the focus.
    TRect r = item->rcItem;
    r.left += LineHeight() + 1;
    DrawFocusRect(item->hDC, &r);
    return 1;
  }
  return 0;
}

void TCheckListBox::DrawCheckItem(DRAWITEMSTRUCT* item, HDC dc) {
  int index = (int)item->itemID;
  int h = LineHeight();
  TRect r = item->rcItem;
  int selected = (item->itemState & ODS_SELECTED) != 0;
  // Colours, background mode and brush change below; the RestoreDC at the end brings them all back
  // for the caller.
  int saved = SaveDC(dc);

  // The check column keeps the window colour; the rest shows the selection.
  TRect column(r.left, r.top, r.left + h + 1, r.bottom);
  FillRect(dc, &column, GetSysColorBrush(COLOR_WINDOW));
  TRect rest(r.left + h + 1, r.top, r.right, r.bottom);
  FillRect(dc, &rest, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

  int len = (int)SendMessageA(hWnd, LB_GETTEXTLEN, index, 0);
  if (len > 0) {
    std::vector<char> text(len + 1, 0);
    if (SendMessageA(hWnd, LB_GETTEXT, index, (LPARAM)text.data()) >= 0) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      TRect textRect(rest.left + 2, r.top, r.right, r.bottom);
      DrawTextA(dc, text.data(), -1, &textRect,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
    }
  }

  TSystem* sys = TSystem::GetSystem();
  int newShell = sys && sys->NewShell();
  int checked = GetCheck(index) != 0;
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(newShell ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
  if (newShell) {
    int margin = (r.Height() - kBoxSize) / 2;
    TRect box(r.left + margin, r.top + margin, r.left + margin + kBoxSize,
              r.top + margin + kBoxSize);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    if (checked) {
      HBITMAP mark = LoadCheckMark();
      HDC mem = mark ? CreateCompatibleDC(dc) : 0;
      if (mem) {
        HGDIOBJ oldBitmap = SelectObject(mem, mark);
        // These two colours matter if the mark is monochrome: BitBlt then paints its 0 bits in the
        // text colour and its 1 bits in the background colour.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        BitBlt(dc, box.left + 2, box.top + 2, kCheckMarkSize, kCheckMarkSize, mem, 0, 0, SRCCOPY);
        // A bitmap still selected in a context cannot be deleted, so it is taken out before the
        // DeleteObject below.
        SelectObject(mem, oldBitmap);
        DeleteDC(mem);
      }
      if (mark)
        DeleteObject(mark);
    }
  } else {
    TRect box(r.left + 1, r.top + 1, r.left + h - 2, r.bottom - 2);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    if (checked) {
      MoveToEx(dc, box.left, box.top, 0);
      LineTo(dc, box.right, box.bottom);
      MoveToEx(dc, box.left, box.bottom, 0);
      LineTo(dc, box.right, box.top);
    }
  }
  // The pen must leave the context before it is deleted, so this cannot wait for RestoreDC.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  RestoreDC(dc, saved);
}
