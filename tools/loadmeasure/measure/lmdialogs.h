// The small modal dialogs of the measurements: the confirmation before
// running measurements are stopped, the read-only parameters of a CP or SP
// load measurement, and a question with three buttons whose texts the
// caller gives.
#pragma once

#include "lmmeasure.h"
#include "lmmeasureres.h"
#include "winfw.h"

// 1 (Stop) or 2 (Cancel).
class CStopSelectedDlg : public CDialog {
 public:
  explicit CStopSelectedDlg(CWnd* parent = nullptr) : CDialog(IDD_STOP_SELECTED, parent) {}
};

// What both parameter dialogs show; nothing is read back.
class CParametersDlg : public CDialog {
 public:
  CParametersDlg(UINT templateId, UINT helpTopic, CMeasurement* measurement);

  // "%H:%M" of a start at a given time, else "-".
  static CString StartText(const CMeasurement& measurement);
  // "Off-line" or "On-line".
  static CString TypeText(const CMeasurement& measurement);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
  void OnHelpButton();

  CMeasurement* m_measurement;
  CString m_startText;
  CString m_typeText;

 private:
  UINT m_helpTopic;
};

class CSpParametersDlg : public CParametersDlg {
 public:
  explicit CSpParametersDlg(CMeasurement* measurement)
      : CParametersDlg(IDD_SP_PARAMETERS, IDH_SP_PARAMETERS, measurement) {}

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

class CCpParametersDlg : public CParametersDlg {
 public:
  explicit CCpParametersDlg(CMeasurement* measurement)
      : CParametersDlg(IDD_CP_PARAMETERS, IDH_CP_PARAMETERS, measurement) {}

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

// 1038 for the first button, 3 for the second, 2 for Cancel or the close
// box.
class CStopMeasurementsDlg : public CDialog {
 public:
  CStopMeasurementsDlg(CWnd* parent, const char* caption, const char* text, const char* first, const char* second);

 protected:
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()
  void OnFirst() { EndDialog(IDC_ASK_FIRST); }
  void OnSecond() { EndDialog(IDC_ASK_SECOND); }

 private:
  CString m_caption, m_text, m_first, m_second;
};
