// The fuzz targets of the terminal's own readers, run by fuzz_app.
#pragma once

#include "fuzzdriver.h"

// The VT100 screen's stream over arbitrary chunks.
extern const TFuzzTarget kFuzzVt100;
// The channel engine's receive line assembly and classification over
// arbitrary chunks.
extern const TFuzzTarget kFuzzLines;
// The system and desktop files, Settings.xml and the older property-list
// form, each read through a file written from the input.
extern const TFuzzTarget kFuzzSettings;
// Command files through the channel engine's transmission: levels,
// includes, labels and @-commands.
extern const TFuzzTarget kFuzzCmdFile;
// The X-modem receiver over arbitrary reads.
extern const TFuzzTarget kFuzzXModem;
