// The fuzz targets of the plug-ins' readers, run by fuzz_plugins.
#pragma once

#include "fuzzdriver.h"

// The monitor plug-in's stored configuration, as the plug-in loads it.
extern const TFuzzTarget kFuzzMonitor;
// Command files through the script plug-in's check of their "@" lines.
extern const TFuzzTarget kFuzzScriptCheck;
// Command files run line by line by the script plug-in (qvscript.dll).
extern const TFuzzTarget kFuzzScript;
