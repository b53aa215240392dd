// The definitions without a host: their patterns, the stored table, the
// copying of received printouts into log files, and the end of a page's
// session.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "printouts.h"
#include "pxtest_dir.h"

namespace {

// Keeps tables in memory by channel and records messages with their windows at matching indexes.
// An unknown channel yields an empty table.
class TFakeHost : public TPrintoutHost {
 public:
  std::string GetTable(int channel) override { return tables[channel]; }
  void PutTable(int channel, const std::string& value) override { tables[channel] = value; }
  void Message(void* window, const char* text, const ActivePrintout* printout) override {
    messages.push_back(text);
    windows.push_back(window);
    (void)printout;
  }
  std::map<int, std::string> tables;
  std::vector<std::string> messages;
  std::vector<void*> windows;
};

// Covers each match mode and the short patterns where a star could be mode or name. "**" keeps its
// second star as the name, since only one character remains after the leading one.
TEST(ActivePrintoutPattern, StarsSetTheMatchMode) {
  struct Case {
    const char* pattern;
    const char* name;
    int mode;
  } cases[] = {
      {"ALARM LIST", "ALARM LIST", 0}, {"ALARM*", "ALARM", 2}, {"*LIST", "LIST", 1},
      {"*LIST*", "LIST", 3},           {"*", "", 1},           {"A*", "A", 2},
      {"**", "*", 1},                  {"", "", 0},
  };
  for (const Case& c : cases) {
    ActivePrintout p = {};
    ParsePattern(c.pattern, p);
    EXPECT_STREQ(c.name, p.name) << c.pattern;
    EXPECT_EQ(c.mode, p.mode) << c.pattern;
    // Putting the stars back must give the typed text again, because the table stores the pattern
    // text and not the mode.
    EXPECT_EQ(c.pattern, PatternText(p)) << c.pattern;
  }
}

// The lines come without leading blanks, as HandleReceivedLine strips them before matching. "LIST
// OF ALARM LIST" fails for "*LIST" because the first LIST found is not at the end.
TEST(ActivePrintoutPattern, MatchesTheLineAfterItsBlanks) {
  struct Case {
    const char* pattern;
    const char* line;
    bool matches;
  } cases[] = {
      {"ALARM LIST", "ALARM LIST", true},   {"ALARM LIST", "ALARM LIST 2", false},
      {"ALARM*", "ALARM LIST", true},       {"ALARM*", "ALARM LIST 2", true},
      {"ALARM*", "alarm list", false},      {"*LIST", "ALARM LIST", true},
      {"*LIST", "LIST OF ALARM LIST", false}, {"*LIST", "LISTS", false},
      {"*LIST*", "THE LISTS", true},        {"*LIST*", "THE LOST", false},
  };
  for (const Case& c : cases) {
    ActivePrintout p = {};
    ParsePattern(c.pattern, p);
    EXPECT_EQ(c.matches, PrintoutMatches(p, c.line)) << c.pattern << " / " << c.line;
  }
}

// Checks the stored bytes exactly, then reads them back. Both records come to 24 bytes: 8 + 6 + 6
// + 1 = 21 for the first stored and 8 + 4 + 9 + 1 = 22 for the second, each padded to a multiple
// of four.
TEST(ActivePrintoutTable, RecordsOnFourByteBoundsAndBackInOrder) {
  ActivePrintout* second = NewPrintout("*LIST", "b.log", 0);
  ActivePrintout* first = NewPrintout("AB*", "c:\\x.log", 0);
  first->next = second;
  std::string value = EncodeTable(first);
  // The reader puts each record in front: the last one is stored first.
  std::string expected = std::string("\2\0\0\0\0\0\0\0*LIST\0b.log\0\0\0\0\0", 24) +
                         std::string("\2\0\0\0\0\0\0\0AB*\0c:\\x.log\0\0\0\0", 24) + std::string(4, '\0');
  EXPECT_EQ(expected, value);
  // Passes 1 although the definitions were made with 0, which shows that the common flag comes
  // from the caller and not from the table.
  ActivePrintout* read = DecodeTable(value.data(), (int)value.size(), 1);
  ASSERT_TRUE(read && read->next);
  EXPECT_EQ("AB*", PatternText(*read));
  EXPECT_STREQ("c:\\x.log", read->logFile);
  EXPECT_EQ(1, read->common);
  EXPECT_EQ("*LIST", PatternText(*read->next));
  EXPECT_EQ(nullptr, read->next->next);
  PrintoutChannel a = {}, b = {};
  a.first = first;
  b.first = read;
  FreeDefinitions(a);
  FreeDefinitions(b);

  // An empty list still has the final zero word.
  EXPECT_EQ(std::string(4, '\0'), EncodeTable(nullptr));
  struct Damaged {
    std::string value;
    int count;
  } damaged[] = {
      {"", 0},
      {std::string("\3\0\0\0\0\0\0\0A\0a\0\0\0", 14), 0},           // another kind
      {std::string("\2\0\0\0\0\0\0\0A\0a", 11), 0},                 // cut in a text
      {std::string("\2\0\0\0\0\0\0\0A\0a\0\0\0\0\0\1\0", 18), 1},  // a cut second record
  };
  // A broken record ends the reading but keeps the ones before it. In the last case the first
  // record takes 13 bytes, padded to 16, and the 2 bytes left cannot hold another header.
  for (const Damaged& d : damaged) {
    ActivePrintout* list = DecodeTable(d.value.data(), (int)d.value.size(), 0);
    int count = 0;
    for (ActivePrintout* p = list; p; p = p->next) ++count;
    EXPECT_EQ(d.count, count) << d.value.size();
    PrintoutChannel c = {};
    c.first = list;
    FreeDefinitions(c);
  }
}

// Gives each test its own folder, one open channel and the common list. Lines go through
// HandleReceivedLine as they would from a host, and the results are read back from the log files.
class PrintoutLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("liveprint");
    own.window = (void*)0x44;
    own.channel = 1;
    common.window = (void*)1;
  }
  // Closes logs a test left open as well as freeing both lists.
  void TearDown() override {
    FreeDefinitions(own);
    FreeDefinitions(common);
  }
  // Puts the definition in front, so the one defined last comes first in the list. The common flag
  // follows from the list given.
  ActivePrintout* Define(PrintoutChannel& list, const char* pattern, const char* file) {
    ActivePrintout* p = NewPrintout(pattern, (folder + "\\" + file).c_str(), &list == &common);
    p->next = list.first;
    list.first = p;
    return p;
  }
  // Lines as "kind|text".
  void Receive(PrintoutChannel& on, std::initializer_list<const char*> lines) {
    // The first character is the kind as a digit, and the text starts after the bar.
    for (const char* line : lines) HandleReceivedLine(on, common, line + 2, line[0] - '0', host);
  }
  std::string Log(const char* file) { return ReadFileBytes(folder + "\\" + file); }

  std::string folder;
  PrintoutChannel own = {}, common = {};
  TFakeHost host;
};

// The exact pattern does not match "ALARM LIST 2", so only the second definition opens its log.
// The header line comes before any match and is kept for that moment; END is copied too and then
// closes the log.
TEST_F(PrintoutLogs, APrintoutFromItsHeaderToEnd) {
  Define(own, "ALARM LIST", "exact.log");
  Define(own, "ALARM*", "begins.log");
  Receive(own, {"3|  EXCH1  HEADER 001", "0|  ALARM LIST 2", "0|  LINE A", "0|  END", "0|AFTER"});
  EXPECT_EQ("", Log("exact.log"));
  // Blanks in front of the lines are kept. After END come the two empty lines of the close, and
  // AFTER is missing because no log is open by then.
  EXPECT_EQ("  EXCH1  HEADER 001\r\n  ALARM LIST 2\r\n  LINE A\r\n  END\r\n\r\n\r\n", Log("begins.log"));
  EXPECT_EQ(0, own.openLogs);
  // Opened again at the next match, appending.
  Receive(own, {"0|ALARM LIST", "0|<"});
  EXPECT_EQ("  EXCH1  HEADER 001\r\nALARM LIST\r\n\r\n\r\n", Log("exact.log"));
  EXPECT_TRUE(host.messages.empty());
}

// The colon counts as a prompt even behind blanks. It closes the log before anything is written,
// so the file ends with ROW and the two empty lines. No header was received, hence none is
// written.
TEST_F(PrintoutLogs, APromptEndsThePrintoutWithoutItself) {
  Define(own, "*LIST", "list.log");
  Receive(own, {"0|ALARM LIST", "0|  ROW", "0|  :", "0|ROW AFTER"});
  EXPECT_EQ("ALARM LIST\r\n  ROW\r\n\r\n\r\n", Log("list.log"));
}

// Headers of 85 and 80 characters are both too long for the 80-byte field with its terminator, so
// the short one stays. The kind 1 line would match "LIST*" but opens nothing.
TEST_F(PrintoutLogs, AHeaderOfEightyCharactersKeepsTheOneBefore) {
  Define(own, "LIST*", "list.log");
  std::string longHeader = "3|" + std::string(85, 'H');
  std::string eighty = "3|" + std::string(80, 'E');
  Receive(own, {"3|SHORT HEADER", longHeader.c_str(), eighty.c_str(), "1|LIST ## marked", "0|LIST", "0|END"});
  EXPECT_EQ("SHORT HEADER\r\nLIST\r\nEND\r\n\r\n\r\n", Log("list.log"));
  // The longest header that fits, 79 characters and the terminator, replaces the short one.
  std::string seventyNine = "3|" + std::string(79, 'S');
  Receive(own, {seventyNine.c_str(), "0|LIST", "0|END"});
  EXPECT_EQ("SHORT HEADER\r\nLIST\r\nEND\r\n\r\n\r\n" + std::string(79, 'S') + "\r\nLIST\r\nEND\r\n\r\n\r\n",
            Log("list.log"));
}

// The log opens with the header of the channel whose line matched. While it is open, lines of the
// other channel go into it too, although that channel has no open log of its own.
TEST_F(PrintoutLogs, CommonLogsTakeTheLinesOfEveryChannelWithTheirHeader) {
  PrintoutChannel other = {};
  other.window = (void*)0x55;
  other.channel = 2;
  Define(common, "ALARM*", "common.log");
  Receive(own, {"3|HEAD ONE", "0|ALARM A"});
  HandleReceivedLine(other, common, "LINE OF TWO", 0, host);
  Receive(own, {"0|END"});
  EXPECT_EQ("HEAD ONE\r\nALARM A\r\nLINE OF TWO\r\nEND\r\n\r\n\r\n", Log("common.log"));
  EXPECT_EQ(0, common.openLogs);
}

// The folder does not exist, so the open fails at both ALARM lines. ROW matches nothing and gives
// no message.
TEST_F(PrintoutLogs, ALogThatCannotBeOpenedIsToldAtEveryMatch) {
  ActivePrintout* p = Define(own, "ALARM*", "missing\\alarm.log");
  Receive(own, {"0|ALARM ONE", "0|ROW", "0|ALARM TWO"});
  std::string text = "Cannot open log file '" + std::string(p->logFile) + "'";
  EXPECT_EQ((std::vector<std::string>{text, text}), host.messages);
  // The message goes to the window of the receiving channel.
  EXPECT_EQ((std::vector<void*>{(void*)0x44, (void*)0x44}), host.windows);
  EXPECT_EQ(0, own.openLogs);
}

TEST_F(PrintoutLogs, LinesAreWrittenInTheOemCodePage) {
  Define(own, "ALARM*", "oem.log");
  Receive(own, {"0|ALARM \xC4", "0|END"});
  // The expected byte is converted by the same call, so the test does not depend on the machine's
  // code page.
  char oem[2] = "\xC4";
  CharToOemBuffA(oem, oem, 1);
  EXPECT_EQ(std::string("ALARM ") + oem + "\r\nEND\r\n\r\n\r\n", Log("oem.log"));
}

// The page's changes at the sheet's end: apply keeps them, cancel undoes
// all three kinds, modifications too.
TEST_F(PrintoutLogs, ApplyKeepsAndCancelUndoesThePagesChanges) {
  for (bool apply : {true, false}) {
    // The second round starts from empty lists with no open logs.
    FreeDefinitions(own);
    FreeDefinitions(common);
    ActivePrintout* kept = Define(own, "KEPT", "kept.log");
    ActivePrintout* gone = Define(own, "GONE", "gone.log");
    ActivePrintout* moved = Define(common, "MOVED", "moved.log");
    // Opens a log on the definition about to be deleted, to check that the count follows it.
    Receive(own, {"0|GONE"});
    ASSERT_EQ(1, own.openLogs);
    // Built as the page's Add does it: flagged common but placed in the private list.
    ActivePrintout* added = NewPrintout("NEW", "new.log", 1);
    added->state = AP_ADDED;
    added->next = own.first;
    own.first = added;
    gone->state = AP_DELETED;
    // Changes pattern and list together; the old values are those NewPrintout kept.
    ParsePattern("MOVED*", *moved);
    moved->common = 0;
    moved->state = AP_MODIFIED;
    FinishPageChanges(own, common, apply);
    std::vector<std::string> privates, commons;
    for (ActivePrintout* p = own.first; p; p = p->next) privates.push_back(PatternText(*p) + ":" + std::to_string(p->state));
    for (ActivePrintout* p = common.first; p; p = p->next) commons.push_back(PatternText(*p) + ":" + std::to_string(p->state));
    if (apply) {
      // The moved definition stands behind KEPT, since the common list is gathered after the
      // private one.
      EXPECT_EQ((std::vector<std::string>{"KEPT:0", "MOVED*:0"}), privates);
      EXPECT_EQ((std::vector<std::string>{"NEW:0"}), commons);
      EXPECT_EQ(0, own.openLogs) << "the deleted one's log is closed";
    } else {
      EXPECT_EQ((std::vector<std::string>{"GONE:0", "KEPT:0"}), privates);
      EXPECT_EQ((std::vector<std::string>{"MOVED:0"}), commons);
      // The deletion was undone, so the log was never closed and still counts.
      EXPECT_EQ(1, own.openLogs);
    }
    (void)kept;
  }
}

// Stars go, letters are lowered and the folder stays. A pattern without any other character leaves
// the path as it was, and a path without a folder gets none.
TEST(ActivePrintoutPage, TheAddDialogsLogNameFollowsThePattern) {
  struct Case {
    const char* log;
    const char* pattern;
    const char* renamed;
  } cases[] = {
      {"C:\\Logs\\x.log", "*Alarm List*", "C:\\Logs\\alarm list.log"},
      {"C:\\Logs\\x.log", "*", "C:\\Logs\\x.log"},
      {"C:\\Logs\\x.log", "", "C:\\Logs\\x.log"},
      {"x.log", "ALARM", "alarm.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.renamed, RenamedLogFile(c.log, c.pattern)) << c.pattern;
}

TEST(ActivePrintoutPage, TheDialogRefusesAPatternOrFileInUse) {
  // Lets a stored path hold a variable and still clash with the same path typed out in other case.
  SetEnvironmentVariableA("LIVEPRINT_TEST_DIR", "C:\\Logs");
  PrintoutChannel own = {}, common = {};
  own.first = NewPrintout("ALARM*", "C:\\Logs\\alarm.log", 0);
  common.first = NewPrintout("*LIST", "%LIVEPRINT_TEST_DIR%\\list.log", 1);
  own.first->next = NewPrintout("GONE", "c:\\logs\\gone.log", 0);
  // Pending deletion frees both the pattern and the file, which the fourth case uses again.
  own.first->next->state = AP_DELETED;
  struct Case {
    const char* pattern;
    const char* log;
    const char* message;
  } cases[] = {
      {"ALARM*", "C:\\Logs\\other.log", "Printout already exists."},
      {"OTHER", "c:\\LOGS\\LIST.LOG", "Log file already used."},
      {"*LIST", "C:\\Logs\\alarm.log", "Printout and log file already used."},
      {"GONE", "c:\\logs\\gone.log", ""},
      {"ALARM", "C:\\Logs\\alarm2.log", ""},
  };
  // In the third case the pattern is taken by the common list and the file by the private one, yet
  // the message names both. "ALARM" is free beside "ALARM*" because the stars are compared too.
  for (const Case& c : cases) EXPECT_EQ(c.message, PrintoutConflict(own, common, c.pattern, c.log)) << c.pattern;
  // The same entry that would clash is accepted while its own definition is being modified.
  own.first->state = AP_MODIFYING;
  EXPECT_EQ("", PrintoutConflict(own, common, "ALARM*", "C:\\Logs\\alarm.log")) << "the one being modified";
  FreeDefinitions(own);
  FreeDefinitions(common);
  // A null value removes the variable, so later tests do not see it.
  SetEnvironmentVariableA("LIVEPRINT_TEST_DIR", nullptr);
}

}  // namespace
