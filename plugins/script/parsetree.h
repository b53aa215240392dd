// One printout parsed by PARSE, kept by its channel for EXTRACT: the
// shared printout parser's front end and tree, and the last error.
#pragma once

#include <string>

#include "apdi.h"

class TVar;

class ScriptParseTree {
 public:
  bool ParseVariable(const std::string& modelFile, const TVar* source, int firstIndex, int endIndex);
  bool LoadAndParse(const std::string& modelFile, int columnOffset, const std::string& input);
  bool ExtractByKeyword(const std::string& keyword, TVar* destination);
  bool ExtractByKeywordList(const TVar* keywords, int lastIndex, TVar* destination, bool fill);
  const std::string& ErrorText() const { return errorText; }
  bool Initialised() const { return !notInitialised; }

 private:
  Vexa_APDI parser;  // holds the model the tree was made with
  APDI_ParsedPrintout parsedPrintout;
  std::string errorText;
  unsigned char notInitialised = 1;
};
