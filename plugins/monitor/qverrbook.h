// The monitor's own trace, "monitor.trc" in the current directory: a ring
// of records whose 13-byte header names where the next one goes. Off unless
// the Errbook key exists.
#pragma once

#include "qvstring.h"

class QvErrbook {
 public:
  static const int kLargest = 1024000;

  QvErrbook(const char* sourceFile, int line);
  virtual ~QvErrbook();
  // printf-style into a 1024-byte buffer (a longer message is cut).
  virtual void Message(const char* format, ...);
  virtual void Dump(const char* text, const void* data, int length);
  // 0 on success or when tracing is off, -1 when the record was not written.
  virtual int Write(const char* text, int length);
  virtual void HexLine(char* out, const unsigned char* data, int count, int high);

  // Tracing is decided once per process, at the first record.
  static int Enabled();
  // For the tests: forget the decision so the next record decides again.
  static void ForgetDecision();

 private:
  QvString source;
  int line;
};

#define QV_TRACE(...) QvErrbook(__FILE__, __LINE__).Message(__VA_ARGS__)
