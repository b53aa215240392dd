// bench_ppparse: parse time of a large table printout through the printout
// parser against splitting the same text into lines.
//   bench_ppparse [--bytes N[K|M]] [--model ppm/table.ppm]
// Run on demand from the build's bin folder; it is not a test.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "apdi.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency;
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

unsigned long long ParseSize(const char* text) {
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (*end == 'K' || *end == 'k') n <<= 10;
  if (*end == 'M' || *end == 'm') n <<= 20;
  return n;
}

// A link table of the size asked for: every row differs a little, some
// lack their optional columns.
std::string MakeTable(unsigned long long bytes) {
  std::string text = "LINK TABLE\n\nLINK     DEV   STATE  PEER      SPEED\n";
  char row[96];
  for (unsigned i = 1; text.size() < bytes; ++i) {
    switch (i % 4) {
      case 0: std::snprintf(row, sizeof row, "LNK-%u    %u    WO     %u      64\n", i, i % 100, i); break;
      case 1: std::snprintf(row, sizeof row, "LNK-%u          BL     NODE-%u    2048\n", i, i % 7); break;
      case 2: std::snprintf(row, sizeof row, "LNK-%u    %u    WO     %u\n", i, i % 10, i * 3); break;
      default: std::snprintf(row, sizeof row, "LNK-%u    %u    AB     PEER-X    9600\n", i, i % 50); break;
    }
    text += row;
  }
  text += "END\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long bytes = 10ull << 20;
  const char* model = "ppm/table.ppm";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--bytes")) bytes = ParseSize(argv[i + 1]);
    if (!std::strcmp(argv[i], "--model")) model = argv[i + 1];
  }
  std::string text = MakeTable(bytes);

  double start = Now();
  std::istringstream lines(text);
  std::string line;
  unsigned long long count = 0, characters = 0;
  while (std::getline(lines, line)) {
    ++count;
    characters += line.size();
  }
  double split = Now() - start;

  Vexa_APDI apdi;
  APDI_ParseResult result;
  if (apdi.loadGrammar(model, 0, result) != 0) {
    std::printf("cannot open model %s\n", model);
    return 1;
  }
  APDI_ParsedPrintout parsed;
  start = Now();
  std::istringstream printout(text);
  int rc = apdi.parsePrintout(printout, result, parsed);
  double parse = Now() - start;
  APDI_String outcome;
  std::printf("printout: %llu bytes, %llu lines (%llu characters)\n", (unsigned long long)text.size(),
              count, characters);
  std::printf("split into lines: %.3f s\n", split);
  std::printf("parse: %.3f s (%s)\n", parse, Vexa_APDI::getResultText(result, outcome).text());
  std::printf("ratio parse/split: %.1f\n", split > 0 ? parse / split : 0.0);
  return rc;
}
