// In-place editing of the attribute list: the edit box over a value cell
// and the list that walks from row to row as edits end.
#include "ivlistedit.h"

namespace {

// The list's posted step: wParam the row, lParam the action (an ending key,
// or kEditAction).
const UINT kStepMessage = WM_APP + 0x124;
// Lies above the virtual key codes and kShiftTab (16), so OnStep can tell a request to edit a row
// from the key that ended an edit.
const int kEditAction = 0x10000;

// GetKeyState answers for the time of the message now being handled, so releasing Shift quickly
// afterwards does not change the result.
bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool CtrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

}  // namespace

// ------------------------------------------------------------ the edit box

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(WM_CHAR, OnChar)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(CEditListCtrl* list, int row, int column, const char* text)
    : m_list(list), m_row(row), m_column(column), m_initial(text ? text : "") {}

BOOL CInPlaceEdit::Open(const RECT& rect, int alignment, UINT id) {
  DWORD align = alignment == LVCFMT_RIGHT ? ES_RIGHT : alignment == LVCFMT_CENTER ? ES_CENTER : ES_LEFT;
  if (!Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, rect, m_list, id)) return FALSE;
  SendMessage(WM_SETFONT, m_list->SendMessage(WM_GETFONT), FALSE);
  SetWindowText(m_initial.c_str());
  ::SetFocus(m_hWnd);
  // All the text is selected, so the first character typed replaces the old value.
  SetSel(0, -1);
  return TRUE;
}

// The keys that end or steer the edit reach the box itself, never the
// dialog's navigation.
BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd != m_hWnd || msg->message != WM_KEYDOWN) return FALSE;
  switch (msg->wParam) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_UP:
    case VK_DOWN:
    case VK_DELETE:
      break;
    default:
      // With Ctrl down every key goes straight to the box; other plain keys take the normal route.
      if (!CtrlDown()) return FALSE;
  }
  // Translating posts the WM_CHAR on which OnChar ends the edit for Return and Escape. Without it
  // these two keys would do nothing here.
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

LRESULT CInPlaceEdit::OnGetDlgCode(WPARAM wParam, LPARAM lParam) {
  // Return and Escape arrive as WM_CHAR, which PreTranslateMessage lets through; asking for all
  // keys keeps a dialog from taking them.
  return DefWindowProc(WM_GETDLGCODE, wParam, lParam) | DLGC_WANTALLKEYS;
}

// Tab and the arrows end the edit as the key goes down, while Return and Escape wait for OnChar.
// After EndWith the handler must return without touching a member, since the focus change normally
// deletes the object.
LRESULT CInPlaceEdit::OnKeyDown(WPARAM key, LPARAM lParam) {
  if (key == VK_TAB) {
    EndWith(ShiftDown() ? kShiftTab : VK_TAB, false);
    return 0;
  }
  if (key == VK_UP || key == VK_DOWN) {
    EndWith((int)key, false);
    return 0;
  }
  return DefWindowProc(WM_KEYDOWN, key, lParam);
}

LRESULT CInPlaceEdit::OnChar(WPARAM ch, LPARAM lParam) {
  switch (ch) {
    case VK_RETURN:
      EndWith(VK_RETURN, false);
      return 0;
    case VK_ESCAPE:
      EndWith(VK_ESCAPE, true);
      return 0;
    case VK_TAB:
      // Its key has ended the edit already.
      return 0;
  }
  LRESULT result = DefWindowProc(WM_CHAR, ch, lParam);
  FitText();
  return result;
}

// Both fields are set before the focus moves, because SetFocus sends WM_KILLFOCUS at once and
// OnKillFocus reports from them and destroys the box before this call returns.
void CInPlaceEdit::EndWith(int key, bool cancel) {
  m_key = key;
  m_cancelled = cancel;
  m_list->SetFocus();
}

// Wider as the text grows, never past the list's client area.
void CInPlaceEdit::FitText() {
  CString text;
  GetWindowText(text);
  HDC dc = ::GetDC(m_hWnd);
  // A fresh DC holds the system font, so the box's own font must be selected or the measured width
  // would be wrong.
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessage(WM_GETFONT));
  SIZE size = {};
  GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  RECT own, client;
  GetWindowRect(&own);
  // The window rectangle is in screen coordinates; it is mapped to the list's so that it can be
  // compared with the client edge.
  MapWindowPoints(nullptr, m_list->m_hWnd, (POINT*)&own, 2);
  m_list->GetClientRect(&client);
  // A text 75 pixels wide wants a box of 80. With its left edge at 200 and the client area ending
  // at 250, the box gets only 50. It does not shrink when text is deleted.
  int wanted = size.cx + 5;
  if (wanted <= own.right - own.left) return;
  int right = own.left + wanted;
  if (right > client.right) right = client.right;
  SetWindowPos(nullptr, 0, 0, right - own.left, own.bottom - own.top, SWP_NOMOVE | SWP_NOZORDER);
}

LRESULT CInPlaceEdit::OnKillFocus(WPARAM wParam, LPARAM lParam) {
  DefWindowProc(WM_KILLFOCUS, wParam, lParam);
  // Going with its list, or already reported and going: nothing more.
  if (m_list->Destroying() || m_reported) return 0;
  Report();
  // The object is gone after this.
  DestroyWindow();
  return 0;
}

// Clearing the key makes EditEnded post no step. Report has set m_reported by the time the window
// goes, so a WM_KILLFOCUS caused by DestroyWindow does not report again.
void CInPlaceEdit::Finish() {
  if (!m_hWnd) return;
  m_key = kNoKey;
  Report();
  DestroyWindow();
}

void CInPlaceEdit::Report() {
  if (m_reported) return;
  // Set before the notification is sent, so that a focus change while the parent handles it cannot
  // send a second one.
  m_reported = true;
  CString text;
  GetWindowText(text);
  NMLVDISPINFOA info = {};
  info.hdr.hwndFrom = m_list->m_hWnd;
  info.hdr.idFrom = (UINT_PTR)m_list->GetDlgCtrlID();
  info.hdr.code = LVN_ENDLABELEDITA;
  info.item.mask = LVIF_TEXT | LVIF_PARAM;
  info.item.iItem = m_row;
  info.item.iSubItem = m_column;
  // The pointer leads into the local string and holds only while SendMessageA runs; a receiver
  // that wants the text later must copy it.
  info.item.pszText = m_cancelled ? nullptr : const_cast<char*>((const char*)text);
  info.item.cchTextMax = m_cancelled ? 0 : text.GetLength();
  info.item.lParam = m_key;
  HWND parent = ::GetParent(m_list->m_hWnd);
  ::SendMessageA(parent, WM_NOTIFY, info.hdr.idFrom, (LPARAM)&info);
}

// The last call for the window: the list drops its pointer before the object deletes itself, so a
// box must be made with new.
void CInPlaceEdit::PostNcDestroy() {
  m_list->EditorGone(this);
  delete this;
}

// ------------------------------------------------------------ the list

BEGIN_MESSAGE_MAP(CEditListCtrl, CListCtrl)
ON_MESSAGE(WM_SETFOCUS, OnSetFocus)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnIgnoredClick)
ON_MESSAGE(WM_RBUTTONDOWN, OnIgnoredClick)
ON_MESSAGE(WM_RBUTTONUP, OnIgnoredClick)
ON_MESSAGE(WM_RBUTTONDBLCLK, OnIgnoredClick)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
ON_MESSAGE(kStepMessage, OnStep)
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CEditListCtrl::EditRow(int row) {
  // Also catches a posted step whose row has since been removed, and the row -1 that Continue
  // computes for an empty list.
  if (row < 0 || row >= GetItemCount()) return;
  SelectRow(row);
  // A row with other item data is only selected; the walk rests there with the focus on the list,
  // and PreTranslateMessage takes it further.
  if (GetItemData(row) == 1) EditCell(row, kValueColumn);
}

bool CEditListCtrl::EditCell(int row, int column) {
  if (m_editor) {
    if (m_editor->Row() == row && m_editor->Column() == column) return true;
    // Runs the whole end of the old edit, notification included, and EditorGone clears m_editor
    // before the new box is made.
    m_editor->Finish();
  }
  EnsureVisible(row, FALSE);
  if (column >= GetColumnCount() || GetColumnWidth(column) <= 4) return false;
  RECT cell, client;
  if (!GetCellRect(row, column, &cell)) return false;
  GetClientRect(&client);
  // The cell's left edge into view first.
  if (cell.left < 0 || cell.left > client.right) {
    Scroll(SIZE{cell.left, 0});
    GetCellRect(row, column, &cell);
  }
  // A cell from 50 to 150 gets a box from 54 to 147, then cut to the client area.
  RECT box = {cell.left + 4, cell.top, cell.right - 3, cell.bottom};
  if (box.right > client.right) box.right = client.right;
  if (box.left < client.left) box.left = client.left;
  if (box.right <= box.left) return false;
  CString text = GetItemText(row, column);
  m_remembered = (const char*)text;
  CInPlaceEdit* editor = new CInPlaceEdit(this, row, column, text);
  // Registered before Open, whose focus change can run handlers that look at m_editor and
  // m_editors.
  m_editor = editor;
  ++m_editors;
  if (!editor->Open(box, GetColumnAlignment(column), kEditId)) {
    // Never made: the object goes here.
    if (m_editor == editor) m_editor = nullptr;
    --m_editors;
    delete editor;
    return false;
  }
  return true;
}

void CEditListCtrl::FinishEditing() {
  if (m_editor) m_editor->Finish();
}

void CEditListCtrl::EditorGone(CInPlaceEdit* editor) {
  if (m_editors > 0) --m_editors;
  // Cleared only if it is still this box, so a newer one is not forgotten.
  if (m_editor == editor) m_editor = nullptr;
}

void CEditListCtrl::EditEnded(int row, int column, const char* text, int key) {
  SetItemText(row, column, text);
  // Without a key the focus went elsewhere: nothing follows.
  if (key != CInPlaceEdit::kNoKey) PostStep(key, row);
}

// The step is posted because the ended box still exists while its end is being reported. The flag
// is up before the list receives WM_SETFOCUS, so OnSetFocus adds no step of its own.
void CEditListCtrl::PostStep(int action, int row) {
  m_stepPending = true;
  PostMessage(kStepMessage, (WPARAM)row, (LPARAM)action);
}

LRESULT CEditListCtrl::OnStep(WPARAM wParam, LPARAM lParam) {
  m_stepPending = false;
  int row = (int)wParam, action = (int)lParam;
  if (action == kEditAction) {
    // Dropped when a box, say from a click, has opened in the meantime.
    if (!m_editor) EditRow(row);
  } else {
    Continue(row, action);
  }
  return 0;
}

// With five rows, Tab on row 4 leaves for the next control, while Down on row 4 opens row 4 again.
// Escape moves down just as Down does.
void CEditListCtrl::Continue(int row, int key) {
  int last = GetItemCount() - 1;
  switch (key) {
    case VK_RETURN:
      // The next time the list gets the focus counts as a fresh entry and edits the selected row.
      m_hadFocus = false;
      LeaveList(false);
      break;
    case VK_TAB:
      if (row < last) EditRow(row + 1);
      else LeaveList(false);
      break;
    case CInPlaceEdit::kShiftTab:
      if (row > 0) EditRow(row - 1);
      else LeaveList(true);
      break;
    case VK_ESCAPE:
    case VK_DOWN:
      EditRow(row < last ? row + 1 : last);
      break;
    case VK_UP:
      EditRow(row > 0 ? row - 1 : 0);
      break;
  }
}

void CEditListCtrl::LeaveList(bool previous) {
  ::SendMessageA(::GetParent(m_hWnd), WM_NEXTDLGCTL, previous ? 1 : 0, FALSE);
}

LRESULT CEditListCtrl::OnSetFocus(WPARAM wParam, LPARAM lParam) {
  LRESULT result = DefWindowProc(WM_SETFOCUS, wParam, lParam);
  bool hadFocus = m_hadFocus;
  m_hadFocus = true;
  // An ended edit walks on by itself; a click edits its own row.
  if (m_stepPending || m_clicking) return result;
  int selected = GetSelectedRow();
  if (selected < 0) {
    if (GetItemCount() > 0) PostStep(kEditAction, m_firstEdit);
  } else if (!hadFocus || m_editors == 0) {
    // Reached on a fresh entry or when no box is open; otherwise the existing box is left alone.
    PostStep(kEditAction, selected);
  }
  return result;
}

LRESULT CEditListCtrl::OnLButtonDown(WPARAM, LPARAM lParam) {
  POINT at = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  int column = -1;
  int row = CellFromPoint(at, &column);
  // SetFocus ends an open edit through its WM_KILLFOCUS; the flag keeps OnSetFocus from posting a
  // step that would compete with the EditCell below. A click anywhere in a row edits the value
  // column.
  m_clicking = true;
  if (row >= 0) SelectRow(row);
  SetFocus();
  m_clicking = false;
  if (row >= 0 && GetItemData(row) == 1) EditCell(row, kValueColumn);
  return 0;
}

LRESULT CEditListCtrl::OnIgnoredClick(WPARAM, LPARAM) { return 0; }

// The box does not move with the rows, so an open edit must end before they scroll. The flag keeps
// the focus change from starting a new one.
void CEditListCtrl::FocusBeforeScroll() {
  if (::GetFocus() == m_hWnd) return;
  m_clicking = true;
  SetFocus();
  m_clicking = false;
}

LRESULT CEditListCtrl::OnVScroll(WPARAM wParam, LPARAM lParam) {
  FocusBeforeScroll();
  return DefWindowProc(WM_VSCROLL, wParam, lParam);
}

LRESULT CEditListCtrl::OnHScroll(WPARAM wParam, LPARAM lParam) {
  FocusBeforeScroll();
  return DefWindowProc(WM_HSCROLL, wParam, lParam);
}

LRESULT CEditListCtrl::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  FocusBeforeScroll();
  return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

BOOL CEditListCtrl::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd != m_hWnd || msg->message != WM_KEYDOWN) return FALSE;
  if ((msg->wParam == VK_TAB && !ShiftDown()) || msg->wParam == VK_RETURN) {
    int selected = GetSelectedRow();
    // With nothing selected, -1 + 1 gives row 0. On the last row the key is left to the dialog,
    // which moves on.
    if (selected + 1 < GetItemCount()) {
      EditRow(selected + 1);
      return TRUE;
    }
  }
  return FALSE;
}

void CEditListCtrl::OnDestroy() {
  // Set before the child windows are destroyed, so that a box losing the focus then sends no
  // notification to the parent.
  m_destroying = true;
  CListCtrl::OnDestroy();
}
