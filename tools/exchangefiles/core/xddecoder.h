// What the session hands an answer to: a printout decoder of the command
// layer, which reads the answer with the model file and fills its records.
#pragma once

#include "xdresult.h"

class CPrintoutDecoder {
 public:
  virtual ~CPrintoutDecoder() {}
  // The model file's path and the answer; a failure is the result.
  virtual COpResult Decode(const char* model, const char* printout) = 0;
};
