// Control members with more than one message.
#include "wfctrl.h"

// Reading an item's text takes two messages, one for the length and one for the text itself, with
// room for the terminator. The tool tip methods describe a tool by its owner and its own window
// through ToolFor. The control finds a tool by that pair, so adding, deleting and reading must all
// choose the owner in the same way.
int CListBox::GetText(int index, CString& text) const {
  int length = (int)::SendMessageA(m_hWnd, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) { text.Empty(); return LB_ERR; }
  char* buffer = text.GetBuffer(length + 1);
  int n = (int)::SendMessageA(m_hWnd, LB_GETTEXT, index, (LPARAM)buffer);
  text.ReleaseBuffer(n > 0 ? n : 0);
  return n;
}

void CComboBox::GetLBText(int index, CString& text) const {
  int length = (int)::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) { text.Empty(); return; }
  char* buffer = text.GetBuffer(length + 1);
  int n = (int)::SendMessageA(m_hWnd, CB_GETLBTEXT, index, (LPARAM)buffer);
  // A failed read gives a negative count, which is turned into an empty text.
  text.ReleaseBuffer(n > 0 ? n : 0);
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  owner_ = parent ? parent->m_hWnd : nullptr;
  RECT none = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  // A pop-up of its own: not a child, so it has no control id.
  if (!CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | style, none, parent, 0))
    return FALSE;
  return TRUE;
}

namespace {
TOOLINFOA ToolFor(HWND owner, HWND tool) {
  TOOLINFOA info = {};
  // The size of the first toolkit version: every comctl32 accepts it.
  info.cbSize = TTTOOLINFOA_V1_SIZE;
  // The id is a window handle, and the tip subclasses that window to see its mouse messages, so
  // these tools need no RelayEvent.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = owner;
  info.uId = (UINT_PTR)tool;
  return info;
}
}  // namespace

BOOL CToolTipCtrl::AddTool(CWnd* tool, const char* text) {
  if (!tool || !tool->m_hWnd) return FALSE;
  // Without an owner from Create, the tool's direct parent serves.
  HWND owner = owner_ ? owner_ : ::GetParent(tool->m_hWnd);
  TOOLINFOA info = ToolFor(owner, tool->m_hWnd);
  info.lpszText = const_cast<char*>(text);
  return (BOOL)::SendMessageA(m_hWnd, TTM_ADDTOOLA, 0, (LPARAM)&info);
}

void CToolTipCtrl::DelTool(CWnd* tool) {
  if (!tool) return;
  TOOLINFOA info = ToolFor(owner_ ? owner_ : ::GetParent(tool->m_hWnd), tool->m_hWnd);
  ::SendMessageA(m_hWnd, TTM_DELTOOLA, 0, (LPARAM)&info);
}

CString CToolTipCtrl::GetText(CWnd* tool) const {
  char text[1024] = "";
  TOOLINFOA info = ToolFor(owner_ ? owner_ : ::GetParent(tool->m_hWnd), tool->m_hWnd);
  info.lpszText = text;
  ::SendMessageA(m_hWnd, TTM_GETTEXTA, sizeof text, (LPARAM)&info);
  return text;
}
