// CMeasurement: what every measurement keeps, and the result file of an
// off-line one on the I/O group.
#include "lmmeasure.h"

#include <set>

#include "lmframe.h"
#include "lmmeasureres.h"
#include "lmremover.h"
#include "lmshell.h"
#include "lmtext.h"

HWND MeasurementOwner() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

// The result file name is kept in upper case from here on, and the commands, prompts and file
// table searches of this class use that spelling. The member defaults make a new measurement
// defined, saved and not completed.
CMeasurement::CMeasurement(const char* name, int kind, int offline, const char* resultFile, int spg)
    : m_name(name), m_kind(kind), m_offline(offline), m_resultFile(resultFile), m_spg(spg) {
  m_resultFile.MakeUpper();
}

CMeasurement::~CMeasurement() {}

// A link given by SetLink wins over the program's. The result is null when there is neither a set
// link nor an application instance, so callers test it before sending.
CExchangeLink* CMeasurement::Link() const {
  if (m_link) return m_link;
  CRavixtApp* app = CRavixtApp::Instance();
  return app ? app->m_link : nullptr;
}

// Each further day adds a full 1440 minutes, and the last day adds only its periods. With 8
// periods of 15 minutes on 3 days the result is 120 + 2 * 1440 = 3000; on one day, or with days 0,
// it is 120.
int CMeasurement::RunTime(int periodLength, int periods, int days) {
  int minutes = periodLength * periods;
  return days <= 1 ? minutes : minutes + (days - 1) * 1440;
}

// The lowest free number wins, so gaps are filled: with AF-1 and AF-3 listed the result is AF-2.
// Names are compared exactly as listed.
CString CMeasurement::FreeAfDevice(const std::vector<CString>& listed) {
  std::set<CString> taken(listed.begin(), listed.end());
  CString name;
  for (int n = 1; n < 1000; ++n) {
    name.Format("AF-%d", n);
    if (!taken.count(name)) return name;
  }
  return "AF-1000";
}

void CMeasurement::GetTypeText(CString& text) const {
  const char* kind = m_kind == MEASUREMENT_CP_LOAD ? "CP-load" : m_kind == MEASUREMENT_SP_LOAD ? "SP-load" : nullptr;
  if (!kind) return;
  text = kind;
  // An external measurement that is not off-line gets no suffix, since it is neither tied to a
  // result file nor fed on-line by this tool.
  if (m_offline)
    text += " off-line";
  else if (!m_external)
    text += " on-line";
}

CString CMeasurement::GetTitle() const {
  CString title = m_name;
  title += m_offline ? " [Off-line] (" : " [On-line] (";
  title += m_localLog.IsEmpty() ? CString("Untitled") : m_localLog;
  title += " )";
  if (!m_saved) title += "*";
  return title;
}

// The numeric time serves the log header, the two texts serve display; they are set together so
// that they stay in step.
void CMeasurement::SetFirstPeriodStart(time_t start) {
  m_firstPeriodStart = start;
  CTime at(start);
  m_startTimeText = at.Format("%H:%M:%S");
  m_startDateText = at.Format("%Y-%m-%d");
}

// Rows start at 2, the first value of m_nextRow, and LogText reads from the same row. Without a
// value table the value is dropped and neither m_firstValue nor the row counter changes.
void CMeasurement::StoreRow(const char* timeText, const char* valueText) {
  if (!m_values) return;
  m_values->SetCellText(m_nextRow, 0, timeText);
  m_values->SetCellText(m_nextRow, 1, valueText);
  m_firstValue = 1;
  ++m_nextRow;
}

namespace {

CString SubModeCommand(int spg) {
  CString command;
  command.Format("INMCT:SPG=%d;", spg);
  return command;
}

}  // namespace

// Works in a fixed order: check for an old file in subcommand mode, remove it if the operator
// agrees, create the file, leave subcommand mode, then make it infinite, give it a destination and
// a remove time, and connect it to a free AF device. Each later command names what an earlier one
// made. The result is 0 or the code of the step that failed, with the error filled.
int CMeasurement::Define(CErrorInfo& error) {
  if (!m_offline) return 0;
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  // Starts with a clear record, so that a failure takes back only what this run made.
  m_made = TMade();
  const CString& file = m_resultFile;
  if (int result = link->SendCommand(SubModeCommand(m_spg))) {
    error = CErrorInfo("Could not enter subcommand mode", link->GetErrorText());
    return result;
  }
  CFileAttributesReader attributes;
  // A readable reply means that the file exists. Below, LINK_NOT_ACCEPTED is taken to mean that
  // there is no such file and the definition goes on; any other result leaves the question open
  // and ends it.
  int found = link->SendCommandAndRead("INFIP:FILE=" + file + ";", &attributes, 1, 1);
  if (found == LINK_OK) {
    // Subcommand mode is left before the question and the removal, because FindFileSpg enters and
    // leaves it by itself.
    if (int result = link->SendCommandExpectExecuted("END;", 1, 0)) {
      error = CErrorInfo("Could not exit subcommand mode.", link->GetErrorText());
      return result;
    }
    CString question = "The file " + file +
                       " exists in the file system.\nIn order to complete the definition of measurent\n"
                       "the file must be removed and created again.\n"
                       "Do you want to remove the file and continue with the definition?";
    if (::MessageBoxA(MeasurementOwner(), question, "Ravixtool", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      error = CErrorInfo("Definition of measurement was canceled", "Canceled by user");
      return MEASUREMENT_CANCELLED;
    }
    // Here the file's own name decides whether it is treated as a CP file, whereas
    // DeleteResultFile goes by the kind of the measurement.
    int cp = file.Find("CP") >= 0 || file.Find("cp") >= 0 ? 1 : 0;
    int spg = 0;
    if (int result = FindFileSpg(error, spg)) return result;
    CFileRemover remover(*link, MeasurementOwner());
    if (!remover.RemoveFile(file, cp, spg)) {
      error = remover.GetErrorInfo();
      return 1;
    }
    link->Wait(1000);
    // The old file is gone and the mode was left above, so it is entered again: the creation below
    // must start in subcommand mode whichever branch was taken.
    if (int result = link->SendCommand(SubModeCommand(m_spg))) {
      error = CErrorInfo("Could not enter subcommand mode", link->GetErrorText());
      return result;
    }
    link->Wait(1000);
  } else if (found != LINK_NOT_ACCEPTED) {
    error = CErrorInfo("Could not check if file " + file + " exists on the filesystem. Definition is canceled.",
                       link->GetErrorText());
    return found;
  }

  TSettingsHold settings;
  // Each step that fails ends the definition; what it made so far is
  // taken back, so that a new attempt finds the group as it was.
  auto fail = [&](const char* headline, int result) {
    // The link's error text is taken before the undoing, which sends further commands on the same
    // link. UndoDefinition then adds to this error, so it has to be filled first.
    error = CErrorInfo(headline, link->GetErrorText());
    UndoDefinition(error);
    return result;
  };
  if (int result = link->SendCommandExpectExecuted("INFII:FILE=" + file + ",RLENGTH=" +
                                                       settings->GetMeasurementRecordLength() +
                                                       ",SIZE=" + settings->GetMeasurementSize() +
                                                       ",EXP=" + settings->GetMeasurementExpansion() +
                                                       ",VOL=" + settings->GetMeasurementVolume() +
                                                       ",TYPE=SEQ,FCLASS=CMP;",
                                                   1, 0))
    return fail("", result);
  // A flag is set only after its step succeeded, so UndoDefinition does not try to remove
  // something that was never made.
  m_made.file = 1;
  link->SendCommandExpectExecuted("END;", 1, 0);
  if (int result = link->SendCommandExpectExecuted(
          "IOIFI:FILE=" + file + ",NSUB=9999,MAXTIME=" + settings->GetMeasurementMaxTime() + ";", 0, 0))
    return fail("Could not create file " + file + " on Ravix", result);
  m_made.infinite = 1;
  CString destination = m_kind == MEASUREMENT_CP_LOAD ? "CPSTAT;" : "DCSSTAT;";
  if (int result = link->SendCommandExpectExecuted("INFDI:FILE=" + file + ",DEST=" + destination, 0, 0))
    return fail("Could not define file " + file + " in FPU.", result);
  m_made.destination = 1;
  if (int result =
          link->SendCommandExpectExecuted("INFCC:FILE=" + file + ",REMOVE=" + settings->GetRemoveTime() + ";", 0, 0))
    return fail("Could not set remove time for file " + file + ".", result);
  // All devices are listed to find a name that is not in use. The chosen name is stored in the
  // member before the device is defined, because UndoDefinition reads it from there.
  CFileDateReader devices;
  if (int result = link->SendCommandAndRead("IOAFP:IO1=ALL;", &devices, 0, 1)) return fail("", result);
  std::vector<CString> listed;
  for (const CFileDateEntry& row : devices.m_entries) listed.push_back(row.m_io);
  m_afDevice = FreeAfDevice(listed);
  if (int result = link->SendCommandExpectExecuted("IOIOI:IO=" + m_afDevice + ";", 0, 0))
    return fail("Could not define AF device.", result);
  m_made.device = 1;
  if (int result = link->SendCommandExpectExecuted("IOAFC:IO=" + m_afDevice + ",FILE=" + file + ";", 0, 0))
    return fail("Could not define AF device.", result);
  // The definition is complete, so its parts now belong to the measurement and the record for
  // undoing is cleared.
  m_made = TMade();
  return 0;
}

// Works backwards through the steps of Define: device, destination, infinite file, then the file
// itself. The remove time has no flag and no step of its own here. Failures do not stop the
// sequence; they are collected in kept and reported together.
void CMeasurement::UndoDefinition(CErrorInfo& error) {
  CExchangeLink* link = Link();
  // The file is the first thing made, so without it none of the other flags can be set.
  if (!link || !m_made.file) return;
  const CString& file = m_resultFile;
  CString kept;
  // A reply that reports the step as not done.
  auto refused = [&](const char* command, int stay) {
    CPrintoutTextReader reply;
    // A step counts as not done when the link reports an error or when the printout contains "NOT
    // ", since a command can be transmitted well and still be refused in its reply.
    return link->SendCommandAndRead(command, &reply, stay, 0) || reply.m_text.Find("NOT ") >= 0;
  };
  if (m_made.device && refused("IOIOR:IO=" + m_afDevice + ";", 0)) kept += "the AF device " + m_afDevice + ", ";
  if (m_made.destination &&
      refused("INFDR:FILE=" + file + ",DEST=" + (m_kind == MEASUREMENT_CP_LOAD ? "CPSTAT;" : "DCSSTAT;"), 0))
    kept += "the FPU destination, ";
  if (m_made.infinite && refused("IOIFR:FILE=" + file + ";", 0)) kept += "the infinite file, ";
  CPrintoutTextReader removal;
  // The three conditions run in order and stop at the first that fails: enter subcommand mode,
  // send the removal, look for a refusal in the reply.
  if (link->SendCommand(SubModeCommand(m_spg)) ||
      link->SendCommandTwiceAndRead("INFIR:FILE=" + file + ";", &removal, 1, 0) ||
      removal.m_text.Find("NOT EXECUTED") >= 0)
    kept += "the file " + file + ", ";
  link->SendCommandExpectExecuted("END;", 1, 0);
  // With the record cleared, a second call does nothing, and the emptied device name no longer
  // points at a device that was given up.
  m_made = TMade();
  m_afDevice.Empty();
  if (!kept.IsEmpty()) {
    // Each entry ends in a comma and a space; the last two characters are cut so that the sentence
    // can end in a full stop.
    kept = kept.Left(kept.GetLength() - 2);
    error.m_description += "\nWhat this definition made could not all be removed again: " + kept + ".";
  }
}

// Enters subcommand mode, reads the file table and leaves the mode again, so the caller must not
// be in it. A return of 0 with spg 0 can mean either that the file is in SPG 0 or that no row
// matched.
int CMeasurement::FindFileSpg(CErrorInfo& error, int& spg) {
  spg = 0;
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo("", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return LINK_NO_CHANNEL;
  }
  link->SendCommand(SubModeCommand(m_spg));
  CFileTableReader table;
  if (int result = link->SendCommandAndRead("INFIP;", &table, 1, 1)) {
    error = CErrorInfo("", link->GetErrorText());
    return result;
  }
  for (const CFileTableEntry& row : table.m_entries)
    if (row.m_file.Find(m_resultFile) >= 0) {
      // A row matches when its file text contains the result file's name, and the first such row
      // decides.
      spg = row.m_spg;
      break;
    }
  if (int result = link->SendCommandExpectExecuted("END;", 1, 0)) {
    error = CErrorInfo("Could not exit subcommand mode.", link->GetErrorText());
    return result;
  }
  return 0;
}

// Declining the question gives 1, like a removal, so the caller goes on in both cases. Without a
// link the result is 0 and no error is shown, whatever showErrors says.
int CMeasurement::DeleteResultFile(int ask, int showErrors) {
  if (ask == 1) {
    CString caption, text;
    caption.LoadString(IDS_MEASURE_CAPTION);
    text.LoadString(IDS_MEASURE_REMOVE_FILE);
    text.Replace("<VAR_0>", m_resultFile);
    text.Replace("<VAR_1>", m_name);
    if (::MessageBoxA(MeasurementOwner(), text, caption, MB_YESNO) != IDYES) return 1;
  }
  // A CP file is removed with SPG 0; an SP file with the SPG that the measurement was made for.
  int cp = m_kind == MEASUREMENT_CP_LOAD ? 1 : 0;
  CExchangeLink* link = Link();
  if (!link) return 0;
  CFileRemover remover(*link, MeasurementOwner());
  if (!remover.RemoveFile(m_resultFile, cp, cp ? 0 : m_spg)) {
    if (showErrors == 1) CErrorDlg(remover.GetErrorInfo(), AfxGetMainWnd()).DoModal();
    return 0;
  }
  return 1;
}

// ------------------------------------------------------------ load measurements

CLoadMeasurement::CLoadMeasurement(const char* name, int kind, int number, int rpl, int nrp, int ndays, int offline,
                                   const char* resultFile, int spg)
    : CMeasurement(name, kind, offline, resultFile, spg),
      m_nameCopy(name),
      m_number(number),
      m_rpl(rpl),
      m_nrp(nrp),
      m_ndays(ndays) {
  // The base class only holds the pointer; the table is created here and deleted in this class's
  // destructor.
  m_values = new CCellDataMap;
  m_runTime = RunTime(rpl, nrp, ndays);
  // Mode 0 means no start time, which HasStartTime reports; StartAt changes it to 1 together with
  // the time.
  m_startMode = 0;
}

CLoadMeasurement::~CLoadMeasurement() {
  delete m_values;
  m_values = nullptr;
}

void CLoadMeasurement::StartAt(CTime start) {
  m_startMode = 1;
  m_startTime = start.GetTime();
}

// The save dialog may name a new file: only the folder must exist.
void CLoadMeasurement::SaveLogAs() {
  CFileDialog dialog(FALSE, "*.log", "*.log", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR,
                     "Log files (*.log)|*.log|All Files (*.*) |*.*||", AfxGetMainWnd());
  // The dialog structure keeps only a pointer to this text, so the string must live until DoModal
  // has returned.
  CString title = LoadResString(IDS_SAVE_DATA_FROM) + m_name;
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() != IDOK) return;
  // A log that was not written keeps the name of the file the values are
  // in, and their saved state (the title shows both).
  CString previous = m_localLog;
  int saved = m_saved;
  m_localLog = dialog.GetPathName();
  // The flag is cleared so that it tells afterwards whether SaveLog wrote the file: SaveLog sets
  // it to 1 only on success and otherwise leaves it alone.
  m_saved = 0;
  SaveLog();
  if (!m_saved) {
    m_localLog = previous;
    m_saved = saved;
  }
}

// Without a file name this hands over to SaveLogAs, which sets the name and calls back here to
// write. The early returns leave m_saved as it was.
void CLoadMeasurement::SaveLog() {
  if (m_offline) {
    // The values of an off-line measurement are on the I/O group, so they are fetched first; if
    // that fails, no log is written.
    IResultFileFetch* fetch = ResultFetch();
    if (!fetch || !fetch->OpenMeasurementLog(this)) return;
  }
  if (m_localLog.IsEmpty()) {
    SaveLogAs();
    return;
  }
  if (!WriteLog(m_localLog)) {
    ::MessageBoxA(MeasurementOwner(), LoadResString(IDS_CANNOT_CREATE), LoadResString(IDS_SAVE_CAPTION),
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  m_saved = 1;
}

CString CLoadMeasurement::LogText() const {
  CString text = m_name + "\r\n";
  if (!m_firstValue) return text;
  text += CTime(m_firstPeriodStart).Format("%Y-%m-%d %H:%M") + "\r\n";
  text += m_timeTitle + "," + m_valueTitle + "\r\n";
  // m_nextRow is the next free row, so it is excluded. After three stored values it is 5, and rows
  // 2, 3 and 4 are written.
  for (int row = 2; row < m_nextRow && m_values; ++row)
    text += m_values->GetCellText(row, 0) + "," + m_values->GetCellText(row, 1) + "\r\n";
  return text;
}

int CLoadMeasurement::WriteLog(const char* path) {
  CString text = LogText();
  // The text goes first to a file beside the target, so the move at the end stays in the same
  // folder and the old log is replaced in one step. A leftover temporary file is overwritten.
  CString temporary = CString(path) + ".new";
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  // A short write counts as a failure too, so an incomplete log does not replace the old one.
  BOOL ok = WriteFile(file, (const char*)text, (DWORD)text.GetLength(), &written, nullptr) &&
            written == (DWORD)text.GetLength();
  // The flush stands first so that it runs even after a failed write. The handle must be closed
  // before the move, because it was opened without sharing.
  ok = FlushFileBuffers(file) && ok;
  CloseHandle(file);
  if (!ok || !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary);
    return 0;
  }
  return 1;
}
