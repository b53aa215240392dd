// CP load measurements: one of the exchange's processor load measurement
// programs samples the load and prints a result at the end of every
// recording period; the measurement reserves, sets up, starts, stops and
// deletes that program and saves its curve as a local log file.
#pragma once

#include <windows.h>

#include "lmmeasure.h"
#include "lmreader.h"
#include "winfw.h"

// The values of one "PROCESSOR LOAD MEASUREMENT RESULT".
class CCpLoadResultReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  CString m_date;  // YYMMDD
  CString m_time;  // HHMM
  int m_mp = 0;
  int m_rpl = 0;
  int m_nrp = 0;
  int m_load = 0;
  int m_rper = 0;
  int m_grn = 0;
};

class CCpLoadMeasurement : public CLoadMeasurement {
 public:
  // Starts at once.
  CCpLoadMeasurement(const char* name, int number, int rpl, int nrp, int ndays, int offline, const char* resultFile);
  // Starts at the given time.
  CCpLoadMeasurement(const char* name, int number, int rpl, int nrp, CTime start, int ndays, int offline,
                     const char* resultFile);
  // Found on the exchange, with its program.
  CCpLoadMeasurement(const char* name, int mp, int number, int rpl, int nrp, CTime start, int ndays, int offline,
                     const char* resultFile);

  int Define(CErrorInfo& error) override;
  int Start(CErrorInfo& error) override;
  int Stop(CErrorInfo& error) override;
  int Delete(CErrorInfo& error) override;
  // The start command of the start mode.
  CString StartCommand() const;
};
