// What a session learns of the exchange besides its measurements: the
// volumes of the I/O group's file system, listed for the settings and for
// the check of the volume that result files are made on.
#pragma once

#include <windows.h>

#include <vector>

#include "lmlink.h"
#include "lmreader.h"
#include "lmshell.h"
#include "winfw.h"

// The volumes of "INVOP;", one text per row, after those of earlier reads.
class CVolumeTableReader : public CPrintoutReader {
 public:
  CVolumeTableReader() { m_volumes.reserve(10); }
  int Read(const char* printout, const char* modelPath) override;
  std::vector<CString> m_volumes;
};

// The volume listing. One query at a time: while one waits for the
// exchange (the link pumps messages), a second one is refused.
class CVolumeQuery : public IVolumeQuery {
 public:
  // Null: the program's link.
  explicit CVolumeQuery(CExchangeLink* link = nullptr) : m_link(link) {}
  void SetLink(CExchangeLink* link) { m_link = link; }

  // 1 when the volumes were listed into the reader; 0 with the error text.
  int Query(CVolumeTableReader& reader);
  CString GetErrorText() override { return m_error; }
  int IsBusy() const { return m_busy; }

  // The measurements page's update of its volume list.
  int HasSource() override;
  int Query(std::vector<CString>& volumes) override;
  void ExitSubMode() override;

 private:
  CExchangeLink* Link() const;
  int Fail(CExchangeLink* link);
  CExchangeLink* m_link;
  int m_busy = 0;
  CString m_error;
};

// Leaves the sub-mode a listing entered; the result is not looked at: 1.
int ExitSubMode(CExchangeLink* link = nullptr);
