// bench_ppvalues: the value walk of rule nodes whose values are long runs
// (character leaves, and short tokens between characters), for sizes that
// double: linear values take about twice as long at each step.
//   bench_ppvalues [--from KB] [--steps N]
// Run on demand; it is not a test and asserts nothing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parsetree.h"
#include "pditoken.h"
#include "visitors.h"

namespace {

double Now() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

// A rule of `bytes` characters of value, as the parse driver builds one:
// character leaves alone, or tokens of five characters with a character
// after each.
reduced_rule* MakeRun(size_t bytes, bool tokens) {
  reduced_rule* rule = new reduced_rule("VAL");
  size_t made = 0;
  int column = 0;
  while (made < bytes) {
    if (tokens && bytes - made >= 6) {
      rule->appendTypedString(PDI_MakeTextValue("ABCDE", 5, 1, column), "TEXT");
      made += 5;
    }
    rule->appendCharacter(PDI_MakeCharValue('x', 1, column));
    ++made;
    ++column;
  }
  return rule;
}

// Seconds for the first value of a fresh rule (nothing cached), best of
// three.
double WalkSeconds(size_t bytes, bool tokens, size_t* length) {
  double best = 0;
  for (int round = 0; round < 3; ++round) {
    reduced_rule* rule = MakeRun(bytes, tokens);
    APDI_ValueVisitor visitor;
    double start = Now();
    const char* text = visitor.visit(rule);
    double seconds = Now() - start;
    *length = text ? std::strlen(text) : 0;
    if (round == 0 || seconds < best) best = seconds;
    delete rule;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long from = 64 << 10;
  int steps = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--from")) from = std::strtoull(argv[i + 1], nullptr, 10) << 10;
    if (!std::strcmp(argv[i], "--steps")) steps = std::atoi(argv[i + 1]);
  }
  if (from == 0 || steps < 1) {
    std::printf("usage: bench_ppvalues [--from KB] [--steps N]\n");
    return 2;
  }
  std::printf("%-34s %10s %10s %10s %8s\n", "value", "bytes", "ms", "ns/byte", "x prev");
  for (bool tokens : {false, true}) {
    double previous = 0;
    for (int step = 0; step < steps; ++step) {
      size_t bytes = (size_t)(from << step), length = 0;
      double seconds = WalkSeconds(bytes, tokens, &length);
      char growth[16] = "";
      if (previous > 0) std::snprintf(growth, sizeof growth, "%.2f", seconds / previous);
      std::printf("%-34s %10u %10.3f %10.2f %8s%s\n", tokens ? "tokens of 5 and characters" : "characters",
                  (unsigned)bytes, seconds * 1000, seconds * 1e9 / (double)bytes, growth,
                  length == bytes ? "" : "  (wrong length)");
      previous = seconds;
    }
  }
  std::printf("linear: each doubling about 2x the time\n");
  return 0;
}
