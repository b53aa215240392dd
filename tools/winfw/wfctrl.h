// Thin wrappers of the standard and common controls the dialogs name; each
// sends the control's own messages to its window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "wfwnd.h"

// Every wrapper works on the m_hWnd it inherits from CWnd, so a window must be created or
// subclassed before the other methods mean anything. Contents, selections and ranges are asked of
// the control each time rather than kept here; only the tool tip stores something of its own, the
// owner used to identify its tools. The Create methods supply the window class name and leave the
// rest to CWnd::Create.
class CStatic : public CWnd {
 public:
  BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
    return CWnd::Create("STATIC", text, style, rect, parent, id);
  }
};

class CButton : public CWnd {
 public:
  BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("BUTTON", text, style, rect, parent, id);
  }
  // Gives BST_UNCHECKED, BST_CHECKED or, for a three-state button, BST_INDETERMINATE.
  int GetCheck() const { return (int)::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0); }
  void SetCheck(int check) { ::SendMessageA(m_hWnd, BM_SETCHECK, check, 0); }
  // Besides the check state the result has bits for the pushed and focused states, so mask it
  // before comparing.
  UINT GetState() const { return (UINT)::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0); }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { ::SendMessageA(m_hWnd, BM_SETSTYLE, style, redraw); }
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("EDIT", "", style, rect, parent, id);
  }
  // Limits what the user can type; text set by the program may be longer. Zero stands for the
  // control's largest limit, not for no input.
  void SetLimitText(UINT maximum) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, maximum, 0); }
  void LimitText(int maximum = 0) { SetLimitText(maximum); }
  // SetSel(0, -1) selects the whole text, and a start of -1 removes the selection. The caret is
  // scrolled into view as a separate step because setting the selection does not do it.
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    ::SendMessageA(m_hWnd, EM_SETSEL, start, end);
    if (!noScroll) ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
  }
  // The positions come back through the two pointers, because the message's return value has only
  // 16 bits for each. The end is the position after the last selected character.
  void GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
    start = (int)s;
    end = (int)e;
  }
  // With nothing selected the text is inserted at the caret.
  void ReplaceSel(const char* text, BOOL canUndo = FALSE) { ::SendMessageA(m_hWnd, EM_REPLACESEL, canUndo, (LPARAM)text); }
  void SetReadOnly(BOOL readOnly = TRUE) { ::SendMessageA(m_hWnd, EM_SETREADONLY, readOnly, 0); }
  int GetLineCount() const { return (int)::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0); }
  // The message takes the characters first and the lines second, the reverse of this method's
  // order.
  void LineScroll(int lines, int chars = 0) { ::SendMessageA(m_hWnd, EM_LINESCROLL, chars, lines); }
};

// Failures come back as negative values: LB_ERR for a bad index or no match, LB_ERRSPACE when
// memory runs out.
class CListBox : public CWnd {
 public:
  // A list with LBS_SORT puts the item in its sorted place, so use the returned index rather than
  // assuming the end.
  int AddString(const char* text) { return (int)::SendMessageA(m_hWnd, LB_ADDSTRING, 0, (LPARAM)text); }
  // Index -1 appends. The list is not sorted, even with LBS_SORT.
  int InsertString(int index, const char* text) { return (int)::SendMessageA(m_hWnd, LB_INSERTSTRING, index, (LPARAM)text); }
  int DeleteString(UINT index) { return (int)::SendMessageA(m_hWnd, LB_DELETESTRING, index, 0); }
  void ResetContent() { ::SendMessageA(m_hWnd, LB_RESETCONTENT, 0, 0); }
  int GetCount() const { return (int)::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0); }
  int GetCurSel() const { return (int)::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0); }
  // An index of -1 clears the selection, and LB_ERR is then the normal result. This is for
  // single-selection lists.
  int SetCurSel(int index) { return (int)::SendMessageA(m_hWnd, LB_SETCURSEL, index, 0); }
  // A startAfter of -1 searches from the top; otherwise the search wraps round past the end to the
  // starting item.
  int FindStringExact(int startAfter, const char* text) const {
    return (int)::SendMessageA(m_hWnd, LB_FINDSTRINGEXACT, startAfter, (LPARAM)text);
  }
  int GetText(int index, CString& text) const;
  // A stored value of -1 cannot be told from LB_ERR.
  DWORD_PTR GetItemData(int index) const { return (DWORD_PTR)::SendMessageA(m_hWnd, LB_GETITEMDATA, index, 0); }
  int SetItemData(int index, DWORD_PTR data) { return (int)::SendMessageA(m_hWnd, LB_SETITEMDATA, index, (LPARAM)data); }
};

// Mirrors the list box, with the CB_ messages in place of the LB_ ones; the error values are
// negative here too.
class CComboBox : public CWnd {
 public:
  int AddString(const char* text) { return (int)::SendMessageA(m_hWnd, CB_ADDSTRING, 0, (LPARAM)text); }
  int InsertString(int index, const char* text) { return (int)::SendMessageA(m_hWnd, CB_INSERTSTRING, index, (LPARAM)text); }
  int DeleteString(UINT index) { return (int)::SendMessageA(m_hWnd, CB_DELETESTRING, index, 0); }
  void ResetContent() { ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0); }
  int GetCount() const { return (int)::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0); }
  int GetCurSel() const { return (int)::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0); }
  // An index of -1 clears the selection and also empties the edit field.
  int SetCurSel(int index) { return (int)::SendMessageA(m_hWnd, CB_SETCURSEL, index, 0); }
  // The first item that begins with the text (no case), after startAfter.
  int FindString(int startAfter, const char* text) const {
    return (int)::SendMessageA(m_hWnd, CB_FINDSTRING, startAfter, (LPARAM)text);
  }
  // Compares the whole text, still without regard to case, where FindString is content with a
  // beginning.
  int FindStringExact(int startAfter, const char* text) const {
    return (int)::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, startAfter, (LPARAM)text);
  }
  // Matches beginnings as FindString does, but also selects the item found; without a match the
  // selection stays.
  int SelectString(int startAfter, const char* text) {
    return (int)::SendMessageA(m_hWnd, CB_SELECTSTRING, startAfter, (LPARAM)text);
  }
  void GetLBText(int index, CString& text) const;
  DWORD_PTR GetItemData(int index) const { return (DWORD_PTR)::SendMessageA(m_hWnd, CB_GETITEMDATA, index, 0); }
  int SetItemData(int index, DWORD_PTR data) { return (int)::SendMessageA(m_hWnd, CB_SETITEMDATA, index, (LPARAM)data); }
  void LimitText(int maximum) { ::SendMessageA(m_hWnd, CB_LIMITTEXT, maximum, 0); }
};

class CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(UPDOWN_CLASSA, "", style, rect, parent, id);
  }
  // Uses the 32-bit message, since the older one holds only 16 bits for each limit. A lower limit
  // above the upper one reverses the direction of the arrows.
  void SetRange(int lower, int upper) { ::SendMessageA(m_hWnd, UDM_SETRANGE32, lower, upper); }
  void SetRange32(int lower, int upper) { SetRange(lower, upper); }
  void GetRange(int& lower, int& upper) const {
    ::SendMessageA(m_hWnd, UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
  }
  // Returns the previous position.
  int SetPos(int position) { return (int)::SendMessageA(m_hWnd, UDM_SETPOS32, 0, position); }
  int GetPos() const { return (int)::SendMessageA(m_hWnd, UDM_GETPOS32, 0, 0); }
  // Returns the buddy that was replaced. The new one must be an object and not null, as its handle
  // is read here.
  CWnd* SetBuddy(CWnd* buddy) { return FromHandle((HWND)::SendMessageA(m_hWnd, UDM_SETBUDDY, (WPARAM)buddy->m_hWnd, 0)); }
  CWnd* GetBuddy() const { return FromHandle((HWND)::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0)); }
};

class CToolTipCtrl : public CWnd {
 public:
  // A tool tip window owned by the parent's top-level window.
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A tip for a child control of the owner, by the control's window.
  BOOL AddTool(CWnd* tool, const char* text);
  void DelTool(CWnd* tool);
  void Activate(BOOL activate) { ::SendMessageA(m_hWnd, TTM_ACTIVATE, activate, 0); }
  // Passes a mouse message on, so the tip knows when to show.
  void RelayEvent(MSG* msg) { ::SendMessageA(m_hWnd, TTM_RELAYEVENT, 0, (LPARAM)msg); }
  int GetToolCount() const { return (int)::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0); }
  CString GetText(CWnd* tool) const;

 private:
  // Set by Create; while it is null, each tool's own parent is used in its place.
  HWND owner_ = nullptr;
};

// A scroll bar control (SBS_HORZ or SBS_VERT): its range, position and
// page through the SB_CTL calls.
class CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SCROLLBAR", "", style, rect, parent, id);
  }
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int position, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, position, redraw); }
  void GetScrollRange(int* low, int* high) const { ::GetScrollRange(m_hWnd, SB_CTL, low, high); }
  void SetScrollRange(int low, int high, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, low, high, redraw); }
  // Fills in the size and mask itself, so the caller only passes the structure.
  BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const {
    info->cbSize = sizeof *info;
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
  }
  // Unlike GetScrollInfo it leaves fMask to the caller, who must say which members count. The
  // system call returns the thumb's position, which may well be 0, so TRUE is returned in its
  // place.
  BOOL SetScrollInfo(SCROLLINFO* info, BOOL redraw = TRUE) {
    info->cbSize = sizeof *info;
    ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    return TRUE;
  }
  // The largest position the thumb can reach: the range's top less the
  // page, less one when there is a page.
  int GetScrollLimit() const {
    SCROLLINFO info = {};
    if (!GetScrollInfo(&info, SIF_RANGE | SIF_PAGE)) return 0;
    // For a range of 0 to 99 and a page of 10 this is 99 - 9 = 90, where the thumb shows 90 to 99.
    int limit = info.nMax - (info.nPage > 0 ? (int)info.nPage - 1 : 0);
    // A page larger than the range would give a limit below the minimum: 0 to 5 with a page of 10
    // gives -4, raised to 0.
    return limit > info.nMin ? limit : info.nMin;
  }
  void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
  BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
};
