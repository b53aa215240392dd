// bench_textops: a quiet replace-all over a 500,000-line printout in an
// edit view with undo on, against a plain loop doing the same replacements
// in a vector of strings.
//   bench_textops [--lines N]
// Run on demand from the build's bin folder; it is not a test.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "apprec.h"
#include "benchkit.h"
#include "dociter.h"
#include "editwin.h"
#include "find.h"
#include "prefs.h"

namespace {

std::string LineText(int i) {
  char line[80];
  snprintf(line, sizeof line, "%07d  ALARM EQUIP=X%03d  STATE=X  TEXT", i, i % 977);
  return line;
}

// The plain way: every occurrence in every line, a new string per change.
long ReplaceAll(std::vector<std::string>& lines, const std::string& find, const std::string& with) {
  long count = 0;
  for (std::string& line : lines) {
    size_t at = 0;
    while ((at = line.find(find, at)) != std::string::npos) {
      line = line.substr(0, at) + with + line.substr(at + find.size());
      at += with.size();
      ++count;
    }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 500000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--lines")) lines = atoi(argv[++i]);
  ProgramPreferences.iUndoLevels = 100;
  const int rounds = 3;
  double bestView = 1e9, bestPlain = 1e9;
  long plainCount = 0, viewCount = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::string> text;
    text.reserve((size_t)lines);
    for (int i = 0; i < lines; ++i) text.push_back(LineText(i));
    LARGE_INTEGER start = Now();
    plainCount = ReplaceAll(text, "X", "YY");
    double plain = Seconds(start, Now());

    TEditWin view(nullptr);
    TQvDocument* doc = view.GetDocument();
    doc->InitEmpty();
    doc->SetLine(0, LineText(0).c_str());
    for (int i = 1; i < lines; ++i) doc->InsertLine(i, LineText(i).c_str());
    snprintf(FindText, sizeof FindText, "X");
    snprintf(ReplaceText, sizeof ReplaceText, "YY");
    ReplaceMode = 2;
    FindOptions& options = SearchOptions();
    options.SetDefaults();
    options.caseSensitive = 1;
    options.method = FindOptions::Quiet;
    start = Now();
    view.Search(0);
    double edited = Seconds(start, Now());
    viewCount = 0;
    {
      TDocIterator it(doc);
      for (char* line = it.Seek(0); line; line = it.Next())
        for (const char* p = line; (p = strstr(p, "YY")); p += 2) ++viewCount;
    }
    if (plain < bestPlain) bestPlain = plain;
    if (edited < bestView) bestView = edited;
  }
  printf("replacements: plain %ld, view %ld\n", plainCount, viewCount);
  printf("plain loop: %.3f s\nedit view:  %.3f s (undo on)\nratio: %.1f (goal <= 10)\n", bestPlain, bestView,
         bestView / (bestPlain > 0 ? bestPlain : 1e-9));
  return plainCount == viewCount ? 0 : 1;
}
