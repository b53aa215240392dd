// bench_ppparse: parse time of a large table printout through the printout
// parser against splitting the same text into lines, and the memory the
// parse takes at its peak.
//   bench_ppparse [--bytes N[K|M]] [--model ppm/table.ppm]
// Run on demand from the build's bin folder; it is not a test.
//
// The parser builds for Linux too, for profiling (perf, callgrind); from the
// repository's root:
//   mkdir -p /tmp/ppn/ppm
//   python3 PC_Parser/src/tests/ppmgen/ppmgen.py --bison bison
//       PC_Parser/src/tests/models/table.y /tmp/ppn/ppm/table.ppm
//   g++ -O2 -g -std=c++17 -IPC_Parser/src -Iutil PC_Parser/src/*.cpp util/textutil.cpp
//       testing/bench/ppparse_bench.cpp -o /tmp/ppn/bench_ppparse
//   cd /tmp/ppn && ./bench_ppparse
// (each command on one line), then for example
//   perf record -g ./bench_ppparse && perf report
//   valgrind --tool=callgrind ./bench_ppparse --bytes 1M
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "apdi.h"
#include "parsetree.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The process's memory in use and its peak so far, in bytes.
void Memory(double& now, double& peak) {
  now = peak = 0;
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    now = (double)counters.WorkingSetSize;
    peak = (double)counters.PeakWorkingSetSize;
  }
#else
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    double kb = 0;
    if (std::sscanf(line, "VmRSS: %lf", &kb) == 1) now = kb * 1024;
    if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) peak = kb * 1024;
  }
  std::fclose(status);
#endif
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
  std::string text;
  // Room for it all at once: a string that grows would leave a peak above
  // what the parse starts from.
  text.reserve(bytes + 128);
  text = "LINK TABLE\n\nLINK     DEV   STATE  PEER      SPEED\n";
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

// Nodes of a tree by kind, and the bytes their records and token texts take:
// the least memory the tree can live in (rule names are shared, not counted).
struct TreeSize {
  unsigned long long rules = 0, tokens = 0, characters = 0, textBytes = 0;
  double bytes() const {
    return (double)rules * sizeof(reduced_rule) + (double)tokens * sizeof(typed_string) +
           (double)characters * sizeof(character) + (double)textBytes;
  }
};

TreeSize MeasureTree(const reduced_rule* root) {
  TreeSize size;
  std::vector<const node_numeration*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    const node_numeration* node = pending.back();
    pending.pop_back();
    if (const reduced_rule* rule = node->asReducedRule()) {
      ++size.rules;
      for (const node_numeration* child = rule->firstChild(); child; child = child->nextSibling())
        pending.push_back(child);
    } else if (const typed_string* token = node->asTypedString()) {
      ++size.tokens;
      size.textBytes += std::strlen(token->text()) + 1;
    } else {
      ++size.characters;
    }
  }
  return size;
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
  std::istringstream printout(text);
  double before = 0, peakBefore = 0, after = 0, peak = 0;
  Memory(before, peakBefore);
  start = Now();
  int rc = apdi.parsePrintout(printout, result, parsed);
  double parse = Now() - start;
  Memory(after, peak);
  APDI_String outcome;
  std::printf("printout: %llu bytes, %llu lines (%llu characters)\n", (unsigned long long)text.size(),
              count, characters);
  std::printf("split into lines: %.3f s\n", split);
  std::printf("parse: %.3f s (%s)\n", parse, Vexa_APDI::getResultText(result, outcome).text());
  std::printf("ratio parse/split: %.1f\n", split > 0 ? parse / split : 0.0);
  // Everything the bench holds (the text, its copies) is in use before the
  // parse starts; the peak above that is the parse's own.
  const double MiB = 1024.0 * 1024.0;
  double own = peak - before;
  if (peak > 0)
    std::printf("parse peak memory: %.1f MiB above the %.1f MiB in use before (%.1f x the "
                "printout; peak before %.1f MiB)\n",
                own / MiB, before / MiB, own / (double)text.size(), peakBefore / MiB);
  else
    std::printf("parse peak memory: not known here\n");
  TreeSize tree = MeasureTree(parsed.root());
  std::printf("tree: %llu rule nodes (%u bytes), %llu token nodes (%u), %llu character nodes "
              "(%u), texts %.1f MiB: %.1f MiB (%.1f x the printout)\n",
              tree.rules, (unsigned)sizeof(reduced_rule), tree.tokens,
              (unsigned)sizeof(typed_string), tree.characters, (unsigned)sizeof(character),
              tree.textBytes / MiB, tree.bytes() / MiB, tree.bytes() / (double)text.size());
  // What first touch of that much fresh memory costs by itself: the part of
  // the parse no change to the parser can take out.
  std::vector<char*> blocks;
  const size_t block = 1 << 20;
  start = Now();
  for (double touched = 0; touched < own; touched += block) {
    char* b = static_cast<char*>(::operator new(block));
    for (size_t k = 0; k < block; k += 4096) b[k] = 1;
    blocks.push_back(b);
  }
  double touch = Now() - start;
  for (char* b : blocks) ::operator delete(b);
  if (peak > 0)
    std::printf("first touch of %.1f MiB alone: %.3f s (ratio touch/split: %.1f)\n", own / MiB,
                touch, split > 0 ? touch / split : 0.0);
  return rc;
}
