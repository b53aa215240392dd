// The terminal's detailed trace line, written by the channel's engine and the
// window alike.
#pragma once

#include <stdarg.h>

#include "pxtrace.h"

inline void DetailTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TPxTrace::instance().LogV(PXTRACE_QV | PXTRACE_DETAILED, format, args);
  va_end(args);
}
