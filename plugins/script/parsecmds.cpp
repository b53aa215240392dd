// PARSE and EXTRACT: a printout collected in a variable, parsed against a
// printout model, and parameter values read from the tree into lists.
#include "parsetree.h"

#include <windows.h>

#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "channel.h"
#include "cmdtext.h"
#include "utiltext.h"

namespace {

// A value as EXTRACT stores it: text, and numeric when it reads as one.
void StoreValue(TVar* destination, int index, const char* value) {
  // Text that does not read as a number gets the integer 0 with the numeric flag cleared, so a
  // stored 0 counts as a number only when the flag is set.
  long number = 0;
  bool ok = ParseSignedNumber(value, &number);
  destination->SetText(value, index);
  destination->SetInt(ok ? number : 0, index);
  destination->SetNumeric(ok ? 1 : 0, index);
}

// Leading blanks do not matter. An empty line, or one whose first visible character is a symbol,
// does not start a printout.
bool StartsPrintout(const char* line) {
  const char* p = SkipBlanks(line);
  return IsAlnumChar(*p);
}

}  // namespace

bool ScriptParseTree::ParseVariable(const std::string& modelFile, const TVar* source, int firstIndex, int endIndex) {
  int count = source->Count();
  // With an empty variable and firstIndex 3, this yields -1, which the next line lifts to 0. The
  // two clamps must stay in this order.
  if (firstIndex > count) firstIndex = count - 1;
  if (firstIndex < 0) firstIndex = 0;
  // A negative end means one line only. The clamp to count comes afterwards, so for an empty
  // variable it still drops to 0 and no line is read.
  if (endIndex < 0) endIndex = 1;
  if (endIndex > count) endIndex = count;
  int first = firstIndex;
  while (first < endIndex && !StartsPrintout(source->GetText(first))) ++first;
  // The indent of the first printout line becomes the column offset for the model: three leading
  // blanks give 3. When no line qualifies, the offset is 0 and empty input goes on to
  // LoadAndParse.
  int column = first < endIndex ? CountBlanks(source->GetText(first)) : 0;
  std::string input;
  for (int i = first; i < endIndex; ++i) {
    const char* line = source->GetText(i);
    if (strstr(line, "PAGE") && strstr(line, "TIME")) continue;  // page headers
    input += line;
    input += "\n\r";
  }
  return LoadAndParse(modelFile, column, input);
}

// The model is loaded before the text is parsed, and result carries the error kind and position
// from those calls to the messages below.
bool ScriptParseTree::LoadAndParse(const std::string& modelFile, int columnOffset, const std::string& input) {
  errorText.clear();
  APDI_ParseResult result;
  if (parser.loadGrammar(modelFile.c_str(), columnOffset, result) != 0 || !parser.hasParser()) {
    errorText = "The PPM file " + modelFile + " was not found.";
    return false;
  }
  std::istringstream in(input);
  if (parser.parse(in, result, parsedPrintout) == 0 && parsedPrintout.hasParseTree()) {
    // The flag is cleared only here, after a parse that returned 0 and left a tree. Until then
    // both extract methods refuse to run.
    notInitialised = 0;
    return true;
  }
  // errorText was emptied at entry, so a kind not listed here leaves it empty.
  switch (result.kind) {
    case APDI_PARSE_ERROR:
      errorText = Format("Parsing Error on line %d, column %d", result.line, result.character);
      break;
    case APDI_SCAN_ERROR:
      errorText = Format("Scanning Error on line %d, column %d", result.line, result.character);
      break;
    case APDI_STREAM_ERROR: errorText = "Input Error."; break;
    case APDI_PPM_DAMAGED: errorText = "PPM file Error."; break;
  }
  return false;
}

// A keyword stores one value per entry. An empty keyword passes a null name and stores two entries
// per parameter, text then value: two parameters fill indexes 0 to 3, with the values at 1 and 3.
bool ScriptParseTree::ExtractByKeyword(const std::string& keyword, TVar* destination) {
  errorText.clear();
  if (notInitialised) return errorText = "Parser was not properly initalised", false;
  APDI_ParamIterator it;
  parsedPrintout.connectIterator(&it);
  it.setName(keyword.empty() ? nullptr : keyword.c_str());
  int i = 0;
  while (it.next()) {
    if (keyword.empty()) destination->SetText(it.getText(), i++);
    const char* value = it.getValue();
    // A null value is stored as empty text, which keeps the text and value entries in step.
    StoreValue(destination, i++, value ? value : "");
  }
  // The iterator is a local connected by address, so it is detached before it goes out of scope.
  parsedPrintout.disconnectIterator(&it);
  return i > 0;
}

// The last element may be a number that picks whose value is stored. For A, B, 0 the names are A
// and B, and A is selected; for A, B alone the last name, B, is selected.
bool ScriptParseTree::ExtractByKeywordList(const TVar* keywords, int lastIndex, TVar* destination, bool fill) {
  errorText.clear();
  if (notInitialised) return errorText = "Parser was not properly initalised", false;
  int count = lastIndex + 1;
  int selected = count - 1;
  std::vector<const char*> names;
  if (count > 0 && keywords->IsNumeric(lastIndex)) {
    selected = (int)keywords->GetInt(lastIndex);
    --count;
  }
  for (int i = 0; i < count; ++i) names.push_back(keywords->GetText(i));
  // The selector does not count as a name, so A, 0 is refused here.
  if (names.size() <= 1) return errorText = "Not enough keywords", false;
  if (selected < 0 || selected >= (int)names.size()) return errorText = "Extraction index out of range", false;
  APDI_ParamSetIterator it;
  it.setParams((int)names.size(), names.data());
  it.setParamFlag(selected, fill ? 1 : 2);
  parsedPrintout.connectIterator(&it);
  for (int i = 0; it.next(); ++i) {
    const char* value = it.getValue(selected);
    StoreValue(destination, i, value ? value : "");
  }
  parsedPrintout.disconnectIterator(&it);
  // Finding nothing still succeeds here, whereas ExtractByKeyword needs at least one stored entry.
  return true;
}

// ------------------------------------------------------------------ commands

int TChannel::Parse(const char* args) {
  // The model file comes either as a quoted literal or as a variable holding its name.
  const char* p = SkipBlanks(args);
  std::string file;
  if (*p == '"') {
    p = ParseQuoted(p, file, false);
  } else {
    const char* after = ParseRef(p);
    if (!after) return Error("Format error : Missing filename variable"), 0;
    TVar* v = FindPool(refName.c_str());
    if (!v) return Error(Format("Cannot find ppm-file name variable %s", refName.c_str())), 0;
    const char* t = v->GetText(refIndex);
    file = t ? t : "";
    p = after;
  }
  if (file.empty()) return Error("Filename expected"), 0;
  file = UtilExpandEnv(file);
  // The name is tried as given first, then beside the command directory. If neither exists it
  // stays unchanged, and LoadAndParse reports it as not found.
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::string beside = CommandDirectory() + "\\" + file;
    if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES) file = beside;
  }
  if (!(p = ParseRef(p))) return Error("Format error : Missing source variable"), 0;
  // Each ParseRef overwrites refName and refIndex, so the names are copied before the next
  // reference is read.
  std::string sourceName = refName;
  TVar* source = FindPool(sourceName.c_str());
  if (!source) return Error(Format("Cannot find source variable %s", sourceName.c_str())), 0;
  if (!ParseRef(p)) return Error("Format error : Missing parse-tree variable"), 0;
  std::string treeName = refName;
  int treeIndex = refIndex;
  // The tree variable receives the position in parsers, 0 for the first PARSE, so existing entries
  // must not be moved. A failed parse keeps its slot, and EXTRACT on it is refused because its
  // flag was never cleared.
  parsers.push_back(std::make_shared<ScriptParseTree>());
  long number = (long)parsers.size() - 1;
  context->SetVariable(searchParents != 0, treeName.c_str(), Format("%ld", number).c_str(), number, treeIndex >= 0,
                       treeIndex);
  ScriptParseTree& tree = *parsers.back();
  if (!tree.ParseVariable(file, source, 0, 1000000)) return Error("Parser error : " + tree.ErrorText()), 0;
  Info(Format("Parse-tree '%s' has been created from variable '%s' using file '%s'", treeName.c_str(),
              sourceName.c_str(), file.c_str()));
  return 1;
}

int TChannel::Extract(const char* args) {
  long number = 0;
  const char* p = ReadNumericRef(args, &number, nullptr);
  if (!p) return Error(msgBuf), 0;
  std::string treeName = refName;
  // The number comes from an ordinary script variable that may hold anything, so its range is
  // checked before it is used as an index.
  if (number < 0 || number >= (long)parsers.size()) return Error("Invalid parser reference"), 0;
  std::shared_ptr<ScriptParseTree> tree = parsers[number];
  if (!tree) return Error("Format error : Illegal parser variable"), 0;
  std::string keyword;
  TVar* keywords = nullptr;
  p = SkipBlanks(p);
  if (*p == '"') {
    p = ParseQuoted(p, keyword, false);
  } else {
    const char* after = ParseRef(p);
    if (!after) return Error("Format error : keyword variable missing"), 0;
    keywords = FindPool(refName.c_str());
    if (!keywords) return Error(Format("Cannot find variable %s", refName.c_str())), 0;
    // A variable with at most one element acts as a plain keyword. Setting keywords to null
    // selects the single-keyword path below.
    if (keywords->Count() <= 1) {
      const char* t = keywords->GetText(refIndex);
      keyword = t ? t : "";
      keywords = nullptr;
    }
    p = after;
  }
  std::string listName = keywords ? keywords->name : "";
  const char* after = ParseRef(p);
  if (!after) return Error("Format error : destination variable missing"), 0;
  std::string name = refName;
  // The extraction writes its entries from index 0 upwards, so the destination must be a whole
  // variable.
  if (refIndex >= 0) return Error("Format error : index not allowed on destination variable"), 0;
  std::string mode = WordAt(after, nullptr);
  bool fill = false;
  if (mode == "FILL")
    fill = true;
  else if (!mode.empty() && mode != "NOFILL")
    return Error(Format("Unknown mode parameter %s", mode.c_str())), 0;
  // An existing variable is reused; otherwise an empty one is created, so that the extraction has
  // a target.
  TVar* dest = Lookup(name.c_str(), searchParents != 0);
  if (!dest) dest = context->SetVariable(searchParents != 0, name.c_str(), "", 0, false, -1);
  if (!dest) return Error(Format("Cannot create variable %s", name.c_str())), 0;
  bool ok = keywords ? tree->ExtractByKeywordList(keywords, keywords->Count() - 1, dest, fill)
                     : tree->ExtractByKeyword(keyword, dest);
  if (!ok) return Error("Error during EXTRACT : " + tree->ErrorText()), 0;
  Info(keywords ? Format("Parse-tree '%s' has been created from variable '%s' using variable '%s'", treeName.c_str(),
                         name.c_str(), listName.c_str())
                : Format("Parse-tree '%s' has been extracted to variable '%s' using keyword '%s'", treeName.c_str(),
                         name.c_str(), keyword.c_str()));
  return 1;
}
