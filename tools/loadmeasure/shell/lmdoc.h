// The program's document: a diagram of measurements or of a measurement
// log, or, without any, the document behind the measurement list window.
// It has no file of its own; the diagram frame saves diagrams.
#pragma once

#include "winfw.h"

class CRavixtDoc : public CDocument {
 public:
  int m_diagramNumber = 0;  // the identifier the diagram's maker gives
  CPtrArray m_measurements;  // the measurements shown, not owned
  CStringArray m_names;
  int m_count = 0;
  CString m_diagramTitle;
  // A log diagram (nonzero) with its last data row and its start text.
  int m_log = 0;
  int m_lastDataRow = 0;
  CString m_startText;
  CString m_measurementName;
  // What the grid view shows: rows 0 and 1 headers, then the values; a
  // log in columns 0 and 1, measurement k of a live diagram in 2k, 2k+1.
  CCellDataMap m_valueGrid;
};
