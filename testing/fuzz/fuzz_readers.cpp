// The fuzz program of the suite's readers, run under Wine: every target in
// process, one summary line each.
#include "targets.h"

namespace {

const TFuzzTarget* const kTargets[] = {
    &kFuzzPropList, &kFuzzChannelFile, &kFuzzXml,     &kFuzzPrintoutModel, &kFuzzPrintout,  &kFuzzTelnet,
    &kFuzzSshOutput, &kFuzzSivroFrames, &kFuzzSivroLookup, &kFuzzCmdcoreLines, &kFuzzConfFile, &kFuzzAttributes,
    &kFuzzSharedChannel, &kFuzzGrammarFile, &kFuzzAlarms,
};

}  // namespace

int main(int argc, char** argv) { return FuzzMain(argc, argv, kTargets, sizeof kTargets / sizeof kTargets[0]); }
