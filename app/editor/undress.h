// Bulk rework of command-file text: undress (strip a pasted printout or
// command list down to bare commands) and letter-case conversion.
#pragma once

#include <string>
#include <vector>

struct UndressOptions;
struct CaseOptions;

// The columns of the lines that take part: from startColumn on the first
// line and up to endColumn on the last one (-1: the whole line), on every
// line when square.
struct TTextSpan {
  int startColumn = -1;
  int endColumn = -1;
  int square = 0;
};

// Whether a line is a printout header (the window's own rule).
typedef bool (*THeaderTest)(const char* line, void* context);

// The undressed lines (fewer when lines go or are joined).
std::vector<std::string> UndressLines(const std::vector<std::string>& lines, const UndressOptions& options,
                                      const TTextSpan& span, THeaderTest isHeader, void* context);
enum { CaseUpper = 0, CaseLower = 1, CaseOpposite = 2 };
// The lines with their letters converted; changed gets the indexes of the
// lines that changed.
std::vector<std::string> ConvertCaseLines(const std::vector<std::string>& lines, const CaseOptions& options, int mode,
                                          const TTextSpan& span, std::vector<int>* changed);
