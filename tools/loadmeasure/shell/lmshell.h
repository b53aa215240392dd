// What the measurements use of the program's shell: the shared dialogs
// (error, question, information, progress), the settings sheet
// (lmsettings.h), the measurement name entries (lmregistry.h), the shell's
// printout readers and the month lengths.
#pragma once

#include <windows.h>

#include <vector>

#include "lmerror.h"
#include "lmfiles.h"
#include "lmreader.h"
#include "lmregistry.h"
#include "lmsettings.h"
#include "lmshellres.h"
#include "winfw.h"

// The error dialog (137): the headline and the description, and a second
// button (result 2, as Escape) when it is given a text.
class CErrorDlg : public CDialog {
 public:
  CErrorDlg(const CErrorInfo& info, CWnd* parent = nullptr);
  CErrorDlg(const CErrorInfo& info, const char* secondButton, CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;

 private:
  CErrorInfo m_info;
  CString m_second;
};

// The question dialog (132) with the system's question icon: 1 for OK, 2
// for Cancel.
class CQuestionDlg : public CQuestionBase {
 public:
  CQuestionDlg(CWnd* parent, const char* caption, const char* text, const char* okText);
};

// The information dialog (138) with the system's information icon, for the
// questions before the program exits: IDOK for OK, IDCANCEL for Cancel or
// closing.
class CInformationDlg : public CQuestionBase {
 public:
  CInformationDlg(CWnd* parent, const char* caption, const char* text, const char* okText);
};

// The main frame's status panes as the progress window uses them; pane 1
// given an empty text shows the channel again.
class IStatusText {
 public:
  virtual ~IStatusText() {}
  virtual void SetChannelStatus(const char* text, int pane) = 0;
};

// The modeless progress window (105): while it exists its owner is
// disabled; "&Stop" posts the stop request to the main window. The text and
// the percentage go to status pane 1 of the status given, or of the main
// window when it is one.
class CProgressDlg : public CDialog {
 public:
  CProgressDlg(const char* title, const char* text, const char* stopText, BOOL showNow, BOOL autoStep,
               IStatusText* status = nullptr);
  ~CProgressDlg() override;

  BOOL Show(CWnd* owner = nullptr);
  void SetRange(int low, int high);
  void SetStep(int step);
  void SetText(const char* text);
  void Step();
  // Empties the text and hands status pane 1 back.
  void Clear();
  BOOL DestroyWindow() override;
  int GetPos() const { return m_position; }
  int GetUpper() const { return m_high; }
  int GetLower() const { return m_low; }
  BOOL IsStopped() const { return m_stopped; }
  // "( n % )" of the position between the bounds.
  const CString& PercentText() const { return m_percent; }

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()
  void OnStop();

 private:
  void UpdatePercent();
  void ShowStatus();
  IStatusText* Status() const;
  CString m_title, m_text, m_stopText, m_percent;
  BOOL m_autoStep;
  IStatusText* m_status;
  HWND m_owner = nullptr;
  BOOL m_disabledOwner = FALSE, m_stopped = FALSE;
  int m_low = 0, m_high = 2, m_step = 1, m_position = 0;
};

// 28 for February, 30 for April, June, September and November, else 31.
int MonthLength(int month);

// Readers of the shell. Rows come in reply order, after those of earlier
// reads; the parameter names are those of the models.
// FILE TABLE of "INFIP;": file, class, SPG, volume, node, device.
class CFileTableReader : public CRowReader {
 public:
  CFileTableReader() : CRowReader({"file", "fclass", "spg", "vol", "node", "io"}) {}
  std::vector<CFileTableEntry> m_entries;

 protected:
  void TakeRow(std::vector<CString>& row) override;
};
// The AF devices of "IOAFP:IO1=ALL;": device, file, date, time.
class CFileDateReader : public CRowReader {
 public:
  CFileDateReader() : CRowReader({"io", "file", "date", "time"}) {}
  std::vector<CFileDateEntry> m_entries;

 protected:
  void TakeRow(std::vector<CString>& row) override;
};
// The time tables of "ILTTP;": date, time, days, TRG, output device.
class CTimeScheduleReader : public CRowReader {
 public:
  CTimeScheduleReader() : CRowReader({"date", "time", "days", "trg", "io"}) {}
  std::vector<CTimeSchedule> m_entries;

 protected:
  void TakeRow(std::vector<CString>& row) override;
};
// The measuring programs of "PLSMP;": MP, output device, state.
struct CProgramState {
  int mp = 0;
  CString io, state;
};
class CProgramStateReader : public CRowReader {
 public:
  CProgramStateReader() : CRowReader({"mp", "io", "state"}) {}
  std::vector<CProgramState> m_entries;

 protected:
  void TakeRow(std::vector<CString>& row) override;
};
// Their time schedules of "TRTSP;": MP, NRP, RPL, date, days, day
// category, time.
struct CProgramSchedule {
  int mp = 0, nrp = 0, rpl = 0;
  CString date;
  int ndays = 0;
  CString dcat, time;
};
class CProgramScheduleReader : public CRowReader {
 public:
  CProgramScheduleReader() : CRowReader({"mp", "nrp", "rpl", "date", "ndays", "dcat", "time"}) {}
  std::vector<CProgramSchedule> m_entries;

 protected:
  void TakeRow(std::vector<CString>& row) override;
};
// Recording groups of "ILRGP;": TRG, RPL, NRP, recording object text and
// number. The n-th group's TRG is also kept at m_trgs[n] and m_trgCount is
// then n + 1; the table holds 255 groups (the count stops at 256), the
// list any number.
class CRecordingGroupReader : public CRowReader {
 public:
  enum { TRG_TABLE_SIZE = 256 };
  CRecordingGroupReader() : CRowReader({"trg", "rpl", "nrp", "id", "ro"}) {}
  std::vector<CRecordingGroup> m_groups;
  int m_trgs[TRG_TABLE_SIZE] = {};
  int m_trgCount = 1;

 protected:
  void TakeRow(std::vector<CString>& row) override;
};
// The I/O group types of "IMHWP;" ("RAVIX 11").
class CSpHardwareReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  std::vector<CString> m_types;
};
// The SPG of every link row whose node contains "A" or "1".
class CSpLinkReader : public CRowReader {
 public:
  CSpLinkReader() : CRowReader({"spg", "node"}) {}
  int Read(const char* printout, const char* modelPath) override;
  std::vector<CString> m_spgs;
};
// One file's attributes of "INFIP:FILE=f;"; a name given twice keeps its
// last value. The record carries the figures and the class, nameless.
class CFileAttributesReader : public CPrintoutReader {
 public:
  CFileAttributesReader() : m_record("") {}
  int Read(const char* printout, const char* modelPath) override;
  int m_recordLength = 0, m_block = 0, m_size = 0, m_expansion = 0;
  CString m_type, m_fileClass;
  std::vector<CString> m_subfiles;
  CFileRecord m_record;
};
// The free measuring program of "TRIDP;" (-1 when the reply names none:
// all are busy) and what it records; a later one replaces an earlier.
class CFreeProgramReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  int m_mp = -1;
  CString m_contents;
};
// Keeps the reply as it came; only the result code counts.
class CPrintoutTextReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char*) override {
    m_text = printout;
    return 0;
  }
  CString m_text;
};
