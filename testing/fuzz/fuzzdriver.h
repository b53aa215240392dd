// The mutation driver shared by every fuzz target: seeded mutations of a
// corpus folder per target, a per-input watchdog, crashes and failed checks
// saved with their input, one summary line per target. It builds for Win32
// (run under Wine) and natively (with the sanitizers).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// One reader of outside input, run in process over one byte buffer. run
// returns an outcome of the reader (its error code, or a small number that
// tells results apart): an input with an outcome not seen before is a new
// corpus entry. A broken promise of the reader (a file changed by a failed
// read, say) is reported through FuzzFail.
struct TFuzzTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
  size_t maxSize;                    // longest input the mutations make
  void (*setup)();                   // once before the first input, or none
  const char* const* dictionary;     // tokens of the format, null-ended, or none
};

// The reader broke a promise on the current input: it is saved and counted.
void FuzzFail(const char* format, ...);

// The whole program: parses the command line and runs the targets.
int FuzzMain(int argc, char** argv, const TFuzzTarget* const* targets, size_t count);

// --- the parts FuzzMain is made of, for the driver's own test

// Seeded pseudo-random numbers (splitmix64): the same seed, the same run.
class TFuzzRandom {
 public:
  explicit TFuzzRandom(uint64_t seed) : state(seed) {}
  uint64_t Next();
  // 0 to n - 1; 0 when n is 0.
  size_t Below(size_t n) { return n ? (size_t)(Next() % n) : 0; }

 private:
  uint64_t state;
};

// Mutates one input: bit flips, byte insertions and deletions, chunk copies
// and splices with other corpus entries, interesting numbers (binary and
// decimal) in place of bytes or digit runs, dictionary tokens, truncation.
// The result is never longer than maxSize.
class TFuzzMutator {
 public:
  TFuzzMutator(TFuzzRandom& random, const std::vector<std::string>& corpus, const char* const* dictionary,
               size_t maxSize)
      : random(random), corpus(corpus), dictionary(dictionary), maxSize(maxSize) {}
  std::string Mutate(const std::string& input);
  // One edit of the given kind (0 to KINDS - 1), for the driver's test.
  enum { KINDS = 11 };
  void Edit(std::string& text, int kind);

 private:
  TFuzzRandom& random;
  const std::vector<std::string>& corpus;
  const char* const* dictionary;
  size_t maxSize;
};

// The inputs of the fixed phase: every seed as it is, and every seed of at
// most kShortSeed bytes cut at each position.
enum { kShortSeed = 512 };
std::vector<std::string> FuzzFixedInputs(const std::vector<std::string>& seeds);

// The files of a folder in name order (those whose names end with suffix);
// empty when there is none.
std::vector<std::string> FuzzReadFolder(const std::string& folder, const std::string& suffix = "");
// Reads a whole file; false when it cannot be opened.
bool FuzzReadFile(const std::string& path, std::string& bytes);
// Writes a file; false on failure.
bool FuzzWriteFile(const std::string& path, const std::string& bytes);
// A short stable name of an input's content (FNV-1a, 16 hex digits).
std::string FuzzHash(const std::string& bytes);

// Keeps a run of command files inside its folder: on lines with an @, the
// log commands (@L and @C, which write files where the line says) become
// an unknown letter, and the path characters of a name (drive, separators,
// "..") become "_", so a file a line names is one of the folder's or none,
// and no line names a URL.
void FuzzConfineCommandLines(std::string& text);

// The lines of a text, their CR LF or LF ends removed (a last line without
// an end included).
std::vector<std::string> FuzzSplitLines(const std::string& text);
