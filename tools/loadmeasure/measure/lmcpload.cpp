// The CP load measurement and the reader of its result printouts.
#include "lmcpload.h"

#include <cstdio>

#include "lmframe.h"
#include "lmmeasureres.h"
#include "lmremover.h"
#include "lmshell.h"
#include "lmtext.h"

// ParseAndWalk hands the callback the names and values it finds, and its result is passed on
// unchanged. Names are compared exactly, in lower case, and unknown ones are ignored. A value that
// the printout lacks keeps what the member held before, so a reader used twice can still show
// values of the first printout.
int CCpLoadResultReader::Read(const char* printout, const char* modelPath) {
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    CString key(name);
    if (key == "date")
      m_date = value;
    else if (key == "time")
      m_time = value;
    else if (key == "mp")
      m_mp = PrintoutNumber(value);
    else if (key == "nrp")
      m_nrp = PrintoutNumber(value);
    else if (key == "rpl")
      m_rpl = PrintoutNumber(value);
    else if (key == "rper")
      m_rper = PrintoutNumber(value);
    else if (key == "grn")
      m_grn = PrintoutNumber(value);
    else if (key == "pload")
      m_load = PrintoutNumber(value);
  });
}

CCpLoadMeasurement::CCpLoadMeasurement(const char* name, int number, int rpl, int nrp, int ndays, int offline,
                                       const char* resultFile)
    : CLoadMeasurement(name, MEASUREMENT_CP_LOAD, number, rpl, nrp, ndays, offline, resultFile, 0) {}

CCpLoadMeasurement::CCpLoadMeasurement(const char* name, int number, int rpl, int nrp, CTime start, int ndays,
                                       int offline, const char* resultFile)
    : CLoadMeasurement(name, MEASUREMENT_CP_LOAD, number, rpl, nrp, ndays, offline, resultFile, 0) {
  StartAt(start);
}

// Define would otherwise fetch m_mp from the exchange. Here the program already exists, so Stop
// and Delete can address it at once.
CCpLoadMeasurement::CCpLoadMeasurement(const char* name, int mp, int number, int rpl, int nrp, CTime start,
                                       int ndays, int offline, const char* resultFile)
    : CCpLoadMeasurement(name, number, rpl, nrp, start, ndays, offline, resultFile) {
  m_mp = mp;
}

// Two steps on the exchange: TRIDP yields a program number, then PLSMI sets that program up. The
// order is fixed because PLSMI and the later commands carry the number in m_mp. 0 means success;
// any other result comes with a text in error.
int CCpLoadMeasurement::Define(CErrorInfo& error) {
  if (int result = CMeasurement::Define(error)) return result;
  m_state = MEASUREMENT_DEFINED;
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("Could not define measurement.", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  CFreeProgramReader identity;
  if (int result = link->SendCommandAndRead("TRIDP;", &identity, 0, 1)) {
    error = CErrorInfo("Could not define measurement.", link->GetErrorText());
    return result;
  }
  // The command itself succeeded here, so the link has no error text to offer; the reader's -1
  // says that no program was given.
  if (identity.m_mp == -1) {
    error = CErrorInfo("Could not define measurement.",
                       "All measurement programs are busy. Check parameter settings in block TIMET.");
    return 1;
  }
  m_mp = identity.m_mp;
  CString command;
  command.Format("PLSMI:MP=%d", m_mp);
  // Only an offline measurement names an output device; an online one sends just "PLSMI:MP=3;" for
  // program 3.
  if (m_offline) command += ",IO=" + m_afDevice;
  command += ";";
  if (int result = link->SendCommandExpectExecuted(command, 0, 0)) {
    error.m_description = link->GetErrorText();
    return result;
  }
  // Written only once the exchange has accepted the setup. The entry goes by the program number,
  // and Delete takes it away again with RemoveMeasurementRegKey.
  if (m_offline) WriteMeasurementNames(m_mp, m_nameCopy, m_resultFile, 1);
  return 0;
}

// Only start mode 1 sends a time and a date. A start at 14:30 on 7 March gives TIME=1430 and a
// DATE of two-digit year, 03 and 07; without them the command holds just MP, NRP, RPL and NDAYS.
CString CCpLoadMeasurement::StartCommand() const {
  CString command;
  if (m_startMode == 1) {
    CTime start(m_startTime);
    command.Format("TRTSI:MP=%d,NRP=%d,RPL=%d,TIME=%s,DATE=%s,NDAYS=%d;", m_mp, m_nrp, m_rpl,
                   (const char*)start.Format("%H%M"), (const char*)start.Format("%y%m%d"), m_ndays);
  } else {
    command.Format("TRTSI:MP=%d,NRP=%d,RPL=%d,NDAYS=%d;", m_mp, m_nrp, m_rpl, m_ndays);
  }
  return command;
}

// StartCommand puts m_mp into the command, so Define must have succeeded first, or the object must
// come from the constructor that takes the program number.
int CCpLoadMeasurement::Start(CErrorInfo& error) {
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("Could not start measurement.", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  if (int result = link->SendCommandExpectExecuted(StartCommand(), 0, 0)) {
    error = CErrorInfo("Could not start measurement.", link->GetErrorText());
    return result;
  }
  link->Release();
  return 0;
}

// A refusal is judged by the exchange's fault code alone: digits elsewhere
// in the reply (the echoed MP number, say) say nothing about it.
int CCpLoadMeasurement::Stop(CErrorInfo& error) {
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("Could not stop measurement", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  CString command;
  command.Format("TRTSE:MP=%d;", m_mp);
  int result = link->SendCommandExpectExecuted(command, 0, 0);
  // Fault codes 8 and 2 count as already stopped: the user is told and the result is 0, so the
  // caller carries on as after a normal stop. The code is looked at only when the exchange refused
  // the command; other link failures go to the error path.
  if (result == LINK_NOT_ACCEPTED && (link->GetFaultCode() == 8 || link->GetFaultCode() == 2)) {
    ::MessageBoxA(MeasurementOwner(),
                  "The measurement is not running.It will be moved to the stopped list in the measurement window.",
                  LoadResString(IDS_MEASURE_CAPTION), MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  if (result) {
    error = CErrorInfo("Could not stop measurement", link->GetErrorText());
    return result;
  }
  return 0;
}

// The same TRTSE command as in Stop, with MPE added. Fault code 2 is no failure here: after the
// message the method runs on, so that an offline measurement still gets its local clean-up below.
int CCpLoadMeasurement::Delete(CErrorInfo& error) {
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("Could not delete measurement", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  CString command;
  command.Format("TRTSE:MP=%d,MPE;", m_mp);
  int result = link->SendCommandExpectExecuted(command, 0, 0);
  if (result == LINK_NOT_ACCEPTED && link->GetFaultCode() == 2) {
    ::MessageBoxA(MeasurementOwner(),
                  "Measurement is not defined on the Ravix. The measurement will be removed from the measurement "
                  "list window.",
                  LoadResString(IDS_MEASURE_CAPTION), MB_OK | MB_ICONINFORMATION);
  } else if (result) {
    error = CErrorInfo("Could not delete measurement", link->GetErrorText());
    return result;
  }
  if (m_offline) {
    CString question;
    FormatVarText(question, IDS_MEASURE_REMOVE_FILE, "SS", m_resultFile, m_name);
    if (::MessageBoxA(MeasurementOwner(), question, LoadResString(IDS_MEASURE_CAPTION), MB_YESNO) == IDYES) {
      CFileRemover remover(*link, MeasurementOwner());
      // A file that cannot be removed is reported here, but Delete still answers 0, because the
      // measurement itself is gone.
      if (!remover.RemoveFile(m_resultFile, 1, 0)) CErrorDlg(remover.GetErrorInfo(), AfxGetMainWnd()).DoModal();
    }
    // Done whether or not the user had the file removed, since the program number no longer
    // belongs to this measurement.
    RemoveMeasurementRegKey(m_mp, 1);
  }
  return 0;
}
