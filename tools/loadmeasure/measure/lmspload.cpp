// The SP load measurement and the reader of its result printouts.
#include "lmspload.h"

#include <set>

#include "lmframe.h"
#include "lmmeasureres.h"
#include "lmremover.h"
#include "lmshell.h"
#include "lmtext.h"

// Takes one traffic recording group through its life on the exchange. Define makes sure the two
// recording files are on the SPG, picks an unused TRG and creates the group; Start and Stop enter
// it in the time table and take it out; Delete removes the group. They share m_trg, set by Define
// or by the constructor for a group found on the exchange, so one of these must come before the
// other calls build their commands. Each of them works inside a sub-mode for the SPG and returns 0
// on success. The reader turns a printed recording period into a result.
int CSpLoadResultReader::Read(const char* printout, const char* modelPath) {
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    // Names without a branch are passed over, and a name that comes twice keeps its last value. A
    // name that does not come leaves its field untouched, so use a fresh reader for each printout
    // to keep periods apart.
    CString key(name);
    if (key == "trg")
      m_trg = PrintoutNumber(value);
    else if (key == "date")
      m_date = value;
    else if (key == "time")
      m_time = value;
    else if (key == "rpl")
      m_rpl = PrintoutNumber(value);
    else if (key == "nrp")
      m_nrp = PrintoutNumber(value);
    else if (key == "cm")
      m_cm = PrintoutNumber(value);
    else if (key == "cl")
      m_cl = value;
    else if (key == "ts")
      m_ts = PrintoutNumber(value);
    else if (key == "snu")
      m_snu = PrintoutNumber(value);
  });
}

// The storage figures m_ts and m_snu stay in the reader; the load is handed on as the text that
// was printed.
TSpLoadResult CSpLoadResultReader::Result() const {
  TSpLoadResult result;
  result.trg = m_trg;
  result.date = m_date;
  result.time = m_time;
  result.periodLength = m_rpl;
  result.period = m_nrp;
  result.object = m_cm;
  result.value = m_cl;
  return result;
}

CSpLoadMeasurement::CSpLoadMeasurement(const char* name, int number, int spg, int object, int rpl, int nrp, int ndays,
                                       int offline, const char* resultFile)
    : CLoadMeasurement(name, MEASUREMENT_SP_LOAD, number, rpl, nrp, ndays, offline, resultFile, spg),
      m_object(object) {}

CSpLoadMeasurement::CSpLoadMeasurement(const char* name, int number, int spg, int object, int rpl, int nrp, CTime start,
                                       int ndays, int offline, const char* resultFile)
    : CLoadMeasurement(name, MEASUREMENT_SP_LOAD, number, rpl, nrp, ndays, offline, resultFile, spg),
      m_object(object) {
  StartAt(start);
}

CSpLoadMeasurement::CSpLoadMeasurement(const char* name, int trg, int number, int spg, int object, int rpl, int nrp,
                                       CTime start, int ndays, int offline, const char* resultFile)
    : CSpLoadMeasurement(name, number, spg, object, rpl, nrp, start, ndays, offline, resultFile) {
  // The group exists already, so its TRG is taken over and Stop or Delete can follow directly.
  // Define would pick a new TRG.
  m_trg = trg;
}

namespace {

// CreateRecordingFile spells this name out again in its command, so the two must change together.
// Otherwise Define would not find the files it made.
const char kVolume[] = "OMFZLIBORD";

// SubMode("INMCT", 3, true) gives "INMCT:SPG=3;". The removal of files uses the form without the
// semicolon.
CString SubMode(const char* verb, int spg, bool semicolon) {
  CString command;
  command.Format("%s:SPG=%d%s", verb, spg, semicolon ? ";" : "");
  return command;
}
CString FileSubMode(int spg) { return SubMode("INMCT", spg, true); }
CString MeasurementSubMode(int spg) { return SubMode("IMLIT", spg, true); }

void Inform(const char* text) {
  ::MessageBoxA(MeasurementOwner(), text, LoadResString(IDS_MEASURE_CAPTION), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int CSpLoadMeasurement::IoGroupType() const {
  int type = m_iogType;
  // A type set on the measurement wins; the main frame is asked only while it is unknown.
  if (type == IOG_UNKNOWN) {
    CRavixtApp* app = CRavixtApp::Instance();
    if (app) type = app->m_frame.m_iogType;
  }
  // Anything not known as a Ravix 20 works as a Ravix 11.
  return type == IOG_RAVIX20 ? IOG_RAVIX20 : IOG_RAVIX11;
}

// On a Ravix 20, SPG 2 has "STTRGFILE2" and "STTIMTABFIL2"; on a Ravix 11 the names are the same
// for every SPG. The time table's name is also spelled differently on the two types, so adding the
// number to the Ravix 11 name would not match.
CString CSpLoadMeasurement::RecordingFileName(int kind, int iogType, int spg) {
  if (iogType != IOG_RAVIX20) return kind == SP_RECORDING_GROUP_FILE ? "STTRGFILE" : "STTIMETABFIL";
  return (kind == SP_RECORDING_GROUP_FILE ? "STTRGFILE" : "STTIMTABFIL") + Decimal(spg);
}

int CSpLoadMeasurement::FreeTrg(const std::vector<int>& used) {
  // The set makes order and duplicates irrelevant: {4, 1, 2, 2} gives 3, and an empty list gives
  // 1.
  std::set<int> taken(used.begin(), used.end());
  for (int trg = 1; trg <= 255; ++trg)
    if (!taken.count(trg)) return trg;
  return 0;
}

// A file belongs to an SPG by its whole name: on a Ravix 20 SPG 10's
// "STTRGFILE10" is not SPG 1's "STTRGFILE1".
int CSpLoadMeasurement::Define(CErrorInfo& error) {
  if (int result = CMeasurement::Define(error)) return result;
  int type = IoGroupType();
  // Checked before the link is used, so a refusal here leaves the exchange's files and groups as
  // they were.
  if (type == IOG_RAVIX11 && m_handler && m_handler->HasSpOnOtherSpg(m_spg)) {
    error = CErrorInfo("SP Load Measurements on other SPGs",
                       "SP Load measurements can be defined only on 1 SPG at a time. Please delete all SP Load "
                       "measurements from other SPG/s and try again.");
    return -1;
  }
  CExchangeLink* link = Link();
  if (!link) {
    error.m_description = CExchangeLink::ErrorText(LINK_NO_CHANNEL);
    return LINK_NO_CHANNEL;
  }
  link->Release();
  m_state = MEASUREMENT_DEFINED;
  // The text is fetched from the link at the moment of the call, so use this directly after the
  // failed command, before another one is sent.
  auto failed = [&](int result) {
    error.m_description = link->GetErrorText();
    return result;
  };

  link->SendCommand(FileSubMode(m_spg));
  CFileTableReader table;
  if (int result = link->SendCommandAndRead("INFIP;", &table, 1, 1)) return failed(result);
  const CString groupFile = RecordingFileName(SP_RECORDING_GROUP_FILE, type, m_spg);
  const CString timeFile = RecordingFileName(SP_TIME_TABLE_FILE, type, m_spg);
  bool groupPresent = false, timePresent = false, asked = false;
  for (const CFileTableEntry& row : table.m_entries) {
    CString name = row.m_file, volume = row.m_volume;
    name.TrimLeft();
    name.TrimRight();
    volume.TrimLeft();
    volume.TrimRight();
    // A file of the same name on another volume neither counts as present nor gets removed.
    if (volume.CompareNoCase(kVolume) != 0) continue;
    bool isGroup = name.CompareNoCase(groupFile) == 0, isTime = name.CompareNoCase(timeFile) == 0;
    if (!isGroup && !isTime) continue;
    int spg = row.m_spg;
    // A Ravix 20 names the SPG in the file's name.
    if (type == IOG_RAVIX20 || spg == m_spg) {
      // The two files come in separate rows, so a flag once set must survive the later rows.
      groupPresent = groupPresent || isGroup;
      timePresent = timePresent || isTime;
      continue;
    }
    // A Ravix 11 records on one SPG at a time: another SPG's file goes.
    if (int result = link->SendCommandExpectExecuted("END;", 1, 0)) return failed(result);
    // One Yes covers both files, and the question names the SPG of the first row found. The
    // sub-mode has been left by now, because the removal opens its own on the other SPG.
    if (!asked) {
      asked = true;
      CString question = "The  STTRGFILE/STTIMETABFIL  files are in use by " + Decimal(spg) +
                         "\n Ongoing SP measurements will be deleted. Continue ?";
      if (::MessageBoxA(MeasurementOwner(), question, LoadResString(IDS_MEASURE_CAPTION),
                        MB_YESNO | MB_ICONQUESTION) != IDYES) {
        error = CErrorInfo("Operation cancelled by user",
                           "SP Load Measurements cannot be defined. STTRGFILE/STTIMETABFIL  files are associated "
                           "with another SPG");
        return -1;
      }
    }
    if (int result = RemoveFileOnSpg(isGroup ? groupFile : timeFile, spg, error)) return result;
    // The removal worked in the other SPG's sub-mode. This SPG's must be open again for the END of
    // a further row and for creating the files below.
    link->SendCommand(FileSubMode(m_spg));
  }
  // A file removed from another SPG has left its flag false, so it is made anew here. A file
  // already on this SPG is kept.
  if (!groupPresent) {
    if (int result = CreateRecordingFile(SP_RECORDING_GROUP_FILE, error)) return result;
  }
  if (!timePresent) {
    if (int result = CreateRecordingFile(SP_TIME_TABLE_FILE, error)) return result;
  }
  if (int result = link->SendCommandExpectExecuted("END;", 1, 0)) return failed(result);

  link->SendCommand(MeasurementSubMode(m_spg));
  CRecordingGroupReader groups;
  if (int result = link->SendCommandAndRead(type == IOG_RAVIX20 ? "ILRGP:TRG=ALL;" : "ILRGP;", &groups, 1, 1))
    return failed(result);
  // The numbers come from the exchange's own list, so groups that this program did not define are
  // avoided too.
  std::vector<int> used;
  for (const CRecordingGroup& group : groups.m_groups) used.push_back(group.m_trg);
  m_trg = FreeTrg(used);
  CString command;
  // TRG 3 for node B of SPG 1 (16 * 1 + 2 = 18), with RPL 15 and NRP 4, gives
  // "ILRGI:TRG=3,CM=18,RPL=15,NRP=4;".
  command.Format("ILRGI:TRG=%d,CM=%d,RPL=%d,NRP=%d;", m_trg, m_object, m_rpl, m_nrp);
  if (int result = link->SendCommandExpectExecuted(command, 1, 0)) return failed(result);
  if (int result = link->SendCommandExpectExecuted("END;", 1, 0)) return failed(result);
  // Reached only after the exchange has accepted the group, so no names are stored for a refused
  // TRG.
  if (m_offline) WriteSpMeasurementNames(Decimal(m_trg), Decimal(m_spg), m_nameCopy, m_resultFile, 0);
  return 0;
}

// Opens no sub-mode itself: the caller must have the file sub-mode of the SPG open. On a Ravix 11
// the file name does not tell the SPG, so only that sub-mode decides where the file is made.
int CSpLoadMeasurement::CreateRecordingFile(int kind, CErrorInfo& error) {
  CExchangeLink* link = Link();
  if (!link) {
    error.m_description = CExchangeLink::ErrorText(LINK_NO_CHANNEL);
    return LINK_NO_CHANNEL;
  }
  CString command = "INFII:FILE=" + RecordingFileName(kind, IoGroupType(), m_spg) +
                    ",VOL=OMFZLIBORD,RLENGTH=1700,SIZE=100,EXP=100,TYPE=KEY,FTYPE=KEY,FSTART=3,FLENGTH=2:"
                    "FTYPE=DATA,FSTART=1,FLENGTH=2;";
  CPrintoutTextReader reply;
  if (int result = link->SendCommandAndRead(command, &reply, 1, 0)) {
    error.m_description = link->GetErrorText();
    return result;
  }
  return 0;
}

// The exchange removes a file when the removal comes a second time. The
// removal counts as done only when the file can no longer be found: a
// file still listed has stayed.
int CSpLoadMeasurement::RemoveFileOnSpg(const char* file, int spg, CErrorInfo& error) {
  CExchangeLink* link = Link();
  if (!link) {
    error.m_description = CExchangeLink::ErrorText(LINK_NO_CHANNEL);
    return LINK_NO_CHANNEL;
  }
  CString name(file);
  CString subMode = SubMode("INMCT", spg, false);
  // Needed twice, before the removal and again before the check that the file is gone.
  auto enter = [&]() {
    int result = link->SendCommand(subMode);
    if (result) error = CErrorInfo("Error in Path building command.", link->GetErrorText());
    return result;
  };
  if (int result = enter()) return result;
  int failure = 0;
  CPrintoutTextReader removal;
  if (int result = link->SendCommandTwiceAndRead("INFIR:FILE=" + name + ";", &removal, 0, 0)) {
    error = CErrorInfo("Error in removing " + name, link->GetErrorText());
    failure = result;
  } else if (removal.m_text.Find("NOT EXECUTED") >= 0) {
    // The link can report success while the reply itself says the command was not executed, so the
    // text is searched as well.
    error = CErrorInfo("Error in removing " + name, removal.m_text);
    failure = 1;
  } else {
    link->Wait(2000);
    if (int result = enter()) return result;
    CFileAttributesReader attributes;
    // The meaning of the result is turned round here: LINK_OK means the file was still found and
    // gives 1, LINK_NOT_ACCEPTED is the good case, and anything else leaves the outcome unknown
    // and gives 4.
    int check = link->SendCommandAndRead("INFIP:FILE=" + name + ";", &attributes, 1, 1);
    if (check == LINK_OK) {
      error = CErrorInfo("Error in removing " + name, "The file " + name + " is still on the I/O group.");
      failure = 1;
    } else if (check != LINK_NOT_ACCEPTED) {
      error = CErrorInfo("Verifcation of removing " + name + " failed.",
                         "Could not find out if the file " + name + " was removed.\n");
      failure = 4;
    }
  }
  // Sent after a failed removal too, but only while a sub-mode is open. An earlier failure takes
  // precedence over the result of END.
  int end = link->InSubMode() ? link->SendCommandExpectExecuted("END", 1, 0) : 0;
  return failure ? failure : end;
}

// Without a start time and not offline, TRG 3 for 5 days gives "ILTTI:TRG=3,DAYS=5;". Start mode 1
// puts date and time after the TRG, and an offline measurement adds its output device before the
// days.
CString CSpLoadMeasurement::StartCommand() const {
  CString command, at, device;
  if (m_startMode == 1) {
    CTime start(m_startTime);
    at = ",DATE=" + start.Format("%Y-%m-%d") + ",TIME=" + start.Format("%H%M%S");
  }
  if (m_offline) device = ",IO=" + m_afDevice;
  // Format takes variable arguments, so the strings are passed as plain character pointers.
  command.Format("ILTTI:TRG=%d%s%s,DAYS=%d;", m_trg, (const char*)at, (const char*)device, m_ndays);
  return command;
}

int CSpLoadMeasurement::Start(CErrorInfo& error) {
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("Could not start measurement.", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  link->SendCommand(MeasurementSubMode(m_spg));
  if (int result = link->SendCommandExpectExecuted(StartCommand(), 1, 1)) {
    error = CErrorInfo("Could not start measurement.", link->GetErrorText());
    return result;
  }
  // The group is in the time table by now, so trouble in leaving the sub-mode does not make Start
  // fail.
  link->SendCommandExpectExecuted("END", 1, 0);
  return 0;
}

int CSpLoadMeasurement::Stop(CErrorInfo& error) {
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("Could not stop measurement", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  link->SendCommand(MeasurementSubMode(m_spg));
  CString command;
  command.Format("ILTTR:TRG=%d;", m_trg);
  int result = link->SendCommandExpectExecuted(command, 1, 0);
  // A group that is not in the time table already has the state Stop wants, so the user is told
  // and the call succeeds. The case is known only by this text in the reply; other refusals are
  // returned as errors.
  if (result == LINK_NOT_ACCEPTED && link->GetErrorText().Find("TRG NOT IN TIME TABLE") >= 0) {
    Inform("The measurement is not running.It will be moved to the stopped list in the measurement window.");
  } else if (result) {
    error = CErrorInfo("Could not stop measurement", link->GetErrorText());
    return result;
  }
  link->SendCommandExpectExecuted("END", 1, 0);
  return 0;
}

int CSpLoadMeasurement::Delete(CErrorInfo& error) {
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("Can not delete measurement", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  link->SendCommand(MeasurementSubMode(m_spg));
  CString command;
  command.Format("ILRGR:TRG=%d;", m_trg);
  int result = link->SendCommandExpectExecuted(command, 1, 0);
  // A group the exchange does not know counts as deleted, so the steps below for the result file
  // and the stored names still run.
  if (result == LINK_NOT_ACCEPTED && link->GetErrorText().Find("TRG IS NOT DEFINED") >= 0) {
    Inform("The measurement is not defined on the Ravix. The measurement will be removed from the measurement "
           "list window.");
  } else if (result) {
    error = CErrorInfo("Can not delete measurement", link->GetErrorText());
    return result;
  }
  link->SendCommandExpectExecuted("END", 1, 0);
  if (m_offline) {
    CString question;
    FormatVarText(question, IDS_SP_REMOVE_FILE, "SS", m_resultFile, m_name);
    if (::MessageBoxA(MeasurementOwner(), question, LoadResString(IDS_MEASURE_CAPTION),
                      MB_YESNO | MB_ICONINFORMATION) == IDYES) {
      CFileRemover remover(*link, MeasurementOwner());
      // A result file that cannot be removed is shown to the user, but Delete still returns 0
      // because the group itself is gone.
      if (!remover.RemoveFile(m_resultFile, 0, m_spg)) CErrorDlg(remover.GetErrorInfo(), AfxGetMainWnd()).DoModal();
    }
    // Done whether or not the user gave up the result file. For SPG 1 and TRG 3 the key is "1\3".
    RemoveMeasurementRegKeyAt(Decimal(m_spg) + "\\" + Decimal(m_trg), 0);
  }
  return 0;
}
