// The fuzz targets of the suite's readers of outside input; each program of
// the driver lists the ones it is built with.
#pragma once

#include "fuzzdriver.h"

// Property files read through a path, and channel files through cfgvault.
extern const TFuzzTarget kFuzzPropList;
extern const TFuzzTarget kFuzzChannelFile;
// XML documents (Settings.xml and prompts.xml) through xml4.
extern const TFuzzTarget kFuzzXml;
// Printout models, and printouts parsed by valid models.
extern const TFuzzTarget kFuzzPrintoutModel;
extern const TFuzzTarget kFuzzPrintout;
// The telnet receive filter and option negotiation; the SSH relay's output
// through the same filter as the SSH driver sets it.
extern const TFuzzTarget kFuzzTelnet;
extern const TFuzzTarget kFuzzSshOutput;
// Frames of the simulator's message handler, and its port announcer's answer.
extern const TFuzzTarget kFuzzSivroFrames;
extern const TFuzzTarget kFuzzSivroLookup;
// The byte arrays and names the shared-channel driver reads from the
// terminal's automation server.
extern const TFuzzTarget kFuzzSharedChannel;
// cmdcore's line assembly and line checks over arbitrary chunks.
extern const TFuzzTarget kFuzzCmdcoreLines;
// nc.cnf lines, and attribute values as the directory layer reads them.
extern const TFuzzTarget kFuzzConfFile;
extern const TFuzzTarget kFuzzAttributes;
// MML command grammar files through the grammar library's reader.
extern const TFuzzTarget kFuzzGrammarFile;
// The alarm tool's printout readers and its XML alarm element reader.
extern const TFuzzTarget kFuzzAlarms;
