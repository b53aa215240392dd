// Result logs read back from disk and result files fetched from the I/O
// group.
#include "lmresults.h"

#include <cstdlib>
#include <cstring>

#include "lmbrowser.h"
#include "lmdoc.h"
#include "lmfiledoc.h"
#include "lmmeasureres.h"
#include "lmresultsres.h"
#include "lmtext.h"

namespace {

// Turns text into windows along two paths. A log on disk is opened, its first line picks the
// reader, and the rows land in a diagram or an analysis window. A result file on the switch is
// fetched subfile by subfile into one text, cut into printouts, and then drawn as a diagram or
// passed to the measurement handler. Both diagram paths fill the document's grid from row 2 before
// a window exists and write the heading cells in rows 0 and 1 through the window afterwards. The
// application's link and main frame are shared by the fetching methods, which show their errors on
// that frame.
const char kLogFilter[] = "Log files (*.log)|*.log|All Files (*.*) |*.*||";
const char kSpResult[] = "ZEV TRAFFIC RECORDING RESULT";
const char kCpResult[] = "PROCESSOR LOAD MEASUREMENT RESULT";
const char kDeletedNotice[] = "RECORDING INSTANCE DELETED BECAUSE OF OPERATOR'S REQUEST";
// The notice and the six characters after it: the blank line and the
// "END" that close it, so that the next printout's end is the one found.
const int kDeletedNoticeCut = 62;
// The highest field number RecordOf reads. ReadAnalysisLog refuses a line with more fields, and a
// line with fewer when another line comes after it.
const int kAnalysisFields = 23;

// The wait cursor while it lives.
class TWaitCursor {
 public:
  TWaitCursor() : m_previous(::SetCursor(::LoadCursorA(nullptr, (LPCSTR)IDC_WAIT))) {}
  ~TWaitCursor() { Restore(); }
  // Works once: the flag lets a reader give the cursor back before a message box or the final
  // layout, and the destructor then leaves the cursor alone.
  void Restore() {
    if (!m_restored) ::SetCursor(m_previous);
    m_restored = true;
  }

 private:
  HCURSOR m_previous;
  bool m_restored = false;
};

// The line without what follows its first line feed (and a carriage
// return before it).
CString CutAtLineFeed(const char* line) {
  // "57\r\n" has its feed at index 3, becomes "57\r" and then "57". A text without a line feed is
  // kept whole apart from a closing carriage return.
  CString text(line);
  int feed = text.Find('\n');
  if (feed >= 0) text = text.Left(feed);
  if (!text.IsEmpty() && text[text.GetLength() - 1] == '\r') text = text.Left(text.GetLength() - 1);
  return text;
}

// The pieces of a text cut at any of the separators, empty ones left out.
std::vector<CString> Pieces(const CString& text, const char* separators) {
  std::vector<CString> pieces;
  CString piece;
  for (int i = 0; i < text.GetLength(); ++i) {
    // A run of separators yields no empty pieces, unlike Fields, where the position of a value
    // matters.
    if (strchr(separators, text[i])) {
      if (!piece.IsEmpty()) pieces.push_back(piece);
      piece.Empty();
    } else {
      piece += text[i];
    }
  }
  // The last piece has no separator behind it, so the loop has not stored it yet.
  if (!piece.IsEmpty()) pieces.push_back(piece);
  return pieces;
}

// A sample line of a measurement log: date, time and load, or FALSE.
BOOL ReadSample(const CString& line, CString& date, CString& time, CString& load) {
  // Blank and comma count alike, so "2001-05-03 12:00,57" and "2001-05-03,12:00,57" give the same
  // three pieces. A fourth piece is ignored.
  std::vector<CString> pieces = Pieces(line, " ,\r");
  if (pieces.size() < 3) return FALSE;
  date = pieces[0];
  time = pieces[1];
  load = pieces[2];
  if (date.GetLength() != 10) return FALSE;
  std::vector<CString> parts = Pieces(date, "-");
  // The year must come first with four digits: "01-05-2003" has the right length but starts with a
  // part of two, and "2001/05/03" stays one piece. The year 2037 still passes, 2038 does not.
  if (parts.size() < 2 || parts[0].GetLength() != 4 || atoi(parts[0]) > 2037) return FALSE;
  // A time with seconds has eight characters and is refused. The load may have up to three, so 100
  // fits and 1000 does not.
  return time.GetLength() == 5 && load.GetLength() <= 3;
}

// Every comma-separated field, empty ones counted.
std::vector<CString> Fields(const CString& line) {
  // Starting with one empty field makes the count the number of commas plus one: 22 commas give
  // the 23 fields of a full line, and an empty line gives one field.
  std::vector<CString> fields(1);
  for (int i = 0; i < line.GetLength(); ++i) {
    if (line[i] == ',')
      fields.push_back(CString());
    else
      fields.back() += line[i];
  }
  return fields;
}

int FieldNumber(const CString& field) { return field.IsEmpty() ? 0 : atoi(field); }

// The record back from the fields the analysis log wrote (numbered from 1
// there); missing ones stay empty.
CFileRecord* RecordOf(const std::vector<CString>& fields) {
  // Numbers past the end of a short line give an empty text, so "LAST,," yields a record with a
  // name, zero numbers and no class.
  auto field = [&](int number) { return number <= (int)fields.size() ? fields[number - 1] : CString(); };
  CFileRecord* r = new CFileRecord("");
  r->m_name = field(1);
  r->m_subfileCount = FieldNumber(field(2));
  r->m_expand = field(3);
  r->m_transfer = field(4);
  r->m_volume = field(5);
  r->m_node = field(6);
  r->m_io = field(7);
  r->m_fileClass = field(8);
  r->m_recordLength = FieldNumber(field(9));
  r->m_block = FieldNumber(field(10));
  r->m_size = FieldNumber(field(11));
  r->m_expansion = FieldNumber(field(12));
  // Anything other than the exact text "Yes" reads as 0, a missing field included.
  r->m_infinite = field(13) == "Yes" ? 1 : 0;
  r->m_fpu = field(14) == "Yes" ? 1 : 0;
  r->m_activeSub = field(15);
  r->m_nextSub = field(16);
  r->m_maxSize = field(17);
  r->m_maxTime = field(18);
  r->m_destText = field(19);
  r->m_remove = field(20);
  r->m_startTime = field(21);
  r->m_stopTime = field(22);
  r->m_failTime = field(23);
  return r;
}

// The records in rows: a composite head takes the record after it and each
// further one up to the record whose successor has a class; a head that is
// the last record is dropped. The records go to the rows or are deleted.
std::vector<CFileRow*> GroupRecords(std::vector<CFileRecord*>& records) {
  std::vector<CFileRow*> rows;
  size_t count = records.size();
  for (size_t i = 0; i < count; ++i) {
    CFileRecord* record = records[i];
    if (record->m_fileClass != "CMP") {
      rows.push_back(new CFileRow(record));
      continue;
    }
    // With no successor there is nothing to read at i + 1. No row will own this head, so it is
    // deleted here.
    if (i + 1 == count) {
      delete record;
      break;
    }
    // The record right after the head is taken whatever its class; the loop below then goes by the
    // empty class. Classes CMP, empty, empty, SEQ give two rows: the head with two subfiles, and
    // the SEQ file.
    std::vector<CFileRecord*> subfiles{records[++i]};
    while (i + 1 < count && records[i + 1]->m_fileClass.IsEmpty()) subfiles.push_back(records[++i]);
    rows.push_back(new CFileRow(record, subfiles));
  }
  // The pointers now belong to the rows, so the caller's list must not keep them and delete them a
  // second time.
  records.clear();
  return rows;
}

void SizeFrame(CFrameWnd* frame, int width, int height) {
  // The position 0, 0 has no effect because of SWP_NOMOVE; the frame keeps its place, its order
  // among the windows and its activation.
  frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Shared by both kinds of result, which differ in the header searched for, the model file and the
// reader class. The text is used up from the front, one printout a pass, until no header is left.
template <class Reader>
int SplitResults(const char* header, const char* model, const char* text, std::vector<std::unique_ptr<Reader>>& readers,
                 const char* modelFolder, ILinkHost& host, const CString& linkError) {
  CString rest(text);
  CString modelPath = CString(modelFolder) + "\\" + model;
  int result = 1;
  bool deletedMet = false, parseError = false;
  while (rest.Find(header) >= 0) {
    int notice = rest.Find(kDeletedNotice);
    if (notice >= 0) {
      // The cut takes the "END" belonging to the notice with it. Otherwise that "END" could be
      // taken as the close of a printout whose head stands before it.
      rest.Delete(notice, kDeletedNoticeCut);
      deletedMet = true;
    }
    // Searched again after the cut, since removing a notice that stood earlier moves the header 62
    // characters forward.
    int start = rest.Find(header);
    if (start < 0) break;
    // The end of this printout: an "END" before its head ends nothing.
    int end = rest.Find("END", start);
    // An unfinished printout stops the work with 0. Readers stored before it stay in the list, but
    // the callers here drop them on a 0.
    if (end < 0) {
      result = 0;
      break;
    }
    // The three characters of "END" belong to the printout: a start of 10 and an end of 200 give
    // 193 characters, and the rest goes on at 203.
    CString printout = rest.Mid(start, end + 3 - start);
    rest = rest.Mid(end + 3);
    std::unique_ptr<Reader> reader(new Reader);
    // The reader returns 0 for success; otherwise the unique_ptr frees it at the end of this pass.
    if (reader->Read(printout, modelPath) == 0)
      readers.push_back(std::move(reader));
    else
      parseError = !deletedMet;
  }
  // Shown after the loop, so several bad printouts make one message. The result stays 1, and the
  // printouts that did parse are still used.
  if (parseError) host.ShowError(CErrorInfo("Could not parse one of the measurements results.", linkError));
  if (result == 0)
    host.ShowError(CErrorInfo("The printout could not be parsed.",
                              "The data retrieved from the switch is not valid measurementsdata."));
  return result;
}

}  // namespace

int SplitSpResults(const char* text, TSpReaders& readers, const char* modelFolder, ILinkHost& host,
                   const CString& linkError) {
  return SplitResults(kSpResult, "iltti.ppm", text, readers, modelFolder, host, linkError);
}

int SplitCpResults(const char* text, TCpReaders& readers, const char* modelFolder, ILinkHost& host,
                   const CString& linkError) {
  return SplitResults(kCpResult, "trtsi.ppm", text, readers, modelFolder, host, linkError);
}

CResultLogs::CResultLogs(CRavixtApp& app, CMeasurementHandler* handler, std::function<int()> nextNumber)
    : m_app(app), m_handler(handler), m_nextNumber(nextNumber) {}

CString CResultLogs::ModelFolder() const {
  // Asked for anew on each call, so a change of the link's working directory takes effect with the
  // next result file.
  if (m_app.m_link) return m_app.m_link->GetWorkingDirectory();
  char folder[MAX_PATH] = ".";
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

// ------------------------------------------------------------ logs on disk

void CResultLogs::OpenLogFromDisk() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, kLogFilter,
                     &m_app.m_frame);
  CString title = LoadResString(IDS_OPEN_LOG_TITLE);
  // The structure holds just the pointer, so the title string has to live until DoModal has
  // returned.
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() != IDOK) return;
  // By its whole path: the dialog need not have made its folder current.
  CString name = dialog.GetFileName();
  FILE* file = fopen(dialog.GetPathName(), "rt");
  if (!file) {
    m_app.m_frame.ShowError(
        CErrorInfo("Could not open file.", "The file is probably damaged or does no longer exists."));
    return;
  }
  char first[100] = "";
  // An empty file has no first line: it is closed and nothing opens, without a message.
  if (!fgets(first, sizeof first, file)) {
    fclose(file);
    return;
  }
  // Both readers count lines from 1 and treat the first ones as a head, so they have to start at
  // the top of the file again.
  rewind(file);
  if (strstr(first, "File Analysis Result"))
    ReadAnalysisLog(file, name);
  else
    ReadMeasurementLog(file, name);
  fclose(file);
}

CFrameWnd* CResultLogs::ReadMeasurementLog(FILE* file, const char* fileName) {
  // The first three lines are the title, the start text and the column titles; from the fourth on
  // each one must be a sample. The document is complete before a window is made, so a corrupt log
  // leaves no window behind.
  TWaitCursor wait;
  CRavixtDoc* document = m_app.NewDiagramDocument();
  if (!document) return nullptr;
  CString title, startText, xTitle, yTitle;
  long row = 2;
  char buffer[100];
  // The number counts reads, and one read takes at most 99 characters with the line feed.
  for (int number = 1; fgets(buffer, sizeof buffer, file); ++number) {
    CString line = CutAtLineFeed(buffer);
    if (number == 1) {
      title = line;
    } else if (number == 2) {
      startText = line;
    } else if (number == 3) {
      int comma = line.Find(',');
      // "Time,Load(%),more" gives "Time" and "Load(%)". Without a comma the whole line is the x
      // title and the y title stays empty.
      xTitle = comma >= 0 ? line.Left(comma) : line;
      if (comma >= 0) {
        yTitle = line.Mid(comma + 1);
        int next = yTitle.Find(',');
        if (next >= 0) yTitle = yTitle.Left(next);
      }
    } else {
      CString date, time, load;
      // One bad line gives up the whole log, and an empty line counts as bad. The cursor comes
      // back before the box waits for the user, and the document is deleted here because no window
      // has taken it.
      if (!ReadSample(line, date, time, load)) {
        wait.Restore();
        m_app.m_frame.ShowError(CErrorInfo("The diaigram could not be created.", "Corrupt file format."));
        delete document;
        return nullptr;
      }
      CString value;
      // Going through the number drops leading zeros: "057" is stored as "57".
      IntToText(atoi(load), value, FALSE);
      document->m_valueGrid.SetCellText(row, 2, date);
      SetDiagramRow(*document, row, date + " " + time, value);
      ++row;
    }
  }
  // The row variable already points past the last sample: three samples fill rows 2 to 4 and leave
  // it at 5. Without samples the last row is 1.
  document->m_lastDataRow = row - 1;
  document->m_startText = startText;
  document->m_log = 1;
  IDiagramWindow* window = OpenDiagramWindow(document, fileName);
  // The document is already deleted when the window is null, so it must not be touched after this.
  if (!window) return nullptr;
  window->SetCellText(0, 0, title);
  window->SetCellText(1, 0, xTitle);
  window->SetCellText(1, 1, yTitle);
  wait.Restore();
  window->LayOutPanes();
  window->LayOutPanes();
  return window->Frame();
}

CFrameWnd* CResultLogs::ReadAnalysisLog(FILE* file, const char* fileName) {
  TWaitCursor wait;
  std::vector<CFileRecord*> records;
  BOOL corrupt = FALSE, shortBefore = FALSE;
  char buffer[300];
  for (int number = 1; !corrupt && fgets(buffer, sizeof buffer, file); ++number) {
    // The two head lines carry no record.
    if (number <= 2) continue;
    // A short line is corrupt only when another line follows it.
    if (shortBefore) {
      corrupt = TRUE;
      break;
    }
    std::vector<CString> fields = Fields(CutAtLineFeed(buffer));
    if ((int)fields.size() > kAnalysisFields) corrupt = TRUE;
    shortBefore = (int)fields.size() < kAnalysisFields;
    // Stored even when the line has just been found corrupt, so that the clean-up below frees it
    // with the others.
    records.push_back(RecordOf(fields));
  }
  if (corrupt) {
    // Nothing has been grouped yet, so the list is still the sole owner of the records.
    for (CFileRecord* record : records) delete record;
    ::MessageBoxA(m_app.m_frame.m_hWnd, "Corrupt file format.", LoadResString(IDS_OPEN_LOG_TITLE),
                  MB_OK | MB_ICONINFORMATION);
    return nullptr;
  }
  std::vector<CFileRow*> rows = GroupRecords(records);
  // The window number is drawn here, after the log has proved good, so a corrupt log does not use
  // one up.
  CFileDoc* document = OpenAnalysisDocument(m_app, &m_app.m_frame, rows, fileName, m_nextNumber ? m_nextNumber() : 0);
  if (!document || !document->m_frame) return nullptr;
  // The rows have just come from a log on disk, so the new document counts as saved.
  document->MarkSaved();
  CFrameWnd* frame = document->m_frame;
  SizeFrame(frame, 500, 300);
  SizeFrame(frame, 750, 360);
  return frame;
}

// ------------------------------------------------------------ diagrams

void CResultLogs::SetDiagramRow(CRavixtDoc& document, long row, const char* time, const char* load) {
  document.m_valueGrid.SetCellText(row, 0, time);
  document.m_valueGrid.SetCellText(row, 1, load);
}

IDiagramWindow* CResultLogs::OpenDiagramWindow(CRavixtDoc* document, const char* title) {
  IDiagramWindow* window = m_app.OpenDiagramDocument(document);
  if (!window) {
    delete document;
    return nullptr;
  }
  document->SetTitle(title);
  return window;
}

CFrameWnd* CResultLogs::OpenResultDiagram(CRavixtDoc* document, long lastRow, const char* startText,
                                          const char* fileName) {
  // These go into the document before its window is opened; the heading cells need the window and
  // follow after it.
  document->m_lastDataRow = lastRow;
  document->m_startText = startText;
  document->m_log = 1;
  IDiagramWindow* window = OpenDiagramWindow(document, fileName);
  if (!window) return nullptr;
  window->SetCellText(0, 0, fileName);
  window->SetCellText(1, 0, "Time");
  window->SetCellText(1, 1, "Load(%)");
  window->LayOutPanes();
  SizeFrame(window->Frame(), 500, 300);
  SizeFrame(window->Frame(), 550, 360);
  window->LayOutPanes();
  return window->Frame();
}

CFrameWnd* CResultLogs::ShowSamples(const std::vector<TSample>& samples, const char* fileName) {
  TWaitCursor wait;
  CRavixtDoc* document = m_app.NewDiagramDocument();
  if (!document) return nullptr;
  long row = 2;
  for (const TSample& sample : samples) SetDiagramRow(*document, row++, sample.time, sample.load);
  // Two samples fill rows 2 and 3 and leave row at 4, so the last row is 3. With none it is 1, and
  // the start text is empty instead of read from a first sample.
  return OpenResultDiagram(document, row - 1, samples.empty() ? CString() : samples[0].time, fileName);
}

namespace {

// A date that could not be converted gives an empty time text; the sample keeps its row and its
// load.
CString MinuteText(BOOL converted, const CTime& when) { return converted ? when.Format("%Y-%m-%d %H:%M") : CString(); }

}  // namespace

CFrameWnd* CResultLogs::ShowSpDiagram(const TSpReaders& readers, const char* fileName) {
  std::vector<TSample> samples;
  for (const auto& reader : readers) {
    CTime when;
    // One sample per printout, in the order of the file. The date and time go through the long
    // form here and through the short form for the other kind; the load is already text.
    BOOL converted = ParseLongDateTime(reader->m_date, reader->m_time, when);
    samples.push_back({MinuteText(converted, when), reader->m_cl});
  }
  return ShowSamples(samples, fileName);
}

CFrameWnd* CResultLogs::ShowCpDiagram(const TCpReaders& readers, const char* fileName) {
  std::vector<TSample> samples;
  for (const auto& reader : readers) {
    CTime when;
    BOOL converted = ParseShortDateTime(reader->m_date, reader->m_time, when);
    CString load;
    IntToText(reader->m_load, load, FALSE);
    samples.push_back({MinuteText(converted, when), load});
  }
  return ShowSamples(samples, fileName);
}

// ------------------------------------------------------------ result files

int CResultLogs::TransferRavixFile(const char* name, CString& text, int spg) {
  CExchangeLink* link = m_app.m_link;
  CMainFrame& frame = m_app.m_frame;
  if (!link) return 0;
  CString operation;
  FormatVarText(operation, IDS_TRANSFERRING_FILE, "S", name);
  CProgressDlg progress(LoadResString(IDS_WORKING), operation, LoadResString(IDS_CLEANING_UP), TRUE, FALSE,
                        &frame);
  progress.Show(&frame);
  auto fail = [&] {
    // The link's error text is read when this is called, so the call has to come straight after
    // the failed command.
    frame.ShowError(CErrorInfo("The file transfer operation was not completed.", link->GetErrorText()));
  };
  BOOL done = TRUE;
  CString command;
  command.Format("INMCT:SPG=%d;", spg);
  // Nonzero means failure. The steps up to "END;" are sent whatever happened before them, so the
  // submode is also left after a failed listing, and each failure gets its own message.
  if (link->SendCommand(command)) {
    fail();
    done = FALSE;
  }
  CFileInfoReader info;
  if (link->SendCommandAndRead(CString("INFIP:FILE=") + name + ";", &info, 1, 1)) {
    fail();
    done = FALSE;
  }
  if (link->SendCommandExpectExecuted("END;", 1, 0)) {
    fail();
    done = FALSE;
  }
  // Tested only after a good listing; a failed one has been reported already and would also leave
  // the list empty.
  if (done && info.m_subfiles.empty()) {
    progress.DestroyWindow();
    CString message;
    FormatVarText(message, IDS_NO_SUBFILES, "S", name);
    frame.ShowError(CErrorInfo(message, ""));
    return 0;
  }
  if (done) {
    progress.SetRange(0, (int)info.m_subfiles.size());
    for (const CString& subfile : info.m_subfiles) {
      FormatVarText(operation, IDS_TRANSFERRING_FILE, "S", (const char*)subfile);
      progress.SetText(operation);
      link->Wait(200);
      CPrintoutTextReader reply;
      if (link->SendCommandAndRead("IOFAT:FILE=" + subfile + ",NF", &reply, 0, 0)) {
        fail();
        done = FALSE;
        // The text keeps what earlier subfiles gave, so callers must go by the return value and
        // not by whether the text is empty.
        break;
      }
      // The subfiles are joined in the order of the listing and cut afterwards, so a printout is
      // looked for across the border between two of them.
      text += reply.m_text;
      progress.Step();
    }
  }
  progress.DestroyWindow();
  return done;
}

void CResultLogs::OpenLogFromRavix() {
  CExchangeLink* link = m_app.m_link;
  CMainFrame& frame = m_app.m_frame;
  if (!link) return;
  CVolumeTree tree;
  {
    // The inner block ends the progress window's life before the file dialog opens.
    CProgressDlg progress(LoadResString(IDS_WORKING), LoadResString(IDS_RETRIEVING_DIRECTORY),
                          LoadResString(IDS_CLEANING_UP), TRUE, TRUE, &frame);
    progress.Show(&frame);
    link->Connect();
    if (link->SendCommand("INMCT:SPG=0;")) {
      frame.ShowError(CErrorInfo("Could not enter submode", link->GetErrorText()));
      progress.DestroyWindow();
      return;
    }
    CFileTableReader table;
    BOOL read = link->SendCommandAndRead("INFIP;", &table, 1, 1) == 0;
    if (read) tree.AddFileTable(table.m_entries);
    // Taken before "END;" goes out, so that the message carries the listing's error and not that
    // of a later command. The text of a failed "END;" is used only when the listing was good.
    CString listingError = read ? CString() : link->GetErrorText();
    BOOL left = link->SendCommandExpectExecuted("END;", 1, 0) == 0;
    if (read && !left) listingError = link->GetErrorText();
    progress.DestroyWindow();
    link->Release();
    if (!read || !left) {
      frame.ShowError(CErrorInfo("Could not read the directory structure on the Ravix.", listingError));
      return;
    }
  }
  CExchangeFileDlg dialog(tree, &frame);
  if (dialog.DoModal() != IDOK) return;
  CVolumeNode* volume = tree.FindVolume(dialog.GetVolumeName());
  // Either lookup may come back null; the command then ends without a message.
  CFileEntry* entry = volume ? volume->FindFile(dialog.GetFileName()) : nullptr;
  if (!entry) return;
  CString fileName = entry->m_fileName;
  CString text;
  if (!TransferRavixFile(fileName, text, entry->m_spg)) return;
  // The first header found decides for the whole file: a text holding both kinds is cut for this
  // one alone.
  if (text.Find(kSpResult) >= 0) {
    TSpReaders readers;
    if (SplitSpResults(text, readers, ModelFolder(), frame, link->GetErrorText())) ShowSpDiagram(readers, fileName);
  } else if (text.Find(kCpResult) >= 0) {
    TCpReaders readers;
    if (SplitCpResults(text, readers, ModelFolder(), frame, link->GetErrorText())) ShowCpDiagram(readers, fileName);
  } else {
    CString description;
    FormatVarText(description, IDS_NO_MEASUREMENT_DATA, "S", (const char*)fileName);
    frame.ShowError(CErrorInfo("Could not parse.", description));
  }
}

int CResultLogs::OpenMeasurementLog(CMeasurement* measurement) {
  CExchangeLink* link = m_app.m_link;
  CMainFrame& frame = m_app.m_frame;
  if (!measurement || !link) return 0;
  CString text;
  if (!TransferRavixFile(measurement->GetResultFile(), text, measurement->GetSpg())) return 0;
  if (text.Find(kSpResult) >= 0) {
    TSpReaders readers;
    if (!SplitSpResults(text, readers, ModelFolder(), frame, link->GetErrorText())) return 0;
    // Results are handed over after the whole text has been cut, so an unfinished printout means
    // the handler gets none of them. Without a handler the answer is still 1.
    if (m_handler)
      for (const auto& reader : readers) m_handler->OnSpMeasurementData(reader->Result(), 0);
    return 1;
  }
  if (text.Find(kCpResult) >= 0) {
    TCpReaders readers;
    if (!SplitCpResults(text, readers, ModelFolder(), frame, link->GetErrorText())) return 0;
    if (m_handler)
      for (const auto& reader : readers) m_handler->OnMeasurementData(*reader, 0);
    return 1;
  }
  // For this type of I/O group a text without a known header counts as done, without a message;
  // for others it is reported and gives 0.
  if (frame.m_iogType == IOG_RAVIX20) return 1;
  ::MessageBoxA(frame.m_hWnd, "File empty or unknown file format", "Ravixtool", MB_OK | MB_ICONINFORMATION);
  return 0;
}
