// The SP load dialog.
#include "lmspsetup.h"

#include "lmtext.h"

namespace {
// Adds the SP group and node to the fields of the CP load dialog. The SPG list is filled from the
// handler and the node list with A and B. Closing either list rebuilds the result file name from
// both entries shown, and accepting the dialog turns the same entries into m_spg and m_object.
// Entries are read back as text, because a position in the list does not tell the SPG number.
const TSetupKind kSpKind = {IDD_SP_SETUP, "SPSetup", "SP", "SPL0A", IDH_SP_SETUP, 1, false};
}

BEGIN_MESSAGE_MAP(CSpSetupDlg, CCpSetupDlg)
ON_CONTROL(CBN_CLOSEUP, IDC_SPS_SPG, OnListClosed)
ON_CONTROL(CBN_CLOSEUP, IDC_SPS_NODE, OnListClosed)
END_MESSAGE_MAP()

CSpSetupDlg::CSpSetupDlg(CSettingsSheet& settings, CMeasurementHandler& handler, IMeasurementNames& names,
                         int& nameCounter, CWnd* parent)
    : CCpSetupDlg(kSpKind, settings, handler, names, nameCounter, parent) {
  CWinApp* app = AfxGetApp();
  m_spNode = app ? (int)app->GetProfileInt(kSpKind.section, "SPNode", 0) : 0;
}

CSpSetupDlg::~CSpSetupDlg() {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSpKind.section, "SPNode", m_spNode);
}

CString CSpSetupDlg::ChosenText(int id) {
  CString text;
  // With nothing chosen this is CB_ERR, which is -1, and the text stays empty.
  int index = (int)::SendDlgItemMessageA(m_hWnd, id, CB_GETCURSEL, 0, 0);
  if (index < 0) return text;
  int length = (int)::SendDlgItemMessageA(m_hWnd, id, CB_GETLBTEXTLEN, index, 0);
  if (length <= 0) return text;
  // The length leaves out the terminating null, which CB_GETLBTEXT writes as well.
  std::vector<char> buffer(length + 1);
  ::SendDlgItemMessageA(m_hWnd, id, CB_GETLBTEXT, index, (LPARAM)buffer.data());
  return CString(buffer.data());
}

void CSpSetupDlg::ExchangeOwnFields(CDataExchange* dx) {
  DDX_CBIndex(dx, IDC_SPS_NODE, m_spNode);
  DDX_CBIndex(dx, IDC_SPS_SPG, m_spgIndex);
}

void CSpSetupDlg::InitOwnFields() {
  SetDlgItemText(IDC_CPS_SUFFIX, "");
  ::SendDlgItemMessageA(m_hWnd, IDC_SPS_NODE, CB_RESETCONTENT, 0, 0);
  for (const char* node : {"A", "B"}) ::SendDlgItemMessageA(m_hWnd, IDC_SPS_NODE, CB_ADDSTRING, 0, (LPARAM)node);
  ::SendDlgItemMessageA(m_hWnd, IDC_SPS_NODE, CB_SETCURSEL, 0, 0);
  ::SendDlgItemMessageA(m_hWnd, IDC_SPS_SPG, CB_RESETCONTENT, 0, 0);
  CStringList& spgs = m_handler.SpgList();
  for (POSITION at = spgs.GetHeadPosition(); at;)
    ::SendDlgItemMessageA(m_hWnd, IDC_SPS_SPG, CB_ADDSTRING, 0, (LPARAM)(const char*)spgs.GetNext(at));
  ::SendDlgItemMessageA(m_hWnd, IDC_SPS_SPG, CB_SETCURSEL, 0, 0);
}

void CSpSetupDlg::OnListClosed() {
  // SPG 10 with node B gives "SPL10B", which the handler then extends to a unique name.
  CString prefix = "SPL" + ChosenText(IDC_SPS_SPG) + (ChosenText(IDC_SPS_NODE) == "A" ? "A" : "B");
  m_resultFile = m_handler.MakeUniqueFileName(prefix);
  m_prefix.SetPrefix(m_resultFile);
}

int CSpSetupDlg::AcceptOwnFields() {
  // The SPG is the number the entry shows: the exchange's SPGs need not be
  // 0, 1, 2 in the list's order.
  int spg = 0;
  CString chosen = ChosenText(IDC_SPS_SPG);
  if (chosen.IsEmpty() || !TextToInt(chosen, spg) || spg < 0) {
    ::MessageBoxA(m_hWnd, "Please choose an SPG number.", LoadResString(IDS_MEASURE_CAPTION), MB_OK | MB_ICONWARNING);
    return 0;
  }
  m_spg = spg;
  // SPG 3 with node A gives 16 * 3 + 1 = 49; SPG 10 with node B gives 162.
  m_object = 16 * spg + (ChosenText(IDC_SPS_NODE) == "A" ? 1 : 2);
  return 1;
}
