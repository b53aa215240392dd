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

class CMeasurement;
// Fetches an off-line measurement's result file from the I/O group and
// feeds its values to the measurement: 1 when it was read.
class IResultFileFetch {
 public:
  virtual ~IResultFileFetch() {}
  virtual int OpenMeasurementLog(CMeasurement* measurement) = 0;
};

// The main window, owner of the measurements' message boxes (null without
// one).
HWND MeasurementOwner();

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
  int GetMp() const { return m_mp; }
  int GetTrg() const { return m_trg; }
  time_t GetStartTime() const { return m_startTime; }
  int IsCompleted() const { return m_completed; }
  int IsRemoved() const { return m_removed; }
  int GetReceivedCount() const { return m_received; }
  int GetNextRow() const { return m_nextRow; }
  int HasFirstValue() const { return m_firstValue; }
  time_t GetFirstPeriodStart() const { return m_firstPeriodStart; }
  // The schedule of the kind: period length (minutes), periods per day
  // and days; 0 where a kind keeps none.
  virtual int GetPeriodLength() const { return 0; }
  virtual int GetPeriodCount() const { return 0; }
  virtual int GetDayCount() const { return 0; }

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

  // What the measurement handler keeps in the measurement as it moves it
  // and stores its values.
  void SetStopRequested(int on) { m_stopRequested = on; }
  void SetRemoved(int on) { m_removed = on; }
  void SetCompleted(int on) { m_completed = on; }
  void SetLastResultDate(const char* date) { m_lastResultDate = date; }
  void CountReceived() { ++m_received; }
  void SetFirstPeriodStart(time_t start);
  void StoreRow(const char* timeText, const char* valueText);
  void MarkUnsaved() { m_saved = 0; }
  // What session initialisation finds on the exchange: the AF device that
  // feeds the result file, and a measurement not tied to one of its own.
  void SetAfDevice(const char* device) { m_afDevice = device; }
  void SetExternal(int on) { m_external = on; }

  // Where a diagram shows the measurement: its set (-1 when none) and
  // the first of its two columns in the diagram's value grid.
  int GetDiagramSet() const { return m_diagramSet; }
  void SetDiagramSet(int set) { m_diagramSet = set; }
  int GetGridColumn() const { return m_gridColumn; }
  void SetGridColumn(int column) { m_gridColumn = column; }
  const CString& GetTimeTitle() const { return m_timeTitle; }
  const CString& GetValueTitle() const { return m_valueTitle; }

  // Where SaveLog fetches the result file of an off-line measurement
  // from; the handler sets it when it takes the measurement. Null: the
  // file cannot be fetched.
  void SetResultFetch(IResultFileFetch* fetch) { m_fetch = fetch; }
  IResultFileFetch* ResultFetch() const { return m_fetch; }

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
  int m_diagramSet = -1;
  int m_gridColumn = 0;

 private:
  CExchangeLink* m_link = nullptr;
  IResultFileFetch* m_fetch = nullptr;
  // What the definition running now has made, for its undoing.
  struct TMade {
    int file = 0, infinite = 0, destination = 0, device = 0;
  } m_made;
};

// The CP and SP load measurements: NRP periods of RPL minutes a day on
// NDAYS days, the running number the main frame gave, and the local log
// of the values.
class CLoadMeasurement : public CMeasurement {
 public:
  ~CLoadMeasurement() override;

  void PrepareStart() override {}
  void SetRunning() override { m_state = MEASUREMENT_RUNNING; }
  void PrepareStop() override {}
  void SetStopped() override { m_state = MEASUREMENT_STOPPED; }
  // An off-line measurement first fetches its result file; without a
  // local log file the user names one.
  void SaveLog() override;
  void SaveLogAs() override;

  int GetPeriodLength() const override { return m_rpl; }
  int GetPeriodCount() const override { return m_nrp; }
  int GetDayCount() const override { return m_ndays; }
  int GetNumber() const { return m_number; }

  // The local log's text (lines ended by CR LF): the name, and once a
  // value came the first period's start, the titles and one line per value.
  CString LogText() const;
  // Writes the log to the path, replacing a file there only once the new
  // one is complete: 1, or 0 with the old file as it was.
  int WriteLog(const char* path);

 protected:
  // Starts at once; the value table is made here.
  CLoadMeasurement(const char* name, int kind, int number, int rpl, int nrp, int ndays, int offline,
                   const char* resultFile, int spg);
  // Starts at the time.
  void StartAt(CTime start);

  CString m_nameCopy;  // for the registry entry
  int m_number;
  int m_rpl;
  int m_nrp;
  int m_ndays;
};
