// The fuzz program of the readers whose code builds for Linux as it is,
// built natively with AddressSanitizer and UndefinedBehaviorSanitizer, so
// that heap damage which does not crash under Wine is reported.
#include "targets.h"

namespace {

const TFuzzTarget* const kTargets[] = {&kFuzzXml, &kFuzzPrintoutModel, &kFuzzPrintout, &kFuzzGrammarFile};

}  // namespace

int main(int argc, char** argv) { return FuzzMain(argc, argv, kTargets, sizeof kTargets / sizeof kTargets[0]); }
