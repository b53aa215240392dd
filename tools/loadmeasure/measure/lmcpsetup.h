// The dialog in which the user defines a CP load measurement: its name,
// start, duration in periods or hours, and where its results go.
#pragma once

#include <vector>

#include "lmhandler.h"
#include "lmmeasureres.h"
#include "lmshell.h"
#include "winfw.h"

// An edit that shows a prefix of its own in grey and takes neither the
// focus, clicks nor typing; its window text is the prefix.
class CPrefixEdit : public CEdit {
 public:
  void SetPrefix(const char* text);
  CString GetPrefix() const { return m_prefix; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  CString m_prefix;
};

// What tells the CP and SP load dialogs apart besides their own fields.
struct TSetupKind {
  UINT templateId;
  const char* section;     // of the application's profile
  const char* kindText;    // "CP" or "SP", in the names that count
  const char* filePrefix;  // the result file prefix made unique
  UINT helpTopic;
  int periodSpinLower;
  // Less than one day may not pass midnight; several days start at it.
  bool dayLimit;
};

// The days a start in the month can take: MonthLength's, but 29 for the
// February of a leap year when the start falls in one (this year's
// February while it is ahead, else next year's).
int StartMonthLength(int month, const CTime& now);

class CCpSetupDlg : public CDialog {
 public:
  // The counter is the program's CP load name counter.
  CCpSetupDlg(CSettingsSheet& settings, CMeasurementHandler& handler, IMeasurementNames& names, int& nameCounter,
              CWnd* parent = nullptr);
  ~CCpSetupDlg() override;

  void UpdateControls();
  BOOL PreTranslateMessage(MSG* msg) override;
  // The proposal "CP load" + the lowest number that no name holding "CP"
  // takes ("SP" for the SP dialog); the number becomes the counter.
  CString ProposeName();

  // What the main frame takes after IDOK.
  CString m_name;
  int m_rpl = 5;
  int m_nrp = 5;
  int m_effectiveNrp = 5;
  int m_days = 1;
  int m_currentTime = 0;  // 0 at once, 1 at m_startTime
  int m_startHour = 0;
  int m_startMinute = 0;
  int m_durationKind = 0;  // 0 periods, 1 hours and minutes
  int m_deltaHour = 1;
  int m_deltaMinute = 0;
  int m_lessThanDay = 0;  // 0 more than one day, 1 less
  int m_offline = 0;
  CString m_resultFile;
  CString m_suffix;
  CTime m_startTime;
  CToolTipCtrl& ToolTips() { return m_tips; }

 protected:
  CCpSetupDlg(const TSetupKind& kind, CSettingsSheet& settings, CMeasurementHandler& handler, IMeasurementNames& names,
              int& nameCounter, CWnd* parent);
  // The SP dialog's own fields and their part of Define, after the field
  // exchange succeeded; 0 refuses.
  virtual void ExchangeOwnFields(CDataExchange*) {}
  virtual void InitOwnFields() {}
  virtual int AcceptOwnFields() { return 1; }
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
  void OnCurrent();
  void OnRefresh() { UpdateControls(); }
  void RefreshIfEnabled(int id);
  void OnNrpChange() { RefreshIfEnabled(IDC_CPS_NRP); }
  void OnDeltaHourChange() { RefreshIfEnabled(IDC_CPS_DELTA_HOUR); }
  void OnDeltaMinuteChange() { RefreshIfEnabled(IDC_CPS_DELTA_MINUTE); }
  void OnMonthChange();
  void OnPeriodLengthSpin(NMHDR* header, LRESULT* result);
  void OnDefault();
  void OnHelpButton();
  void OnTimer(UINT_PTR id);
  void OnDestroy();

 private:
  CWnd* Item(int id) { return GetDlgItem(id); }
  void SpinRange(int id, int lower, int upper);
  void SpinPos(int id, int position);
  int Checked(int id) { return IsDlgButtonChecked(id) ? 1 : 0; }
  void Enable(int id, bool enable);
  void Warn(const char* text);
  void ShowBoth(const char* text);
  int Brpl();

 protected:
  const TSetupKind& m_kind;
  CSettingsSheet& m_settings;
  CMeasurementHandler& m_handler;
  IMeasurementNames& m_names;
  int& m_counter;
  CPrefixEdit m_prefix;
  CToolTipCtrl m_tips;
  int m_updating = 0;
};
