// The traffic setup: its records read back (good, damaged, missing), the
// template files, the settings XML values, the exceptions and breakpoints,
// and what of it reaches a transmission on a channel window.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "apptest.h"
#include "propaccess.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "roadlink.h"
#include "shotcase.h"
#include "traffic.h"
#include "trafficdlgs.h"
#include "xml4.h"
#include "xmlwriter.h"

// The dialog kit's scripted runner; its own test application stays apart
// from the frame bench's.
namespace kit {
#include "pxtest_dlg.h"
}
using kit::ButtonState;
using kit::ItemText;
using kit::TScripted;

namespace {

TTrafficBreakpoint Break(int type, const char* file, int value, const char* text, int autoReset = 0) {
  TTrafficBreakpoint b;
  b.type = type;
  b.file = file;
  b.value = value;
  b.text = text;
  b.autoReset = autoReset;
  return b;
}

std::string ReadAll(const std::string& path) { return ReadFileBytes(path); }

// ------------------------------------------------------------ records

TEST(TrafficRecords, MissingRecordsGiveTheDefaults) {
  // The defaults checked below can only show when no records are found, so this has to stand
  // before the first Load.
  TFreshLists lists;
  TTrafficSetup setup;
  // Start away from what Load should give: a Load that merely left the fields alone would keep the
  // 0 and the breakpoint and fail below.
  setup.PauseError = 0;
  setup.breakpoints.push_back(Break(1, "x", 1, ""));
  setup.Load(nullptr);
  EXPECT_EQ(1, setup.PauseError);
  // The value 2 marks a switch as undecided. ResolveDefaults turns it into 0 or 1 once the target
  // type is known.
  EXPECT_EQ(2, setup.PauseSemiCol);
  EXPECT_EQ(2, setup.AutoConfirm);
  EXPECT_EQ(1, setup.AutoEnterSubMode);
  EXPECT_EQ(0, setup.AutoEndSubMode);
  EXPECT_EQ(2, setup.NoScriptVars);
  EXPECT_TRUE(setup.breakpoints.empty());
  EXPECT_TRUE(setup.exceptions.empty());
}

// A save and a load turn both lists round: Line, Text, Command comes back as Command, Text, Line.
// Reading goes into a second object, so no value can be left over from the one that was saved.
TEST(TrafficRecords, SavedSetupReadsBackWithListsReversed) {
  TFreshLists lists;
  TTrafficSetup setup;
  setup.PauseError = 0;
  setup.PauseSemiCol = 2;
  // Chosen because it does not fit into one byte. The expected 255 shows that the value is clamped
  // on the way; a plain cut to a byte would give 3600 - 14 * 256 = 16.
  setup.WaitReconnect = 3600;
  setup.DisableAll = 1;
  setup.breakpoints = {Break(TTrafficBreakpoint::Line, "a.txt", 4, ""), Break(TTrafficBreakpoint::Text, "", 0, "ALARM", 1),
                       Break(TTrafficBreakpoint::Command, "", 0, "EXA")};
  setup.exceptions = {{"EXA*", "N=1", "12, 34"}, {"EXB", "", ""}};
  // Assigning the list directly cannot raise this flag, and without it Save would leave the
  // breakpoints out.
  setup.breakpointsChanged = 1;
  ASSERT_EQ(1, setup.Save(nullptr));

  TTrafficSetup back;
  back.Load(nullptr);
  EXPECT_EQ(0, back.PauseError);
  EXPECT_EQ(2, back.PauseSemiCol) << "an undecided switch stays undecided";
  EXPECT_EQ(255, back.WaitReconnect) << "the header holds one byte";
  EXPECT_EQ(0, back.DisableAll) << "not part of the header";
  ASSERT_EQ(3u, back.breakpoints.size());
  EXPECT_EQ("EXA", back.breakpoints[0].text);
  EXPECT_EQ("ALARM", back.breakpoints[1].text);
  EXPECT_EQ(1, back.breakpoints[1].autoReset);
  EXPECT_EQ("a.txt", back.breakpoints[2].file);
  EXPECT_EQ(4, back.breakpoints[2].value);
  ASSERT_EQ(2u, back.exceptions.size());
  EXPECT_EQ("EXB", back.exceptions[0].command);
  EXPECT_EQ("12, 34", back.exceptions[1].faults);

  // Breakpoints are written only once they were edited.
  back.breakpoints.clear();
  back.Save(nullptr);
  TTrafficSetup again;
  again.Load(nullptr);
  // Three and not zero: the list was emptied in memory only, with the flag still down, so the
  // stored entries stay as they were.
  EXPECT_EQ(3u, again.breakpoints.size());
}

TEST(TrafficRecords, DamagedRecordsAreSkipped) {
  TFreshLists lists;
  // The cases damage copies of this record. Byte 0 is the type, byte 2 the length of the file name
  // and byte 3 the length of the text. With the text length set to 1 the lengths no longer add up
  // to the record's size, and that is refused just like a length that runs past the end.
  std::string good = PackBreakpoint(Break(TTrafficBreakpoint::Command, "f.txt", 0, "EXB"));
  struct Case {
    const char* name;
    std::string record;
  } cases[] = {
      {"file length past the end", [&] { std::string r = good; r[2] = (char)200; return r; }()},
      {"text length past the end", [&] { std::string r = good; r[3] = (char)90; return r; }()},
      {"lengths short of the record", [&] { std::string r = good; r[3] = 1; return r; }()},
      {"unknown type", [&] { std::string r = good; r[0] = 9; return r; }()},
      {"too short", good.substr(0, 9)},
  };
  unsigned index = 0;
  for (const Case& c : cases) {
    // Saving takes raw bytes and does not check them, so the damaged entries really are stored, at
    // indexes 0 to 4. The good one goes to index 5: Load has to pass over all five to reach it.
    ASSERT_TRUE(SaveBreakpointEntry(nullptr, index++, c.record.data(), (unsigned)c.record.size())) << c.name;
    TTrafficBreakpoint b;
    EXPECT_FALSE(UnpackBreakpoint((const unsigned char*)c.record.data(), (unsigned)c.record.size(), b)) << c.name;
  }
  SaveBreakpointEntry(nullptr, index++, good.data(), (unsigned)good.size());
  // The explicit length carries the zero and the P behind it into the string. Built from the
  // literal alone it would end after EXA.
  std::string exception("EXA\0P", 5);  // no end to the parameters
  SaveExceptionEntry(nullptr, 0, exception.data(), (unsigned)exception.size());
  std::string fine = PackException({"EXC", "", "7"});
  SaveExceptionEntry(nullptr, 1, fine.data(), (unsigned)fine.size());
  // A header byte out of range keeps that switch's default.
  TrafficHeader header = {};
  // One bad byte must not cost the rest of the header: PauseError 7 falls back to its default 1,
  // while AutoRetry 0 is taken although its default is 1.
  header.PauseError = 7;
  header.AutoRetry = 0;
  SaveTrafficHeader(&header, nullptr);

  TTrafficSetup setup;
  setup.Load(nullptr);
  ASSERT_EQ(1u, setup.breakpoints.size());
  EXPECT_EQ("EXB", setup.breakpoints[0].text);
  EXPECT_EQ("f.txt", setup.breakpoints[0].file);
  ASSERT_EQ(1u, setup.exceptions.size());
  EXPECT_EQ("EXC", setup.exceptions[0].command);
  EXPECT_EQ(1, setup.PauseError);
  EXPECT_EQ(0, setup.AutoRetry);
}

// With type3 set, an undecided semicolon switch becomes 0, confirm 0 and the variables switch 1.
// Without it, confirm becomes 1 and variables 0, and the semicolon switch becomes 1 unless type12
// is set. A semicolon switch already at 1 keeps its value with type3 but still drops to 0 with
// type12, as the fourth row shows.
TEST(TrafficRecords, DefaultsResolveByTargetType) {
  struct Case {
    int semicolon, type3, type12;
    int wantSemicolon, wantConfirm, wantVars;
  } cases[] = {
      {2, 0, 0, 1, 1, 0}, {2, 1, 0, 0, 0, 1}, {2, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    TTrafficSetup s;
    s.PauseSemiCol = c.semicolon;
    // The result says whether anything changed. It is 1 even in the rows that start with a decided
    // semicolon switch, because AutoConfirm and NoScriptVars of a new setup are still at 2. The
    // second call below finds nothing to do and gives 0.
    EXPECT_EQ(1, s.ResolveDefaults(c.type3, c.type12));
    EXPECT_EQ(c.wantSemicolon, s.PauseSemiCol) << c.semicolon << c.type3 << c.type12;
    EXPECT_EQ(c.wantConfirm, s.AutoConfirm) << c.semicolon << c.type3 << c.type12;
    EXPECT_EQ(c.wantVars, s.NoScriptVars) << c.semicolon << c.type3 << c.type12;
    EXPECT_EQ(0, s.ResolveDefaults(c.type3, c.type12)) << "nothing left to resolve";
  }
}

// ------------------------------------------------------------ templates

class TrafficTemplate : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so this initializer runs anew for each
  // of them.
  std::string folder = NewTestFolder("trftpl");
  // The text goes out as given, so callers write the \r\n line ends themselves. Returns the full
  // path, ready for LoadTemplate.
  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    WriteBytes(path, text);
    return path;
  }
};

// A value is taken only from its own section and within its range: 3600 is still accepted, 3601
// and -1 are not, and PauseError under [Flow] is passed over. PauseSemiCol=2 counts as out of
// range here, so a template cannot set a switch back to undecided.
TEST_F(TrafficTemplate, ValuesAboveTheirMaximumLeaveTheOption) {
  struct Case {
    const char* line;
    // A pointer to member lets one loop check a different option in each row.
    int TTrafficSetup::*field;
    int want;
    // What LoadTemplate returns: the number of entries it took, so 0 when the only line was
    // refused.
    int read;
  } cases[] = {
      {"[Pause]\r\nPauseError=5", &TTrafficSetup::PauseError, 1, 0},
      {"[Pause]\r\nPauseError=0", &TTrafficSetup::PauseError, 0, 1},
      {"[Ordered]\r\nWaitReconnect=3600", &TTrafficSetup::WaitReconnect, 3600, 1},
      {"[Ordered]\r\nWaitReconnect=3601", &TTrafficSetup::WaitReconnect, 7, 0},
      {"[Ordered]\r\nWaitReconnect=-1", &TTrafficSetup::WaitReconnect, 7, 0},
      {"[Pause]\r\nPauseSemiCol=2", &TTrafficSetup::PauseSemiCol, 2, 0},
      {"[Pause]\r\nPauseSemiCol=0", &TTrafficSetup::PauseSemiCol, 0, 1},
      {"[Flow]\r\nPauseError=0", &TTrafficSetup::PauseError, 1, 0},
      {"[BreakPoints]\r\nDisableAll=1", &TTrafficSetup::DisableAll, 1, 1},
  };
  for (const Case& c : cases) {
    TTrafficSetup s;
    // A value that no row writes, so a refused line shows as the untouched 7.
    s.WaitReconnect = 7;
    s.PauseSemiCol = 2;
    std::string path = Write("case.tpl", std::string(c.line) + "\r\n");
    EXPECT_EQ(c.read, s.LoadTemplate(path.c_str())) << c.line;
    EXPECT_EQ(c.want, s.*c.field) << c.line;
  }
  TTrafficSetup s;
  // A file that is not there gives -1, which callers can tell from the 0 of a file with nothing
  // usable in it.
  EXPECT_EQ(-1, s.LoadTemplate((folder + "\\missing.tpl").c_str()));
}

// Takes a setup through SaveTemplate and LoadTemplate. Only the selected options go into the file,
// and the loading setup keeps its own value for the others.
TEST_F(TrafficTemplate, SavedSelectionLoadsBackAndReplacesExceptions) {
  TTrafficSetup s;
  s.PauseError = 0;
  s.WaitReconnect = 3600;
  // Changed but not selected below: it must not appear in the file, and the setup that loads the
  // file keeps its 1.
  s.BeepReady = 0;
  s.exceptions = {{"EXA*", "N=1,M=2", "12, 34"}, {"EXB", "", ""}};
  // One flag for each option, zero meaning that it is left out. The index is the option's fixed
  // position, so reordering the options would make these three lines select something else.
  int selection[TTrafficSetup::TemplateOptions] = {};
  selection[0] = 1;   // pause at exchange errors
  selection[1] = 1;   // exceptions
  selection[11] = 1;  // reconnect delay
  std::string path = folder + "\\saved.tpl";
  ASSERT_EQ(1, s.SaveTemplate(path.c_str(), selection));
  std::string text = ReadAll(path);
  // Finding the text at position 0 means that the file begins with it. The [Flow] heading is
  // written although none of the selected options belongs to it.
  EXPECT_EQ(0u, text.find(";Template file generated by Tellarc 7.2.0\r\n[Pause]\r\nPauseError=0\r\n\r\n[Flow]\r\n"));
  EXPECT_NE(std::string::npos, text.find("[Ordered]\r\nWaitReconnect=3600\r\n"));
  EXPECT_EQ(std::string::npos, text.find("BeepReady")) << "not selected";
  EXPECT_NE(std::string::npos,
            text.find("[Exceptions]\r\nException1=\"EXA*\",\"N=1,M=2\",\"12, 34\"\r\nException2=\"EXB\",\"\",\"\"\r\n"));

  TTrafficSetup back;
  // This entry has to disappear: a template with exceptions replaces the list instead of adding to
  // it, which is why the size below is 2 and not 3.
  back.exceptions = {{"OLD", "", ""}};
  // Four entries taken: PauseError, WaitReconnect and the two exceptions, each counted by itself.
  EXPECT_EQ(4, back.LoadTemplate(path.c_str()));
  EXPECT_EQ(0, back.PauseError);
  EXPECT_EQ(3600, back.WaitReconnect);
  EXPECT_EQ(1, back.BeepReady);
  ASSERT_EQ(2u, back.exceptions.size());
  // Each exception read goes first.
  EXPECT_EQ("EXB", back.exceptions[0].command);
  EXPECT_EQ("EXA*", back.exceptions[1].command);
  EXPECT_EQ("N=1,M=2", back.exceptions[1].params);
  EXPECT_EQ("12, 34", back.exceptions[1].faults);

  // A save that cannot be made leaves the old template whole.
  std::string before = ReadAll(path);
  EXPECT_EQ(0, s.SaveTemplate((folder + "\\no\\such\\dir.tpl").c_str(), selection));
  EXPECT_EQ(before, ReadAll(path));
}

// A quote ends each part, and the two characters behind it are skipped whatever they are; normally
// they are the comma and the next opening quote. In EXA"xyP" the command ends at the first quote,
// x and y are skipped, and P becomes the parameters. The opening quote may be missing, and a value
// that ends early leaves the remaining parts empty.
TEST_F(TrafficTemplate, ExceptionValuesSplitWithinTheirEnd) {
  struct Case {
    const char* value;
    const char *command, *params, *faults;
  } cases[] = {
      {"\"EXA\",\"N=1\",\"5\"", "EXA", "N=1", "5"},
      {"EXA\"", "EXA", "", ""},
      {"EXA\"x", "EXA", "", ""},
      {"EXA\"xyP\"", "EXA", "P", ""},
      {"\"", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string path = Write("split.tpl", std::string("[Exceptions]\r\nException1=") + c.value + "\r\n");
    TTrafficSetup s;
    s.LoadTemplate(path.c_str());
    ASSERT_EQ(1u, s.exceptions.size()) << c.value;
    EXPECT_EQ(c.command, s.exceptions[0].command) << c.value;
    EXPECT_EQ(c.params, s.exceptions[0].params) << c.value;
    EXPECT_EQ(c.faults, s.exceptions[0].faults) << c.value;
  }
  // A text longer than an exception holds is cut to its size.
  std::string path = Write("long.tpl", "[Exceptions]\r\nException1=\"" + std::string(600, 'A') + "\",\"\",\"" +
                                           std::string(60, '1') + "\"\r\n");
  TTrafficSetup s;
  s.LoadTemplate(path.c_str());
  ASSERT_EQ(1u, s.exceptions.size());
  // Each part has its own limit: 600 letters are cut to 255 and 60 digits to 39. The cut command
  // does not spill into the parts behind it.
  EXPECT_EQ(255u, s.exceptions[0].command.size());
  EXPECT_EQ(39u, s.exceptions[0].faults.size());
}

// ------------------------------------------------------------ settings XML

std::string WriteXmlOf(TTrafficSetup& s) {
  std::string path = NewTestFolder("trfxml") + "\\traffic.xml";
  TXmlWriter writer;
  // An empty result makes the searches in the calling test fail, so a file that could not be
  // opened does not go unnoticed.
  if (!writer.Open(path.c_str())) return "";
  {
    // The inner block ends this scope object before writer.Close, so the element is closed while
    // the file is still open.
    XmlElementScope section(&writer, "Traffic");
    s.WriteXml(&writer);
  }
  writer.Close();
  return ReadAll(path);
}

// Writing and reading are checked apart: the written text is searched, then a document made by
// hand is read. The element names are not the field names: WaitReconnect is stored as WaitConnect,
// Comments as DoComments and PauseSemiCol as PauseSemicolon.
TEST(TrafficXml, ValuesReadBackGoodDamagedAndMissing) {
  TFreshLists lists;
  TTrafficSetup s;
  s.PauseSemiCol = 0;
  s.WaitReconnect = 3600;
  s.Comments = 0;
  std::string xml = WriteXmlOf(s);
  EXPECT_NE(std::string::npos, xml.find("<WaitConnect type=\"int\">3600</WaitConnect>"));
  EXPECT_NE(std::string::npos, xml.find("<DoComments type=\"int\">0</DoComments>"));
  // The order of the elements is part of the check. If the first name were missing, find would
  // give npos, the largest value, and the comparison would fail too.
  EXPECT_LT(xml.find("PauseStep"), xml.find("AutoConfirm"));
  EXPECT_LT(xml.find("NoScriptVars"), xml.find("AutoEndSubMode"));

  std::string doc = "<Tellarc><Traffic>"
                    "<PauseSemicolon type=\"int\">0</PauseSemicolon>"
                    "<WaitConnect type=\"int\">3600</WaitConnect>"
                    "<DoComments type=\"int\">0</DoComments>"
                    "<AutoRetry type=\"int\">7</AutoRetry>"
                    "<BeepReady type=\"int\">x1</BeepReady>"
                    "<NoScript type=\"int\"></NoScript>"
                    "</Traffic></Tellarc>";
  XML4::Parser parsed;
  std::istringstream input(doc);
  ASSERT_TRUE(parsed.Parse(input));
  XML4::Element* section = parsed.GetRoot()->FindElement("Tellarc.Traffic");
  ASSERT_TRUE(section);
  TTrafficSetup back;
  EXPECT_EQ(0, back.ReadXml(nullptr)) << "no section";
  // Reading starts at the section's first child, not at the section itself. Of the six elements
  // three are taken; 7, x1 and the empty one are refused one by one and do not stop the others.
  EXPECT_EQ(3, back.ReadXml(section->GetFirstChild()));
  EXPECT_EQ(0, back.PauseSemiCol);
  EXPECT_EQ(3600, back.WaitReconnect);
  EXPECT_EQ(0, back.Comments);
  EXPECT_EQ(1, back.AutoRetry) << "out of range: kept";
  EXPECT_EQ(1, back.BeepReady) << "not a number: kept";
  EXPECT_EQ(0, back.NoScript) << "empty: kept";
  // Saved into the common records.
  TTrafficSetup stored;
  // This test makes no Save call of its own; ReadXml is expected to have stored the values it
  // read.
  stored.Load(nullptr);
  EXPECT_EQ(0, stored.Comments);
  EXPECT_EQ(0, stored.PauseSemiCol);
}

// ------------------------------------------------------------ queries

TEST(TrafficExceptions, CommandsMatchByNameParametersAndFaultCode) {
  // A star at the end of the pattern matches a beginning, one at the start matches an ending, and
  // one at both ends matches anywhere in the name. The sent command's name is compared in upper
  // case, but the pattern is taken as written: EXA matches exa, while the pattern exa does not.
  // The listed parameters must all be found, in any order and with the same case. Blanks outside
  // quotes do not count, and text between exclamation marks or after the semicolon is not
  // searched.
  struct Case {
    TTrafficException e;
    const char* command;
    bool matches;
  } cases[] = {
      {{"EXA*", "", ""}, "EXAMPLE:N=1;", true},
      {{"EXA*", "", ""}, "XEXA;", false},
      {{"*AMP*", "", ""}, "EXAMPLE;", true},
      {{"*PLE", "", ""}, "EXAMPLE;", true},
      {{"*PLE", "", ""}, "PLEXPLE;", false},  // its first occurrence is not at the end
      {{"*PLE", "", ""}, "EXPLEA;", false},
      {{"*PL", "", ""}, "PLXPL;", false},  // the first occurrence must end the name
      {{"EXA", "", ""}, "exa:n=1;", true},
      {{"exa", "", ""}, "exa;", false},
      {{"EXA", "N=1", ""}, "EXA:N = 1,M=2;", true},
      {{"EXA", "M=2,N=1", ""}, "EXA:N=1, M=2;", true},
      {{"EXA", "N=1", ""}, "EXA;", false},
      {{"EXA", "N=1", ""}, "EXA:M=2;N=1", false},
      {{"EXA", "N=1", ""}, "EXA:!N=1!M=2;", false},
      {{"EXA", "N=1", ""}, "EXA:\"N =1\";", false},
      {{"EXA", "n=1", ""}, "EXA:N=1;", false},
  };
  for (const Case& c : cases) {
    TTrafficSetup s;
    s.exceptions = {c.e};
    EXPECT_EQ(c.matches, s.FindException(c.command, 0) != nullptr) << c.e.command << " / " << c.command;
  }
  TTrafficSetup s;
  s.exceptions = {{"EXA", "N=1", ""}};
  EXPECT_EQ(nullptr, s.FindException("EXA:/*N=1*/M=2;", 1)) << "target type 3 comments";
  EXPECT_NE(nullptr, s.FindException("EXA:/*N=1*/M=2;", 0));

  TTrafficException codes = {"EXA", "", "12, 34"};
  // Codes are compared as whole numbers: with 12 and 34 listed, neither the digits 1 and 3 nor 123
  // match. An empty list, checked after the table, lets every code through, even 0.
  struct Code {
    int code;
    int matches;
  } table[] = {{12, 1}, {34, 1}, {1, 0}, {3, 0}, {123, 0}, {0, 0}};
  for (const Code& c : table) EXPECT_EQ(c.matches, TTrafficSetup::MatchFaultCode(&codes, c.code)) << c.code;
  TTrafficException any = {"EXA", "", ""};
  EXPECT_EQ(1, TTrafficSetup::MatchFaultCode(&any, 0));
}

// The queries return what they found: the line, or -1 for none; the bookmark, or 0 for none; a
// plain 1 or 0 for the others. Here the list holds one breakpoint of each type, and only the first
// resets itself.
TEST(TrafficBreakpoints, QueriesAndAutoReset) {
  TTrafficSetup s;
  s.breakpoints = {Break(TTrafficBreakpoint::Line, "a.txt", 5, "", 1), Break(TTrafficBreakpoint::Bookmark, "", 3, ""),
                   Break(TTrafficBreakpoint::EndOfFile, "", 0, ""), Break(TTrafficBreakpoint::Command, "A.TXT", 0, "exb"),
                   Break(TTrafficBreakpoint::Text, "", 0, "ALARM")};
  int removed = -1;
  EXPECT_EQ(-1, s.FindLineBreakpoint(nullptr, "a.txt", 4, 0, 1, &removed));
  // The fourth argument is how many lines, ending at the given one, are searched. Three lines back
  // from 7 are 5 to 7 and include the breakpoint at 5; two are only 6 and 7, so the next search
  // fails. Zero asks for the given line alone.
  EXPECT_EQ(5, s.FindLineBreakpoint(nullptr, "a.txt", 7, 3, 1, &removed));
  // The call passed 1 to keep, so the breakpoint was found but not taken out, although it is an
  // auto-reset one.
  EXPECT_EQ(0, removed);
  EXPECT_EQ(-1, s.FindLineBreakpoint(nullptr, "a.txt", 7, 2, 1, &removed));
  EXPECT_EQ(-1, s.FindLineBreakpoint(&s.breakpoints[0], "a.txt", 5, 0, 1, &removed)) << "excluded";
  // Bookmarks come as a bit mask, with bit n for bookmark n. Since bookmarks start at 1, a result
  // of 0 can stand for none.
  EXPECT_EQ(3, s.FindBookmarkBreakpoint(nullptr, 1u << 3, 1));
  EXPECT_EQ(0, s.FindBookmarkBreakpoint(nullptr, 1u << 4, 1));
  // A breakpoint without a file name holds for any file.
  EXPECT_EQ(1, s.HasEndOfFileBreakpoint(nullptr, "any.txt", 1));
  // File and command names match regardless of case, so the stored A.TXT and exb are found.
  // Message text, checked below, must match in case.
  EXPECT_EQ(1, s.HasCommandBreakpoint(nullptr, "a.txt", "EXB", 1));
  EXPECT_EQ(0, s.HasCommandBreakpoint(nullptr, "b.txt", "EXB", 1));
  EXPECT_EQ(1, s.HasTextBreakpoint(nullptr, "*** ALARM 12", 1));
  EXPECT_EQ(0, s.HasTextBreakpoint(nullptr, "*** alarm 12", 1));
  EXPECT_EQ(1, s.HasLineBreakpoint("A.TXT", 5));
  s.DisableAll = 1;
  // DisableAll silences this query. FindLineBreakpoint, called next with the switch still set,
  // goes on finding the breakpoint.
  EXPECT_EQ(0, s.HasLineBreakpoint("a.txt", 5));
  // Without keep the auto-reset one goes.
  EXPECT_EQ(5, s.FindLineBreakpoint(nullptr, "a.txt", 5, 0, 0, &removed));
  EXPECT_EQ(1, removed);
  EXPECT_EQ(4u, s.breakpoints.size());
  // The removal counts as an edit, so the next Save writes the shortened list.
  EXPECT_EQ(1, s.breakpointsChanged);

  // Duplicates by type.
  EXPECT_EQ(1, s.IsDuplicate(nullptr, TTrafficBreakpoint::Text, nullptr, 0, 0, nullptr, "ALARM"));
  // The first argument names the breakpoint being edited, which must not count as its own
  // duplicate. It is an address inside the vector, so it is good only until the list changes.
  EXPECT_EQ(0, s.IsDuplicate(&s.breakpoints.back(), TTrafficBreakpoint::Text, nullptr, 0, 0, nullptr, "ALARM"));
  EXPECT_EQ(0, s.IsDuplicate(nullptr, TTrafficBreakpoint::Command, "", 0, 0, "EXB", nullptr))
      << "a command breakpoint where an end-of-file one is";
  EXPECT_EQ(1, s.IsDuplicate(nullptr, TTrafficBreakpoint::Bookmark, nullptr, 0, 3, nullptr, nullptr));

  // Toggling adds first, removes, and stops at the limit.
  TTrafficSetup t;
  // Adding and removing both return 1. A 0 means that the breakpoint could not be added because
  // the list is full.
  EXPECT_EQ(1, t.ToggleLineBreakpoint("f.txt", 2));
  EXPECT_EQ(1u, t.breakpoints.size());
  EXPECT_EQ(1, t.ToggleLineBreakpoint("F.TXT", 2));
  EXPECT_TRUE(t.breakpoints.empty());
  for (int i = 0; i < TTrafficSetup::MaxBreakpoints; ++i) ASSERT_EQ(1, t.ToggleLineBreakpoint("f.txt", i));
  EXPECT_EQ(0, t.ToggleLineBreakpoint("f.txt", 1000));
  EXPECT_EQ(99, t.breakpoints[0].value);
}

// ------------------------------------------------------------ on a channel

class TrafficChannel : public TEmulatorChannelTest {
 protected:
  // The emulator is started once for all tests of this fixture, while the window bench is made
  // anew for each. EXA, EXB and EXC are executed; FLT is refused with fault code 12, the code that
  // the exception test lists or leaves out.
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB", "EXC"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
    Emulator->AddRawCommand("FLT", "\r\nNOT ACCEPTED\r\nFAULT CODE 12\r\n");
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("trfchn", "traffic", "trf"); }
  void TearDown() override { StopBench(); }

  // Hides the base class's Connect and notes which client belongs to this link. Commands needs
  // that number, so Connect has to come first.
  void Connect() {
    TEmulatorChannelTest::Connect(link);
    client = LastClient();
  }
  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    WriteBytes(path, text);
    return path;
  }
  // Event 6 carries the text of a pause. Events pile up until ClearTransmitDlgEvents, so a test
  // that transmits twice has to clear them in between.
  std::vector<std::string> Pauses() {
    std::vector<std::string> out;
    for (const auto& e : win->Engine().transmit.Dialog().TransmitDlgEvents())
      if (e.event == 6) out.push_back(e.message);
    return out;
  }
  std::vector<std::string> Commands() { return TEmulatorChannelTest::Commands(client); }

  // A member rather than a local of Connect, so that the link outlives the test body and TearDown.
  TSocketLink link;
  int client = 0;
};

TEST_F(TrafficChannel, ChannelTakesTheCommonOrItsOwnSetup) {
  ASSERT_TRUE(win->ChannelTraffic().GetTrafficSetup());
  EXPECT_TRUE(win->ChannelTraffic().UsesCommonTraffic());
  EXPECT_EQ(CommonTrafficSetup(), frame->GetCurrentTrafficSetup());
  // To a private copy and back: the common setup takes the values over.
  TTrafficSetup given;
  given.PauseError = 0;
  given.breakpoints.push_back(Break(TTrafficBreakpoint::Line, "x.txt", 1, ""));
  win->ChannelTraffic().SetTrafficSetup(0, &given);
  EXPECT_FALSE(win->ChannelTraffic().UsesCommonTraffic());
  // The channel keeps a setup of its own and does not hold on to the caller's object.
  EXPECT_NE(&given, win->ChannelTraffic().GetTrafficSetup());
  EXPECT_EQ(1, win->ChannelTraffic().GetBreakpointCount());
  EXPECT_EQ(0, win->Traffic().pauseError);
  // The values have to arrive in three places: the channel's setup, the window's traffic switches
  // and the breakpoint list of the transmission.
  EXPECT_EQ(1u, win->Engine().transmit.BreakWatch().Breakpoints().list.size());
  // With 1 the channel goes back to the common setup, which takes over the given values. The
  // breakpoints are moved, not copied: given held one before the call and is empty after it.
  win->ChannelTraffic().SetTrafficSetup(1, &given);
  EXPECT_TRUE(win->ChannelTraffic().UsesCommonTraffic());
  EXPECT_EQ(0, CommonTrafficSetup()->PauseError);
  EXPECT_EQ(1u, CommonTrafficSetup()->breakpoints.size());
  EXPECT_TRUE(given.breakpoints.empty());
  // The common setup outlives this test, so what was put into it has to be cleared, or the next
  // tests would start with it.
  CommonTrafficSetup()->SetDefaults();
  CommonTrafficSetup()->Clear();
}

// A fault goes by without a pause only if command, parameters and code all fit one exception. The
// last three rows each miss on one point: code 12 is not 1 or 34, the file sends N=2 and not N=1,
// and the command is FLT and not EXA.
TEST_F(TrafficChannel, AnExceptedFaultCodeDoesNotPause) {
  Connect();
  struct Case {
    TTrafficException e;
    bool pauses;
  } cases[] = {
      {{"FLT", "", "12, 34"}, false},
      {{"FL*", "", ""}, false},
      {{"FLT", "", "1, 34"}, true},
      {{"FLT", "N=1", "12"}, true},
      {{"EXA", "", "12"}, true},
  };
  // EXB is the witness: it reaches the emulator only if the transmission went on after the fault.
  std::string path = Write("flt.txt", "FLT:N=2;\r\nEXB;\r\n");
  for (const Case& c : cases) {
    win->Engine().transmit.Dialog().ClearTransmitDlgEvents();
    TTrafficSetup* setup = win->ChannelTraffic().GetTrafficSetup();
    setup->exceptions = {c.e};
    setup->PauseError = 1;
    // The setup was edited in place, so its values have to be handed on before the transmission
    // starts.
    win->ChannelTraffic().ApplyTrafficToRoad();
    size_t before = Commands().size();
    ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1)) << c.e.command;
    // Waits for a pause or for the end, whichever comes. Waiting for a pause alone would fail in
    // the rows where none is expected.
    ASSERT_TRUE(ReadUntil([&] {
      return win->promptState == 2 && (!Pauses().empty() || win->TransmissionState() == 0);
    })) << c.e.command;
    EXPECT_EQ(c.pauses, !Pauses().empty()) << c.e.command << " " << c.e.faults;
    // Control 10 ends a paused transmission: EXB is not sent, and the count below rises by one
    // instead of two.
    if (win->TransmissionState()) win->TransmitControl().OnTransmitControl(10);
    ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));
    EXPECT_EQ(c.pauses ? before + 1 : before + 2, Commands().size()) << c.e.command;
  }
  // The edits went into the common setup, because that is what a new channel uses.
  CommonTrafficSetup()->SetDefaults();
  CommonTrafficSetup()->Clear();
}

TEST_F(TrafficChannel, BreakpointsAndTemplatesReachTheTransmission) {
  Connect();
  std::string path = Write("bp.txt", "EXA;\r\nEXB;\r\nEXC;\r\n");
  TTrafficSetup* setup = win->ChannelTraffic().GetTrafficSetup();
  setup->breakpoints = {Break(TTrafficBreakpoint::Line, path.c_str(), 1, "", 1)};
  win->ChannelTraffic().ApplyTrafficToRoad();
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return !Pauses().empty(); }));
  EXPECT_EQ(std::vector<std::string>({"Paused (breakpoint at line 2)"}), Pauses());
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), Commands());
  // Auto reset: the setup drops it as well.
  EXPECT_TRUE(setup->breakpoints.empty());
  EXPECT_EQ(1, setup->breakpointsChanged);
  win->TransmitControl().OnTransmitControl(10);
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));

  // A template turns on single step for this channel's setup.
  std::string tpl = Write("step.tpl", "[Pause]\r\nPauseStep=1\r\n");
  EXPECT_EQ(1, win->ChannelTraffic().LoadTemplate(tpl.c_str()));
  // A missing template gives 0 here, not the -1 of TTrafficSetup::LoadTemplate.
  EXPECT_EQ(0, win->ChannelTraffic().LoadTemplate((folder + "\\none.tpl").c_str()));
  // Loading through the channel also passes the values on; no ApplyTrafficToRoad is needed after
  // it, unlike after an edit in place.
  EXPECT_EQ(1, win->Engine().transmit.BreakWatch().Breakpoints().singleStep);
  win->Engine().transmit.Dialog().ClearTransmitDlgEvents();
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  // No waiting here: single step pauses before the first command, so the pause is already noted
  // when TransmitFile returns.
  EXPECT_EQ(std::vector<std::string>({"Paused (single step)"}), Pauses());
  win->TransmitControl().OnTransmitControl(10);
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));
  CommonTrafficSetup()->SetDefaults();
  CommonTrafficSetup()->Clear();
}

TEST_F(TrafficChannel, TheFrameRunsTheSheetAndSavesTheCommonSetup) {
  // Without the old header, finding one after the sheet closes proves that this run saved it.
  TPropPlace::Desktop().Delete(GUID_QV_TRAFFIC_HEADER, 0);
  ASSERT_EQ(0, HasTrafficHeader(nullptr));
  // Answers No to a box with this caption. Nothing checks that it was used, so the test passes
  // whether or not the box appears. Both answerers must stand before RunTrafficSetup.
  DialogAnswerer beep({}, IDNO, "System beep");
  DialogAnswerer answers({{IDOK}}, IDCANCEL, "Tellarc - Traffic setup (common)");
  EXPECT_EQ(1, frame->RunTrafficSetup());
  EXPECT_EQ(1u, answers.Used());
  EXPECT_NE(0, HasTrafficHeader(nullptr)) << "saved into the common records";
  EXPECT_TRUE(win->ChannelTraffic().UsesCommonTraffic());
}

}  // namespace

// ------------------------------------------------------------ the sheet

namespace {

class TrafficSheet : public kit::AppTest {};

// Then queues a step that runs while Run has the dialog open. Each step has to end the dialog
// itself. It posts that last message instead of sending it, so that the step is through before the
// dialog closes.
typedef TScripted<TTrfc2Dlg> TSheet;
const char kBreakpointBox[] = "Tellarc - Breakpoint";

// BM_SETCHECK changes the mark without telling the parent, so the click is reported by hand. An
// undecided button becomes checked.
void Click(HWND dlg, int id) {
  HWND button = GetDlgItem(dlg, id);
  SendMessageA(button, BM_SETCHECK, SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

// The value carries two things: its size is the channel number, and its sign tells whether the
// channel has its own setup (3) or uses the common one (-3). Zero is no channel, so there is
// nothing to switch. Lock 1 blocks OK for the channel's own setup; lock 2, another channel's,
// blocks it only for the common one.
TEST_F(TrafficSheet, TitleCommonSwitchAndOkFollowTheChannelAndItsLocks) {
  const char* common = "Tellarc - Traffic setup (common)";
  struct Case {
    int value, locks;
    const char* title;
    int checked, switchable, ok;
  } cases[] = {
      {0, 0, common, 1, 0, 1},
      {3, 0, "Tellarc - Traffic setup #3", 0, 1, 1},
      {-3, 0, common, 1, 1, 1},
      {3, 1, "Tellarc - Traffic setup #3", 0, 1, 0},
      {-3, 2, common, 1, 1, 0},
      {3, 2, "Tellarc - Traffic setup #3", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " locks " + std::to_string(c.locks));
    TTrafficSetup copy;
    TSheet sheet(nullptr, &copy, c.value, c.locks);
    sheet.Then([&] {
      HWND w = sheet.Handle();
      EXPECT_EQ(c.title, WindowText(w));
      EXPECT_EQ(c.checked, ButtonState(GetDlgItem(w, IDC_TRF_COMMON)));
      EXPECT_EQ(c.switchable, IsWindowEnabled(GetDlgItem(w, IDC_TRF_COMMON)) ? 1 : 0);
      EXPECT_EQ(c.ok, IsWindowEnabled(GetDlgItem(w, IDOK)) ? 1 : 0);
      PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, sheet.Run());
  }
  // The switch: to the common setup and back, the title and OK with it.
  TTrafficSetup copy;
  TSheet sheet(nullptr, &copy, 4, 2);
  sheet.Then([&] {
    HWND w = sheet.Handle();
    Click(w, IDC_TRF_COMMON);
    EXPECT_EQ(common, WindowText(w));
    // Switching turns the sign and keeps the number, so the way back to channel 4 is not lost.
    EXPECT_EQ(-4, sheet.Value());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDOK))) << "another channel is locked";
    Click(w, IDC_TRF_COMMON);
    EXPECT_EQ("Tellarc - Traffic setup #4", WindowText(w));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDOK)));
    PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
  });
  sheet.Run();
}

TEST_F(TrafficSheet, OkTakesThePagesAndARefusedDelayKeepsTheSheet) {
  TTrafficSetup copy;
  copy.exceptions = {{"EXA", "", ""}, {"EXB", "", ""}};
  DialogAnswerer answers({}, IDOK, "Tellarc - Traffic setup");
  TSheet sheet(nullptr, &copy, 0, 0);
  sheet.Then([&] {
    HWND pause = sheet.PausePage()->Handle();
    EXPECT_EQ("2 exceptions.", ItemText(pause, IDC_TRF_EXCEPT_COUNT));
    // The icon's own state: the page itself may be hidden behind another.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(pause, IDC_TRF_EXCEPT_ICON), GWL_STYLE) & WS_VISIBLE)
        << "the exceptions' icon shows with exceptions";
    EXPECT_EQ(BST_INDETERMINATE, ButtonState(GetDlgItem(pause, IDC_TRF_PAUSE_SEMICOLON)));
    CheckDlgButton(pause, IDC_TRF_PAUSE_ERROR, BST_UNCHECKED);
    HWND flow = sheet.Page(2)->Handle();
    SetDlgItemTextA(flow, IDC_TRF_WAIT_RECONNECT, "3601");
    // Sent and not posted: the refusal and its message box are over when the next line looks at
    // the sheet.
    SendMessageA(sheet.Handle(), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(sheet.Handle())) << "the sheet stays";
    EXPECT_EQ(std::vector<std::string>({"The reconnect delay must be between 0 and 3600 seconds."}), answers.Texts());
    SetDlgItemTextA(flow, IDC_TRF_WAIT_RECONNECT, "3600");
    PostMessageA(sheet.Handle(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(IDOK, sheet.Run());
  EXPECT_EQ(0, copy.PauseError);
  EXPECT_EQ(2, copy.PauseSemiCol) << "undecided stays undecided";
  EXPECT_EQ(3600, copy.WaitReconnect);
}

TEST_F(TrafficSheet, ADuplicateBreakpointIsRefused) {
  TTrafficSetup copy;
  copy.breakpoints = {Break(TTrafficBreakpoint::Text, "", 0, "ALARM"),
                      Break(TTrafficBreakpoint::EndOfFile, "c.txt", 0, "")};
  DialogAnswerer answers({}, IDOK, kBreakpointBox);
  TSheet sheet(nullptr, &copy, 0, 0);
  sheet.Then([&] {
    TTrfBreakDlg* page = sheet.BreakPage();
    // The null stands for a new breakpoint. The refusal leaves the list at two and the edited mark
    // down, so it does not cause a save.
    EXPECT_EQ(0, page->StoreBreakpoint(Break(TTrafficBreakpoint::Text, "", 0, "ALARM"), nullptr));
    EXPECT_EQ(2, page->List()->GetItemCount());
    EXPECT_FALSE(sheet.BreakpointsEdited());
    EXPECT_EQ(1, page->StoreBreakpoint(Break(TTrafficBreakpoint::Command, "c.txt", 0, "EXB"), nullptr));
    EXPECT_EQ(3, page->List()->GetItemCount());
    // Editing a breakpoint into itself is no duplicate.
    TTrafficBreakpoint* alarm = &copy.breakpoints[1];
    // EXB went to the front, which moved ALARM to index 1. The pointer is taken after that
    // insertion, because growing a vector can move its elements.
    EXPECT_EQ(1, page->StoreBreakpoint(Break(TTrafficBreakpoint::Text, "", 0, "ALARM", 1), alarm));
    EXPECT_EQ(1, copy.breakpoints[1].autoReset);
    PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  sheet.Run();
  EXPECT_EQ(std::vector<std::string>({"Same breakpoint already exists"}), answers.Texts());
  EXPECT_TRUE(sheet.BreakpointsEdited());
  // The sheet was left with Cancel and the changes are still here: the breakpoint page works
  // directly on the setup it was given, so callers pass a copy.
  ASSERT_EQ(3u, copy.breakpoints.size());
  EXPECT_EQ("EXB", copy.breakpoints[0].text) << "a new one goes first";
}

TEST_F(TrafficSheet, BreakpointsSortByData) {
  TTrafficSetup copy;
  copy.breakpoints = {Break(TTrafficBreakpoint::Text, "", 0, "X"), Break(TTrafficBreakpoint::Bookmark, "", 5, ""),
                      Break(TTrafficBreakpoint::Text, "", 0, "A"), Break(TTrafficBreakpoint::Line, "d\\b.txt", 2, ""),
                      Break(TTrafficBreakpoint::Line, "d\\a.txt", 11, "")};
  TSheet sheet(nullptr, &copy, 0, 0);
  std::vector<std::string> ascending, descending, files;
  sheet.Then([&] {
    TTrfBreakDlg* page = sheet.BreakPage();
    TBPListView* list = page->List();
    auto column = [&](int c) {
      std::vector<std::string> texts;
      for (int row = 0; row < list->GetItemCount(); ++row) texts.push_back(list->Text(row, c));
      return texts;
    };
    // Imitates what the list reports when a column header is clicked. A second click on the same
    // column turns the order round.
    auto clickColumn = [&](int c) {
      NMLISTVIEW click = {};
      click.hdr.hwndFrom = list->Handle();
      click.hdr.idFrom = IDC_TRF_BP_LIST;
      click.hdr.code = LVN_COLUMNCLICK;
      click.iSubItem = c;
      SendMessageA(page->Handle(), WM_NOTIFY, IDC_TRF_BP_LIST, (LPARAM)&click);
    };
    clickColumn(1);
    ascending = column(1);
    clickColumn(1);
    descending = column(1);
    clickColumn(2);
    files = column(2);
    PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  sheet.Run();
  // Numbers come before texts and are compared as numbers: sorted as text, 12 would stand before
  // 3. Lines are shown one higher than stored, so 2 and 11 appear as 3 and 12, while bookmark 5
  // stays 5.
  EXPECT_EQ(std::vector<std::string>({"3", "5", "12", "A", "X"}), ascending);
  EXPECT_EQ(std::vector<std::string>({"X", "A", "12", "5", "3"}), descending);
  // The column shows and sorts the names without their folder. Breakpoints without a file come
  // first.
  EXPECT_EQ(std::vector<std::string>({"", "", "", "a.txt", "b.txt"}), files);
}

TEST_F(TrafficSheet, BreakpointValuesOutOfRangeGetTheirMessage) {
  struct Case {
    int type, field;
    const char* bad;
    const char* message;
    // First the number typed, then the one stored. Lines are stored one lower, so 5 gives 4 and
    // 10000000 gives 9999999; bookmarks are stored as typed.
    int good, value;
  } cases[] = {
      {TTrafficBreakpoint::Line, IDC_BP_LINE, "0", "The line number must be between 1 and 10000000.", 5, 4},
      {TTrafficBreakpoint::Line, IDC_BP_LINE, "10000001", "The line number must be between 1 and 10000000.",
       10000000, 9999999},
      {TTrafficBreakpoint::Bookmark, IDC_BP_BOOKMARK, "10", "The bookmark number must be between 1 and 9.", 9, 9},
      {TTrafficBreakpoint::Bookmark, IDC_BP_BOOKMARK, "0", "The bookmark number must be between 1 and 9.", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    DialogAnswerer answers({}, IDOK, kBreakpointBox);
    TTrafficBreakpoint b;
    TScripted<TBreakPointDlg> dlg(nullptr, &b, 0, "c.txt");
    dlg.Then([&] {
      HWND w = dlg.Handle();
      EXPECT_EQ("Tellarc - Add breakpoint", WindowText(w));
      // The radio buttons' ids follow the order of the types, starting from type 1, hence the - 1.
      // Checking a button this way sends no click, so the next line sends it, and that brings up
      // the type's page.
      CheckRadioButton(w, IDC_BP_LINE_TYPE, IDC_BP_LINE_TYPE + 4, IDC_BP_LINE_TYPE + c.type - 1);
      SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_BP_LINE_TYPE + c.type - 1, BN_CLICKED), 0);
      ASSERT_TRUE(dlg.Page());
      SetDlgItemTextA(dlg.Page(), c.field, c.bad);
      SendMessageA(w, WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(IsWindow(w)) << "the dialog stays";
      EXPECT_EQ(std::vector<std::string>({c.message}), answers.Texts());
      SetDlgItemTextA(dlg.Page(), c.field, std::to_string(c.good).c_str());
      PostMessageA(w, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(IDOK, dlg.Run());
    EXPECT_EQ(c.type, b.type);
    EXPECT_EQ(c.value, b.value);
    // The file offered by the dialog is stored for a line breakpoint; a bookmark leaves it empty.
    EXPECT_EQ(c.type == TTrafficBreakpoint::Line ? "c.txt" : "", b.file);
  }
  // A page without what it needs leaves OK off; the file goes with the type.
  TTrafficBreakpoint b;
  TScripted<TBreakPointDlg> dlg(nullptr, &b, 0, "");
  dlg.Then([&] {
    HWND w = dlg.Handle();
    CheckRadioButton(w, IDC_BP_LINE_TYPE, IDC_BP_LINE_TYPE + 4, IDC_BP_LINE_TYPE + 2);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_BP_LINE_TYPE + 2, BN_CLICKED), 0);
    // The text page opens empty, so OK stays off until the edit field reports its new content.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDOK)));
    SetDlgItemTextA(dlg.Page(), IDC_BP_TEXT, "ALARM");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDOK)));
    PostMessageA(w, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(IDOK, dlg.Run());
  EXPECT_EQ(TTrafficBreakpoint::Text, b.type);
  EXPECT_EQ("ALARM", b.text);
}

// The pages and the breakpoint type pages lie where they are seen: in the
// sheet, and over a hidden placeholder that would paint over them.
TEST_F(TrafficSheet, EveryPageLiesInItsDialogUncovered) {
  TTrafficSetup copy;
  copy.breakpoints = {Break(TTrafficBreakpoint::Text, "", 0, "ALARM")};
  TSheet sheet(nullptr, &copy, 0, 0);
  sheet.Then([&] {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sheet.Handle(), GetParent(sheet.Page(i)->Handle())) << "page " << i;
    PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  sheet.Run();
  TTrafficBreakpoint b;
  TScripted<TBreakPointDlg> dlg(nullptr, &b, 0, "c.txt");
  dlg.Then([&] {
    HWND w = dlg.Handle();
    // Relies on the types from Line to EndOfFile being consecutive numbers.
    for (int type = TTrafficBreakpoint::Line; type <= TTrafficBreakpoint::EndOfFile; ++type) {
      dlg.SelectType(type);
      EXPECT_TRUE(dlg.Page()) << type;
      if (!dlg.Page()) continue;
      EXPECT_EQ(w, GetParent(dlg.Page())) << type;
      // Looks at the style bit, since IsWindowVisible would also depend on whether the parent
      // windows are shown.
      EXPECT_TRUE(GetWindowLongA(dlg.Page(), GWL_STYLE) & WS_VISIBLE) << type;
      EXPECT_FALSE(GetWindowLongA(GetDlgItem(w, IDC_BP_PAGE_AREA), GWL_STYLE) & WS_VISIBLE) << type;
    }
    PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
  });
  dlg.Run();
}

// Answers, from another thread, the dialogs of one caption in turn: the
// first, a file dialog, gets the name and OK once the program's help
// context was taken; each later one gets OK, its texts kept.
class TFileDialogScript {
 public:
  TFileDialogScript(const char* caption, const char* name) : caption(caption), name(name) {
    // Members with initializers are set before this body runs, so the thread finds stop, help and
    // the names ready.
    thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
  }
  ~TFileDialogScript() { Join(); }
  // Waits for the thread; its findings are complete then.
  void Join() {
    if (!thread) return;
    // The thread looks at this flag between its rounds, so the wait lasts at most until the
    // current round and its sleep are over. Clearing the handle afterwards lets the destructor
    // call Join again without harm.
    stop = 1;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
  }
  // The help context in force while the first dialog was open, or -1 without an application
  // object. Read it only after Join.
  int help = 0;
  std::vector<std::string> laterTexts;

 private:
  static BOOL CALLBACK Statics(HWND child, LPARAM out) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (!lstrcmpiA(cls, "Static")) *(std::string*)out += StoredWindowText(child);
    // TRUE keeps the enumeration going, so the texts of all static controls are joined.
    return TRUE;
  }
  static DWORD WINAPI Main(void* arg) {
    TFileDialogScript* self = (TFileDialogScript*)arg;
    std::vector<HWND> answered;
    while (!self->stop) {
      HWND shown = FindWindowA("#32770", self->caption);
      // A dialog can stay on screen for a while after its OK was posted. Remembering the handles
      // keeps it from being answered twice and counted as a later one.
      bool known = std::find(answered.begin(), answered.end(), shown) != answered.end();
      if (shown && IsWindowVisible(shown) && !known) {
        answered.push_back(shown);
        if (answered.size() == 1) {
          self->help = TApp::GetApp() ? TApp::GetApp()->GetHelpId() : -1;
          SetWindowTextA(NameBox(shown), self->name);
        } else {
          std::string text;
          EnumChildWindows(shown, Statics, (LPARAM)&text);
          self->laterTexts.push_back(text);
        }
        // Posted, so this thread does not wait for a dialog that belongs to the other one.
        PostMessageA(shown, WM_COMMAND, IDOK, 0);
      }
      Sleep(20);
    }
    return 0;
  }
  const char* caption;
  const char* name;
  volatile int stop = 0;
  HANDLE thread;
};

// The template page's file dialogs carry their help contexts and start in
// the channel files' folder: a bare name is saved there, with ".tpl"; a
// template that is not there is told by the load.
TEST_F(TrafficSheet, TheTemplateFileDialogsStartInTheChannelFolderWithTheirHelp) {
  char directory[MAX_PATH] = "";
  ASSERT_TRUE(QueryChannelDirectory(directory, sizeof directory) && directory[0]);
  // The result is not checked, because the folder may already be there.
  CreateDirectoryA(directory, nullptr);
  const std::string saved = std::string(directory) + "\\bare.tpl";
  // A file left by an earlier run would make the check for the saved one pass without a save.
  DeleteFileA(saved.c_str());
  const struct {
    int button;
    const char* caption;
    const char* name;
    int help;
  } rows[] = {{IDC_TRF_TPL_SAVE, "Save template", "bare", TTrfFileDlg::TemplateSaveHelp},
              {IDC_TRF_TPL_LOAD, "Load template", "missing.tpl", TTrfFileDlg::TemplateLoadHelp}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.caption);
    TTrafficSetup copy;
    TFileDialogScript script(row.caption, row.name);
    TSheet sheet(nullptr, &copy, 0, 0);
    sheet.Then([&] {
      HWND page = sheet.Page(4)->Handle();
      // Returns only after the file dialog, and any message that follows it, was closed by the
      // script's thread. The Cancel below therefore reaches an idle sheet.
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(row.button, BN_CLICKED), (LPARAM)GetDlgItem(page, row.button));
      PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
    });
    sheet.Run();
    script.Join();
    EXPECT_EQ(row.help, script.help);
    if (row.button == IDC_TRF_TPL_SAVE) {
      EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(saved.c_str())) << "saved in the channel folder";
      EXPECT_TRUE(script.laterTexts.empty());
    } else {
      ASSERT_EQ(1u, script.laterTexts.size()) << "the load's message";
      const std::string& text = script.laterTexts[0];
      EXPECT_NE(std::string::npos, text.find("Could not load template file")) << text;
      EXPECT_NE(std::string::npos, text.find(directory)) << "looked for in the channel folder";
    }
  }
  DeleteFileA(saved.c_str());
}

// Follows one exception from the list to the edit fields and back. Add puts the placeholder XXXXX
// into the command field, and the fault field keeps only digits and commas, so 1a2, 3 becomes
// 12,3.
TEST_F(TrafficSheet, ExceptionsDialogEditsTheList) {
  TTrafficSetup setup;
  setup.exceptions = {{"EXA", "N=1", "12"}};
  TScripted<TExceptDlg> dlg(nullptr, &setup);
  dlg.Then([&] {
    HWND w = dlg.Handle();
    EXPECT_EQ(2, (int)SendDlgItemMessageA(w, IDC_TRF_EX_LIST, LB_GETCOUNT, 0, 0)) << "one empty item at the end";
    char text[200] = "";
    SendDlgItemMessageA(w, IDC_TRF_EX_LIST, LB_GETTEXT, 0, (LPARAM)text);
    EXPECT_STREQ("EXA  (N=1)  (12)", text);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_TRF_EX_ADD, BN_CLICKED), 0);
    EXPECT_EQ("XXXXX", ItemText(w, IDC_TRF_EX_COMMAND));
    SetDlgItemTextA(w, IDC_TRF_EX_COMMAND, "EXB");
    SetDlgItemTextA(w, IDC_TRF_EX_FAULTS, "1a2, 3");
    EXPECT_EQ("12,3", ItemText(w, IDC_TRF_EX_FAULTS));
    SetFocus(GetDlgItem(w, IDC_TRF_EX_LIST));
    PostMessageA(w, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(IDOK, dlg.Run());
  // The empty item at the end of the list is not stored, and the added exception stands before the
  // old one.
  ASSERT_EQ(2u, setup.exceptions.size());
  EXPECT_EQ("EXB", setup.exceptions[0].command);
  EXPECT_EQ("12,3", setup.exceptions[0].faults);
  EXPECT_EQ("EXA", setup.exceptions[1].command);
}

// ------------------------------------------------------------ pictures

// The pictures' dialogs are shown on a real display, as the program's are.
class DialogPictures : public TShotCase, public kit::AppTest {
 protected:
  // From a step of the dialog, whose loop is not idle between steps.
  void Take(HWND dialog, const std::string& name) {
    // The window is painted and given time to settle first, or the picture could show it half
    // drawn.
    Paint(dialog);
    Settle();
    Shot(dialog, "traffic-" + name);
  }
};

// Not a test: the pictures that scripts/dialog-shots.sh takes under Xvfb of
// the traffic setup sheet of a channel on each of its pages, the breakpoint
// dialog and the exceptions dialog, as QV_SHOT_FOLDER\traffic-<name>.bmp.
TEST_F(DialogPictures, DISABLED_Pictures) {
  // GTEST_SKIP leaves the test at once. The DISABLED_ prefix already keeps it out of normal runs,
  // so it has to be asked for with --gtest_also_run_disabled_tests.
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  TTrafficSetup setup;
  setup.breakpoints = {Break(TTrafficBreakpoint::Line, "C:\\commands\\daily.txt", 11, ""),
                       Break(TTrafficBreakpoint::Text, "", 0, "ALARM", 1),
                       Break(TTrafficBreakpoint::Command, "", 0, "EXB"),
                       Break(TTrafficBreakpoint::Bookmark, "", 3, "")};
  setup.exceptions = {{"EXA", "N=1", "12"}, {"EXB*", "", "7,9"}};

  TSheet sheet(nullptr, &setup, 3, 0);
  sheet.Then([&] {
    // The names follow the order of the tree's top items; a page moved in the tree would get the
    // wrong file name. If the tree runs out early the loop stops, and the count at the end shows
    // it.
    const char* names[] = {"pause", "breakpoints", "flow", "other", "template"};
    HWND tree = sheet.Tree()->Handle();
    HTREEITEM item = TreeView_GetRoot(tree);
    for (const char* name : names) {
      if (!item) break;
      sheet.SelectPage(item);
      Take(sheet.Handle(), name);
      item = TreeView_GetNextSibling(tree, item);
    }
    PostMessageA(sheet.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  sheet.Run();

  // A copy, so the dialog cannot change the setup that the exceptions dialog shows next.
  TTrafficBreakpoint line = setup.breakpoints[0];
  TScripted<TBreakPointDlg> breakpoint(nullptr, &line, 1, "");
  breakpoint.Then([&] {
    Take(breakpoint.Handle(), "breakpoint");
    PostMessageA(breakpoint.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  breakpoint.Run();

  TScripted<TExceptDlg> exceptions(nullptr, &setup);
  exceptions.Then([&] {
    HWND list = GetDlgItem(exceptions.Handle(), IDC_TRF_EX_LIST);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL does not notify the dialog, so the change is reported by hand to make the edit
    // fields follow the selection.
    SendMessageA(exceptions.Handle(), WM_COMMAND, MAKEWPARAM(IDC_TRF_EX_LIST, LBN_SELCHANGE), (LPARAM)list);
    Take(exceptions.Handle(), "exceptions");
    PostMessageA(exceptions.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  exceptions.Run();

  // Five pages of the sheet, the breakpoint dialog and the exceptions dialog.
  EXPECT_EQ(7u, taken.size());
}

}  // namespace
