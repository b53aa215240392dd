// The error information of the load-measurement program: what failed, as a
// headline, and why, as a description. Operations fill it; their callers
// show it in the error dialog.
#pragma once

#include "winfw.h"

class CErrorInfo {
 public:
  CErrorInfo() {}
  virtual ~CErrorInfo() {}
  // An empty headline becomes the general one; a copy keeps the texts as
  // they are.
  CErrorInfo(const char* headline, const char* description);
  CErrorInfo(const CErrorInfo&) = default;
  CErrorInfo& operator=(const CErrorInfo&) = default;

  CString m_headline;
  CString m_description;
};

constexpr char kGeneralFailureHeadline[] = "The operation could not be successfully completed.";
