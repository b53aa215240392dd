// The VCL's silent exception: raised to end an operation that has already
// told the user, or needs not; the exception box does not show it.
#pragma once

#include "sysutils.h"

class EAbort : public Exception {
 public:
  explicit EAbort(const AnsiString& message = "Operation aborted") : Exception(message) {}
};
