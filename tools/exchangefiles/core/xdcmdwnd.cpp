// The command window.
#include "xdcmdwnd.h"

#include "xdmmlsession.h"

// Takes one MML line from the dialog's combo box, lists it there and hands it to the channel
// session, showing a failure's text in a box. The Connect and Release buttons go to the same
// session. The window's corner is read from the profile when the dialog starts and written back
// when it is destroyed, under the same section and value names.
const char CCommandWnd::kSection[] = "Appearance";

BEGIN_MESSAGE_MAP(CCommandWnd, CDialog)
  ON_BN_CLICKED(kSend, OnSend)
  ON_BN_CLICKED(kConnect, OnConnect)
  ON_BN_CLICKED(kRelease, OnRelease)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CCommandWnd::Create(CWnd* parent) { return CDialog::Create(IDD, parent); }

BOOL CCommandWnd::OnInitDialog() {
  CDialog::OnInitDialog();
  CWinApp* app = AfxGetApp();
  int left = app ? (int)app->GetProfileInt(kSection, "MCl", 300) : 300;
  int top = app ? (int)app->GetProfileInt(kSection, "MCt", 300) : 300;
  WINDOWPLACEMENT placement = {sizeof placement};
  ::GetWindowPlacement(m_hWnd, &placement);
  RECT& normal = placement.rcNormalPosition;
  // The offset moves all four edges alike: with the left edge at 50 and a stored 300, both sides
  // shift by 250.
  OffsetRect(&normal, left - normal.left, top - normal.top);
  placement.showCmd = SW_SHOWNORMAL;
  ::SetWindowPlacement(m_hWnd, &placement);
  return TRUE;
}

void CCommandWnd::OnDestroy() {
  WINDOWPLACEMENT placement = {sizeof placement};
  if (::GetWindowPlacement(m_hWnd, &placement))
    if (CWinApp* app = AfxGetApp()) {
      app->WriteProfileInt(kSection, "MCl", placement.rcNormalPosition.left);
      app->WriteProfileInt(kSection, "MCt", placement.rcNormalPosition.top);
    }
  CDialog::OnDestroy();
}

COpResult CCommandWnd::Send() {
  char text[1024] = "";
  ::GetDlgItemTextA(m_hWnd, kCommand, text, sizeof text);
  if (!text[0]) return COpResult(kOpOk);
  // A line sent inside a running operation would be answered in its place.
  if (m_session && m_session->IsBusy()) {
    COpResult busy(kOpBusy);
    ::MessageBoxA(m_hWnd, busy.CStr(), "Xferdesk", MB_OK | MB_ICONEXCLAMATION);
    return busy;
  }
  // CB_FINDSTRING matches the beginnings of the entries, case-blind.
  HWND list = ::GetDlgItem(m_hWnd, kCommand);
  // A typed "INFIP" is not added when "INFIP:FILE=A" is already listed, but it is still sent.
  if (::SendMessageA(list, CB_FINDSTRING, (WPARAM)-1, (LPARAM)text) == CB_ERR)
    ::SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
  COpResult result = m_session ? m_session->SendLine(text) : COpResult(kOpNotHandled);
  // A result of zero or below shows no box.
  if (result > 0) ::MessageBoxA(m_hWnd, result.CStr(), "Xferdesk", MB_OK | MB_ICONEXCLAMATION);
  return result;
}

// Their results are not shown.
void CCommandWnd::OnConnect() {
  if (m_session) m_session->Connect();
}

void CCommandWnd::OnRelease() {
  if (m_session) m_session->Release();
}
