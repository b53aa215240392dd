// The editable item list: records as owner-drawn lines, added, deleted,
// edited through the dialog's fields and, in one mode, moved.
#include <string.h>

#include "pxxlist.h"
#include "pxapp.h"

namespace {

// Keeps a list whose lines carry a TListItem each as item data and let it draw them. A TXListData
// fills the list, hands it the mode and button ids, and decides on adding and deleting. Commands
// come in through NotifyCtrl; the list answers the dialog with Send, first a load code, then a
// selected code. Except in mode NoClosing, the last line is a closing line and no record. In mode
// MoveRecords a move shifts item data between lines: moveSource marks the record, and the next
// line drawn as selected is its target.
char* CopyText(const char* text) {
  size_t len = text ? strlen(text) : 0;
  char* copy = new char[len + 1];
  if (len)
    memcpy(copy, text, len);
  copy[len] = 0;
  return copy;
}

HCURSOR SwapCursor() {
  HCURSOR cursor = LoadCursorA(TSystem::LibInstance(), "SWAPCURSOR");
  return cursor ? cursor : LoadCursorA(0, (LPCSTR)IDC_SIZENS);
}

}  // namespace

// --- TListItem ---

TListItem::TListItem(const char* t) : text(CopyText(t)) {}

TListItem::~TListItem() { delete[] text; }

void TListItem::Draw(TDC& dc, TRect& rect, int) { dc.DrawTextA(rect, text ? text : "", 0); }

int TListItem::IsValid() const { return 1; }

// The copy is made before the old text is freed, so t may point into this item's own text.
void TListItem::SetText(const char* t) {
  char* copy = CopyText(t);
  delete[] text;
  text = copy;
}

// --- TXListData ---

TXListData::TXListData(int* selection, int m, int add, int del)
    : TListData(selection), mode(m), addId(add), deleteId(del) {}

// Mode and button ids go to the list before it is filled; a box of another type is just filled.
int TXListData::FillList(TListBox* box, int redraw) {
  if (TXListBox* list = dynamic_cast<TXListBox*>(box))
    list->Properties(mode, addId, deleteId);
  return TListData::FillList(box, redraw);
}

TListItem* TXListData::AddItem(int) { return 0; }

int TXListData::DelItem(int) { return 0; }

// --- TXListBox ---

TXListBox::TXListBox(TDialog* dlg, int id)
    : TListBox(dlg, id, WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_USETABSTOPS), dialog(dlg),
      lineHeight(0), moveSource(-1), deleteId(0), addId(0), focused(0), mode(KeepClosing),
      notify(1), nextNotify(0), maximum(-1) {
  if (dialog)
    nextNotify = dialog->AlwaysNotify(this);
}

TXListBox::~TXListBox() { ForgetDialog(); }

void TXListBox::ForgetDialog() {
  // The dialog must not notify a list that is gone, nor the list a dialog.
  if (dialog) {
    // Puts the earlier control back in place. If what comes out is not this list, another control
    // registered later, and that one is put back instead.
    TControl* current = dialog->AlwaysNotify(nextNotify);
    if (current != this)
      dialog->AlwaysNotify(current);
  }
  dialog = 0;
}

TControl* TXListBox::New(TWin* parent, int id) {
  return new TXListBox(parent && parent->IsDialog() == 1 ? static_cast<TDialog*>(parent)
                                                          : (TDialog*)0,
                       id);
}

void TXListBox::SetDataLink(TListData* source, int max) {
  SetList(source, 1);
  maximum = max;
}

void TXListBox::SetDataLink(void* data, int size) { SetDataLink((TListData*)data, size); }

void TXListBox::Properties(int m, int add, int del) {
  mode = m;
  addId = add;
  deleteId = del;
}

void TXListBox::SetItemHeight(int height) {
  lineHeight = height;
  if (height > 0)
    TListBox::SetItemHeight(0, height);
  SetIntegralHeight(0, height);
}

const char* TXListBox::GetText(int index) const {
  TListItem* item = index >= 0 && index < Count() ? GetItemData(index) : (TListItem*)0;
  return item ? item->text : 0;
}

void TXListBox::SetText(int index, const char* text) {
  TListItem* item = index >= 0 && index < Count() ? GetItemData(index) : (TListItem*)0;
  if (item)
    item->SetText(text);
}

void TXListBox::Send(int code) {
  if (dialog && dialog->Handle())
    SendMessageA(dialog->Handle(), WM_COMMAND, MAKEWPARAM(id, code), 0);
}

void TXListBox::EnableItem(int itemId, int enable) {
  if (itemId && dialog && dialog->Handle())
    EnableWindow(GetDlgItem(dialog->Handle(), itemId), enable);
}

int TXListBox::ClosingSelectedNow() const {
  // With five lines, index 4 is the closing line. An empty list gives -1 >= -1 and counts as
  // closing.
  return mode != NoClosing && GetSel() >= Count() - 1;
}

void TXListBox::SelectionChanged() {
  int closing = ClosingSelectedNow();
  // The dialog loads the line into its fields first, without writing back.
  notify = 0;
  // Sent, not posted, so the dialog has filled its fields by the time notify goes back to 1; until
  // then ChangeItem and ItemChanged return at once.
  Send(closing ? ClosingLoad : RecordLoad);
  notify = 1;
  Send(closing ? ClosingSelected : RecordSelected);
  EnableItem(deleteId, !closing);
  ItemChanged();
}

void TXListBox::ItemChanged() {
  int sel = GetSel();
  if (!notify || sel < 0 || !dialog || !dialog->Handle())
    return;
  int valid = 1;
  if (!ClosingSelectedNow()) {
    TListItem* item = GetItemData(sel);
    valid = item ? item->IsValid() : 0;
  }
  EnableItem(addId, valid);
  // OK is enabled before it becomes the default, and Cancel takes over as default before OK is
  // disabled, so the default is not left on a disabled button.
  if (valid) {
    EnableItem(IDOK, 1);
    SendMessageA(dialog->Handle(), DM_SETDEFID, IDOK, 0);
  } else {
    SendMessageA(dialog->Handle(), DM_SETDEFID, IDCANCEL, 0);
    EnableItem(IDOK, 0);
  }
}

void TXListBox::ChangeItem(const char* text) {
  int sel = GetSel();
  if (!notify || sel < 0)
    return;
  SetText(sel, text);
  TRect r;
  if (GetItemRect(sel, &r))
    InvalidateRect(hWnd, &r, FALSE);
  ItemChanged();
}

void TXListBox::InvalidateItem(int index, int count) {
  TRect r;
  if (count <= 0 || !GetItemRect(index, &r))
    return;
  int h = lineHeight > 0 ? lineHeight : r.Height();
  r.bottom = r.top + h * (count + 1);
  InvalidateRect(hWnd, &r, FALSE);
}

TListItem* TXListBox::AddItem(int index) {
  // Count includes the closing line: with maximum 10, ten records and the closing line make
  // eleven, and the next add is refused. A negative maximum sets no limit.
  if (maximum >= 0 && maximum < Count()) {
    MessageBeep(MB_OK);
    return 0;
  }
  TXListData* source = dynamic_cast<TXListData*>(GetDataLink());
  return source ? source->AddItem(index) : 0;
}

int TXListBox::DelItem(int index) {
  TXListData* source = dynamic_cast<TXListData*>(GetDataLink());
  return source ? source->DelItem(index) : 0;
}

// Does nothing here; SwapItem calls it last, with the lower and upper index of the range moved.
void TXListBox::ItemSwapped(int, int) {}

void TXListBox::DeleteAll() {
  for (int i = Count() - 1; i >= 0; --i) {
    delete GetItemData(i);
    // Cleared so that DeleteItem, which runs later when the line itself goes, does not free the
    // record again.
    SetItemData(i, (TListItem*)0);
  }
}

int TXListBox::NotifyCtrl(int cmdId, unsigned code) {
  if (cmdId == 0) {
    int sel = GetSel();
    int record = mode == NoClosing || (sel >= 0 && sel < Count() - 1);
    notify = 0;
    Send(record ? RecordLoad : ClosingLoad);
    notify = 1;
    Send(record ? RecordSelected : ClosingSelected);
    EnableItem(deleteId, record);
    return 0;
  }
  if (cmdId == id) {
    if (code == LBN_SELCHANGE)
      SelectionChanged();
    else if (code == LBN_DBLCLK)
      Send(EditRecord);
    return 0;
  }
  if (code != BN_CLICKED)
    return 0;
  HWND dlgWnd = dialog ? dialog->Handle() : (HWND)0;
  if (addId && cmdId == addId) {
    int p = GetSel();
    if (p < 0)
      p = 0;
    // Stays 0 until SelectionChanged sets it to 1 again, so the early return must do so itself.
    notify = 0;
    TListItem* item = AddItem(p);
    if (!item) {
      notify = 1;
      return 0;
    }
    SendMessageA(hWnd, WM_SETREDRAW, 0, 0);
    // Insert pushes the selected line down, so the closing line stays last: with it at 3, the
    // record takes 3 and the closing line moves to 4.
    int at = mode == NoClosing ? Append("") : Insert("", p);
    if (at >= 0)
      SetItemData(at, item);
    else
      delete item;
    SetSel(p);
    SelectionChanged();
    SendMessageA(hWnd, WM_SETREDRAW, 1, 0);
    InvalidateRect(hWnd, 0, TRUE);
    if (dialog)
      dialog->Modified(1);
    Send(EditRecord);
    if (dlgWnd)
      SendDlgItemMessageA(dlgWnd, addId, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    if (item->IsValid()) {
      EnableItem(addId, maximum < 0 || Count() <= maximum);
      if (dlgWnd)
        SendMessageA(dlgWnd, DM_SETDEFID, IDOK, 0);
    } else {
      if (dlgWnd)
        SendMessageA(dlgWnd, DM_SETDEFID, IDCANCEL, 0);
      EnableItem(IDOK, 0);
      EnableItem(addId, 0);
    }
    EnableItem(deleteId, 1);
    return nextNotify ? nextNotify->NotifyCtrl(cmdId, code) : 1;
  }
  if (deleteId && cmdId == deleteId) {
    int s = GetSel();
    notify = 0;
    if (s < 0 || !DelItem(s)) {
      notify = 1;
      return 0;
    }
    Delete(s);
    int n = Count();
    SetSel(s < n ? s : n - 1);
    ::SetFocus(hWnd);
    if (dlgWnd)
      SendDlgItemMessageA(dlgWnd, deleteId, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    SelectionChanged();
    if (dialog)
      dialog->Modified(1);
    // Of five lines, deleting 3 leaves n = 4 with the closing line at 3; 3 < 3 fails and the
    // button goes off.
    EnableItem(deleteId, n > 1 && s < (mode == NoClosing ? n : n - 1));
    EnableItem(addId, maximum < 0 || n <= maximum);
    if (dlgWnd && IsWindowEnabled(GetDlgItem(dlgWnd, IDOK)))
      SendMessageA(dlgWnd, DM_SETDEFID, IDOK, 0);
    return nextNotify ? nextNotify->NotifyCtrl(cmdId, code) : 1;
  }
  return 0;
}

void TXListBox::NotifyClose() {
  DeleteAll();
  // The dialog's object may go before the list's window.
  ForgetDialog();
  TListBox::NotifyClose();
}

int TXListBox::Key(TMsg& msg) {
  HWND dlgWnd = dialog ? dialog->Handle() : (HWND)0;
  if (msg.message == WM_KEYDOWN) {
    switch (msg.wParam) {
      case VK_INSERT:
        if (addId && dlgWnd)
          SendMessageA(dlgWnd, WM_COMMAND, MAKEWPARAM(addId, BN_CLICKED),
                       (LPARAM)GetDlgItem(dlgWnd, addId));
        return 1;
      case VK_DELETE: {
        int sel = GetSel();
        // With an add button the last line is taken as the closing line and not deleted.
        if (deleteId && dlgWnd && sel >= 0 && sel < (addId ? Count() - 1 : Count()))
          SendMessageA(dlgWnd, WM_COMMAND, MAKEWPARAM(deleteId, BN_CLICKED),
                       (LPARAM)GetDlgItem(dlgWnd, deleteId));
        return 1;
      }
      case VK_SHIFT:
        // While Shift is down, the next line selected becomes the target for this record.
        if (mode == MoveRecords)
          moveSource = GetSel();
        return 0;
    }
  } else if (msg.message == WM_KEYUP && msg.wParam == VK_SHIFT && mode == MoveRecords) {
    moveSource = -1;
  }
  return 0;
}

int TXListBox::IntoFocus(TWin*) {
  focused = 1;
  return 0;
}

int TXListBox::OutofFocus(TWin*) {
  focused = 0;
  return 0;
}

int TXListBox::Mouse(unsigned message, TPoint p, unsigned) {
  if (mode != MoveRecords)
    return 0;
  if (message == WM_LBUTTONDOWN) {
    int top = GetTopIndex();
    int h = GetItemHeight(top);
    if (h > 0)
      moveSource = top + p.y / h;
    SetCursor(SwapCursor());
  } else if (message == WM_LBUTTONUP) {
    moveSource = -1;
    SetCursor(LoadCursorA(0, (LPCSTR)IDC_ARROW));
  }
  return 0;
}

void TXListBox::SwapItem(int from, int to) {
  int n = Count();
  if (from == to)
    return;
  if (from < 0 || to < 0 || from >= n - 1 || to >= n - 1) {
    // Refused: the closing line is never moved nor crossed.
    TRect r;
    if (from >= 0 && GetItemRect(from, &r))
      InvalidateRect(hWnd, &r, FALSE);
    moveSource = -1;
    return;
  }
  TListItem* moved = GetItemData(from);
  // The lines stay and their item data shifts: records A B C D, moved from 0 to 2, become B C A D.
  if (from < to)
    for (int i = from; i < to; ++i)
      SetItemData(i, GetItemData(i + 1));
  else
    for (int i = from; i > to; --i)
      SetItemData(i, GetItemData(i - 1));
  SetItemData(to, moved);
  int lower = from < to ? from : to;
  int upper = from < to ? to : from;
  moveSource = -1;
  InvalidateItem(lower + (from > to ? 1 : 0), upper - lower);
  UpdateWindow(hWnd);
  ItemSwapped(lower, upper);
}

void TXListBox::CheckItemSwap(int index) {
  if (moveSource < 0)
    return;
  SwapItem(moveSource, index);
  // The line just reached is the next source, so a drag goes on step by step although SwapItem
  // resets moveSource.
  moveSource = index;
}

void TXListBox::DrawLine(DRAWITEMSTRUCT* item) {
  int index = (int)item->itemID;
  if (index < 0)
    return;
  // Only a line wholly inside the client area, on the list's own context
  // clipped to it.
  TRect r = item->rcItem;
  TRect client = ClientRect();
  if (r.left < client.left || r.top < client.top || r.right > client.right ||
      r.bottom > client.bottom)
    return;
  TWinDC dc(hWnd);
  dc.IntersectClipRect(r);
  // A fresh window context does not carry the list's font, so it is asked for and selected here.
  HFONT font = (HFONT)SendMessageA(hWnd, WM_GETFONT, 0, 0);
  HGDIOBJ oldFont = font ? SelectObject(dc.Handle(), font) : 0;
  int selected = (item->itemState & ODS_SELECTED) != 0;
  dc.BkColor(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  dc.TextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  dc.Fill(r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The line's record now, not the one the system remembers: moves change it.
  if (TListItem* record = GetItemData(index))
    record->Draw(dc, r, selected);
  if (oldFont)
    SelectObject(dc.Handle(), oldFont);
}

int TXListBox::DrawItem(DRAWITEMSTRUCT* item) {
  if (!item)
    return 0;
  if (lineHeight > 0)
    item->rcItem.bottom = item->rcItem.top + lineHeight;
  int index = (int)item->itemID;
  if (item->itemAction & ODA_DRAWENTIRE) {
    DrawLine(item);
  } else if (item->itemAction & ODA_SELECT) {
    if (item->itemState & ODS_SELECTED) {
      // A pending move is carried out before drawing, so DrawLine finds the moved record on this
      // line.
      CheckItemSwap(index);
      DrawLine(item);
    } else if (!DelayItemDraw(index)) {
      DrawLine(item);
    }
  } else if (item->itemAction & ODA_FOCUS) {
    if ((item->itemState & ODS_FOCUS) || index < 0)
      DrawFocusRect(item->hDC, &item->rcItem);
    else
      DrawLine(item);
  } else {
    return 0;
  }
  return 1;
}

int TXListBox::DeleteItem(DELETEITEMSTRUCT* item) {
  if (!item)
    return 0;
  // A record is freed as its line goes; for the null left by DeleteAll the delete does nothing.
  delete (TListItem*)item->itemData;
  if (dialog)
    dialog->Modified(1);
  return 1;
}

int TXListBox::MeasureItem(MEASUREITEMSTRUCT* item) {
  if (!item || lineHeight <= 0)
    return 0;
  item->itemHeight = lineHeight;
  return 1;
}
