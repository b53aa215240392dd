// The module callbacks of jcmdbridge, given to the module in its open,
// source and sink records.
#pragma once

#include "cmdcore.h"

namespace jcmd {

DWORD CALLBACK MasterProc(DWORD code, MasterCallbackRecord* record);
DWORD CALLBACK SourceProc(DWORD code, SourceCallbackRecord* record);
DWORD CALLBACK SinkProc(DWORD code, SinkCallbackRecord* record);

}  // namespace jcmd
