// The error log without a host: a transmission's lines and faulty replies
// as the host reports them, under each method and target type, and the
// log files they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errlog.h"
#include "pxtest_dir.h"

namespace {

// Stands in for the host with answers a test can change: the transmitted file's name, whether
// channel information is available, and a fixed clock. Messages are collected in order so a test
// can compare them all.
class TFakeHost : public TErrbookHost {
 public:
  bool ChannelInfo(void*, QvChannelInfo& info) override {
    info.transmitFile = file.c_str();
    return infoAnswer;
  }
  void Message(void* window, const char* text) override {
    messages.push_back(text);
    (void)window;
  }
  SYSTEMTIME Now() override {
    SYSTEMTIME t = {};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 20;
    // Single-digit hour, minute and second show the stamp's padding: the hour stays "7" while the
    // others become "05" and "09".
    t.wHour = 7;
    t.wMinute = 5;
    t.wSecond = 9;
    return t;
  }
  std::string file = "C:\\cmd\\routes.cmd";
  bool infoAnswer = true;
  std::vector<std::string> messages;
};

class ErrorLog : public ::testing::Test {
 protected:
  void SetUp() override { folder = NewTestFolder("errbook"); }
  // Closes the log file and frees the reply buffer even when a test ends with the log still open.
  void TearDown() override { CloseErrbookChannel(record); }
  void Open(int method, int targetType = 0, bool name = false, bool statistics = false, const char* file = "e.log") {
    ErrbookSettings s = {};
    s.size = sizeof s;
    s.enabled = 1;
    s.method = (DWORD)method;
    s.addFileName = name;
    s.addStatistics = statistics;
    lstrcpynA(s.path, (folder + "\\" + file).c_str(), sizeof s.path);
    // Opening closes the record first, so a test may call Open several times; each call starts
    // with zero counts and an empty buffer.
    OpenErrbookChannel(record, (void*)0x44, 1, s, targetType);
  }
  // The steps of a transmission: "s:" a transmitted line, "t:" a typed
  // one, "r:" a received line, "p" the prompt, "f" a faulty reply, "start"
  // and "stop".
  void Run(std::initializer_list<const char*> steps) {
    // The two characters of the prefix are skipped before the text is passed on. Kind 1 starts or
    // continues tracking, kind 4 ends it, and received lines go in as kind 0, which is not
    // filtered out.
    for (std::string step : steps) {
      if (step == "start") ErrbookTransmissionStarted(record, host);
      else if (step == "stop") ErrbookTransmissionStopped(record, host);
      else if (step == "p") ErrbookPrompt(record);
      else if (step == "f") ErrbookFaultyReply(record, host);
      else if (step.compare(0, 2, "s:") == 0) ErrbookLineSent(record, step.c_str() + 2, 1, host);
      else if (step.compare(0, 2, "t:") == 0) ErrbookLineSent(record, step.c_str() + 2, 4, host);
      else if (step.compare(0, 2, "r:") == 0) ErrbookLineReceived(record, step.c_str() + 2, 0);
    }
  }
  std::string Log(const char* file = "e.log") { return ReadFileBytes(folder + "\\" + file); }

  std::string folder;
  // Must start zeroed: the first OpenErrbookChannel closes the record before filling it, and so
  // reads the log and reply pointers.
  ErrbookChannel record = {};
  TFakeHost host;
};

// One faulty command among good ones, under each method; the reply is
// taken up to the prompt and written when the log closes at the next
// command.
TEST_F(ErrorLog, EachMethodLogsTheFaultyCommandAndItsReply) {
  // The expected text has "\r\n" because the log is written in text mode and read back as raw
  // bytes.
  struct Case {
    int method, targetType;
    const char* log;
  } cases[] = {
      {EB_COMMANDS, 0, "BAD:1;\r\n"},
      {EB_PRINTOUTS, 0, "NOT ACCEPTED\r\nFAULT CODE 3\r\n\r\n"},
      {EB_BOTH, 0, "BAD:1;\r\nNOT ACCEPTED\r\nFAULT CODE 3\r\n\r\n"},
      {EB_COMMENTED, 0, "BAD:1;\r\n!NOT ACCEPTED;\r\n!FAULT CODE 3;\r\n\r\n"},
      {EB_COMMENTED, EB_KESTRAX_TYPE, "BAD:1;\r\n/* NOT ACCEPTED */\r\n/* FAULT CODE 3 */\r\n\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string file = "m" + std::to_string(n++) + ".log";
    Open(c.method, c.targetType, false, false, file.c_str());
    // The prompt comes before the fault here, so no log is open when it arrives and the reply
    // stays buffered. The fault then opens the log, and the second GOOD; has the reply written
    // before its own lines are buffered.
    Run({"start", "s:GOOD;", "r:EXECUTED", "p", "s:BAD:1;", "r:NOT ACCEPTED", "r:FAULT CODE 3", "p", "f",
         "s:GOOD;", "r:EXECUTED", "p", "stop"});
    EXPECT_EQ(c.log, Log(file.c_str())) << c.method << "/" << c.targetType;
    CloseErrbookChannel(record);
  }
}

TEST_F(ErrorLog, AnAnswerFollowsItsCommandAndIsNoCommand) {
  Open(EB_COMMANDS, 0, false, true);
  // The answer is logged with its leading blanks, although they are skipped when it is recognised.
  // It leaves the count of commands sent at 1, and the fault that follows is charged to RLCMP:1;.
  Run({"start", "s:RLCMP:1;", "r:ORDERED", "s:  y;", "r:NOT ACCEPTED", "p", "f", "stop"});
  EXPECT_EQ("RLCMP:1;\r\n  y;\r\n"
            "!**************************************;\r\n"
            "! Total number of commands sent:     1 ;\r\n"
            "! Number of faulty commands:         1 ;\r\n"
            "! Timestamp: 20261220, 7:05:09         ;\r\n"
            "!**************************************;\r\n\r\n",
            Log());
  for (const char* answer : {"Y;", "yes;", " n;", "NO;", ";"}) EXPECT_TRUE(IsConfirmationAnswer(answer)) << answer;
  for (const char* other : {"Y", "YES", "YE;", "Y;;", "AY;"}) EXPECT_FALSE(IsConfirmationAnswer(other)) << other;
}

// No fault opens the log, so the stop does, and the header still pending from the start is written
// above the totals. The EXECUTED line left in the buffer is dropped.
TEST_F(ErrorLog, StatisticsWithoutFaultsCarryTheHeader) {
  Open(EB_BOTH, EB_KESTRAX_TYPE, true, true);
  // At its end the host names no transmitted file: the one named while
  // the lines went out is written.
  Run({"start", "s:GOOD;", "r:EXECUTED", "p"});
  host.file = "";
  Run({"stop"});
  // The file line sets the header's width: 20 characters of lead text, 17 of path and a closing
  // blank make 38.
  std::string stars(38, '*');
  std::string log = Log();
  EXPECT_EQ("/*" + stars + "*/\r\n"
            "/* Transmitting file: C:\\cmd\\routes.cmd */\r\n"
            "/* Timestamp: 20261220, 7:05:09         */\r\n"
            "/*" + stars + "*/\r\n\r\n",
            log.substr(0, log.find("\r\n\r\n") + 4))
      << log;
  EXPECT_NE(std::string::npos, log.find("/* Number of faulty commands:         0 */\r\n")) << log;
  // Writing the totals starts the count afresh for the next transmission.
  EXPECT_EQ(0, record.sent);
}

TEST_F(ErrorLog, TypedLinesEndTheTracking) {
  Open(EB_BOTH, 0, false, true);
  // The typed line switches tracking off, so the reply is not buffered and the fault is neither
  // counted nor logged. Statistics are on, but without a stop no totals are written.
  Run({"s:FIRST;", "t:TYPED;", "r:NOT ACCEPTED", "p", "f"});
  EXPECT_EQ("", Log());
  EXPECT_EQ(0, record.faulty);
  EXPECT_EQ(0, record.tracking);
}

TEST_F(ErrorLog, ALogThatCannotBeOpenedIsToldAtEachFaultAndCountingGoesOn) {
  // The folder "missing" is never made, and opening a file for appending does not create folders.
  // Each fault therefore tries again and gives its own message, after it has been counted.
  Open(EB_COMMANDS, 0, false, false, "missing\\e.log");
  Run({"s:A;", "p", "f", "s:B;", "p", "f"});
  std::string text = "Cannot open log file '" + folder + "\\missing\\e.log'";
  EXPECT_EQ((std::vector<std::string>{text, text}), host.messages);
  EXPECT_EQ(2, record.faulty);
}

// Lines the buffer cannot hold are left out, and the log says so.
TEST_F(ErrorLog, ReplyLinesThatDoNotFitAreMarkedInTheLog) {
  Open(EB_PRINTOUTS);
  std::string longLine = "r:" + std::string(254, 'L');
  std::string fits = "r:" + std::string(253, 'F');
  // 253 characters are the most an entry can hold, as 253 + 2 fills the length byte; 254 are
  // refused. The refusal does not stop the shorter LAST from being stored after it.
  Run({"s:BAD;", fits.c_str(), longLine.c_str(), "r:LAST", "p", "f", "s:NEXT;"});
  EXPECT_EQ(std::string(253, 'F') + "\r\nLAST\r\n! 1 reply line cut: too long for the error log ;\r\n\r\n", Log());

  // A full buffer: 128 KB hold 516 lines of 252 characters.
  Open(EB_PRINTOUTS, 0, false, false, "full.log");
  // Each line takes 252 + 2 = 254 bytes of the buffer. 516 of them use 131064 of 131072 bytes, and
  // the 8 left are too few, so 4 of the 520 lines are dropped.
  std::string line = "r:" + std::string(252, 'X');
  Run({"s:BAD;"});
  for (int n = 0; n < 520; ++n) ErrbookLineReceived(record, line.c_str() + 2, 0);
  Run({"p", "f", "s:NEXT;"});
  std::string log = Log("full.log");
  EXPECT_NE(std::string::npos, log.find("! 4 reply lines cut: too long for the error log ;\r\n\r\n")) << log.size();
  EXPECT_EQ(516u * 254 + 51 + 2, log.size());
}

TEST(ErrorLogSettings, AWholeRecordOrNothing) {
  ErrbookSettings stored = {};
  stored.size = sizeof stored;
  stored.enabled = 1;
  stored.method = 3;
  stored.addStatistics = 1;
  lstrcpynA(stored.path, "C:\\e.log", sizeof stored.path);
  ErrbookSettings read = SettingsFrom(&stored, sizeof stored);
  // The whole structure can be compared bytewise because it has no padding: five 4-byte fields and
  // a 260-byte path make 280.
  EXPECT_EQ(0, memcmp(&stored, &read, sizeof stored));
  // A size of 20 covers the fields ahead of the path, yet nothing is taken from them: enabled
  // comes back as 0, not 1.
  ErrbookSettings none = SettingsFrom(&stored, 20);
  EXPECT_EQ(280u, none.size);
  EXPECT_EQ(0u, none.enabled);
  EXPECT_STREQ("", none.path);
  struct Case {
    const char* chosen;
    const char* stored;
  } names[] = {{"C:\\Logs\\errors", "C:\\Logs\\errors.log"},
               {"C:\\Logs\\errors.txt", "C:\\Logs\\errors.txt"},
               {"C:\\my.logs\\errors", "C:\\my.logs\\errors"}};
  // The point is looked for in the whole path, so the one in the folder "my.logs" is enough to
  // keep ".log" from being added.
  for (const Case& c : names) EXPECT_EQ(c.stored, ErrorLogName(c.chosen));
}

}  // namespace
