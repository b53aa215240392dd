// The MML console window.
#include "xdconsole.h"

#include "xdres.h"
#include "xdtext.h"

const char CMMLConsoleWnd::kTitle[] = "Xferdesk - MML Console";

BEGIN_MESSAGE_MAP(CMMLConsoleWnd, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_COMMAND(ID_CONSOLE_CLEAR, OnClear)
END_MESSAGE_MAP()

BOOL CMMLConsoleWnd::CreateConsole(CWnd* owner) {
  if (!LoadFrame(IDR_MMLCONSOLE, WS_OVERLAPPEDWINDOW, owner)) return FALSE;
  SetWindowText(kTitle);
  return TRUE;
}

int CMMLConsoleWnd::OnCreate(LPCREATESTRUCT create) {
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  RECT client;
  GetClientRect(&client);
  if (!m_text.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                         ES_AUTOHSCROLL | ES_READONLY,
                     client, this, IDC_CONSOLE_TEXT))
    return -1;
  // The console keeps a long session, not the control's default 30,000.
  m_text.SetLimitText(0);
  ::SendMessageA(m_text.m_hWnd, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);
  return 0;
}

void CMMLConsoleWnd::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  if (m_text.m_hWnd && type != SIZE_MINIMIZED) m_text.MoveWindow(0, 0, cx, cy);
}

void CMMLConsoleWnd::OnClose() { ShowWindow(SW_HIDE); }

void CMMLConsoleWnd::OnClear() { m_text.SetWindowText(""); }

void CMMLConsoleWnd::Clear() { OnClear(); }

void CMMLConsoleWnd::AppendText(const char* text) {
  if (!m_text.m_hWnd || !text || !*text) return;
  CString lines(text);
  NormalizeLineEnds(lines);
  // A long session keeps its newest lines: the first 20 go once the text
  // passes 10,000 characters.
  if (::GetWindowTextLengthA(m_text.m_hWnd) > kMostText) {
    CString kept = GetText();
    for (int i = 0; i < kCutLines; ++i) {
      int feed = kept.Find('\n');
      if (feed < 0) {
        kept.Empty();
        break;
      }
      kept = kept.Mid(feed + 1);
    }
    m_text.SetWindowText(kept);
  }
  int end = ::GetWindowTextLengthA(m_text.m_hWnd);
  m_text.SetSel(end, end, TRUE);
  ::SendMessageA(m_text.m_hWnd, EM_REPLACESEL, FALSE, (LPARAM)(const char*)lines);
  ::SendMessageA(m_text.m_hWnd, EM_SCROLLCARET, 0, 0);
  int first = (int)::SendMessageA(m_text.m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0);
  ::SendMessageA(m_text.m_hWnd, EM_LINESCROLL, 0, first);
}

CString CMMLConsoleWnd::GetText() const {
  CString text;
  if (m_text.m_hWnd) m_text.GetWindowText(text);
  return text;
}
