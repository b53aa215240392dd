// The base of the load-measurement program's measurements: name and kind,
// on-line or off-line operation, the result file on the I/O group with its
// AF device, the state, the counters of received results and the table of
// received values. Off-line definitions start here, with the result file
// and the device that feeds it.
#pragma once

#include <windows.h>

#include "lmerror.h"
#include "lmlink.h"
#include "winfw.h"

enum { MEASUREMENT_CP_LOAD = 1, MEASUREMENT_SP_LOAD = 2, MEASUREMENT_FILE_ANALYSIS = 3 };
enum { MEASUREMENT_DEFINED = 0, MEASUREMENT_RUNNING = 1, MEASUREMENT_STOPPED = 2 };

// The definition's own failure when the operator keeps an existing file.
enum { MEASUREMENT_CANCELLED = 100 };

class CMeasurement : public CWnd {
 public:
  CMeasurement(const char* name, int kind, int offline, const char* resultFile, int spg);
  ~CMeasurement() override;

  // The result file of an off-line measurement and its AF device; 0 at
  // once for an on-line one. Each kind calls it first.
  virtual int Define(CErrorInfo& error);
  virtual void PrepareStart() = 0;
  virtual int Start(CErrorInfo& error) = 0;
  virtual void SetRunning() = 0;
  virtual void PrepareStop() = 0;
  virtual int Stop(CErrorInfo& error) = 0;
  virtual void SetStopped() = 0;
  virtual int Delete(CErrorInfo& error) = 0;
  virtual void SaveLog() = 0;
  virtual void SaveLogAs() = 0;

  int GetState() const { return m_state; }
  int IsOffline() const { return m_offline; }
  int HasStartTime() const { return m_startMode; }
  int GetKind() const { return m_kind; }
  CCellDataMap* GetValueTable() const { return m_values; }
  const CString& GetName() const { return m_name; }
  const CString& GetResultFile() const { return m_resultFile; }
  const CString& GetAfDevice() const { return m_afDevice; }
  int IsExternal() const { return m_external; }
  int GetSpg() const { return m_spg; }
  const CString& GetLastResultDate() const { return m_lastResultDate; }
  const CString& GetStartTimeText() const { return m_startTimeText; }
  const CString& GetStartDateText() const { return m_startDateText; }
  int GetRunTime() const { return m_runTime; }
  const CString& GetLocalLogFile() const { return m_localLog; }
  int IsSaved() const { return m_saved; }

  // "CP-load off-line", "CP-load" (external), "CP-load on-line", and the
  // same for SP load; another kind leaves the text as it is.
  void GetTypeText(CString& text) const;
  // Name, " [Off-line] (" or " [On-line] (", the local log or "Untitled",
  // " )", and "*" while on-line values are unsaved.
  CString GetTitle() const;

  // The SPG whose file table holds the result file (0 when none does):
  // 0, or the link's result with the error filled.
  int FindFileSpg(CErrorInfo& error, int& spg);
  // Removes the result file from the I/O group, after asking when ask is
  // 1: 1 when removed or declined, 0 when the removal failed.
  int DeleteResultFile(int ask, int showErrors);

  // Minutes from the period length, the periods and the days.
  static int RunTime(int periodLength, int periods, int days);
  // The first "AF-n" not among the devices listed; "AF-1000" when 1 to
  // 999 are all taken.
  static CString FreeAfDevice(const std::vector<CString>& listed);

  // The link the measurement talks through; by default the program's.
  void SetLink(CExchangeLink* link) { m_link = link; }

 protected:
  CExchangeLink* Link() const;
  // Takes back what a failed definition made on the I/O group, newest
  // first; what could not be taken back is added to the description.
  void UndoDefinition(CErrorInfo& error);

  int m_state = MEASUREMENT_DEFINED;
  CString m_localLog;
  int m_saved = 1;
  time_t m_startTime = 0;
  // Three numbers and two texts of the record that no operation of the
  // measurements reads or writes; kept with their first values.
  int m_spare1 = -1;
  int m_spare2 = 0;
  int m_nextRow = 2;
  CString m_name;
  CString m_timeTitle = "Time";
  CString m_valueTitle = "Load(%)";
  CString m_spareText1;
  int m_spare3 = 5;
  int m_mp = 0;
  int m_trg = 0;
  int m_kind;
  CString m_lastResultDate;
  CString m_startTimeText;
  CString m_startDateText;
  time_t m_firstPeriodStart = 0;
  int m_firstValue = 0;
  int m_received = 0;
  int m_completed = 0;
  int m_removed = 0;
  int m_runTime = 0;
  int m_stopRequested = 0;
  CCellDataMap* m_values = nullptr;  // the kind's
  CString m_spareText2;
  int m_offline;
  CString m_resultFile;
  CString m_afDevice;
  int m_external = 0;
  int m_spg;
  int m_startMode = 0;

 private:
  CExchangeLink* m_link = nullptr;
  // What the definition running now has made, for its undoing.
  struct TMade {
    int file = 0, infinite = 0, destination = 0, device = 0;
  } m_made;
};
