// The file records and the readers of infinite files and of the file
// process utility.
#include "lmfiles.h"

#include <string.h>

#include "lmtext.h"

// Turns exchange printouts into typed members and keeps the analysed records in rows that own
// them. Most readers hand a printout and a model to the base reader, which calls back with one
// name and value at a time, and the callback sorts the values into members by name; names without
// a branch are passed over. The Read methods do not clear the members first, so a list grows when
// a reader is used again.
CFileRecord::CFileRecord(const char* name) : m_name(name) {}

CFileRecord::CFileRecord(const char* name, int recordLength, int block, int size, int expansion,
                         const char* fileClass)
    : m_name(name),
      m_recordLength(recordLength),
      m_block(block),
      m_size(size),
      m_expansion(expansion),
      m_fileClass(fileClass) {}

CFileRow::CFileRow(CFileRecord* record) : m_record(record), m_hasSubfiles(0) {}

// Ownership moves by copying the pointers and emptying the caller's list, so each record is
// deleted once. The flag is 1 even for an empty list, which keeps a composite file without
// subfiles apart from a simple file.
CFileRow::CFileRow(CFileRecord* record, std::vector<CFileRecord*>& subfiles)
    : m_record(record), m_subfiles(subfiles), m_hasSubfiles(1) {
  subfiles.clear();
}

CFileRow::~CFileRow() {
  delete m_record;
  for (CFileRecord* subfile : m_subfiles) delete subfile;
}

// ------------------------------------------------------------ readers

void CFileClassReader::TakeRow(std::vector<CString>& row) {
  CFileClassEntry entry;
  // The indexes follow the names given to CRowReader in the constructor, file and then fclass;
  // change both together.
  entry.m_file = row[0];
  entry.m_fileClass = row[1];
  m_entries.push_back(entry);
}

int CFileInfoReader::Read(const char* printout, const char* modelPath) {
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    if (!strcmp(name, "rlength")) m_recordLength = PrintoutNumber(value);
    else if (!strcmp(name, "blk")) m_block = PrintoutNumber(value);
    else if (!strcmp(name, "size")) m_size = PrintoutNumber(value);
    else if (!strcmp(name, "exp")) m_expansion = PrintoutNumber(value);
    else if (!strcmp(name, "type")) m_type = value;
    else if (!strcmp(name, "fclass")) m_fileClass = value;
    else if (!strcmp(name, "subfile")) m_subfiles.push_back(value);
  });
}

int CInfiniteFileReader::Read(const char* printout, const char* modelPath) {
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    // The two-line form prints a file's subfiles after its release: they
    // still belong to the entry the release made.
    bool late = m_released && !m_entries.empty();
    // A new file name ends the late state, so an activesub or nextsub that follows it belongs to
    // the coming row and not to the last entry.
    if (!strcmp(name, "file")) {
      m_current.m_file = value;
      m_released = false;
    } else if (!strcmp(name, "activesub")) {
      m_current.m_activeSub = value;
      if (late) m_entries.back().m_activeSub = value;
    } else if (!strcmp(name, "nextsub")) {
      m_current.m_nextSub = value;
      if (late) m_entries.back().m_nextSub = value;
    }
    else if (!strcmp(name, "nsub")) m_current.m_nsub = value;
    else if (!strcmp(name, "maxsize")) m_current.m_maxSize = value;
    else if (!strcmp(name, "maxtime")) m_current.m_maxTime = value;
    else if (!strcmp(name, "release")) {
      // The release ends a row; the values stay for the next one.
      m_current.m_release = value;
      // The copy leaves m_current filled: file A, nsub 5, release, file B, release gives two
      // entries, both with nsub 5.
      m_entries.push_back(m_current);
      m_released = true;
    }
  });
}

int CFpuFileListReader::Read(const char* printout, const char* modelPath) {
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    if (!strcmp(name, "file")) m_files.push_back(value);
  });
}

int CFpuFileDataReader::Read(const char* printout, const char*) {
  // Releases print the data in three forms, newest first.
  static const char* const kModels[] = {".\\infup.ppm", ".\\infup2.ppm", ".\\infup3.ppm"};
  // The models are tried in turn until one parses with 0. A missing model gives 24 only when the
  // loop reaches it: if the first one parses, the other two are not looked for. When all three
  // fail, the last one's result is returned.
  int result = 0;
  for (const char* model : kModels) {
    if (!FileExists(model)) return READER_OWN_MODEL_MISSING;
    result = Parse(printout, model);
    if (result == 0) break;
  }
  if (result) return result;
  APDI_ParamIterator it;
  if (ConnectIterator(&it) != 0) return READER_PARSE_ERROR;
  while (it.next()) {
    const char* name = it.getText();
    if (!name || !*name) continue;
    const char* text = it.getValue();
    CString value(text ? text : "");
    if (!strcmp(name, "dest")) {
      m_destinations.push_back(value);
      // Joins the destinations with semicolons: D1 and then D2 give "D1;D2".
      m_destText = m_destText.IsEmpty() ? value : m_destText + ";" + value;
    } else if (!strcmp(name, "fileid2")) m_fileId2 = value;
    else if (!strcmp(name, "rule2")) m_rule2 = value;
    else if (!strcmp(name, "equip")) m_equip = value;
    else if (!strcmp(name, "poll")) m_poll = value;
    else if (!strcmp(name, "remove")) m_remove = value;
  }
  return 0;
}

int CFpuSubfileListReader::Read(const char* printout, const char* modelPath) {
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    if (!strcmp(name, "subfile")) m_subfiles.push_back(value);
  });
}

int CFpuSubfileTimesReader::Read(const char* printout, const char* modelPath) {
  enum { NONE = -1, START, STOP, FAIL };
  CString dates[3], times[3];
  int section = NONE;
  int result = ParseAndWalkTyped(printout, modelPath, [&](const char* name, const char* value, APDI_TypeEnum type) {
    // The sections' markers, dates and times are decimal numbers (the
    // data types' kind 13); nothing else counts.
    if (type != APDI_DECINUM) return;
    // A date or time counts for the marker last seen, and one before the first marker is dropped.
    if (section != NONE) {
      if (!strcmp(name, "date")) dates[section] = value;
      else if (!strcmp(name, "time")) times[section] = value;
    }
    if (!strcmp(name, "starttimecol")) section = START;
    else if (!strcmp(name, "stoptimecol")) section = STOP;
    else if (!strcmp(name, "failtimecol")) section = FAIL;
  });
  if (result) return result;
  auto complete = [&](int which) { return !dates[which].IsEmpty() && !times[which].IsEmpty(); };
  if (complete(START) && complete(STOP)) {
    CTime start, stop;
    if (ParseShortDateTime(dates[START], times[START], start) && ParseShortDateTime(dates[STOP], times[STOP], stop)) {
      // Whole minutes, cut towards zero: 10:00 to 10:45 is 2700 seconds and gives 45, while 50
      // seconds give 0 and leave the text empty. A stop before the start gives a negative number.
      int minutes = (int)((stop.GetTime() - start.GetTime()) / 60);
      if (minutes != 0) m_transfer.Format("%d", minutes);
    }
  }
  CString* texts[] = {&m_start, &m_stop, &m_fail};
  // Relies on START, STOP and FAIL being 0, 1 and 2, the order of the three arrays. A pair that
  // could not be parsed as a time is still stored as printed.
  for (int which = START; which <= FAIL; ++which)
    if (complete(which)) *texts[which] = dates[which] + " " + times[which];
  return 0;
}
