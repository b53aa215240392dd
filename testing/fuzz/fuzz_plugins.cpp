// The fuzz program of the plug-ins' readers, run under Wine: every target
// in process, one summary line each.
#include "plugintargets.h"

namespace {

const TFuzzTarget* const kTargets[] = {&kFuzzMonitor, &kFuzzScriptCheck, &kFuzzScript};

}  // namespace

int main(int argc, char** argv) { return FuzzMain(argc, argv, kTargets, sizeof kTargets / sizeof kTargets[0]); }
