// The file analysis run: the lists of the I/O group first, then each
// file's attributes in the file sub-command mode, then the statistics and
// what the FPU and the infinite-file list say of each file.
#include "lmanalysis.h"

#include "lmmeasureres.h"
#include "lmshell.h"
#include "lmtext.h"

namespace {

// Start reads three lists over the link, lets ReadFiles build one row for each chosen file,
// computes the expansion figures, and has MergeRow add what the lists say by matching file names.
// MergeRow also asks for FPU data and, if wanted, calls ReadTransferTimes. Results of the link
// decide the flow: 0 goes on, a cancel ends the run, and a printout that cannot be parsed is
// mostly noted in the row, though it ends the run when one of the three lists is concerned. Rows
// already built stay in m_rows after a failure.
const char kParseError[] = "#Parse error#";
const char kFailed[] = "Could not complete file analysis.";

// Results 1 to 8 are the exchange's or the link's failures, 9 on the
// printout's.
bool IsParseFailure(int result) { return result >= 9; }

// The order is greatest, smallest, average with one decimal: 6, 2 and 4.0 give "6/2/4.0".
CString Statistics(int greatest, int smallest, double average) {
  CString text;
  text.Format("%d/%d/%2.1f", greatest, smallest, average);
  return text;
}

CString Number(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

}  // namespace

CFileAnalysis::CFileAnalysis(const char* name, int transferTimes, const std::vector<CString>& files)
    : CMeasurement(name, MEASUREMENT_FILE_ANALYSIS, 0, "", 0),
      m_analysisName(name),
      m_transferTimes(transferTimes),
      m_files(files) {}

// Only rows still in m_rows are deleted. Whoever takes them over through Rows() has to empty the
// vector, or they would be deleted twice.
CFileAnalysis::~CFileAnalysis() {
  for (CFileRow* row : m_rows) delete row;
}

void ExpansionStatistics(CFileRow& row) {
  CFileRecord& main = *row.m_record;
  if (!row.m_hasSubfiles) {
    // The file's expansions are its size divided by the expansion size: 1000 and 200 give 5. An
    // expansion size of 0 gives 0 and avoids the division.
    main.m_expand = Number(main.m_expansion ? main.m_size / main.m_expansion : 0);
    return;
  }
  // The start value for smallest lies far above ordinary counts, so the first subfile replaces it.
  int greatest = 0, smallest = 1000000, sum = 0;
  for (CFileRecord* subfile : row.m_subfiles) {
    int count = 0;
    // A subfile's count is its growth beyond the main file's size: with a main size of 500 and
    // expansion 100, sizes 700 and 1100 give 2 and 6, and the row shows "6/2/4.0". A subfile that
    // has not grown counts as 0 and still enters the average.
    if (subfile->m_expansion && subfile->m_size > main.m_size)
      count = (subfile->m_size - main.m_size) / subfile->m_expansion;
    subfile->m_expand = Number(count);
    if (count > greatest) greatest = count;
    if (count < smallest) smallest = count;
    sum += count;
  }
  double average = row.m_subfiles.empty() ? 0 : (double)sum / row.m_subfiles.size();
  // With no subfiles the average is 0 and the plain "0" is shown, so the start value of smallest
  // never appears.
  main.m_expand = average == 0 ? CString("0") : Statistics(greatest, smallest, average);
}

int CFileAnalysis::Start(CErrorInfo& error) {
  error.m_headline.Empty();
  CExchangeLink* link = Link();
  if (!link) {
    error = CErrorInfo(kFailed, "No connection to the exchange.");
    return LINK_NO_CHANNEL;
  }
  int n = (int)m_files.size();
  CProgressDlg progress(LoadResString(IDS_WORKING), "Getting file-list from Ravix...", "Please wait. Cleaning up...",
                        FALSE, FALSE, m_status);
  progress.Show();
  // Only ReadFiles moves the bar, one step for each file: with 5 files it makes 5 of 15 steps
  // before the dialog closes.
  progress.SetRange(0, n + 10);
  progress.SetStep(1);
  // Every failure that goes through here closes the dialog, takes the link's error text and hands
  // the result back unchanged for the caller to return.
  auto fail = [&](int result) {
    progress.DestroyWindow();
    error = CErrorInfo(kFailed, link->GetErrorText());
    return result;
  };

  progress.SetText("Getting file-list...");
  link->SendCommand("INMCT:SPG=0;");
  CFileTableReader table;
  if (int result = link->SendCommandAndRead("INFIP;", &table, 1, 1)) return fail(result);
  // END leaves the mode entered above before the other two lists are asked for; the mode is
  // entered again for the attributes in ReadFiles.
  if (int result = link->SendCommandExpectExecuted("END;", 1, 0)) return fail(result);
  progress.SetText("Getting infinite file-list...");
  CInfiniteFileReader infinite;
  if (int result = link->SendCommandAndRead("IOIFP;", &infinite, 0, 1)) return fail(result);
  progress.SetText("Getting FPU file-list...");
  CFpuFileListReader fpu;
  if (int result = link->SendCommandAndRead("INFUP;", &fpu, 0, 1)) return fail(result);
  link->SendCommand("INMCT:SPG=0;");

  if (int result = ReadFiles(*link, progress)) return fail(result);
  // This failure has a headline of its own and also releases the link. The error text is taken
  // from the link before the release.
  if (int result = link->SendCommandExpectExecuted("END;", 1, 0)) {
    error = CErrorInfo(kGeneralFailureHeadline, link->GetErrorText());
    link->Release();
    progress.DestroyWindow();
    return result;
  }
  // The expansion figures need nothing more from the exchange, so all rows get them before the
  // merge, which may stop halfway.
  for (CFileRow* row : m_rows) ExpansionStatistics(*row);
  for (CFileRow* row : m_rows)
    if (int result = MergeRow(*link, progress, *row, table, infinite, fpu)) return fail(result);
  progress.DestroyWindow();
  return 0;
}

int CFileAnalysis::ReadFiles(CExchangeLink& link, CProgressDlg& progress) {
  for (const CString& name : m_files) {
    progress.SetText("Getting data for file:" + name);
    CFileAttributesReader attributes;
    // The cancel is tested before anything else, so it is never recorded as a failure of the file.
    // Any other failure leaves a marked row and the loop goes on.
    int result = link.SendCommandAndRead("INFIP:FILE=" + name + ";", &attributes, 1, 1);
    // The operator's stop ends the run, as it does at every other step.
    if (result == LINK_CANCELLED) return result;
    if (result == 0) {
      auto* record = new CFileRecord(name, attributes.m_recordLength, attributes.m_block, attributes.m_size,
                                     attributes.m_expansion, attributes.m_fileClass);
      // This counts the subfiles named in the printout, not those read. If three are named and the
      // exchange refuses one, the count is 3 while the row holds two records.
      record->m_subfileCount = (int)attributes.m_subfiles.size();
      if (attributes.m_subfiles.empty()) {
        m_rows.push_back(new CFileRow(record));
      } else {
        std::vector<CFileRecord*> subfiles;
        for (const CString& subname : attributes.m_subfiles) {
          progress.SetText("Getting data for file:" + subname);
          CFileAttributesReader sub;
          int subResult = link.SendCommandAndRead("INFIP:FILE=" + subname + ";", &sub, 1, 1);
          if (subResult == LINK_CANCELLED) {
            // The row keeps the subfiles read so far.
            m_rows.push_back(new CFileRow(record, subfiles));
            return subResult;
          }
          if (subResult == 0) {
            subfiles.push_back(new CFileRecord(subname, sub.m_recordLength, sub.m_block, sub.m_size, sub.m_expansion, ""));
          } else if (IsParseFailure(subResult)) {
            // An unparsed subfile stays in the row by name with its mark, whereas one the exchange
            // refused gets no record.
            auto* unread = new CFileRecord(subname);
            unread->m_parseError = 1;
            subfiles.push_back(unread);
          }
        }
        m_rows.push_back(new CFileRow(record, subfiles));
      }
    } else {
      // A file that could not be read still gets a row, so the rows follow the chosen files one
      // for one unless the run is cancelled.
      auto* unread = new CFileRecord(name);
      (IsParseFailure(result) ? unread->m_parseError : unread->m_exchangeError) = 1;
      m_rows.push_back(new CFileRow(unread));
    }
    progress.Step();
  }
  return 0;
}

int CFileAnalysis::MergeRow(CExchangeLink& link, CProgressDlg& progress, CFileRow& row, const CFileTableReader& table,
                            const CInfiniteFileReader& infinite, const CFpuFileListReader& fpu) {
  CFileRecord& record = *row.m_record;
  // The search does not stop at the first match, so if a file is listed twice the later entry's
  // values remain.
  for (const CFileTableEntry& entry : table.m_entries)
    if (entry.m_file == record.m_name) {
      record.m_volume = entry.m_volume;
      record.m_node = entry.m_node;
      record.m_io = entry.m_io;
    }
  for (const CString& name : fpu.m_files) {
    if (name != record.m_name) continue;
    record.m_fpu = 1;
    progress.SetText("Getting FPU data for file " + name + ".");
    CFpuFileDataReader data;
    // Only files in the FPU list are asked about. A parse failure is written into the row as text,
    // but any other failure ends the whole run, which is stricter than in ReadFiles.
    int result = link.SendCommandAndRead("INFUP:FILE=" + name + ";", &data, 0, 1);
    if (result == 0) {
      for (const CString& dest : data.m_destinations) record.m_destinations.push_back(dest);
      record.m_destText = data.m_destText;
      record.m_remove = data.m_remove;
    } else if (IsParseFailure(result)) {
      record.m_destText = record.m_remove = kParseError;
    } else {
      return result;
    }
  }
  // This pass relies on the destinations read just above. A file without any is skipped, because
  // ReadTransferTimes takes the first one unchecked.
  if (m_transferTimes)
    for (const CString& name : fpu.m_files) {
      if (name != record.m_name || record.m_destText == kParseError || record.m_destinations.empty()) continue;
      if (int result = ReadTransferTimes(link, progress, row, name)) return result;
    }
  for (const CInfiniteFileEntry& entry : infinite.m_entries)
    if (entry.m_file == record.m_name) {
      record.m_infinite = 1;
      record.m_activeSub = entry.m_activeSub;
      record.m_nextSub = entry.m_nextSub;
      record.m_maxSize = entry.m_maxSize;
      record.m_maxTime = entry.m_maxTime;
    }
  return 0;
}

int CFileAnalysis::ReadTransferTimes(CExchangeLink& link, CProgressDlg& progress, CFileRow& row,
                                     const CString& name) {
  CFileRecord& record = *row.m_record;
  // Times are asked for the first destination only, even when the file has several.
  const CString dest = record.m_destinations.front();
  progress.SetText("Getting FPU file data " + name + ".");
  CFpuSubfileListReader list;
  int result = link.SendCommandAndRead("INFSP:FILE=" + name + ",DEST=" + dest + ";", &list, 0, 1);
  // An unreadable subfile list counts as success: the row keeps no transfer statistics and the
  // analysis goes on with the next file.
  if (IsParseFailure(result)) return 0;
  if (result) return result;
  int greatest = 0, smallest = 1000000, sum = 0, count = 0;
  for (const CString& subfile : list.m_subfiles) {
    // The list gives only the last part of the name; the row's records carry the full one, so LOG
    // and 0001 have to become LOG-0001 to match.
    CString full = name + "-" + subfile;
    progress.SetText("Getting FPU subfile data " + full + ".");
    CFpuSubfileTimesReader times;
    int subResult = link.SendCommandAndRead("INFSP:FILE=" + full + ",DEST=" + dest + ";", &times, 0, 1);
    if (IsParseFailure(subResult)) {
      // The failure is noted on the main record, and the remaining subfiles are still read.
      record.m_destText = record.m_remove = record.m_startTime = record.m_stopTime = record.m_failTime =
          record.m_transfer = kParseError;
      continue;
    }
    if (subResult) return subResult;
    for (CFileRecord* sub : row.m_subfiles) {
      if (sub->m_name != full) continue;
      sub->m_startTime = times.m_start;
      sub->m_stopTime = times.m_stop;
      sub->m_failTime = times.m_fail;
      sub->m_transfer = times.m_transfer;
      int minutes = 0;
      // Text that is not a number, or a 0, stays visible in the subfile but is kept out of the
      // statistics, unlike a count of 0 in the expansion figures.
      if (TextToInt(times.m_transfer, minutes) && minutes != 0) {
        if (minutes > greatest) greatest = minutes;
        if (minutes < smallest) smallest = minutes;
        sum += minutes;
        ++count;
      }
    }
  }
  // The sum is divided by the number of times counted, not by the number of subfiles: 4, 0 and 10
  // give 14 / 2, shown as "10/4/7.0". With none counted the average is 0 and the text stays empty.
  double average = !row.m_subfiles.empty() && count ? (double)sum / count : 0;
  if (smallest == 1000000) smallest = 0;
  record.m_transfer = average != 0 ? Statistics(greatest, smallest, average) : CString();
  return 0;
}
