// Grammar files through the ".pcm" reader: every input ends built or
// refused, a refused one keeps no node and a built one is whole.
#include <string.h>

#include <functional>
#include <string>

#include "cmbcount.h"
#include "targets.h"

namespace {

using cmbtest::Live;
using cmbtest::TCountingCommand;

// The reader's messages go to the standard error stream too; here they
// only tell outcomes apart.
struct TQuiet : CMB_MessageSink {
  void builderMessage(const char*) override {}
} quiet;

int RunPcm(const uint8_t* data, size_t size) {
  CMB_builder* builder = CMB_builder::instance();
  builder->setMessageSink(&quiet);
  int before = Live();
  int outcome;
  {
    TCountingCommand cmd;
    int result = builder->buildFromText(reinterpret_cast<const char*>(data), size, cmd);
    if (result == CMB_builder::built) {
      if (!cmd.getVersion()) FuzzFail("a built command without a version");
      outcome = 1 + (Live() - before);
    } else if (result == CMB_builder::syntaxError) {
      if (Live() != before) FuzzFail("a refused file left %d nodes", Live() - before);
      if (cmd.getRoot()) FuzzFail("a refused file left a root");
      outcome = 100000 + (int)(std::hash<std::string>()(builder->getLastMessage()) % 1000);
    } else {
      FuzzFail("build answered %d", result);
      outcome = -1;
    }
  }
  if (Live() != before) FuzzFail("%d nodes outlived their command", Live() - before);
  return outcome;
}

const char* const kWords[] = {"#@PCM\n", "#@HELP\n", "#@END\n", "#@HEND\n", "literal ", "numeral ", "alphanumeric ",
                              "hyphenList ", "alternative ", "paraAtLeast1 ", "promptedExpr\n", "parameter_exp ",
                              "sequence_exp ", "atLeastOne_exp ", "alternation_exp ", "command_expression ",
                              " pop:", " pop:0", " pop:1", " pop:2", " optional", " &&", " listOptional", "N_1_N",
                              "Q_X_Q", "A_B_A_C", "\r\n", nullptr};

}  // namespace

const TFuzzTarget kFuzzGrammarFile = {"pcm", RunPcm, 8192, nullptr, kWords};
