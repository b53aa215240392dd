// The result of every operation of the file tool that talks to the
// exchange, the FTP server or the PC's files: a code and a text shown to
// the user unchanged. Code 0 is success, 1 to 16 a known failure, any
// negative code a cancellation by the user.
#pragma once

#include <cstdint>

#include "kqstring.h"
#include "winfw.h"

// The failure codes, as the session, the command layer and the objects
// give them.
enum TOpCode : int32_t {
  kOpOk = 0,
  kOpNotProcessed = 1,
  kOpMmlError = 2,
  kOpSendFailed = 3,
  kOpNotHandled = 4,
  kOpTimedOut = 5,
  kOpNotParsed = 6,
  kOpNoModel = 7,
  kOpNoSubmode = 8,
  kOpNotAccepted = 9,
  kOpBusy = 10,
  kOpNotExecuted = 11,
  kOpSubmodeNotLeft = 12,
  kOpBadParameters = 13,
  kOpNotSupported = 14,
  kOpBadFileParameters = 15,
  kOpBadChannelType = 16,
  kOpCancelled = -1,
};

class COpResult {
 public:
  // Code 0 with its standard text.
  COpResult() : COpResult(kOpOk) {}
  // The code with its standard text.
  COpResult(int32_t code);
  // The code with the given text in place of the standard one.
  COpResult(int32_t code, const KqString& text) : m_code(code), m_text(text) {}
  COpResult(int32_t code, const char* text) : m_code(code), m_text(text) {}

  int32_t Code() const { return m_code; }
  bool Succeeded() const { return m_code == 0; }
  bool Cancelled() const { return m_code < 0; }
  const KqString& Text() const { return m_text; }
  // The text for a message box (never null) and as the class library's
  // string.
  const char* CStr() const { return m_text.Text() ? m_text.Text() : ""; }
  CString ToCString() const { return CStr(); }

  // Comparisons with an integer, in either order, are on the code: a
  // failed result is greater than 0, a cancelled one less.
  friend bool operator==(const COpResult& r, int32_t code) { return r.m_code == code; }
  friend bool operator!=(const COpResult& r, int32_t code) { return r.m_code != code; }
  friend bool operator<(const COpResult& r, int32_t code) { return r.m_code < code; }
  friend bool operator>(const COpResult& r, int32_t code) { return r.m_code > code; }
  friend bool operator==(int32_t code, const COpResult& r) { return code == r.m_code; }
  friend bool operator!=(int32_t code, const COpResult& r) { return code != r.m_code; }
  friend bool operator<(int32_t code, const COpResult& r) { return code < r.m_code; }
  friend bool operator>(int32_t code, const COpResult& r) { return code > r.m_code; }

  // The standard text of a code; codes above 16 have none (empty).
  static const char* StandardText(int32_t code);

 private:
  int32_t m_code;
  KqString m_text;
};

// The results of one command over several objects: how many failed, the
// failures' texts and whether the user stopped it.
class COpSummary {
 public:
  // What Outcome answers; callers choose their message by it.
  enum TOutcome {
    kAllSucceeded = 0,
    kAllFailed = 1,
    kSomeFailed = 2,
    kCancelled = 3,
    kCancelledBeforeAny = 4,
  };
  // A failure adds "<name>: \n<text>\n" to the text; a cancellation marks
  // the summary; every result counts.
  void Add(const COpResult& result, const KqString& name);
  bool NotCancelled() const { return !m_cancelled; }
  int Outcome() const;
  KqString Text() const { return m_text; }

 private:
  int32_t m_count = 0;
  int32_t m_failures = 0;
  bool m_cancelled = false;
  KqString m_text;
};
