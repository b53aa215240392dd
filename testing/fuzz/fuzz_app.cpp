// The fuzz program of the terminal's readers, run under Wine: every target
// in process, one summary line each.
#include "apptargets.h"

namespace {

const TFuzzTarget* const kTargets[] = {&kFuzzVt100, &kFuzzLines, &kFuzzSettings, &kFuzzCmdFile, &kFuzzXModem,
                                     &kFuzzSchedule, &kFuzzMacro};

}  // namespace

int main(int argc, char** argv) { return FuzzMain(argc, argv, kTargets, sizeof kTargets / sizeof kTargets[0]); }
