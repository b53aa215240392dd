// The exchange's rules for the names the file tool sends, checked before a
// command goes out, and the shortening of long PC paths for display.
#pragma once

#include "kqstring.h"
#include "xdresult.h"

// A name part that may begin with a digit (a subfile's part): at least one
// character, only A-Z and 0-9. Code 13 with the reason otherwise.
COpResult ValidateName(KqString name);
// A file name: the rules of ValidateName, and no digit first.
COpResult ValidateFileName(KqString name);
// A PC file to go to the exchange: its base name, in upper case, goes to
// name; the path needs a drive or folder part, and the base name at most
// maxLength characters and the file-name rules.
COpResult ValidateSourcePath(KqString path, KqString& name, int maxLength);
// The path in at most maxLength characters, whole leading folders after the
// first component left out as "\...\"; false, the whole path in out, when
// it cannot be made to fit.
bool CompactPath(KqString path, KqString& out, int maxLength);
