// Two dialogs of the main frame: the registry entries of the channel's
// off-line measurements, and the alarm log that collects threshold alarms
// and signals them with beeps and sound files as the settings ask.
#pragma once

#include <windows.h>

#include "lmshellres.h"
#include "winfw.h"

// Lists the ids below "CP" (MP numbers) or "SP" of the channel's key with
// the two names of the selected one. The SP entries lie one level deeper
// (SPG, then TRG): each is listed as "SPG\TRG".
class CRegistryEntriesDlg : public CDialog {
 public:
  // The program's channel.
  explicit CRegistryEntriesDlg(CWnd* parent = nullptr);
  // The channel's key below the root.
  CRegistryEntriesDlg(HKEY root, const char* channelKey, CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()
  void OnKind();
  void OnSelect();

 private:
  void List();
  CString KindKey() const;
  HKEY m_root;
  CString m_channelKey;
};

// The process-wide counter that paces the alarms' signals (0 to 10000).
int& AlarmTicks();

class CAlarmLogDlg : public CDialog {
 public:
  enum { kTimer = 101 };
  explicit CAlarmLogDlg(CWnd* parent = nullptr);
  ~CAlarmLogDlg() override;
  // The modeless window, hidden until the first alarm.
  BOOL Create(CWnd* parent = nullptr);

  // kind 1: a CP load alarm, 0: an SP load alarm; the measurement's name,
  // the load in per cent, the result's date and time.
  void AddAlarm(const char* name, const char* load, const char* date, const char* time, int kind);
  void AppendLog(const char* text);
  CString LogText() const;

  // Timer 101: the signals due at this tick, then the next tick.
  void OnTimer(UINT_PTR id);
  int IsSignaling() const { return m_signaling; }
  int HasCpAlarm() const { return m_cpAlarm; }
  int HasSpAlarm() const { return m_spAlarm; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()
  void OnStopSignaling();
  void OnSaveLog();
  void OnClearLog();
  void OnHelpButton();
  void OnDestroy();

 private:
  void EndAlarm();
  CWnd* m_parentWnd;
  HIMAGELIST m_images = nullptr;
  CButton m_stop;
  CEdit m_log;
  int m_signaling = 1;
  int m_cpAlarm = 0;
  int m_spAlarm = 0;
};

// Writes the text to the file through a new file beside it, so that a
// failed write leaves the old file as it was: 1, or 0.
int SaveTextFile(const char* path, const CString& text);
