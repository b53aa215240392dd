// The I/O group's files as the shell's readers and the file analysis see
// them: the records of the readers' rows, one analysed file's record and
// its row, and the readers of infinite files and of the file process
// utility (FPU).
#pragma once

#include <windows.h>

#include <vector>

#include "lmreader.h"
#include "winfw.h"

// Everything the analysis learned of one file, in the result's column
// order.
class CFileRecord {
 public:
  // Name only: every text empty, every number and flag 0.
  explicit CFileRecord(const char* name);
  CFileRecord(const char* name, int recordLength, int block, int size, int expansion, const char* fileClass);
  virtual ~CFileRecord() {}

  CString m_name;
  int m_recordLength = 0, m_block = 0, m_size = 0, m_expansion = 0;
  CString m_expand, m_fileClass, m_volume, m_node, m_io;
  CString m_activeSub, m_nextSub, m_maxSize, m_maxTime;
  int m_infinite = 0, m_fpu = 0;
  CString m_destText, m_remove;
  int m_subfileCount = 0;
  CString m_startTime, m_stopTime, m_failTime, m_transfer;
  int m_parseError = 0, m_exchangeError = 0;
  std::vector<CString> m_destinations;
};

// One analysed file: its record and, for a composite file, its subfiles'
// records, all owned by the row.
class CFileRow {
 public:
  explicit CFileRow(CFileRecord* record);
  // Takes the records of the list; the list is left empty.
  CFileRow(CFileRecord* record, std::vector<CFileRecord*>& subfiles);
  ~CFileRow();
  CFileRow(const CFileRow&) = delete;
  CFileRow& operator=(const CFileRow&) = delete;

  CFileRecord* m_record;
  std::vector<CFileRecord*> m_subfiles;
  int m_hasSubfiles;
};

// A row of the file table ("INFIP;").
struct CFileTableEntry {
  CString m_file, m_fileClass;
  int m_spg = 0;
  CString m_volume, m_node, m_io;
};
struct CFileClassEntry {
  CString m_file, m_fileClass;
};
// A row of the AF devices ("IOAFP:IO1=ALL;").
struct CFileDateEntry {
  CString m_io, m_file, m_date, m_time;
};
// A recording group ("ILRGP;"): TRG, period length, periods, identity
// (the recording object) and the object's text.
struct CRecordingGroup {
  int m_trg = 0, m_rpl = 0, m_nrp = 0, m_id = 0;
  CString m_ro;
};
// A time table row ("ILTTP;").
struct CTimeSchedule {
  CString m_date, m_time;
  int m_days = 0, m_trg = 0;
  CString m_io;
};
// An infinite sequential file ("IOIFP;"), all as printed.
struct CInfiniteFileEntry {
  CString m_file, m_activeSub, m_nextSub, m_nsub, m_maxSize, m_maxTime, m_release;
};

// The file classes of the file table.
class CFileClassReader : public CRowReader {
 public:
  CFileClassReader() : CRowReader({"file", "fclass"}) {}
  std::vector<CFileClassEntry> m_entries;

 protected:
  void TakeRow(std::vector<CString>& row) override;
};

// One file's attributes ("INFIP:FILE=f"), added to what the reader holds:
// a name given twice keeps its last value.
class CFileInfoReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  int m_recordLength = 0, m_block = 0, m_size = 0, m_expansion = 0;
  CString m_type, m_fileClass;
  std::vector<CString> m_subfiles;
};

// The infinite files of "IOIFP;": a value missing from a row repeats the
// row before's.
class CInfiniteFileReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  std::vector<CInfiniteFileEntry> m_entries;

 private:
  CInfiniteFileEntry m_current;
  bool m_released = false;
};

// The FPU's files ("INFUP;").
class CFpuFileListReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  std::vector<CString> m_files;
};

// One file's FPU data ("INFUP:FILE=f;"), read with the reader's own
// models in the working directory, newest release first; 24 when one of
// them is missing.
class CFpuFileDataReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  std::vector<CString> m_destinations;
  CString m_destText, m_fileId2, m_rule2, m_equip, m_poll, m_remove;
};
enum { READER_OWN_MODEL_MISSING = 24 };

// A file's subfiles at one destination ("INFSP:FILE=f,DEST=d;").
class CFpuSubfileListReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  std::vector<CString> m_subfiles;
};

// One subfile's transfer ("INFSP:FILE=f-n,DEST=d;"): the start, stop and
// fail times as "date time" and the minutes from start to stop (empty when
// 0 or not both known).
class CFpuSubfileTimesReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  CString m_start, m_stop, m_fail, m_transfer;
};
