// Printout models through the parser's model reader, and printouts parsed
// by the valid models the parser's tests make. Plain C++: it also builds
// natively with the sanitizers.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apdi.h"
#include "ppmgrammar.h"
#include "targets.h"

namespace {

// Made by the parser's tests into <build>/bin/ppm, where the driver runs.
std::vector<std::string> models, samples;

// Does nothing once models are held, so SetUpPrintouts can call it even if the other target's
// setup has already run. The samples are loaded only together with the models.
void LoadModels() {
  if (models.empty()) {
    models = FuzzReadFolder("ppm", ".ppm");
    samples = FuzzReadFolder("ppm", ".txt");
  }
  if (models.empty()) FuzzFail("no printout models in ppm (the parser's tests make them)");
}

// Every parameter of the tree, as a caller reads them.
int Walk(APDI_ParsedPrintout& printout) {
  // The text, type and value are thrown away: reading them from every parameter is the test.
  APDI_ParamIterator it;
  printout.connectIterator(&it);
  int count = 0;
  while (it.next()) {
    it.getText();
    it.getType();
    it.getValue();
    ++count;
  }
  printout.disconnectIterator(&it);
  return count;
}

// Returns the outcome kind, which both targets fold into their result. Two rules are checked on
// the way: a tree exists exactly when the return code is 0, and the kind is APDI_PARSED exactly
// then too.
int Parse(Vexa_APDI& apdi, const std::string& text) {
  std::istringstream in(text);
  APDI_ParseResult result;
  APDI_ParsedPrintout tree;
  int rc = apdi.parsePrintout(in, result, tree);
  if ((rc == 0) != tree.hasParseTree()) FuzzFail("parse returned %d with%s a tree", rc, tree.hasParseTree() ? "" : "out");
  if (rc == 0 && result.kind != APDI_PARSED) FuzzFail("a tree came with outcome kind %d", result.kind);
  if (rc != 0 && result.kind == APDI_PARSED) FuzzFail("no tree came with outcome kind 1");
  if (rc == 0) Walk(tree);
  return result.kind;
}

int RunModel(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Vexa_APDI apdi;
  APDI_ParseResult result;
  if (apdi.readGrammar(in, 0, result) != 0) return -1;
  // A model can be read and still have no parser or no states; it ends here, before any sample is
  // parsed with it.
  if (!apdi.hasParser() || apdi.grammar()->noOfStates() == 0) return 0;
  unsigned outcome = 1;
  // Each sample adds one base-3 digit, so the order of samples counts. Kinds 1 and 2 give 1*3+1=4,
  // then 4*3+2=14. The cast comes before the remainder so that a negative kind cannot give a
  // negative digit.
  for (const std::string& sample : samples) outcome = outcome * 3 + (unsigned)Parse(apdi, sample) % 3;
  // Clearing the top bit keeps the result from being negative, so it cannot be mistaken for the -1
  // of a refused model.
  return (int)(outcome & 0x7FFFFFFF);
}

// One printout through every model.
struct TModels {
  std::vector<std::unique_ptr<Vexa_APDI>> parsers;
};
TModels* ready = nullptr;

void SetUpPrintouts() {
  LoadModels();
  // The parsers are built once and kept for the whole process, as every run uses them again.
  if (ready) return;
  ready = new TModels;
  for (const std::string& model : models) {
    std::istringstream in(model);
    std::unique_ptr<Vexa_APDI> apdi(new Vexa_APDI);
    APDI_ParseResult result;
    if (apdi->readGrammar(in, 0, result) == 0 && apdi->grammar()->noOfStates() > 0)
      ready->parsers.push_back(std::move(apdi));
  }
  if (ready->parsers.empty()) FuzzFail("no printout model could be read");
}

int RunPrintout(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  unsigned outcome = 0;
  // Unsigned arithmetic lets a long series of models wrap harmlessly; kinds 1 and 2 give 1, then
  // 1*7+2=9.
  for (auto& apdi : ready->parsers) outcome = outcome * 7 + (unsigned)Parse(*apdi, text);
  return (int)(outcome & 0x7FFFFFFF);
}

const char* const kModelTokens[] = {"#@PPM", "Productions:", "Table entries:", "\t", "\n", "S", "R", "G", "A",
                                    "(A)ccept", "99999", "-1", nullptr};
const char* const kPrintoutTokens[] = {"\r\n", "\n", " ", "\t", "END", "<", ";", ":", "=", "\x03", nullptr};

}  // namespace

const TFuzzTarget kFuzzPrintoutModel = {"ppm", RunModel, 65536, LoadModels, kModelTokens};
const TFuzzTarget kFuzzPrintout = {"printout", RunPrintout, 65536, SetUpPrintouts, kPrintoutTokens};
