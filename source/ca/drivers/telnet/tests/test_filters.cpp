// The receive machine and the send filter, driven byte by byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "filter.h"
#include "mspbase.h"
#include "textutil.h"

using namespace telnet;

namespace {

class TRecordingLayer : public TMSP_Protocol_Base {
 public:
  int SendRaw(const void* data, int length) override {
    sent.append(static_cast<const char*>(data), length);
    return 1;
  }
  std::string sent;
};

TReceiveOptions Defaults() {
  TReceiveOptions options;
  options.binary = false;
  options.filterCR = true;
  options.replaceNul = false;
  options.nulChar = ' ';
  options.translateRelease = true;
  options.filterXonXoff = false;
  options.showNegotiation = false;
  return options;
}

// Each chunk is one receive; returns all output.
std::string Receive(TRecordingLayer& layer, const TReceiveOptions& options, const std::vector<std::string>& chunks) {
  std::string all;
  for (const std::string& chunk : chunks) {
    BYTE out[4096];
    int n = RunReceiveMachine(layer, options, reinterpret_cast<const BYTE*>(chunk.data()), (int)chunk.size(), out, 0,
                              sizeof out);
    all.append(reinterpret_cast<char*>(out), n);
  }
  return all;
}

// As Receive, each chunk filtered in the buffer it was received into, as
// the channel does without the negotiation trace.
std::string ReceiveInPlace(TRecordingLayer& layer, const TReceiveOptions& options,
                           const std::vector<std::string>& chunks) {
  std::string all;
  for (const std::string& chunk : chunks) {
    std::vector<BYTE> block(chunk.begin(), chunk.end());
    block.resize(chunk.size() + 16, 0xEE);
    int n = RunReceiveMachine(layer, options, block.data(), (int)chunk.size(), block.data(), 0, (int)block.size());
    all.append(reinterpret_cast<char*>(block.data()), n);
  }
  return all;
}

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back((char)b);
  return s;
}

enum Option { kFilterCROff = 1, kReplaceNul = 2, kXonXoff = 4, kBinary = 8, kNoRelease = 16 };

// The defaults changed by the Option flags.
TReceiveOptions OptionsOf(int flags) {
  TReceiveOptions options = Defaults();
  if (flags & kFilterCROff) options.filterCR = false;
  if (flags & kReplaceNul) options.replaceNul = true;
  if (flags & kXonXoff) options.filterXonXoff = true;
  if (flags & kBinary) options.binary = true;
  if (flags & kNoRelease) options.translateRelease = false;
  return options;
}

struct TReceiveRow {
  const char* name;
  int options;
  std::vector<std::string> chunks;
  std::string expected;
};

}  // namespace

TEST(ReceiveMachine, Table) {
  const TReceiveRow rows[] = {
      {"plain data", 0, {"hello"}, "hello"},
      {"IAC IAC is one 255", 0, {B({'a', 255, 255, 'b'})}, B({'a', 255, 'b'})},
      {"IAC IAC split over receives", 0, {B({'a', 255}), B({255, 'b'})}, B({'a', 255, 'b'})},
      {"IAC AYT vanishes", 0, {B({'a', 255, 246, 'b'})}, "ab"},
      {"IAC NOP vanishes and keeps the next byte", 0, {B({'a', 255, 241, 'b'})}, "ab"},
      {"IAC GA vanishes and keeps the next byte", 0, {B({'a', 255, 249, 'b'})}, "ab"},
      {"IAC DO option is no data", 0, {B({'a', 255, 253, 24, 'b'})}, "ab"},
      {"command split over receives", 0, {B({'a', 255}), B({251}), B({1, 'b'})}, "ab"},
      {"sub-negotiation dropped", 0, {B({'a', 255, 250, 24, 1, 255, 240, 'b'})}, "ab"},
      {"sub-negotiation over receives", 0, {B({'a', 255, 250, 31}), "xyz", B({255, 240, 'b'})}, "ab"},
      {"FilterCR: A CR B", 0, {"A\rB"}, "AB"},
      {"FilterCR: A CR LF B", 0, {"A\r\nB"}, "A\r\nB"},
      {"FilterCR: A CR NUL B", 0, {std::string("A\r\0B", 4)}, "AB"},
      {"FilterCR off: A CR NUL B", kFilterCROff, {std::string("A\r\0B", 4)}, "A\rB"},
      {"FilterCR off: A CR B", kFilterCROff, {"A\rB"}, "A\rB"},
      {"CR at the end of a receive stays", 0, {"A\r", "B"}, "A\rB"},
      {"lines end with CR LF", 0, {"A\r\nB\r\n\r\nC"}, "A\r\nB\r\n\r\nC"},
      {"CR LF split over receives", 0, {"A\r", "\nB"}, "A\r\nB"},
      {"CR LF ends a receive", 0, {"A\r\n", "B"}, "A\r\nB"},
      {"CR CR LF loses the first CR", 0, {"A\r\r\nB"}, "A\r\nB"},
      {"CR LF then a lone CR", 0, {"A\r\nB\rC"}, "A\r\nBC"},
      {"CR LF then CR NUL", 0, {std::string("A\r\n\r\0B", 6)}, "A\r\nB"},
      {"CR LF before a command", 0, {"A\r\n" + B({255, 246}) + "B"}, "A\r\nB"},
      {"CR LF kept without the CR rule", kFilterCROff, {"A\r\nB\rC"}, "A\r\nB\rC"},
      {"CR NUL over receives keeps the CR", 0, {"A\r", std::string("\0B", 2)}, "A\rB"},
      {"CR as an option byte is not taken back", 0, {B({'x', 255, 253, 13, 'B'})}, "xB"},
      {"NUL dropped", 0, {std::string("a\0b", 3)}, "ab"},
      {"NUL replaced", kReplaceNul, {std::string("a\0b", 3)}, "a b"},
      {"^D is release", 0, {"x^Dy"}, "x\x04y"},
      {"^D split is not translated", 0, {"x^", "Dy"}, "x^Dy"},
      {"^D without translation", kNoRelease, {"x^Dy"}, "x^Dy"},
      {"^ alone", 0, {"^x"}, "^x"},
      {"XON XOFF kept", 0, {"a\x11" "b\x13" "c"}, "a\x11" "b\x13" "c"},
      {"XON XOFF filtered", kXonXoff, {"a\x11" "b\x13" "c"}, "abc"},
      {"binary passes everything", kBinary,
       {std::string("A\r\0B^D\x11", 7)}, std::string("A\r\0B^D\x11", 7)},
      {"binary still separates commands", kBinary, {B({'a', 255, 255, 255, 251, 3, 'b'})}, B({'a', 255, 'b'})},
  };
  for (const TReceiveRow& row : rows) {
    TRecordingLayer layer;
    layer.Reset();
    EXPECT_EQ(row.expected, Receive(layer, OptionsOf(row.options), row.chunks)) << row.name;
    TRecordingLayer inPlace;
    inPlace.Reset();
    EXPECT_EQ(row.expected, ReceiveInPlace(inPlace, OptionsOf(row.options), row.chunks)) << row.name << ", in place";
    EXPECT_EQ(layer.sent, inPlace.sent) << row.name << ", in place";
  }
}

// Plain data is passed over eight and four bytes at a time: a byte the
// machine must see is found at every place of a long run, and the bytes
// around it come through as they are.
TEST(ReceiveMachine, SpecialBytesAnywhereInALongRun) {
  struct {
    const char* name;
    int options;
    std::string special, becomes;
  } rows[] = {
      {"CR alone is dropped", 0, "\r", ""},
      {"CR LF stays", 0, "\r\n", "\r\n"},
      {"NUL dropped", 0, std::string(1, '\0'), ""},
      {"NUL replaced", kReplaceNul, std::string(1, '\0'), " "},
      {"IAC IAC", 0, B({255, 255}), B({255})},
      {"IAC command", 0, B({255, 253, 24}), ""},
      {"caret D", 0, "^D", "\x04"},
      {"caret D kept", kNoRelease, "^D", "^D"},
      {"XON filtered", kXonXoff, "\x11", ""},
      {"XOFF kept", 0, "\x13", "\x13"},
      {"high bytes are data", 0, "\xfe\x80\xa0", "\xfe\x80\xa0"},
      {"binary IAC IAC", kBinary, B({255, 255}), B({255})},
      {"binary CR", kBinary, "\r", "\r"},
  };
  // Letters alone, and lines whose ends fall at every place of a sixteen-
  // byte step (the scan passes over a CR LF within one), one across two.
  std::string lines;
  for (int line = 0; line < 17; ++line) lines += std::string("abcdefghijklmnopq").substr(0, line) + "\r\n";
  for (const std::string& run : {std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"), lines})
    for (const auto& row : rows) {
      for (size_t at = 0; at < run.size(); ++at) {
        // Between CR and LF the byte takes part in the CR rule: that is the
        // table's.
        if (at > 0 && run[at - 1] == '\r') continue;
        TRecordingLayer layer;
        layer.Reset();
        TReceiveOptions options = OptionsOf(row.options);
        std::string input = run.substr(0, at) + row.special + run.substr(at);
        EXPECT_EQ(run.substr(0, at) + row.becomes + run.substr(at), Receive(layer, options, {input}))
            << row.name << " at " << at;
        TRecordingLayer inPlace;
        inPlace.Reset();
        EXPECT_EQ(run.substr(0, at) + row.becomes + run.substr(at), ReceiveInPlace(inPlace, options, {input}))
            << row.name << " at " << at << ", in place";
      }
    }
}

// Both scans of plain data, the sixteen-byte one and the word one, for a
// stopping byte (or none) at every place of runs around the steps, from
// every alignment: neither passes a stop nor stops more than three bytes
// short of it, and for whole steps the sixteen-byte scan stops on it.
TEST(ReceiveMachine, PlainDataScansStopAtTheSameBytes) {
  ASSERT_TRUE(ProcessorHasSse2()) << "the sixteen-byte scan would go untested";
  std::vector<int> stoppers = {-1};
  for (int b = 0; b < 256; ++b) stoppers.push_back(b);
  BYTE buffer[80];
  for (int caret = 0; caret < 2; ++caret)
    for (int b : stoppers)
      for (int offset = 0; offset < 4; ++offset)
        for (int length = 0; length <= 72; ++length)
          for (int at = 0; at < (b < 0 ? 1 : length); ++at) {
            for (int i = 0; i < length; ++i) buffer[offset + i] = (BYTE)('A' + i % 26);
            if (b >= 0) buffer[offset + at] = (BYTE)b;
            bool stops = b >= 0 && (b < 32 || b == 255 || (caret && b == '^'));
            int firstStop = stops ? at : length;
            // The word scan, the sixteen-byte one, and that with line ends
            // (no pair here: it stops where the other does).
            for (int scan = 0; scan < 3; ++scan) {
              bool sse2 = scan > 0, lineEnds = scan == 2;
              int end = PlainDataEnd(buffer + offset, 0, length, caret != 0, lineEnds, sse2);
              bool ok = end <= firstStop && firstStop - end < 4;
              if (sse2 && firstStop + 16 <= length) ok = ok && end == firstStop;
              ASSERT_TRUE(ok) << "byte " << b << " at " << at << " of " << length << ", offset " << offset
                              << (caret ? ", caret" : "") << (lineEnds ? ", line ends" : "")
                              << (sse2 ? ", sixteen a step" : ", words") << ": stopped at " << end;
            }
          }
}

// With line ends the sixteen-byte scan passes over a CR LF pair within a
// step and stops at the first stop outside the pairs: a CR without its LF,
// an LF without its CR (CR CR LF, LF LF, CR at a step's last byte) and any
// other stop, placed at every place around pairs at every place.
TEST(ReceiveMachine, PlainDataScanPassesOverLineEnds) {
  const BYTE others[] = {13, 10, 0, 27, 255, '^'};
  BYTE buffer[80];
  for (int length = 2; length <= 72; ++length)
    for (int pair = 0; pair + 1 < length; ++pair)
      for (int other = -1; other < (int)sizeof others; ++other)
        for (int at = 0; at < (other < 0 ? 1 : length); ++at) {
          if (other >= 0 && (at == pair || at == pair + 1)) continue;
          for (int i = 0; i < length; ++i) buffer[i] = (BYTE)('A' + i % 26);
          buffer[pair] = 13;
          buffer[pair + 1] = 10;
          if (other >= 0) buffer[at] = others[other];
          // The first stop that is not a CR LF pair inside one step.
          int firstStop = length;
          for (int i = 0; i < length && firstStop == length; ++i) {
            BYTE b = buffer[i];
            if (!(b < 32 || b == 255 || b == '^')) continue;
            bool crOfPair = b == 13 && i + 1 < length && buffer[i + 1] == 10 && i % 16 != 15;
            bool lfOfPair = b == 10 && i > 0 && buffer[i - 1] == 13 && i % 16 != 0;
            if (!crOfPair && !lfOfPair) firstStop = i;
          }
          int end = PlainDataEnd(buffer, 0, length, true, true, true);
          bool ok = end <= firstStop && firstStop - end < 16;
          if (firstStop + 16 <= length) ok = ok && end == firstStop;
          ASSERT_TRUE(ok) << "pair at " << pair << ", byte " << (other < 0 ? -1 : others[other]) << " at " << at
                          << " of " << length << ": stopped at " << end << ", first stop " << firstStop;
        }
}

TEST(ReceiveMachine, LongSubNegotiationIsCutAt4000Bytes) {
  TRecordingLayer layer;
  std::string stream = B({255, 250, 24});
  stream += std::string(4100, 'x');
  stream += B({255, 240});
  std::string out = Receive(layer, Defaults(), {stream.substr(0, 2048), stream.substr(2048)});
  // 3 bytes of head and 3,997 x fill the collector; the next byte is dropped
  // and the remaining 102 x come through as data.
  EXPECT_EQ(std::string(102, 'x'), out);
  EXPECT_EQ("", layer.sent);
}

TEST(ReceiveMachine, NeverWritesPastTheBuffer) {
  TRecordingLayer layer;
  std::string input(3000, 'a');
  BYTE out[1010];
  memset(out, 0xEE, sizeof out);
  int n = RunReceiveMachine(layer, Defaults(), reinterpret_cast<const BYTE*>(input.data()), (int)input.size(), out, 0,
                            1000);
  EXPECT_EQ(1000, n);
  for (int i = 1000; i < 1010; ++i) EXPECT_EQ(0xEE, out[i]) << "byte " << i;

  // The negotiation trace is cut to the room left.
  layer.TraceText() = std::string(500, 't');
  TReceiveOptions options = Defaults();
  options.showNegotiation = true;
  const BYTE command[] = {255, 251, 1};
  n = RunReceiveMachine(layer, options, command, 3, out, 800, 1000);
  EXPECT_EQ(1000, n);
  EXPECT_EQ(0xEE, out[1000]);
  EXPECT_TRUE(layer.TraceText().empty());
}

TEST(ReceiveMachine, GarbageNeverCrashes) {
  TRecordingLayer layer, inPlace;
  unsigned seed = 12345;
  for (int round = 0; round < 200; ++round) {
    BYTE input[2048];
    int length = 1 + (int)(seed % 2048);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      int r = (seed >> 16) & 0xFF;
      // Plenty of IAC, CR and NUL among the noise.
      input[i] = (BYTE)(r < 40 ? 255 : r < 60 ? 13 : r < 70 ? 0 : r);
    }
    BYTE out[4096];
    TReceiveOptions options = Defaults();
    options.replaceNul = (round & 1) != 0;
    options.filterXonXoff = (round & 2) != 0;
    options.binary = (round % 7) == 0;
    int n = RunReceiveMachine(layer, options, input, length, out, 0, sizeof out);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, length);
    // Filtered where it lies, the same noise gives the same data and the
    // same answers.
    size_t answered = inPlace.sent.size();
    int m = RunReceiveMachine(inPlace, options, input, length, input, 0, sizeof input);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(out), n), std::string(reinterpret_cast<char*>(input), m))
        << "round " << round;
    ASSERT_EQ(layer.sent.substr(answered), inPlace.sent.substr(answered)) << "round " << round;
  }
}

TEST(SendFilter, AddsMissingLineFeeds) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"x\r", "x\r\n"},         {"x\r\n", "x\r\n"},     {"\r\r", "\r\n\r\n"},
      {"a\rb", "a\r\nb"},       {"abc", "abc"},         {"\n\r", "\n\r\n"},
      {"", ""},                 {"\r\n\r", "\r\n\r\n"},
  };
  for (const Row& row : rows) {
    const BYTE* in = reinterpret_cast<const BYTE*>(row.in.data());
    int missing = CountMissingLineFeeds(in, (int)row.in.size());
    std::string out(row.in.size() + missing, '\0');
    AddMissingLineFeeds(in, (int)row.in.size(), reinterpret_cast<BYTE*>(&out[0]));
    EXPECT_EQ(row.out, out) << "input size " << row.in.size();
  }
}

namespace {

// Runs the receives through armed login answers; returns what was typed,
// one entry per receive ("" when nothing).
std::vector<std::string> Answers(TLoginAnswers& login, const std::vector<std::string>& receives,
                                 bool detectPassword, bool sarnex40, char* password) {
  TLoginPrompts prompts = {"login", "password", "Domain", "oper", "EMEA", detectPassword, sarnex40};
  std::vector<std::string> typed;
  for (const std::string& r : receives) {
    bool isPassword = false;
    std::string answer =
        login.Run(reinterpret_cast<const BYTE*>(r.data()), (int)r.size(), prompts, password, &isPassword);
    typed.push_back(answer.empty() ? "" : (isPassword ? "P:" : "") + answer);
  }
  return typed;
}

}  // namespace

TEST(LoginAnswers, Table) {
  struct Row {
    const char* name;
    bool user, password, domain, detectPassword, sarnex40;
    std::vector<std::string> receives;
    std::vector<std::string> typed;
    bool stillArmed = false;
  } rows[] = {
      {"user then password", true, true, false, true, false,
       {"Welcome\r\nlogin: ", "password: "}, {"oper\r", "P:s3cret\r"}},
      {"prompt split across receives", true, false, false, false, false, {"lo", "gin:"}, {"", "oper\r"}},
      {"a prompt line already ended is not answered", true, false, false, false, false,
       {"login\r", "x"}, {"", ""}, true},
      {"no password step unless asked", true, false, false, false, false,
       {"login: ", "password: "}, {"oper\r", ""}},
      {"password alone", false, true, false, true, false, {"password: "}, {"P:s3cret\r"}},
      {"domain after password on Sarnex 40", true, true, true, true, true,
       {"login: ", "password: ", "Domain: "}, {"oper\r", "P:s3cret\r", "EMEA\r"}},
      {"a long line does not hide the next prompt", true, false, false, false, false,
       {std::string(100, 'x') + "\r\n", "login: "}, {"", "oper\r"}},
  };
  for (const Row& row : rows) {
    TLoginAnswers login;
    char password[40] = "s3cret";
    login.Arm(row.user, row.password, row.domain);
    EXPECT_EQ(row.typed, Answers(login, row.receives, row.detectPassword, row.sarnex40, password)) << row.name;
    EXPECT_EQ(row.stillArmed, login.Armed()) << row.name;
  }
}

TEST(LoginAnswers, StepsGiveUp) {
  TLoginAnswers login;
  char password[40] = "pw";
  login.Arm(true, true, false);
  // Nine receives without the prompt keep the user step; the tenth ends it.
  std::vector<std::string> quiet(9, "motd\r\n");
  Answers(login, quiet, true, false, password);
  EXPECT_NE(0, login.userStep);
  Answers(login, {"motd\r\n"}, true, false, password);
  EXPECT_EQ(0, login.userStep);
  EXPECT_EQ(1, login.passwordStep);
  // The password step gives up after five and clears the typed password.
  Answers(login, std::vector<std::string>(5, "no\r\n"), true, false, password);
  EXPECT_FALSE(login.Armed());
  EXPECT_EQ(std::string(40, '\0'), std::string(password, 40));
}
