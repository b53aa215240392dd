// The stop and parameter dialogs.
#include "lmdialogs.h"

#include "lmtext.h"

// Shows a measurement's parameters and asks a question with texts from the caller. The parameter
// dialogs exchange in one direction: values go from the measurement to the controls, and the SP
// and CP versions let the base fill the common fields before adding their own. The start and type
// texts are formed once in the constructor, whereas the other values are fetched from the
// measurement at each exchange.
BEGIN_MESSAGE_MAP(CParametersDlg, CDialog)
ON_BN_CLICKED(IDC_PAR_HELP, OnHelpButton)
END_MESSAGE_MAP()

CParametersDlg::CParametersDlg(UINT templateId, UINT helpTopic, CMeasurement* measurement)
    : CDialog(templateId),
      m_measurement(measurement),
      m_startText(StartText(*measurement)),
      m_typeText(TypeText(*measurement)),
      m_helpTopic(helpTopic) {}

CString CParametersDlg::StartText(const CMeasurement& measurement) {
  if (measurement.HasStartTime() != 1) return "-";
  return CTime(measurement.GetStartTime()).Format("%H:%M");
}

CString CParametersDlg::TypeText(const CMeasurement& measurement) {
  return LoadResString(measurement.IsOffline() ? IDS_OFFLINE : IDS_ONLINE);
}

void CParametersDlg::OnHelpButton() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(m_helpTopic, HELP_CONTEXT);
}

void CParametersDlg::DoDataExchange(CDataExchange* dx) {
  // OK also triggers an exchange, in the saving direction; leaving at once means no control text
  // is parsed or can hold the dialog open.
  if (dx->m_bSaveAndValidate) return;
  // Locals, because DDX_Text takes a reference it can write to, which a getter's returned value
  // cannot supply.
  CString name = m_measurement->GetName(), file = m_measurement->GetResultFile(),
          device = m_measurement->GetAfDevice();
  int rpl = m_measurement->GetPeriodLength(), nrp = m_measurement->GetPeriodCount(),
      days = m_measurement->GetDayCount();
  DDX_Text(dx, IDC_PAR_NAME, name);
  DDX_Text(dx, IDC_PAR_TYPE, m_typeText);
  DDX_Text(dx, IDC_PAR_FILE, file);
  DDX_Text(dx, IDC_PAR_START, m_startText);
  DDX_Text(dx, IDC_PAR_DEVICE, device);
  DDX_Text(dx, IDC_PAR_RPL, rpl);
  DDX_Text(dx, IDC_PAR_NRP, nrp);
  DDX_Text(dx, IDC_PAR_DAYS, days);
}

void CSpParametersDlg::DoDataExchange(CDataExchange* dx) {
  CParametersDlg::DoDataExchange(dx);
  // The return in the base ends only the base's part, so the direction is tested again here.
  if (dx->m_bSaveAndValidate) return;
  int trg = m_measurement->GetTrg(), spg = m_measurement->GetSpg();
  DDX_Text(dx, IDC_PAR_TRG, trg);
  DDX_Text(dx, IDC_PAR_SPG, spg);
}

void CCpParametersDlg::DoDataExchange(CDataExchange* dx) {
  CParametersDlg::DoDataExchange(dx);
  if (dx->m_bSaveAndValidate) return;
  int mp = m_measurement->GetMp();
  DDX_Text(dx, IDC_PAR_MP, mp);
}

BEGIN_MESSAGE_MAP(CStopMeasurementsDlg, CDialog)
ON_BN_CLICKED(IDC_ASK_FIRST, OnFirst)
ON_BN_CLICKED(IDC_ASK_SECOND, OnSecond)
END_MESSAGE_MAP()

CStopMeasurementsDlg::CStopMeasurementsDlg(CWnd* parent, const char* caption, const char* text, const char* first,
                                           const char* second)
    : CDialog(IDD_STOP_MEASUREMENTS, parent), m_caption(caption), m_text(text), m_first(first), m_second(second) {}

BOOL CStopMeasurementsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  ::SendDlgItemMessageA(m_hWnd, IDC_ASK_ICON, STM_SETICON, (WPARAM)LoadIcon(nullptr, IDI_QUESTION), 0);
  SetDlgItemText(IDC_ASK_TEXT, m_text);
  SetDlgItemText(IDC_ASK_FIRST, m_first);
  SetDlgItemText(IDC_ASK_SECOND, m_second);
  return TRUE;
}
