// The start of a measurement session: the I/O group type, the SPGs and
// their recording files, the CP and SP load measurements the exchange
// holds brought back into the handler, and the volumes of the I/O group.
#include "lmsession.h"

#include <stdlib.h>
#include <string.h>

#include "lmcpload.h"
#include "lmframe.h"
#include "lmhandler.h"
#include "lmmeasureres.h"
#include "lmspload.h"
#include "lmtext.h"

namespace {

constexpr char kInitFailureHeadline[] = "Could not complete initialization procedure. Please exit the tool.";
// Rows of the file table on any other volume are ignored when CheckSystemFiles looks for the
// recording files.
constexpr char kRecordingVolume[] = "OMFZLIBORD";
// Takes the place of the result file's name in a measurement whose device led to no file, so such
// a measurement carries this text instead of a name.
constexpr char kNoFileFound[] = "no file found";
constexpr char kNoFileListed[] = "The device is connected to no file.";

bool Holds(const CString& text, const char* part) { return strstr(text, part) != nullptr; }

// The start of a time table entry: the long form ("2002-06-09" and
// "083000") or the exchange's short one ("020609" and "0830").
CTime ScheduleStart(const CString& date, const CString& time) {
  CTime start;
  // Ten characters or more mean the long date form. The long parser is given six time digits, so a
  // four-digit time such as "0830" becomes "083000".
  if (date.GetLength() >= 10) {
    CString seconds = time.GetLength() == 4 ? time + "00" : time;
    ParseLongDateTime(date, seconds, start);
  } else {
    ParseShortDateTime(date, time, start);
  }
  return start;
}

// The file that an AF device writes: 1 with the file and the device of
// the listing's first row; 0 when the listing holds none; -1 when the
// listing failed.
int ListAfDevice(CExchangeLink& link, const CString& device, CString& file, CString& afDevice) {
  CFileDateReader dates;
  // On -1 and 0 the two output texts are left untouched. After -1 the link still holds its error
  // text, which the callers read before they release it.
  if (link.SendCommandAndRead("IOAFP:IO1=" + device + ";", &dates, 0, 1)) return -1;
  if (dates.m_entries.empty()) return 0;
  afDevice = dates.m_entries[0].m_io;
  file = dates.m_entries[0].m_file;
  return 1;
}

}  // namespace

// ------------------------------------------------------------ volumes

int CVolumeTableReader::Read(const char* printout, const char* modelPath) {
  // Every element named "volume" in the parsed printout adds one entry, in printout order; other
  // elements are skipped. The list is not cleared first, so a reader used twice collects both
  // printouts.
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    if (!strcmp(name, "volume")) m_volumes.push_back(value);
  });
}

CExchangeLink* CVolumeQuery::Link() const {
  if (m_link) return m_link;
  CRavixtApp* app = CRavixtApp::Instance();
  return app ? app->m_link : nullptr;
}

// Ends a query that has begun: it keeps the reason and clears the busy flag, without which later
// queries would be refused. It returns 0 so that Query can pass the result straight on.
int CVolumeQuery::Fail(CExchangeLink* link) {
  m_error = link ? link->GetErrorText() : CExchangeLink::ErrorText(LINK_NO_CHANNEL);
  m_busy = 0;
  return 0;
}

int CVolumeQuery::Query(CVolumeTableReader& reader) {
  // A query that arrives while another is under way is turned away. It does not go through Fail,
  // because the busy flag belongs to the query still running.
  if (m_busy) {
    m_error = "The program is currently busy sending or recieving data.";
    return 0;
  }
  m_busy = 1;
  CExchangeLink* link = Link();
  // The volume printout is read inside the subcommand mode of SPG 0, which the END below leaves;
  // the three exchanges must keep this order.
  if (!link || link->SendCommand("INMCT:SPG=0;")) return Fail(link);
  if (link->SendCommandAndRead("INVOP;", &reader, 1, 1)) return Fail(link);
  if (link->SendCommandExpectExecuted("END;", 1, 0)) return Fail(link);
  m_busy = 0;
  return 1;
}

int CVolumeQuery::Query(std::vector<CString>& volumes) {
  CVolumeTableReader reader;
  // The caller's list is replaced only after a complete query; on failure it keeps its former
  // contents.
  if (!Query(reader)) return 0;
  volumes = reader.m_volumes;
  return 1;
}

int CVolumeQuery::HasSource() {
  CExchangeLink* link = Link();
  return link && link->GetSource() ? 1 : 0;
}

// The scope operator selects the free function; without it the member would be found first.
void CVolumeQuery::ExitSubMode() { ::ExitSubMode(Link()); }

int ExitSubMode(CExchangeLink* link) {
  // A null link stands for the program's own. The outcome of END is ignored and the result is 1
  // even when no link exists.
  if (!link) {
    CRavixtApp* app = CRavixtApp::Instance();
    link = app ? app->m_link : nullptr;
  }
  if (link) link->SendCommandExpectExecuted("END;", 1, 0);
  return 1;
}

// ------------------------------------------------------------ I/O group and SPGs

int CMeasurementHandler::FailAndRelease(CExchangeLink& link, const char* headline) {
  // The error text is read from the link before the release. The result 0 lets callers return this
  // call directly to stop the session start.
  ShowError(CErrorInfo(headline, link.GetErrorText()));
  link.Release();
  return 0;
}

int CMeasurementHandler::ReadSpHardware() {
  CExchangeLink* link = Link();
  if (!link || !link->GetSource()) return 0;
  if (link->SendCommand("IMLIT:SPG=0;")) return FailAndRelease(*link, kGeneralFailureHeadline);
  CSpHardwareReader hardware;
  // This failure happens inside subcommand mode, so END is sent between showing the error and
  // releasing the link; FailAndRelease would leave out the END.
  if (link->SendCommandAndRead("IMHWP;", &hardware, 1, 1)) {
    ShowError(CErrorInfo(kGeneralFailureHeadline, link->GetErrorText()));
    link->SendCommandExpectExecuted("END;", 1, 0);
    link->Release();
    return 0;
  }
  // The exchange prints the type in words ("RAVIX 20").
  CString type = hardware.m_types.empty() ? CString() : hardware.m_types.back();
  // Blanks are removed and letters raised before the comparison, so "Ravix 20" becomes "RAVIX20".
  // The last type printed decides, and any other text, an empty one included, counts as
  // IOG_RAVIX11.
  type.Remove(' ');
  type.MakeUpper();
  int result = Holds(type, "RAVIX20") ? IOG_RAVIX20 : IOG_RAVIX11;
  link->SendCommandExpectExecuted("END;", 1, 0);
  return result;
}

// Fills m_spgs, which InitSession later walks. The result is -1 only when the reading failed; 0 is
// also returned without a link or source, and then the list is unchanged.
int CMeasurementHandler::ReadSpLinks() {
  CExchangeLink* link = Link();
  if (!link || !link->GetSource()) return 0;
  CSpLinkReader links;
  if (link->SendCommandAndRead("EXSLP:SPG=ALL;", &links, 1, 1)) {
    ShowError(CErrorInfo(kGeneralFailureHeadline, link->GetErrorText()));
    link->SendCommandExpectExecuted("END;", 1, 0);
    link->Release();
    return -1;
  }
  // A second reading in the same session replaces the first.
  m_spgs.RemoveAll();
  for (const CString& spg : links.m_spgs) m_spgs.AddTail(spg);
  return 0;
}

// The two flags are only ever set to 1 here, so the caller must pass them in as 0. Success returns
// 1; a failure returns the link's result code, with the flags unchanged.
int CMeasurementHandler::CheckSystemFiles(int& trgFilePresent, int& timeTableFilePresent, int spg) {
  CExchangeLink* link = Link();
  if (!link) return LINK_NO_CHANNEL;
  CString command;
  command.Format("INMCT:SPG=%d;", spg);
  link->SendCommand(command);
  CFileTableReader files;
  if (int result = link->SendCommandAndRead("INFIP;", &files, 1, 1)) {
    ShowError(CErrorInfo(kGeneralFailureHeadline, link->GetErrorText()));
    return result;
  }
  int iogType = m_host->IoGroupType();
  if (iogType == IOG_RAVIX11 || iogType == IOG_RAVIX20) {
    // Whole names: SPG 10's "STTRGFILE10" is not SPG 1's file.
    CString trgFile = CSpLoadMeasurement::RecordingFileName(SP_RECORDING_GROUP_FILE, iogType, spg);
    CString timeTableFile = CSpLoadMeasurement::RecordingFileName(SP_TIME_TABLE_FILE, iogType, spg);
    for (const CFileTableEntry& row : files.m_entries) {
      if (row.m_volume != kRecordingVolume) continue;
      // On this type a row must also belong to the SPG asked for; on IOG_RAVIX20 the volume and
      // the file name suffice.
      if (iogType == IOG_RAVIX11 && row.m_spg != spg) continue;
      if (row.m_file == timeTableFile) timeTableFilePresent = 1;
      if (row.m_file == trgFile) trgFilePresent = 1;
    }
  }
  link->SendCommandExpectExecuted("END;", 1, 0);
  return 1;
}

// ------------------------------------------------------------ the session's measurements

CString CMeasurementHandler::NameFor(int cp, int found, const CStringPair& pair) {
  // A stored name is reused. Otherwise the host's counter supplies one, and since it is held by
  // reference the increment lasts: a counter at 3 gives its number to this name and stands at 4
  // for the next.
  if (found) return pair.first;
  int& counter = cp ? m_host->CpNameCounter() : m_host->SpNameCounter();
  CString name = cp ? "CP Load " : "SP Load ";
  AppendIntText(counter++, name, FALSE);
  return name;
}

void CMeasurementHandler::Restore(CMeasurement* measurement, int running) {
  // The link and the file fetcher are set before the measurement is handed to the handler, so it
  // is ready for use once it is listed.
  measurement->SetLink(Link());
  measurement->SetResultFetch(m_documents);
  AddMeasurement(measurement);
  // A stopped measurement also passes through the running state first, as one that ran in this
  // session would. The list window is told only the final state, so the row is added once, in the
  // right pane.
  MarkRunning(measurement);
  if (running) {
    m_list->AddRunning(measurement);
  } else {
    MarkStopped(measurement);
    m_list->AddStopped(measurement);
  }
}

void CMeasurementHandler::NoFileFound(const CString& device, const CString& what, const char* why, CString& file) {
  ShowError(CErrorInfo("RavixTool could not find a file associated with " + device + " and " + what +
                           " .Init session will continue.",
                       why));
  file = kNoFileFound;
}

// A scheduled measurement whose device cannot be listed, or lists no file,
// comes back off-line without its file; the start goes on.
void CMeasurementHandler::ScheduledFile(CExchangeLink& link, const CString& device, const CString& what,
                                        CString& file, CString& afDevice) {
  // Both "no file" and "listing failed" end with an empty device and the placeholder text as file.
  // The error text is taken before the release, and the link is released only when the listing
  // itself failed.
  int listed = ListAfDevice(link, device, file, afDevice);
  if (listed > 0) return;
  afDevice.Empty();
  NoFileFound(device, what, listed < 0 ? link.GetErrorText() : CString(kNoFileListed), file);
  if (listed < 0) link.Release();
}

// Reads the recording groups and schedules of one SPG and restores a measurement for each group
// that qualifies. The result 1 means go on with the next SPG, also when there was nothing to
// restore; 0 ends InitSession.
int CMeasurementHandler::RestoreSpgMeasurements(CExchangeLink& link, CProgressDlg& progress, const CString& spgText) {
  int spg = atoi(spgText);
  int trgFile = 0, timeTableFile = 0;
  // The result is not needed: if the check fails, both flags are still 0 and the SPG is passed
  // over as one without a recording group file.
  CheckSystemFiles(trgFile, timeTableFile, spg);
  if (!trgFile) return 1;
  int iogType = m_host->IoGroupType();
  CString subMode;
  subMode.Format("IMLIT:SPG=%d", spg);

  link.SendCommand(subMode);
  CRecordingGroupReader groups;
  if (link.SendCommandAndRead(iogType == IOG_RAVIX20 ? "ILRGP:TRG=ALL;" : "ILRGP;", &groups, 1, 1)) {
    ShowError(CErrorInfo(kGeneralFailureHeadline, link.GetErrorText()));
    link.SendCommandExpectExecuted("END;", 1, 0);
    link.Release();
    return 0;
  }
  if (link.SendCommandExpectExecuted("END;", 1, 0)) return FailAndRelease(link, kGeneralFailureHeadline);
  progress.SetText(LoadResString(IDS_SESSION_PERIOD_TABLES));
  progress.Step();

  CTimeScheduleReader schedules;
  // Without a time table file the schedule list stays empty, and all groups are then treated as
  // unscheduled below.
  if (timeTableFile) {
    link.SendCommand(subMode);
    if (link.SendCommandAndRead("ILTTP;", &schedules, 1, 1) || link.SendCommandExpectExecuted("END;", 1, 0))
      return FailAndRelease(link, kGeneralFailureHeadline);
  }
  progress.SetText(LoadResString(IDS_SESSION_ANALYZING));
  progress.Step();

  for (const CRecordingGroup& group : groups.m_groups) {
    CString trgText;
    trgText.Format("%d", group.m_trg);
    int trg = group.m_trg, rpl = group.m_rpl, nrp = group.m_nrp, object = group.m_id;
    const CTimeSchedule* schedule = nullptr;
    // The first schedule row for the group wins and later rows are ignored. The pointer stays
    // valid because the list is not changed after it was read.
    for (const CTimeSchedule& row : schedules.m_entries)
      if (!schedule && row.m_trg == trg) schedule = &row;

    if (schedule) {
      int number = ++m_host->SequenceCounter();
      CTime start = ScheduleStart(schedule->m_date, schedule->m_time);
      CStringPair pair;
      CString name = NameFor(0, ReadSpMeasurementNames(trgText, spgText, pair, 0), pair);
      const CString& device = schedule->m_io;
      int days = schedule->m_days;
      CSpLoadMeasurement* measurement;
      // A schedule that writes to an AF device records into a file, so the measurement comes back
      // off-line. Any other device makes it an on-line one marked external.
      if (Holds(device, "AF")) {
        CString file, afDevice;
        ScheduledFile(link, device, "TRG = " + trgText, file, afDevice);
        measurement = new CSpLoadMeasurement(name, trg, number, spg, object, rpl, nrp, start, days, 1, file);
        measurement->SetAfDevice(afDevice);
      } else {
        measurement = new CSpLoadMeasurement(name, trg, number, spg, object, rpl, nrp, start, days, 0, "");
        measurement->SetExternal(1);
      }
      // A group with a schedule is restored as running.
      Restore(measurement, 1);
      continue;
    }

    // Unscheduled: only the load recordings of the SPG's two nodes.
    if (group.m_ro != "CM" || (object != spg * 16 + 1 && object != spg * 16 + 2)) continue;
    // Only groups whose object is spg * 16 + 1 or + 2 get this far: 1 and 2 for SPG 0, 33 and 34
    // for SPG 2. The number is drawn after that test, so passed-over groups use none.
    int number = ++m_host->SequenceCounter();
    CStringPair pair;
    int found = ReadSpMeasurementNames(trgText, spgText, pair, 0);
    CString name = NameFor(0, found, pair);
    // Without a stored name pair there is no file to look for, and the measurement ends up
    // external.
    CString file = found ? pair.second : CString();
    int exists = 0;
    if (!file.IsEmpty()) {
      CString fileMode;
      fileMode.Format("INMCT:SPG=%d", spg);
      link.SendCommand(fileMode);
      CFileAttributesReader attributes;
      // Only a successful printout proves that the file is there; every other result counts as
      // absent and does not stop the session start.
      exists = link.SendCommandAndRead("INFIP:FILE=" + file + ";", &attributes, 1, 1) == 0;
      link.SendCommandExpectExecuted("END", 1, 0);
    }
    CString afDevice;
    if (exists) {
      CFileDateReader dates;
      if (link.SendCommandAndRead("IOAFP:IO1=ALL", &dates, 0, 1)) return FailAndRelease(link, kInitFailureHeadline);
      // The listing is searched backwards from the file to its device. The first row that names
      // the file, in whatever case, is taken; without one the device stays empty.
      for (const CFileDateEntry& row : dates.m_entries)
        if (afDevice.IsEmpty() && row.m_file.CompareNoCase(file) == 0) afDevice = row.m_io;
    }
    // Whether the file exists decides between off-line and on-line. With no schedule left to read,
    // the start time and the days are 0.
    auto* measurement = new CSpLoadMeasurement(name, trg, number, spg, object, rpl, nrp, CTime(0), 0, exists, file);
    measurement->SetAfDevice(afDevice);
    if (!exists) measurement->SetExternal(1);
    Restore(measurement, 0);
  }
  return 1;
}

// Handles each program by its state: one in state DEFINED is restored without a schedule as
// stopped, any other is restored as running if the exchange holds a schedule for it.
int CMeasurementHandler::RestoreCpMeasurements(CExchangeLink& link, CProgressDlg& progress) {
  progress.SetText(LoadResString(IDS_SESSION_PROGRAM_STATES));
  progress.Step();
  CProgramStateReader programs;
  if (link.SendCommandAndRead("PLSMP:MP=ALL;", &programs, 0, 1)) return FailAndRelease(link, kGeneralFailureHeadline);
  progress.SetText(LoadResString(IDS_SESSION_PROGRAM_SCHEDULES));
  progress.Step();

  for (const CProgramState& program : programs.m_entries) {
    const CString& device = program.io;
    int mp = program.mp;
    CString mpText = Decimal(mp);
    if (program.state == "DEFINED") {
      int number = ++m_host->SequenceCounter();
      CStringPair pair;
      CString name = NameFor(1, ReadMeasurementNames(mp, pair, 1), pair);
      CMeasurement* measurement;
      if (Holds(device, "AF")) {
        CString file, afDevice;
        int listed = ListAfDevice(link, device, file, afDevice);
        // A failed listing ends the session start here, whereas for a scheduled program
        // ScheduledFile reports it and goes on. A device without a file is only reported in both
        // cases.
        if (listed < 0) return FailAndRelease(link, kInitFailureHeadline);
        if (listed == 0) NoFileFound(device, "MP = " + mpText, kNoFileListed, file);
        measurement = new CCpLoadMeasurement(name, mp, number, 0, 0, CTime(0), 0, 1, file);
        measurement->SetAfDevice(afDevice);
      } else {
        measurement = new CCpLoadMeasurement(name, mp, number, 0, 0, CTime(0), 0, 0, "");
        measurement->SetExternal(1);
      }
      Restore(measurement, 0);
      continue;
    }

    CString command;
    command.Format("TRTSP:MP=%d;", mp);
    CProgramScheduleReader schedules;
    if (link.SendCommandAndRead(command, &schedules, 0, 1)) return FailAndRelease(link, kGeneralFailureHeadline);
    // A program that the exchange schedules no recording for is not one of
    // the tool's measurements.
    if (schedules.m_entries.empty()) continue;
    // Only the first schedule entry is used. The sequence number is drawn after the empty case was
    // skipped, so a foreign program uses none.
    const CProgramSchedule& schedule = schedules.m_entries[0];
    int number = ++m_host->SequenceCounter();
    CTime start;
    ParseShortDateTime(schedule.date, schedule.time, start);
    CStringPair pair;
    CString name = NameFor(1, ReadMeasurementNames(mp, pair, 1), pair);
    int nrp = schedule.nrp, rpl = schedule.rpl, days = schedule.ndays;
    CMeasurement* measurement;
    if (Holds(device, "AF")) {
      CString file, afDevice;
      ScheduledFile(link, device, "MP = " + mpText, file, afDevice);
      measurement = new CCpLoadMeasurement(name, mp, number, rpl, nrp, start, days, 1, file);
      measurement->SetAfDevice(afDevice);
    } else {
      measurement = new CCpLoadMeasurement(name, mp, number, rpl, nrp, start, days, 0, "");
      measurement->SetExternal(1);
    }
    Restore(measurement, 1);
  }
  return 1;
}

// Expects the SPG list of ReadSpLinks and restores SP measurements first, then CP ones. A failure
// in either ends the start before the list window is shown and the session is marked as
// initialised.
int CMeasurementHandler::InitSession() {
  CExchangeLink* link = Link();
  if (!link) return 0;
  CProgressDlg progress(LoadResString(IDS_WORKING), LoadResString(IDS_SESSION_COLLECTING), "Wait. Cleaning up...", TRUE,
                        0, m_status);
  progress.Show(m_mainFrame);
  progress.SetRange(0, 6);
  progress.SetStep(1);
  // A copy: a pumped message may read the SPGs again.
  std::vector<CString> spgs;
  for (POSITION at = m_spgs.GetHeadPosition(); at;) spgs.push_back(m_spgs.GetNext(at));
  for (const CString& spg : spgs)
    if (!RestoreSpgMeasurements(*link, progress, spg)) return 0;
  if (!RestoreCpMeasurements(*link, progress)) return 0;

  progress.SetText("Checking directory structure...");
  progress.Step();
  CVolumeTableReader volumes;
  // A failed query does not end the start. It leaves found at 0, so the operator gets the
  // missing-volume warning below, and the settings page keeps its old volume list.
  int listed = m_volumeQuery->Query(volumes);
  CSettingsSheet& settings = m_host->Settings();
  CString volume = settings.GetMeasurementVolume();
  int found = 0;
  if (listed) {
    // The configured volume must equal a listed name exactly; once a match is found, later names
    // cannot undo it.
    for (const CString& each : volumes.m_volumes) found = found || each == volume;
    settings.MeasurementsPage().SetVolumeList(volumes.m_volumes);
  }
  m_host->ShowMeasurementList();
  m_host->SetSessionInitialised();
  // The progress window is closed before the warning, which is modal and would otherwise open
  // while it is still up.
  progress.DestroyWindow();
  if (!found) {
    CString headline;
    FormatVarText(headline, IDS_VOLUME_MISSING, "S", volume);
    CErrorDlg warning(CErrorInfo(headline, LoadResString(IDS_VOLUME_MISSING_WHY)),
                      LoadResString(IDS_PREFERENCES_BUTTON), m_mainFrame);
    // A dialog result of 2 leads to the measurements page of the settings, where another volume
    // can be set; any other result leaves the setting as it is.
    if (warning.DoModal() == 2) m_host->ShowSettingsPage(CSettingsSheet::kMeasurementsPage);
  }
  // The link is given up only after the last command and the warning, and the idle release is
  // started for the commands that follow in the session.
  link->Release();
  link->StartIdleRelease();
  return 1;
}
