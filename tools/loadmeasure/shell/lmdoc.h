// The program's document: a diagram of measurements, or, without any,
// the document behind the measurement list window.
#pragma once

#include "winfw.h"

class CRavixtDoc : public CDocument {
 public:
  int m_diagramNumber = 0;
  CPtrArray m_measurements;  // the measurements shown, not owned
  CStringArray m_names;
  int m_count = 0;
  CString m_diagramTitle;
};
