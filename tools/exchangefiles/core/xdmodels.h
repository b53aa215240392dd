// The printout models of the file tool: the table that picks a reply's
// model file by the first of its headers found in the reply, and the start's
// check that every model file lies in the program folder.
#pragma once

#include "winfw.h"

struct TPrintoutModel {
  const char* header;  // found anywhere in the reply
  const char* file;    // in the program folder
};

// In table order: the first header found selects the model.
extern const TPrintoutModel kPrintoutModels[];
extern const int kPrintoutModelCount;

// The model files of the table missing from the folder (ending in "\"),
// one a line; empty when every one is there.
CString MissingPrintoutModels(const char* folder);
