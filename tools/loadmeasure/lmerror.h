// The error information of the load-measurement program: what failed, as a
// headline, and why, as a description. Operations fill it; their callers
// show it in the error dialog.
#pragma once

#include "winfw.h"

class CErrorInfo {
 public:
  CErrorInfo() {}
  // An empty headline becomes the general one.
  CErrorInfo(const char* headline, const char* description);

  CString m_headline;
  CString m_description;
};

constexpr char kGeneralFailureHeadline[] = "The operation could not be successfully completed.";
