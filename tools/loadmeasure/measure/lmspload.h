// SP load measurements: the exchange's traffic recording records the load
// of one SP node of the I/O group. The measurement defines a traffic
// recording group (TRG) for the node, schedules and unschedules it in the
// time table, deletes it, and keeps its results as a curve; the recording
// files it needs are made on the SPG first. Also the reader of the SP load
// result printout: one period of a group's recording.
#pragma once

#include <windows.h>

#include "lmhandler.h"
#include "lmmeasure.h"
#include "lmreader.h"
#include "winfw.h"

class CSpLoadResultReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  // What the handler stores: the CPU load is the value.
  TSpLoadResult Result() const;

  int m_trg = 0;
  CString m_date;  // YYYY-MM-DD
  CString m_time;  // hhmmss
  int m_rpl = 0;
  int m_nrp = 0;
  int m_cm = 0;  // the recording object: 16 times the SPG plus the node
  CString m_cl;  // the CPU load in percent
  int m_ts = 0;   // total storage, K bytes
  int m_snu = 0;  // storage not used, K bytes
};

// The recording files of an SPG on the volume "OMFZLIBORD".
enum { SP_RECORDING_GROUP_FILE = 0, SP_TIME_TABLE_FILE = 1 };

class CSpLoadMeasurement : public CLoadMeasurement {
 public:
  // Starts at once.
  CSpLoadMeasurement(const char* name, int number, int spg, int object, int rpl, int nrp, int ndays, int offline,
                     const char* resultFile);
  // Starts at the given time.
  CSpLoadMeasurement(const char* name, int number, int spg, int object, int rpl, int nrp, CTime start, int ndays,
                     int offline, const char* resultFile);
  // Found on the exchange, with its recording group.
  CSpLoadMeasurement(const char* name, int trg, int number, int spg, int object, int rpl, int nrp, CTime start,
                     int ndays, int offline, const char* resultFile);

  int Define(CErrorInfo& error) override;
  int Start(CErrorInfo& error) override;
  int Stop(CErrorInfo& error) override;
  int Delete(CErrorInfo& error) override;

  // Creates the recording group file (SP_RECORDING_GROUP_FILE) or the
  // time table file of the measurement's SPG: 0 or the link's result.
  int CreateRecordingFile(int kind, CErrorInfo& error);
  // Removes a recording file of another SPG: 0 or the first failure.
  int RemoveFileOnSpg(const char* file, int spg, CErrorInfo& error);

  int GetRecordingObject() const { return m_object; }
  // The time table command of the start mode and result location.
  CString StartCommand() const;
  // The names of the SPG's recording files on this I/O group type.
  static CString RecordingFileName(int kind, int iogType, int spg);
  // The lowest TRG from 1 to 255 that none of the groups uses; 0 when all
  // are used.
  static int FreeTrg(const std::vector<int>& used);

  // The I/O group type the definition works on; by default the main
  // frame's.
  void SetIoGroupType(int type) { m_iogType = type; }
  // Where Define looks for SP load measurements of other SPGs; without
  // one there are none.
  void SetHandler(const CMeasurementHandler* handler) { m_handler = handler; }

 private:
  int IoGroupType() const;
  int m_object = 0;  // 16 times the SPG plus 1 for node A, 2 for node B
  int m_iogType = IOG_UNKNOWN;
  const CMeasurementHandler* m_handler = nullptr;
};
