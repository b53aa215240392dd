// px-test: own-main
// The fuzz driver: seeded mutations that reproduce and stay in bounds, the
// fixed phase of seeds and their truncations, and, in child processes of
// this program, crashes, hangs, failed checks and oversized allocations
// caught with their input saved.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzzdriver.h"
#include "pxtest_dir.h"

namespace {

// --- targets the child processes run

int Crasher(const uint8_t* data, size_t size) {
  // Only the first five bytes are compared, so the seed "crash!" triggers it as well. The volatile
  // access keeps the compiler from dropping the null write.
  if (size >= 5 && memcmp(data, "crash", 5) == 0) *(volatile int*)nullptr = 1;
  return 0;
}
int Sleeper(const uint8_t* data, size_t size) {
  // Never returns by itself; the test passes a short --timeout so the child ends soon.
  if (size >= 4 && memcmp(data, "hang", 4) == 0) Sleep(INFINITE);
  return 0;
}
int Checker(const uint8_t* data, size_t size) {
  if (size >= 3 && memcmp(data, "bad", 3) == 0) FuzzFail("bad input");
  return 0;
}
// Outcome 1 only for inputs longer than every seed.
int Grower(const uint8_t*, size_t size) { return size > 4 ? 1 : 0; }
int Allocator(const uint8_t* data, size_t size) {
  if (size >= 4 && memcmp(data, "huge", 4) == 0) {
    // The volatile pointer keeps the compiler from removing the malloc and free pair as unused. 1u
    // << 30 is 1 GiB.
    void* volatile p = malloc(1u << 30);
    free(p);
  }
  return 0;
}

const TFuzzTarget kCrasher = {"crasher", Crasher, 64, nullptr, nullptr};
const TFuzzTarget kSleeper = {"sleeper", Sleeper, 64, nullptr, nullptr};
const TFuzzTarget kChecker = {"checker", Checker, 64, nullptr, nullptr};
const TFuzzTarget kAllocator = {"allocator", Allocator, 64, nullptr, nullptr};
const TFuzzTarget kGrower = {"grower", Grower, 64, nullptr, nullptr};
const TFuzzTarget* const kChildTargets[] = {&kCrasher, &kSleeper, &kChecker, &kAllocator, &kGrower};

std::string Self() {
  char path[MAX_PATH];
  GetModuleFileNameA(0, path, sizeof path);
  return path;
}

// Runs this program as the driver with those arguments; its exit code.
DWORD RunChild(const std::string& args, DWORD waitMs = 120000) {
  // The program path is quoted because it may hold blanks. --fuzz-child comes first, since main
  // looks for it in argv[1] only.
  std::string line = "\"" + Self() + "\" --fuzz-child " + args;
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(0, &line[0], 0, 0, FALSE, 0, 0, 0, &start, &info)) return 0xFFFFFFFF;
  // Stays at this value when the child outlives the wait. It differs from the 0xFFFFFFFF of a
  // failed start, and neither equals an exit code the tests expect.
  DWORD code = 0xFFFFFFFE;
  if (WaitForSingleObject(info.hProcess, waitMs) == WAIT_OBJECT_0) GetExitCodeProcess(info.hProcess, &code);
  else TerminateProcess(info.hProcess, 9);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

// Writes the seeds as root\name\seed0, seed1 and so on, but returns root: the callers pass that to
// --corpus and put their output folder under it.
std::string Seeds(const std::string& name, const std::vector<std::string>& seeds) {
  std::string root = NewTestFolder("fuzzdrv");
  std::string folder = root + "\\" + name;
  CreateDirectoryA(folder.c_str(), 0);
  for (size_t i = 0; i < seeds.size(); ++i) FuzzWriteFile(folder + "\\seed" + std::to_string(i), seeds[i]);
  return root;
}

}  // namespace

TEST(Random, SameSeedSameNumbers) {
  TFuzzRandom a(7), b(7), c(8);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    uint64_t x = a.Next();
    EXPECT_EQ(x, b.Next()) << "draw " << i;
    if (x != c.Next()) differs = true;
  }
  EXPECT_TRUE(differs);
  TFuzzRandom r(1);
  // Below(3) may give 0, 1 or 2. A bound of zero must yield 0 instead of dividing by it.
  for (int i = 0; i < 1000; ++i) ASSERT_LT(r.Below(3), 3u);
  EXPECT_EQ(0u, r.Below(0));
}

TEST(Mutator, ReproducesAndStaysWithinTheLimit) {
  // The 300-byte entry is longer than the limit of 100 and the last one is empty, so the size
  // check also covers parents that must shrink and parents with nothing to edit.
  std::vector<std::string> corpus = {"KEY=12345,NAME=\"x\"", std::string(300, 'z'), ""};
  // Two generators with equal seeds, one for each mutator: sharing one would give the mutators
  // different draws.
  TFuzzRandom r1(42), r2(42);
  TFuzzMutator m1(r1, corpus, nullptr, 100), m2(r2, corpus, nullptr, 100);
  for (int i = 0; i < 2000; ++i) {
    const std::string& parent = corpus[i % corpus.size()];
    std::string a = m1.Mutate(parent), b = m2.Mutate(parent);
    ASSERT_EQ(a, b) << "mutation " << i;
    ASSERT_LE(a.size(), 100u) << "mutation " << i;
  }
}

TEST(Mutator, EachKindOfEdit) {
  std::vector<std::string> corpus = {"OTHER"};
  const char* const dictionary[] = {"<TOKEN>", nullptr};
  TFuzzRandom random(3);
  TFuzzMutator mutator(random, corpus, dictionary, 1000);
  struct Row {
    // The edit's number as Edit takes it; renumbering the mutator's kinds means changing these
    // rows too.
    int kind;
    const char* input;
    bool (*holds)(const std::string& in, const std::string& out);
    const char* what;
  } rows[] = {
      {0, "abcdef", [](const std::string& in, const std::string& out) {
         int bits = 0;
         // XOR leaves a one for each changed bit. The cast drops the sign extension: 'a' (0x61)
         // with its top bit flipped is 0xE1, a negative char, and would count 25 bits instead of
         // 1.
         for (size_t i = 0; i < in.size(); ++i) bits += __builtin_popcount((unsigned char)(in[i] ^ out[i]));
         return out.size() == in.size() && bits == 1;
       }, "one bit flipped"},
      {2, "abcdef", [](const std::string& in, const std::string& out) { return out.size() > in.size(); }, "bytes inserted"},
      {3, "abcdef", [](const std::string& in, const std::string& out) { return out.size() < in.size(); }, "bytes deleted"},
      {4, "abcdef", [](const std::string& in, const std::string& out) { return out.size() > in.size(); }, "chunk copied"},
      {8, "LEN=12;", [](const std::string&, const std::string& out) {
         // Only the digits may change: "LEN=" and ";" must survive around a number other than 12.
         return out.compare(0, 4, "LEN=") == 0 && out.substr(out.size() - 1) == ";" && out != "LEN=12;";
       }, "digits replaced by a number"},
      {9, "ab", [](const std::string&, const std::string& out) { return out.find("<TOKEN>") != std::string::npos; },
       "token inserted"},
      {10, "abcdef", [](const std::string& in, const std::string& out) {
         // The result must be a proper prefix of the input, not merely a shorter text.
         return out.size() < in.size() && in.compare(0, out.size(), out) == 0;
       }, "cut short"},
  };
  for (const Row& row : rows) {
    // Each edit draws its place and content at random, so one try would prove little. Every round
    // starts from a fresh copy of the input.
    for (int i = 0; i < 20; ++i) {
      std::string text = row.input;
      mutator.Edit(text, row.kind);
      EXPECT_TRUE(row.holds(row.input, text)) << row.what << ": '" << text << "'";
    }
  }
  // No edit fails on an empty input.
  for (int kind = 0; kind < TFuzzMutator::KINDS; ++kind) {
    std::string empty;
    mutator.Edit(empty, kind);
  }
}

TEST(Mutator, InterestingNumbersLandOnLengthFields) {
  std::vector<std::string> corpus;
  TFuzzRandom random(5);
  TFuzzMutator mutator(random, corpus, nullptr, 64);
  bool sawHuge = false;
  for (int i = 0; i < 500 && !sawHuge; ++i) {
    std::string text(8, '\0');
    mutator.Edit(text, 6);
    // Passes on 0xFFFFFFFF in the first four bytes or, in little-endian order, 0x7FFFFFFF in the
    // last four. One hit within 500 tries is enough.
    sawHuge = text.compare(0, 4, "\xff\xff\xff\xff", 4) == 0 || text.compare(4, 4, "\xff\xff\xff\x7f", 4) == 0;
  }
  EXPECT_TRUE(sawHuge);
}

TEST(FixedPhase, SeedsAndEveryCutOfShortSeeds) {
  // One byte over the limit for short seeds, so this seed must appear whole and without cuts.
  std::string longSeed(kShortSeed + 1, 'L');
  std::vector<std::string> inputs = FuzzFixedInputs({"abc", longSeed});
  // The order matters: the seed itself, its cuts from length 0 up to 2, then the next seed.
  EXPECT_EQ((std::vector<std::string>{"abc", "", "a", "ab", longSeed}), inputs);
}

TEST(Hash, StableNames) {
  // These are the 64-bit FNV-1a values; for empty input that is the offset basis. Saved findings
  // are named by this hash.
  EXPECT_EQ("cbf29ce484222325", FuzzHash(""));
  EXPECT_EQ("af63dc4c8601ec8c", FuzzHash("a"));
}

TEST(Folder, FilesInNameOrderWithTheirSuffix) {
  // Written out of order, so the sorted result can't come from the order of creation.
  std::string folder = NewTestFolder("fuzzdir");
  ASSERT_TRUE(FuzzWriteFile(folder + "\\b.txt", "B"));
  ASSERT_TRUE(FuzzWriteFile(folder + "\\a.txt", "A"));
  ASSERT_TRUE(FuzzWriteFile(folder + "\\c.ppm", "C"));
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), FuzzReadFolder(folder));
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), FuzzReadFolder(folder, ".txt"));
  EXPECT_TRUE(FuzzReadFolder(folder + "\\none").empty());
}

// Each failure kind in a child: the exit code, and the input kept under
// its kind and hash in the target's folder.
TEST(Findings, SavedWithTheirInput) {
  struct Row {
    // Names both the target to run and the seed folder.
    const char* target;
    const char* input;
    const char* extra;
    DWORD code;
    const char* kind;
  } rows[] = {
      {"crasher", "crash!", "", 2, "crash"},
      {"sleeper", "hang", "--timeout 500", 3, "hang"},
      {"checker", "bad input", "", 1, "fail"},
      {"allocator", "huge", "", 1, "fail"},
  };
  for (const Row& row : rows) {
    // "fine" passes in all four targets, so only the second seed can cause the finding.
    std::string root = Seeds(row.target, {"fine", row.input});
    std::string out = root + "\\out";
    DWORD code = RunChild(std::string("--target ") + row.target + " --count 50 --corpus \"" + root + "\" --out \"" +
                          out + "\" " + row.extra);
    EXPECT_EQ(row.code, code) << row.target;
    // For the first row this is out\crasher\crash- followed by the hash of "crash!". The name
    // matches only if the seed itself was saved, not a mutation of it.
    std::string saved = out + "\\" + row.target + "\\" + row.kind + "-" + FuzzHash(row.input);
    EXPECT_EQ(row.input, ReadFileBytes(saved)) << row.target << ": " << saved;
  }
}

TEST(Findings, CleanRunCountsAndNewEntries) {
  std::string root = Seeds("grower", {"ab", "cd"});
  std::string out = root + "\\out";
  // The fixed seed makes the 300 mutations the same in each run.
  EXPECT_EQ(0u, RunChild("--target grower --count 300 --seed 9 --corpus \"" + root + "\" --out \"" + out + "\""));
  // The seeds and their cuts give outcome 0; a longer mutation the new one,
  // kept once.
  std::vector<std::string> fresh = FuzzReadFolder(out + "\\grower\\new");
  ASSERT_EQ(1u, fresh.size());
  EXPECT_GT(fresh[0].size(), 4u);
}

int main(int argc, char** argv) {
  // Must come before the test framework starts: otherwise a child would run the tests itself and
  // start further children.
  if (argc > 1 && strcmp(argv[1], "--fuzz-child") == 0) {
    // Moves the program name over the flag, so FuzzMain sees an ordinary argument list: {prog,
    // --fuzz-child, --target, x} becomes {prog, --target, x}, with argc one less.
    argv[1] = argv[0];
    return FuzzMain(argc - 1, argv + 1, kChildTargets, sizeof kChildTargets / sizeof kChildTargets[0]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
