// The "Working" dialog: a modeless dialog that shows what the channel
// session is doing while a command runs, with a progress bar, a status line
// that clears itself and a Stop button that stops the running operation.
#pragma once

#include "winfw.h"

class CWorkingDlg : public CDialog {
 public:
  CWorkingDlg() : CDialog(IDD) {}
  enum { IDD = 182 };
  enum {
    kMain = 1011,
    kSub = 1012,
    kExtra1 = 1121,
    kExtra2 = 1122,
    kStatus = 1076,
    kProgress = 1010,
    kStop = 1008,
  };
  static const UINT_PTR kStatusTimer = 9560;
  static const UINT kStatusMs = 2000;

  // Made hidden; Stop posts the stop message to the session window.
  BOOL CreateWorking(CWnd* parent, HWND session, UINT stopMessage);
  void SetMainText(const char* text) { SetDlgItemText(kMain, text); }
  void SetSubText(const char* text) { SetDlgItemText(kSub, text); }
  void StepProgress();
  void SetProgressRange(int lower, int upper);
  // Shown when hidden, the bar at 0.
  void ShowWorking();
  void Hide();
  // The four lines emptied, the range 1 to 100.
  void ResetWorking();
  // In the status line for two seconds, with the beep of that kind when it
  // is not 0.
  void ShowMessage(const char* text, UINT beep);
  CString GetLine(int id) const;
  int GetProgress() const;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnStop();
  void OnTimer(UINT_PTR id);
  void OnCancel() override {}
  void OnOK() override {}

 private:
  HWND m_session = nullptr;
  UINT m_stopMessage = 0;
};
