// The shell's paths and command line: file types and directories, the
// selection parser and command-line arguments, the command-line channels and
// settings files and desktop records (the frame's window operations:
// test_framechildren.cpp).
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "dirpages.h"
#include "cmdargs.h"
#include "desktoprec.h"
#include "filetypes.h"
#include "partfakes.h"
#include "pxtest_app.h"
#include "pxtest_dir.h"
#include "pxtest_dlg.h"
#include "pxutil.h"
#include "quiskwin.h"
#include "regset.h"
#include "setfiles.h"
#include "shelluifake.h"

namespace {

// An unreadable file and an empty one both give an empty string, so a caller that must tell them
// apart compares with content that isn't empty.
std::string ReadAll(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return std::string();
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

// The first description and pattern of a filter list.
std::string Head(const char* list) {
  if (!list) return "(none)";
  // A filter list is a run of NUL-terminated strings, description then pattern. The second string
  // starts one past the first NUL, so "Command files (*.cmd)\0*.cmd\0" becomes "Command files
  // (*.cmd)|*.cmd".
  return std::string(list) + "|" + (list + strlen(list) + 1);
}

// The directory servers that TestLdapConfig hands out, in order. Each text needs both semicolons,
// because the split looks for the first two.
struct Bases {
  std::vector<std::string> texts;  // server;port;base
};
Bases LdapBases;
// Stands in for the LDAP settings. It returns 0 once index is past the last entry, which is how a
// reader finds the end. "s1;389;o=one" gives server "s1", port "389" and base "o=one"; a base may
// itself contain semicolons, since only the first two split.
int TestLdapConfig(int index, std::string& server, std::string& port, std::string& base) {
  if (index >= (int)LdapBases.texts.size()) return 0;
  const std::string& t = LdapBases.texts[index];
  size_t a = t.find(';'), b = t.find(';', a + 1);
  server = t.substr(0, a);
  port = t.substr(a + 1, b - a - 1);
  base = t.substr(b + 1);
  return 1;
}

// The frame with its channel opening recorded and answered: the names of
// channels that open, the desktop channels that come back (identity ->
// minimised; any other fails with reopenError), the identities of the open
// channels by number.
struct TOpenAnswers {
  // Matched against the complete name or template text, so a single differing character, a
  // password included, makes the opening fail.
  std::set<std::string> openable;
  std::vector<std::pair<std::string, int>> reopenable;
  // The default code makes the frame drop the desktop record of a channel that fails to come back;
  // a test that wants the record kept sets another error.
  DWORD reopenError = ERROR_FILE_NOT_FOUND;
  std::vector<std::pair<unsigned, std::string>> identities;
};
// Global so that a test can replace the frame and keep the answers; SetUp puts it back to empty.
TOpenAnswers Opens;

// The command line each frame of the tests reads.
std::string TestCommandLine;
// The frame's windows and dialogs, and the calls the frame below adds.
TRecordingShellUi ShellUi;
// The frame's own calls go into the same list as those of the fake user interface, so one list
// shows the order of both.
void RecordCall(const std::string& call) { ShellUi.calls.push_back(call); }

// The real frame, with only its channel operations and display updates replaced. Command-line
// parsing, desktop records and file handling run as in the program, and what they ask for ends up
// in ShellUi.calls.
class TRecordingFrame : public TQuiskWin {
 public:
  TRecordingFrame() : TQuiskWin(TestParts().Parts(), &ShellUi) { 
    SetLdapConfig(TestLdapConfig);
    // The string is read when the frame asks for it, not when the frame is made, so a test may set
    // TestCommandLine at any time before OpenChannelsFromCmdLine.
    ProcessCmdLine = [] { return TestCommandLine; };
  }
  void ShowChannelState(int channel, int state) override {
    RecordCall("ShowChannelState " + std::to_string(channel) + " " + std::to_string(state));
  }
  void RefreshCommandStates() override { RecordCall("RefreshCommandStates"); }
  int OpenNamedChannel(const char* name, int isFile, unsigned flags) override {
    // The word " file" appears only for a channel opened from a file, for example "open channel
    // C:\a.chn file flags 0"; tests compare this text exactly.
    RecordCall("open channel " + std::string(name) + (isFile ? " file" : "") + " flags " + std::to_string(flags));
    return Opens.openable.count(name) ? 1 : 0;
  }
  int CreateTemplateChannel(const char* templ, unsigned flags) override {
    RecordCall("create channel " + std::string(templ) + " flags " + std::to_string(flags));
    return Opens.openable.count(templ) ? 1 : 0;
  }
  int ReopenDesktopChannel(unsigned number, const char* identity, int* minimised, DWORD* error) override {
    RecordCall("reopen #" + std::to_string(number) + " " + identity);
    // Only the identity decides the answer. The number is recorded but not looked up, so a wrong
    // number shows in the recorded call and not in the result.
    for (const auto& entry : Opens.reopenable) {
      if (entry.first == identity) {
        *minimised = entry.second;
        *error = 0;
        return 1;
      }
    }
    *minimised = 0;
    *error = Opens.reopenError;
    // Failure still fills both outputs, and the error code is what the frame uses to choose
    // between keeping and dropping the record.
    return 0;
  }
  std::string OpenChannelIdentity(unsigned number) override {
    for (const auto& entry : Opens.identities)
      if (entry.first == number) return entry.second;
    // A number without an entry has no identity, given as an empty string.
    return std::string();
  }
};

// Gives each test its own folder, emptied fakes and a new frame. The fakes and answers are
// globals, so they are reset in place and the addresses the frame holds stay valid.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("shellpaths");
    // Done before the frame is made, so whatever it reads or writes under these two names stays in
    // the test's folder.
    strcpy(DesktopFileName, (folder + "\\tellarc.dsk").c_str());
    strcpy(SystemFileName, (folder + "\\tellarc.sys").c_str());
    ShellUi = TRecordingShellUi();
    TestParts().Clear();
    Opens = TOpenAnswers();
    LdapBases.texts.clear();
    TestCommandLine.clear();
    // Made last, because the constructor takes the parts and the user interface that were just
    // reset.
    frame = new TRecordingFrame;
    // The limit belongs to the frame. A test that replaces the frame and expects desktop channels
    // back has to set it again.
    frame->SetChannelLimit(10);
  }
  void TearDown() override {
    // The frame goes first, while the fakes it points to are still in use; the resets after it
    // also drop calls recorded during its destruction.
    delete frame;
    ShellUi = TRecordingShellUi();
    TestParts().Clear();
  }
  // A member, so it is constructed before SetUp and destroyed after TearDown, and therefore
  // outlives the frame.
  TFreshLists lists;
  std::string folder;
  TQuiskWin* frame = nullptr;
};

}  // namespace

// ------------------------------------------------------------ file types

TEST_F(ShellTest, FileTypeRowsGiveTheirFilterLists) {
  // Each row names a file type and the first pair of its list. "(none)" stands for a type whose
  // list is null, which Head turns into that text.
  struct Row {
    int type;
    const char* head;
  } rows[] = {{1, "Command files (*.cmd)|*.cmd"},
              {2, "(none)"},
              {3, "Setting files (*.xml)|*.xml"},
              {5, "Command files (*.cmd)|*.cmd"},
              {6, "Log files (*.log)|*.log"},
              {7, "Channel files (*.chn)|*.chn"},
              {8, "Macro files (*.qvm)|*.qvm"},
              {9, "Message files (*.msg)|*.msg"},
              {10, "Any file (*.*)|*.*"},
              {11, "Scheduler files (*.txt)|*.txt"},
              {20, "Setting files (*.dsk, *.xml)|*.xml;*.dsk"},
              {21, "System files (*.sys)|*.sys"},
              {22, "Desktop file (Changed in runtime) (*.dsk)|*.dsk"},
              {23, "(none)"}};
  for (const Row& row : rows) {
    char* list = GetFileDialogFilter(row.type);
    EXPECT_EQ(row.head, Head(list)) << "type " << row.type;
    // The caller owns the returned array. Deleting the null of types 2 and 23 does nothing.
    delete[] list;
  }
  // Type 1's fixed list differs from the user kind's default list A.
  EXPECT_EQ(FilterListLength("Command files (*.cmd)\0*.cmd\0Any file (*.*)\0*.*\0"),
            FilterListLength(GetFileTypeFilter(1)));
  // Types 1 and 5 begin with the same pair, so the rows above can't tell them apart. The whole
  // list is compared with memcmp, since a string comparison would stop at the first embedded NUL.
  char* full = GetFileDialogFilter(5);
  EXPECT_EQ(FilterListLength(QvFilterListA), FilterListLength(full));
  EXPECT_EQ(0, memcmp(full, QvFilterListA, FilterListLength(QvFilterListA)));
  delete[] full;
}

TEST_F(ShellTest, DefaultExtensionsComeFromTheFirstPatternUnlessRemembered) {
  // The second mask governs the extension: with it zero the filter list decides, although the
  // first mask is set. The call with 49 twice further down makes the extension follow the last
  // file.
  frame->SetRememberFlags(49, 0);
  EXPECT_STREQ(".cmd", frame->GetDefaultExtension(5));
  EXPECT_STREQ(".log", frame->GetDefaultExtension(6));
  // Type 7 gives null and not an empty string, so callers have to handle both.
  EXPECT_EQ(nullptr, frame->GetDefaultExtension(7));
  // Only a first pattern with a plain extension counts. "*.abc;*.def" gives ".abc", while "*.*"
  // and "x.lo*" have a wildcard in the extension and fall back to the built-in ".cmd" or ".log".
  // The size includes both closing NULs: "All\0*.*\0\0" is 4 + 4 + 1 = 9.
  struct Row {
    const char* list;
    int size;
    int type;
    const char* extension;
  } rows[] = {{"All\0*.*\0\0", 9, 5, ".cmd"},
              {"All\0*.*\0\0", 9, 6, ".log"},
              {"Scripts\0*.abc;*.def\0\0", 21, 5, ".abc"},
              {"Odd\0x.lo*\0\0", 11, 6, ".log"}};
  for (const Row& row : rows) {
    // Type 5 takes its extension from the transmit list and type 6 from the log list. Each row
    // overwrites the list stored by an earlier row of the same kind.
    SetFilterList(row.type == 5 ? QV_FILTER_TRANSMIT : QV_FILTER_LOG, row.list, row.size);
    EXPECT_STREQ(row.extension, frame->GetDefaultExtension(row.type)) << row.list;
  }
  // Remembered: the extension of the file last chosen.
  frame->SetRememberFlags(49, 49);
  // The directory contains a dot too, so the extension must come from the last path component:
  // ".job", not ".v2\night.job".
  frame->SetDirectoryFromPath(1, "C:\\work\\jobs.v2\\night.job");
  EXPECT_STREQ(".job", frame->GetDefaultExtension(1));
  EXPECT_STREQ("C:\\work\\jobs.v2", frame->LastUsedDir(1));
  frame->SetDirectoryFromPath(1, "C:\\work\\noext");
  // A remembered file without an extension gives an empty string; it does not fall back to the
  // filter list.
  EXPECT_STREQ("", frame->GetDefaultExtension(1));
}

TEST_F(ShellTest, DefaultDirectoriesFollowTheRememberBitsAndSettings) {
  std::string commands = folder + "\\commands";
  // The setting is stored without a trailing backslash, yet the directories handed out below all
  // end in one.
  SetDirSetting(commands.c_str(), 1);
  char out[256];
  frame->SetRememberFlags(1, 0);
  // Remembered but nothing used yet: the setting.
  frame->GetDefaultDirectory(1, out);
  EXPECT_STREQ((commands + "\\").c_str(), out);
  // Neither the "used" directory nor the file exists; remembering works on the text of the path
  // alone.
  frame->SetDirectoryFromPath(1, (folder + "\\used\\a.cmd").c_str());
  frame->GetDefaultDirectory(1, out);
  EXPECT_STREQ((folder + "\\used\\").c_str(), out);
  // Not remembered: the setting again.
  frame->SetRememberFlags(0, 0);
  frame->GetDefaultDirectory(1, out);
  EXPECT_STREQ((commands + "\\").c_str(), out);
  // No setting: the default user directory.
  char fallback[MAX_PATH] = "", expected[256];
  GetDefaultDir(fallback, sizeof fallback);
  // The expected text is built with an empty file name, which yields the directory with its
  // separator, the same form GetDefaultDirectory returns.
  DirPlusFile(expected, sizeof expected, fallback, nullptr);
  frame->GetDefaultDirectory(11, out);
  EXPECT_STREQ(expected, out);
  // Type 40 isn't among the types of the filter table; it still gets the fallback directory and
  // not an error or an untouched buffer.
  frame->GetDefaultDirectory(40, out);
  EXPECT_STREQ(expected, out);

  // A name is joined to the type's directory; a full one stays full.
  char name[260] = "job.cmd";
  ASSERT_EQ(1, frame->ExpandFilePath(1, name, sizeof name));
  EXPECT_EQ(commands + "\\job.cmd", name);
  // Twelve bytes hold "job.cmd" but not the joined path. The call then returns 0 and leaves the
  // name as it was, not cut short.
  char small[12] = "job.cmd";
  EXPECT_EQ(0, frame->ExpandFilePath(1, small, sizeof small));
  EXPECT_STREQ("job.cmd", small);
  char spec[256];
  // The file spec is the type's directory joined to the first pattern of its filter list.
  frame->GetDefaultFileSpec(1, spec);
  EXPECT_EQ(commands + "\\*.cmd", spec);
}

// Four cases: a known variable at the start is replaced, one further in is left, an unknown one is
// left with its percent signs, and a lone percent sign without a partner is ordinary text.
TEST_F(ShellTest, OnlyALeadingEnvironmentVariableIsExpanded) {
  SetEnvironmentVariableA("QVSHELLTEST", "C:\\base");
  EXPECT_EQ("C:\\base\\logs", ExpandLeadingEnvVar("%QVSHELLTEST%\\logs"));
  EXPECT_EQ("D:\\%QVSHELLTEST%", ExpandLeadingEnvVar("D:\\%QVSHELLTEST%"));
  EXPECT_EQ("%QVNOSUCHVAR%\\x", ExpandLeadingEnvVar("%QVNOSUCHVAR%\\x"));
  EXPECT_EQ("%open", ExpandLeadingEnvVar("%open"));
}

namespace {
// Kept outside the recorder because Validate makes a new one for each call. Tests clear it before
// they count.
std::vector<std::string> Told;
int AskAnswer = IDNO;
// Records the questions and what was told, and answers as set.
class TRecordedQuestions : public TDirQuestions {
 public:
  int AskCreate(HWND, const char* text) override {
    Told.push_back(text);
    return AskAnswer;
  }
  // Messages carry the help number and a colon in front, while questions are stored bare, so one
  // list can hold both kinds.
  void Tell(HWND, int help, const char* text) override { Told.push_back(std::to_string(help) + ":" + text); }
};
int Validate(const char* label, HWND window, const char* text) {
  TRecordedQuestions questions;
  return ValidateDirectory(label, window, text, questions);
}
}  // namespace

TEST_F(ShellTest, ValidateDirectoryAsksBeforeCreating) {
  Told.clear();
  std::string missing = folder + "\\new\\deeper";
  // An empty name and an existing directory are accepted silently; the count of one checked
  // further down would show a question asked here.
  EXPECT_EQ(1, Validate("log file", nullptr, ""));
  EXPECT_EQ(1, Validate("log file", nullptr, folder.c_str()));
  AskAnswer = IDNO;
  EXPECT_EQ(0, Validate("log file", nullptr, missing.c_str()));
  EXPECT_FALSE(DirExists(missing.c_str()));
  ASSERT_EQ(1u, Told.size());
  EXPECT_EQ("The log file directory\n'" + missing + "'\ndoes not exist.\nDo you want to create it?", Told[0]);
  AskAnswer = IDYES;
  // Two levels are missing, "new" and "deeper" below it, and a single yes creates both.
  EXPECT_EQ(1, Validate("log file", nullptr, missing.c_str()));
  EXPECT_TRUE(DirExists(missing.c_str()));
  Told.clear();
  // A variable that can't be expanded ends the check at once: there is a message but no question,
  // even though the answer is still yes.
  EXPECT_EQ(0, Validate("macro file", nullptr, "%QVNOSUCHVAR%\\x"));
  ASSERT_EQ(1u, Told.size());
  EXPECT_EQ("0:Failed to expand environment variable in macro file directory name", Told[0]);
}

// ------------------------------------------------------- command line

TEST(SelectionParser, Table) {
  // Each recognised element becomes "cn=name" joined to every search base, or to "o=dunlow" when
  // there are no servers. ManagedElement wins over MSC in the same entry, so
  // "MSC=M,ManagedElement=E" gives only E. Entries are split at semicolons, the empty one in
  // "H;;BSC=B" is dropped, and text after the space is ignored. A second space before the value
  // gives no entries. HasSelectionSwitch minds case, the parser does not: "-SELECTION" gives 0 yet
  // two entries.
  struct Row {
    std::vector<std::string> bases;
    const wchar_t* line;
    int has;
    std::vector<std::wstring> entries;
  } rows[] = {
      {{}, L"tellarc.exe -selection", 1, {}},
      {{"s1;389;o=one", "s2;636;o=two"}, L"x -selection BSC=ABC", 1,
       {L"cn=ABC,o=one;s1;389", L"cn=ABC,o=two;s2;636"}},
      {{}, L"x /selection ManagedElement=X,SubNetwork=Y", 1, {L"cn=X,o=dunlow"}},
      {{}, L"x -selection MSC=M,ManagedElement=E", 1, {L"cn=E,o=dunlow"}},
      {{}, L"x -SELECTION HLR=H;;BSC=B,x=1 more", 0, {L"cn=H,o=dunlow", L"cn=B,o=dunlow"}},
      {{}, L"x -selection 0", 1, {}},
      {{}, L"x -selection  BSC=A", 1, {}},
      {{}, L"x -selection Other=A", 1, {}},
  };
  for (const Row& row : rows) {
    LdapBases.texts = row.bases;
    TKavoParser parser(TestLdapConfig);
    std::vector<std::wstring> out;
    EXPECT_EQ(row.has, parser.HasSelectionSwitch(row.line)) << WideToAnsi(row.line);
    // The return value is the number of entries, so it has to agree with the size of the output.
    EXPECT_EQ((int)row.entries.size(), parser.ParseCommandLine(row.line, out)) << WideToAnsi(row.line);
    EXPECT_EQ(row.entries, out) << WideToAnsi(row.line);
  }
  // Ten directory servers are read at most.
  LdapBases.texts.clear();
  // Eleven servers are offered, one more than the limit, so the last one must be left out.
  for (int i = 0; i < 11; ++i) LdapBases.texts.push_back("s" + std::to_string(i) + ";1;o=" + std::to_string(i));
  TKavoParser parser(TestLdapConfig);
  std::vector<std::wstring> bases;
  EXPECT_EQ(10, parser.GetSearchBases(bases));
  std::vector<std::wstring> pieces;
  // SplitString keeps empty pieces, leading ones included: ";a;;b" gives four. This is unlike a
  // selection, where an empty entry vanishes.
  SplitString(L";a;;b", L";", pieces);
  EXPECT_EQ((std::vector<std::wstring>{L"", L"a", L"", L"b"}), pieces);
}

TEST(CommandLine, DottedElementNames) {
  // A dotted element name needs at least two dots, so "a.b" is not one, and a colon as in
  // "a:b.c.d" rules it out. A leading /N is skipped. The argument is filled in either way, which
  // lets the caller go on to treat it as something else.
  struct Row {
    const char* line;
    bool dotted;
    const char* argument;
  } rows[] = {{"node.site.net", true, "node.site.net"}, {"/N node.site.net", true, "node.site.net"},
              {"C:\\a.b.c", false, "C:\\a.b.c"},      {"a:b.c.d", false, "a:b.c.d"},
              {"a.b", false, "a.b"},                  {"", false, ""}};
  for (const Row& row : rows) {
    std::string argument;
    EXPECT_EQ(row.dotted, IsDottedElementName(row.line, &argument)) << row.line;
    EXPECT_EQ(row.argument, argument) << row.line;
  }
}

TEST(CommandLine, LoginParameters) {
  // A user is required and a password alone isn't enough. A quotation mark in the password or a
  // semicolon in the user is refused, because either would break out of its field in
  // "user=...;psw="..."".
  struct Row {
    const char* line;
    bool built;
    const char* text;
  } rows[] = {{"/U=op", true, "user=op"},
              {"/U=op /W=secret", true, "user=op;psw=\"secret\""},
              {"/W=secret", false, ""},
              {"/U=op /W=se\"cret", false, ""},
              {"/U=o;psw=x /W=s", false, ""},
              {"", false, ""}};
  for (const Row& row : rows) {
    // The old text shows that a refusal empties the output; BuildVorpaReference, tested below,
    // leaves its output untouched instead.
    std::string text = "old";
    EXPECT_EQ(row.built, BuildLoginParams(row.line, &text)) << row.line;
    EXPECT_EQ(row.text, text) << row.line;
  }
  // The mask is three stars whatever the length, so it doesn't reveal how long the password is.
  EXPECT_EQ("cn=A;user=op;psw=\"***\"", MaskLoginPassword("cn=A;user=op;psw=\"secret\""));
  // The switch is found in either case and with "=", a space or nothing before the value. A quoted
  // value is replaced together with its quotes and inner space, so no second word is left over.
  struct Mask {
    const char* line;
    const char* shown;
  } masks[] = {{"/U=op /W=secret x.chn", "/U=op /W=*** x.chn"},
               {"/U op /w=\"two words\" /N", "/U op /w=*** /N"},
               {"/Wsecret", "/W***"},
               {"/B x.chn", "/B x.chn"}};
  for (const Mask& m : masks) EXPECT_EQ(m.shown, MaskCmdLinePassword(m.line)) << m.line;
}

TEST(CommandLine, ElementReferenceLengths) {
  // 126 characters is the longest element name accepted and 127 is refused; the channel name is
  // tried at 126 as well.
  std::string t126(126, 't'), c126(126, 'c'), t127(127, 't');
  // Both switches are needed. A semicolon in either value is refused because it separates the two
  // in the result: "NE1" and "chan" give "Vorpa:NE1;chan".
  struct Row {
    std::string line;
    bool built;
    std::string text;
  } rows[] = {{"/T=NE1 /C=chan", true, "Vorpa:NE1;chan"},
              {"/T=" + t126 + " /C=" + c126, true, "Vorpa:" + t126 + ";" + c126},
              {"/T=" + t127 + " /C=" + c126, false, "unset"},
              {"/T=a;b /C=c", false, "unset"},
              {"/T=a /C=c;d", false, "unset"},
              {"/T=a", false, "unset"}};
  for (const Row& row : rows) {
    std::string text = "unset";
    // Reports the length of the line, since the long rows would flood the output.
    EXPECT_EQ(row.built, BuildVorpaReference(row.line.c_str(), &text)) << row.line.size();
    EXPECT_EQ(row.text, text);
  }
}

TEST(CommandLine, KeyValueSwitchesAndTheirTemplate) {
  // The count covers recognised switches, and -1 means the line is malformed: an empty value, a
  // stray or unclosed quotation mark, or a dash without a name. In the second row "/unknown=" is
  // passed over and the "-port=22" right behind it is still read, so target, protocol and port
  // make 3.
  struct Row {
    const char* line;
    int count;
    const char* templ;
  } rows[] = {
      {"-target=MSC -protocol=telnet -host=127.0.0.1", 3,
       "target=\"MSC\",protocol=\"telnet\",telnet.host=\"127.0.0.1\",telnet.port=\"\",telnet.mode=\"\","
       "telnet.termtype=\"\""},
      {"/TARGET \"A B\" /Protocol ssh /unknown=-port=22", 3,
       "target=\"A B\",protocol=\"ssh\",ssh.host=\"\",ssh.port=\"22\",ssh.mode=\"\",ssh.termtype=\"\""},
      {"-target=MSC", 1, nullptr},
      {"-target=", -1, nullptr},
      {"-host=a\"b -target=x -protocol=y", -1, nullptr},
      {"-target=\"open -protocol=x", -1, nullptr},
      {"- -target=x", -1, nullptr},
      {"", 0, nullptr}};
  for (const Row& row : rows) {
    CmdLineOptions options;
    EXPECT_EQ(row.count, options.Parse(row.line)) << row.line;
    // The template is checked only where a row gives one. Host, port, mode and terminal type are
    // written under the protocol's name even when empty, as in ssh.host="".
    if (row.templ) EXPECT_EQ(row.templ, BuildChannelTemplate(options)) << row.line;
  }
}

TEST(CommandLine, PhoneBookFile) {
  std::string folder = NewTestFolder("phonebook");
  std::string path = folder + "\\book.pbk";
  TPropList book("PHB", 0x720);
  // Six bytes: the five letters and the final NUL. The size read back below must be the same.
  book.Set(&GUID_QV_FRAME_PLACEMENT, 1, "entry", 6);
  ASSERT_TRUE(book.Write(path.c_str(), 0));
  // The result tells three cases apart: 0 when there is no /P switch, 1 when the book was read, 2
  // when the named file could not be read.
  EXPECT_EQ(0, SelectPhonebookFile("tellarc.exe"));
  EXPECT_EQ(1, SelectPhonebookFile(("tellarc.exe /P=" + path).c_str()));
  // Stops the test here if no list was set, since the next line goes through the pointer.
  ASSERT_NE(nullptr, PhoneBookList);
  // With no buffer and size 0, Get only returns the stored size, and 0 means that there is no such
  // record. Other tests use this as an existence check.
  EXPECT_EQ(6u, PhoneBookList->Get(&GUID_QV_FRAME_PLACEMENT, 1, nullptr, 0));
  EXPECT_EQ(2, SelectPhonebookFile(("tellarc.exe /P=" + folder + "\\none.pbk /E").c_str()));
  // A failed read replaces the earlier book with an empty one, so entries of the old file can't
  // show up under the new name.
  EXPECT_EQ(0u, PhoneBookList->Get(&GUID_QV_FRAME_PLACEMENT, 1, nullptr, 0)) << "an unread book is empty";
}

// ------------------------------------------------ command-line channels

TEST_F(ShellTest, TargetProtocolAndHostMakeATemplateChannelTargetAloneNone) {
  TestCommandLine = "-target=MSC1 -protocol=telnet -host=127.0.0.1";
  frame->OpenChannelsFromCmdLine();
  EXPECT_TRUE(ShellUi.Called(
      "create channel target=\"MSC1\",protocol=\"telnet\",telnet.host=\"127.0.0.1\",telnet.port=\"\","
      "telnet.mode=\"\",telnet.termtype=\"\" flags 0"));
  // Nothing is listed as openable, so the creation fails; the report quotes the template that was
  // tried.
  EXPECT_TRUE(ShellUi.Called("status Cannot create channel from template: \"target=\"MSC1\",protocol=\"telnet\","
                                "telnet.host=\"127.0.0.1\",telnet.port=\"\",telnet.mode=\"\",telnet.termtype=\"\"\""));
  EXPECT_EQ(0, frame->StartupFlag());

  // The first line lacks protocol and host. The second has all three, but the quotation mark in
  // the host makes the whole line malformed, so no template is built.
  for (const char* line : {"-target=MSC1", "-target=MSC1 -protocol=telnet -host=a\"b"}) {
    delete frame;
    // Each line gets a frame of its own, so nothing left from an earlier start-up affects it. The
    // calls are cleared after that, so only those of this line are searched.
    frame = new TRecordingFrame;
    ShellUi.calls.clear();
    TestCommandLine = line;
    frame->OpenChannelsFromCmdLine();
    bool created = false;
    // rfind with position 0 can match only at the very start, so this is a prefix test; the other
    // call filters do the same.
    for (const std::string& call : ShellUi.calls) created = created || call.rfind("create channel", 0) == 0;
    EXPECT_FALSE(created) << line;
    EXPECT_EQ(0, frame->StartupFlag()) << "start-up goes on";
  }
}

TEST_F(ShellTest, ASelectionOpensTheFirstBaseThatWorksWithMaskedReports) {
  LdapBases.texts = {"s1;1;o=one", "s2;2;o=two", "s3;3;o=three"};
  TestCommandLine = "-selection BSC=B7 /U=op /W=secret";
  // Only the second base opens. The entry holds the real password because the channel must be
  // opened with it; the mask applies to reports alone.
  Opens.openable = {"cn=B7,o=two;s2;2;user=op;psw=\"secret\""};
  frame->OpenChannelsFromCmdLine();
  std::vector<std::string> opened;
  for (const std::string& call : ShellUi.calls)
    if (call.rfind("open channel ", 0) == 0) opened.push_back(call);
  // The third base is missing on purpose: the attempts stop at the first success.
  EXPECT_EQ((std::vector<std::string>{"open channel cn=B7,o=one;s1;1;user=op;psw=\"secret\" flags 0",
                                      "open channel cn=B7,o=two;s2;2;user=op;psw=\"secret\" flags 0"}),
            opened);
  EXPECT_TRUE(ShellUi.Called("status Cannot open channel to \"cn=B7,o=one;s1;1;user=op;psw=\"***\"\""));
  // Looks at every status line, not just the failure above, so a success report may not show the
  // password either.
  for (const std::string& call : ShellUi.calls)
    if (call.rfind("status", 0) == 0) EXPECT_EQ(std::string::npos, call.find("secret"));
}

TEST_F(ShellTest, DesktopChannelsComeBackUnlessBAndANamedChannelStillOpens) {
  // Stores both halves of a remembered channel: the identity that is reopened and the desktop
  // record kept under the same number. The record needs an identifier, as one stored without it
  // counts as absent.
  auto identity = [](unsigned n, const char* text) {
    TPropPlace::Desktop().SetText(GUID_QV_OPEN_CHANNEL_ID, n, text);
    const char id[] = "id";
    StoreChannelDesktopRecord(n, text, 0, 0, "", id, sizeof id);
  };
  identity(2, "two");
  identity(4, "four");
  identity(6, "gone");
  identity(7, "busy");
  // Channel 2 comes back minimised and channel 4 normal. The other two fail with the default
  // error, file not found.
  Opens.reopenable = {{"two", 1}, {"four", 0}};
  // /N shows up as flags 256 in the opening; the same names without it further down give 0.
  TestCommandLine = "/T=NE /C=chan /N";
  Opens.openable = {"Vorpa:NE;chan"};
  frame->OpenChannelsFromCmdLine();
  EXPECT_TRUE(ShellUi.Called("reopen #2 two"));
  EXPECT_TRUE(ShellUi.Called("reopen #4 four"));
  // Channel 2 has the lower number but is minimised, so it is passed over.
  EXPECT_EQ(4u, frame->ActiveChannel()) << "the lowest channel that is not minimised";
  EXPECT_FALSE(frame->HasChannelDesktopRecord(6)) << "a channel whose file is gone loses its record";
  EXPECT_TRUE(ShellUi.Called("open channel Vorpa:NE;chan flags 256"));

  // /B: nothing from the desktop, the named channel all the same.
  delete frame;
  frame = new TRecordingFrame;
  frame->SetChannelLimit(10);
  ShellUi.calls.clear();
  // Has no effect on the /B run, which reopens nothing; it is for the last run, where the failure
  // must not cost the record.
  Opens.reopenError = ERROR_ACCESS_DENIED;
  TestCommandLine = "/B /T=NE /C=chan";
  frame->OpenChannelsFromCmdLine();
  // rfind returns 0 only for a call that starts with "reopen", so any other value passes.
  for (const std::string& call : ShellUi.calls) EXPECT_NE(0u, call.rfind("reopen", 0)) << call;
  EXPECT_TRUE(ShellUi.Called("open channel Vorpa:NE;chan flags 0"));

  // Another failure keeps the number's record.
  identity(7, "busy");
  delete frame;
  frame = new TRecordingFrame;
  frame->SetChannelLimit(10);
  TestCommandLine = "";
  frame->OpenChannelsFromCmdLine();
  EXPECT_TRUE(ShellUi.Called("reopen #7 busy"));
  EXPECT_TRUE(frame->HasChannelDesktopRecord(7));
}

TEST_F(ShellTest, ASecondInstanceHandsOverFilesAndNames) {
  // The ending is in upper case, so recognising a channel file must not depend on case.
  std::string channel = folder + "\\node.CHN";
  ASSERT_TRUE(WriteBytes(channel, "x"));
  // The line handed over still begins with the other instance's program name, quoted here; it has
  // to be skipped before the arguments are read.
  frame->CmdLineFromSecondInstance(("\"C:\\prog\\tellarc.exe\" " + channel).c_str());
  EXPECT_TRUE(ShellUi.Called("open channel " + channel + " file flags 0"));

  ShellUi.calls.clear();
  frame->CmdLineFromSecondInstance("\"C:\\prog\\tellarc.exe\"");
  // The closing quotation mark is missing, so the rest of the line counts as the program name and
  // nothing is opened.
  frame->CmdLineFromSecondInstance("\"C:\\prog\\tellarc.exe");
  EXPECT_TRUE(ShellUi.calls.empty());

  // One line can do two things: the dotted name opens a telnet connection and /M runs the macro.
  frame->CmdLineFromSecondInstance("tellarc.exe node.site.net /M=night.qvm");
  EXPECT_TRUE(ShellUi.Called("telnet node.site.net"));
  EXPECT_TRUE(TestParts().Called("RunMacro night.qvm"));

  ShellUi.calls.clear();
  frame->CmdLineFromSecondInstance(("tellarc.exe " + folder + "\\missing.cmd").c_str());
  EXPECT_TRUE(ShellUi.Called("report 46 " + folder + "\\missing.cmd"));
}

// ---------------------------------------------------------- settings files

TEST_F(ShellTest, SaveOptionsByEnding) {
  std::string xml = folder + "\\opts.xml";
  ASSERT_TRUE(WriteBytes(xml, "old"));
  // The names the file dialog will return; an empty list acts as a cancelled dialog.
  ShellUi.fileAnswers = {xml};
  ShellUi.overwriteAnswer = IDNO;
  EXPECT_EQ(0, frame->SaveOptions(1));
  // The question shows the file name alone, without its directory, and a no leaves the old content
  // in place.
  EXPECT_TRUE(ShellUi.Called("ask overwrite opts.xml"));
  EXPECT_EQ("old", ReadAll(xml));

  // An unknown ending is refused, and so is ".DSK" in capitals, although ".dsk" is accepted below.
  // No file may be left behind.
  for (const char* name : {"\\opts.txt", "\\OPTS.DSK"}) {
    ShellUi.fileAnswers = {folder + name};
    EXPECT_EQ(0, frame->SaveOptions(1)) << name;
    EXPECT_FALSE(FileExists((folder + name).c_str())) << name;
  }
  ShellUi.fileAnswers = {folder + "\\opts.dsk"};
  EXPECT_EQ(1, frame->SaveOptions(1));
  // Read back through a separate list, so the check covers what is on disk and not what the frame
  // holds in memory.
  TPropList written("DSK", QV_LIST_VERSION);
  EXPECT_TRUE(written.Read((folder + "\\opts.dsk").c_str(), QV_OLDEST_VERSION));
  EXPECT_NE(0u, written.Get(&GUID_QV_FRAME_PLACEMENT, 0, nullptr, 0)) << "with the frame placement";
  ShellUi.fileAnswers = {};
  EXPECT_EQ(0, frame->SaveOptions(1)) << "cancelled";
}

TEST_F(ShellTest, LoadOptionsKeepsTheSettingsWhenTheFileIsDamaged) {
  // A marker in the current settings: it must survive the failed load and be gone after the good
  // one.
  DesktopList->Set(&GUID_QV_FRAME_PLACEMENT, 9, "mine", 5);
  // A desktop file cut short in the middle of a record.
  std::string damaged = folder + "\\damaged.dsk";
  TPropList cut("DSK", QV_LIST_VERSION);
  // The value is much longer than the 80 bytes cut off below, so the file ends inside it.
  cut.Set(&GUID_QV_FRAME_PLACEMENT, 1, std::string(200, 'x').c_str(), 200);
  ASSERT_TRUE(cut.Write(damaged.c_str(), 0));
  std::string bytes = ReadAll(damaged);
  ASSERT_TRUE(WriteBytes(damaged, bytes.substr(0, bytes.size() - 80)));
  ShellUi.fileAnswers = {damaged};
  frame->LoadOptions();
  EXPECT_TRUE(ShellUi.Called("error 3915 Could not read settings file from disk"));
  EXPECT_EQ(5u, DesktopList->Get(&GUID_QV_FRAME_PLACEMENT, 9, nullptr, 0));

  TPropList other("DSK", QV_LIST_VERSION);
  other.Set(&GUID_QV_FRAME_PLACEMENT, 8, "theirs", 7);
  std::string good = folder + "\\good.dsk";
  ASSERT_TRUE(other.Write(good.c_str(), 0));
  ShellUi.fileAnswers = {good};
  EXPECT_EQ(1, frame->LoadOptions());
  EXPECT_EQ(7u, DesktopList->Get(&GUID_QV_FRAME_PLACEMENT, 8, nullptr, 0));
  // Loading replaces the settings and doesn't merge them, so the marker from the old list has
  // disappeared.
  EXPECT_EQ(0u, DesktopList->Get(&GUID_QV_FRAME_PLACEMENT, 9, nullptr, 0));
  EXPECT_EQ(3, frame->DesktopState()) << "a file without a version";
  EXPECT_EQ(0x00EAFFFFu, frame->DefaultColour(15)) << "the window styles of the loaded settings";
}

// ------------------------------------------------------- desktop records

TEST_F(ShellTest, DesktopVersionStates) {
  // The limits are tried from both sides: nothing stored gives 3, up to 1167 gives 2, 1168 to 1823
  // gives 1, and 1824 (0x720) or more gives 0.
  struct Row {
    LONG version;
    bool stored;
    int state;
  } rows[] = {{0, false, 3}, {1000, true, 2}, {1167, true, 2}, {1168, true, 1},
              {1823, true, 1}, {1824, true, 0}, {0x900, true, 0}};
  for (const Row& row : rows) {
    if (row.stored)
      TPropPlace::Desktop().Save(GUID_QV_DESKTOP_VERSION, 0, &row.version, sizeof row.version);
    else
      TPropPlace::Desktop().Delete(GUID_QV_DESKTOP_VERSION, 0);
    EXPECT_EQ(row.state, frame->CheckDesktopVersion()) << row.version;
    // Starts at zero, so a version that was not written shows as a mismatch.
    LONG now = 0;
    TPropPlace::Desktop().Read(GUID_QV_DESKTOP_VERSION, 0, &now, sizeof now);
    // A state other than 0 brings the stored version up to 0x720. With state 0 it stays as it was,
    // so the newer 0x900 is not lowered.
    EXPECT_EQ(row.state ? 0x720 : row.version, now) << row.version;
  }
}

TEST_F(ShellTest, ChannelRecordsAndClosedFiles) {
  const char id[] = "C:\\chan\\a.chn;host;23";
  ASSERT_TRUE(StoreChannelDesktopRecord(3, "MSC 3", 0x11, 7, "C:\\chan\\a.chn", id, sizeof id));
  // The record is a fixed part of 376 bytes followed by the identifier. Here that is 376 + 22 =
  // 398, the 22 counting the final NUL.
  std::string raw(376 + sizeof id, '\0');
  ASSERT_EQ(raw.size(), TPropPlace::Desktop().Read(GUID_QV_DESKTOP_CHANNEL, 3, &raw[0], (unsigned)raw.size()));
  // These checks pin the stored layout: name at 0, two numbers at 100 and 104, file name at 116,
  // identifier at 376. Moving a field would make records already on disk unreadable.
  EXPECT_EQ("MSC 3", std::string(raw.c_str()));
  EXPECT_EQ(0x11u, LittleLong(raw, 100));
  EXPECT_EQ(7u, LittleLong(raw, 104));
  EXPECT_EQ("C:\\chan\\a.chn", std::string(raw.c_str() + 116));
  EXPECT_EQ(id, std::string(raw.c_str() + 376));
  // Either the identifier or the file name is enough for a match, and the file name is compared
  // without regard to case.
  EXPECT_TRUE(frame->ChannelRecordMatches(3, id, nullptr));
  EXPECT_TRUE(frame->ChannelRecordMatches(3, nullptr, "c:\\CHAN\\A.chn"));
  EXPECT_FALSE(frame->ChannelRecordMatches(3, "other", "C:\\other.chn"));
  // Without an identifier the number is free again.
  StoreChannelDesktopRecord(3, "MSC 3", 0, 0, "", nullptr, 0);
  EXPECT_FALSE(frame->HasChannelDesktopRecord(3));

  BYTE window[56] = {};
  for (int i = 0; i < 5; ++i)
    StoreFileWindowRecord(GUID_QV_CLOSED_FILE, i, (folder + "\\f" + std::to_string(i)).c_str(), window);
  // Has returns the record's size: the 56 bytes of window data, the path, and 4 more for "\f0" and
  // its NUL.
  EXPECT_EQ(56u + folder.size() + 4, TPropPlace::Desktop().Has(GUID_QV_CLOSED_FILE, 0));
  DesktopOptions options;
  options.Load();
  // The trimming below is steered by the saved options, so each change needs Save before the frame
  // is called.
  options.SaveHist = 1;
  options.Save();
  // Keeps numbers 0 and 1 and removes those from 2 up.
  frame->TrimClosedFiles(2);
  EXPECT_NE(0u, TPropPlace::Desktop().Has(GUID_QV_CLOSED_FILE, 1));
  EXPECT_EQ(0u, TPropPlace::Desktop().Has(GUID_QV_CLOSED_FILE, 2));
  options.SaveHist = 0;
  options.Save();
  // With the history switched off the count no longer matters: all five go, the two kept before
  // included.
  frame->TrimClosedFiles(2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0u, TPropPlace::Desktop().Has(GUID_QV_CLOSED_FILE, i)) << i;

  // Open-channel identities only while channels are to be reopened.
  Opens.identities = {{2, "two"}};
  frame->SaveOpenChannelIdentities();
  char text[16] = "";
  EXPECT_NE(0u, TPropPlace::Desktop().GetText(GUID_QV_OPEN_CHANNEL_ID, 2, text, sizeof text));
  EXPECT_STREQ("two", text);
  options.ReopenChnl = 0;
  options.Save();
  // Switching the option off must also remove the identity saved a moment ago; otherwise it would
  // be reopened at a later start.
  frame->SaveOpenChannelIdentities();
  EXPECT_EQ(0u, TPropPlace::Desktop().Has(GUID_QV_OPEN_CHANNEL_ID, 2));
}

TEST_F(ShellTest, RestoreReopensCommandFilesAndReportsMissingOnes) {
  BYTE window[56] = {};
  std::string present = folder + "\\present.cmd";
  ASSERT_TRUE(WriteBytes(present, "x"));
  StoreFileWindowRecord(GUID_QV_OPEN_FILE_WINDOW, 0, present.c_str(), window);
  // This file is never created, so its record points to nothing.
  StoreFileWindowRecord(GUID_QV_OPEN_FILE_WINDOW, 1, (folder + "\\gone.cmd").c_str(), window);
  DesktopOptions options;
  options.Load();
  // Matches the two records stored above, numbers 0 and 1.
  options.NumCFWin = 2;
  options.Save();
  frame->RestoreSession(1, 0, 0);
  // From the last record down to the first, each with its placement.
  EXPECT_EQ((std::vector<std::string>{"report 46 " + folder + "\\gone.cmd", "open command file " + present + " placed"}),
            ShellUi.calls);
  EXPECT_TRUE(TestParts().Called("RestoreScheduler 0 0"));
  ShellUi.calls.clear();
  // The same records are still stored, so the silence comes from the second argument alone.
  frame->RestoreSession(1, 1, 0);
  EXPECT_TRUE(ShellUi.calls.empty()) << "restore skipped";
}

TEST_F(ShellTest, FilterItemsRoundTripAndAnEmptyDialogStoresAnyFile) {
  // An item is the pattern, a tab and the description, the reverse of the order in the list.
  std::vector<std::string> items = FilterItemsOfList(QvFilterListC);
  EXPECT_EQ((std::vector<std::string>{"*.log\tLog files (*.log)", "*.txt\tText files (*.txt)", "*.*\tAny file (*.*)"}),
            items);
  std::string back = FilterListOfItems(items);
  // The length is passed because the list has embedded NULs; built from the pointer alone, the
  // string would end after the first description.
  EXPECT_EQ(std::string(QvFilterListC, FilterListLength(QvFilterListC)), back);
  // The pattern is cut to 12 characters, "*.abcdefghij", and the description to 31, ending in
  // "thirt".
  EXPECT_EQ("*.abcdefghij\tA description longer than thirt", FilterItemText("*.abcdefghijklm",
                                                                            "A description longer than thirty-one"));
  // An item needs both halves; a missing pattern and a missing description are each refused.
  EXPECT_FALSE(IsValidFilterItem("\tOnly a description"));
  EXPECT_FALSE(IsValidFilterItem("*.x\t"));
  // Deleting every item and pressing OK leaves "Any file".
  ASSERT_TRUE(StoreFilterItems(QV_FILTER_LOG, {"\t"}));
  int length = 0;
  char* stored = GetFilterList(QV_FILTER_LOG, &length, QvFilterListC);
  // The 20 bytes are 15 for the description, 4 for the pattern, each with its NUL, and 1 for the
  // NUL that closes the list.
  EXPECT_EQ(std::string("Any file (*.*)\0*.*\0\0", 20), std::string(stored, length));
  delete[] stored;
}

// ------------------------------------------- filter dialog and directory pages

namespace {

typedef TScripted<TFilterDlg> TScriptedFilterDlg;

// A literal with its final NUL.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the NUL the compiler adds, so a literal ending in "\0" yields the two NULs that close
  // a filter list.
  return std::string(text, N);
}

HWND ItemOf(TDialog& dlg, int id) { return GetDlgItem(dlg.Handle(), id); }

void Click(TDialog& dlg, int id) { SendMessageA(ItemOf(dlg, id), BM_CLICK, 0, 0); }

void Choose(TDialog& dlg, int index) {
  SendMessageA(ItemOf(dlg, IDC_FILTER_LIST), LB_SETCURSEL, index, 0);
  // LB_SETCURSEL sends no notification, so the dialog is told of the change by hand; without it
  // the edit fields would keep the old item.
  SendMessageA(dlg.Handle(), WM_COMMAND, MAKEWPARAM(IDC_FILTER_LIST, LBN_SELCHANGE),
               (LPARAM)ItemOf(dlg, IDC_FILTER_LIST));
}

// Copies the list with its embedded NULs by length, then frees the array that GetFilterList hands
// over.
std::string Stored(int kind, const char* defaultList) {
  int length = 0;
  char* list = GetFilterList(kind, &length, defaultList);
  std::string text(list ? list : "", list ? length : 0);
  delete[] list;
  return text;
}

std::vector<std::string> PageTold;
// The pages' questions: what they tell is kept, and a missing directory is
// not made.
class TPageQuestions : public TDirQuestions {
 public:
  int AskCreate(HWND, const char*) override { return IDNO; }
  void Tell(HWND, int helpContext, const char* text) override {
    PageTold.push_back(std::to_string(helpContext) + " " + text);
  }
};
// Global because the pages are given its address and must find it valid for as long as they exist.
TPageQuestions PageQuestions;

// The stand-in for the preferences sheet: a hidden dialog that holds the
// pages it is given, all made at once.
class THostSheet : public TPageSheet {
 public:
  THostSheet() {
    host = new TModelessDlg(MAKEINTRESOURCEA(100), nullptr);
    // Run creates the window, which has to exist before the pages are added with this dialog as
    // their parent.
    host->Run();
  }
  ~THostSheet() override {
    if (IsWindow(host->Handle())) DestroyWindow(host->Handle());
  }
  void AddPage(TPageDlg* page, const char* title, const char* prompt) override {
    // Creates the page's window straight away, so tests can reach the controls of all pages
    // without switching between them.
    page->Run();
    // Valid only because directory pages are the only ones added to this sheet.
    pages.push_back(static_cast<TDirPage*>(page));
    pages.back()->SetDirQuestions(&PageQuestions);
    titles.push_back(std::string(title) + " / " + prompt);
  }
  // Applying the sheet: every page asked; the first refusal stops it.
  bool Apply() {
    for (TDirPage* page : pages) {
      // The pages take the code -202 as the request to apply; a result other than 0 is a refusal.
      NMHDR hdr = {page->Handle(), 162, (UINT)-202};
      long result = 0;
      page->Notify(162, &hdr, &result);
      if (result) return false;
    }
    return true;
  }
  TWin* Parent() { return host; }
  TModelessDlg* host;
  std::vector<TDirPage*> pages;
  std::vector<std::string> titles;
};

std::string Browsed;
int BrowseTo(HWND, char* path, int size) {
  // An empty Browsed plays the cancelled picker: 0 is returned and the path is not touched.
  if (Browsed.empty()) return 0;
  lstrcpynA(path, Browsed.c_str(), size);
  return 1;
}
std::vector<int> FilterKinds;
// Records the kind instead of showing the dialog, so a click on a filter button returns at once.
int RecordFilters(TWin*, int kind, const char*) {
  FilterKinds.push_back(kind);
  return IDOK;
}

class DirPagesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    folder = NewTestFolder("dirpages");
    PageTold.clear();
    FilterKinds.clear();
    Browsed.clear();
  }
  void TearDown() override {
    AppTest::TearDown();
  }
  TFreshLists lists;
  std::string folder;
  // The browse and filter buttons' dialogs, answered by the test.
  TDirPageDialogs dialogs = {BrowseTo, RecordFilters};
};

}  // namespace

TEST_F(DirPagesTest, FilterDialogEditsAnItemAndAddsOne) {
  TScriptedFilterDlg dlg(nullptr, QV_FILTER_LOG, QvFilterListC);
  std::vector<std::string> shown, edits;
  // The steps are registered first and run inside Run, which returns once a step closes the
  // dialog. What they see is stored in variables and checked afterwards.
  dlg.Then([&] {
       shown = dlg.Items();
       edits = {ItemText(dlg.Handle(), IDC_FILTER_PATTERN), ItemText(dlg.Handle(), IDC_FILTER_DESCRIPTION)};
       Choose(dlg, 1);
       SetDlgItemTextA(dlg.Handle(), IDC_FILTER_PATTERN, "*.trc");
       SetDlgItemTextA(dlg.Handle(), IDC_FILTER_DESCRIPTION, "Trace files (*.trc)");
       // Item 1 keeps the new text in place of the text files, and a further item with the sample
       // pattern "*.xxx" appears before the blank last line and is selected.
       Click(dlg, IDC_FILTER_ADD);
       edits.push_back(ItemText(dlg.Handle(), IDC_FILTER_PATTERN));
       // The empty last item stays when asked to go.
       Choose(dlg, (int)dlg.Items().size() - 1);
       // The blank line can't be deleted: the pattern field still shows its empty text, not a
       // neighbour's.
       Click(dlg, IDC_FILTER_DELETE);
       edits.push_back(ItemText(dlg.Handle(), IDC_FILTER_PATTERN));
     })
      .Then([&] { Click(dlg, IDOK); });
  EXPECT_EQ(IDOK, dlg.Run(3910));
  EXPECT_EQ((std::vector<std::string>{"*.log\tLog files (*.log)", "*.txt\tText files (*.txt)", "*.*\tAny file (*.*)",
                                      "\t"}),
            shown);
  EXPECT_EQ((std::vector<std::string>{"*.log", "Log files (*.log)", "*.xxx", ""}), edits);
  // The blank last item is not stored. The trailing "\0" and the literal's own NUL close the list.
  EXPECT_EQ(Bytes("Log files (*.log)\0*.log\0Trace files (*.trc)\0*.trc\0Any file (*.*)\0*.*\0"
                  "yyy (*.xxx)\0*.xxx\0"),
            Stored(QV_FILTER_LOG, QvFilterListC));
}

TEST_F(DirPagesTest, FilterDialogWithEveryItemDeletedStoresAnyFileAndEnterMovesOn) {
  TScriptedFilterDlg dlg(nullptr, QV_FILTER_COMMAND, QvFilterListA);
  HWND focusAfterPattern = nullptr, focusAfterDescription = nullptr, description = nullptr, list = nullptr;
  int selectedAfterDescription = -1;
  dlg.Then([&] {
       description = ItemOf(dlg, IDC_FILTER_DESCRIPTION);
       list = ItemOf(dlg, IDC_FILTER_LIST);
       ::SetFocus(ItemOf(dlg, IDC_FILTER_PATTERN));
       // Plays the Enter key. While a field has the focus, this moves on to the next control and
       // leaves the dialog open.
       SendMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
       focusAfterPattern = GetFocus();
       SendMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
       focusAfterDescription = GetFocus();
       selectedAfterDescription = (int)SendMessageA(ItemOf(dlg, IDC_FILTER_LIST), LB_GETCURSEL, 0, 0);
       // Stops at one because the blank last item stays even when deleted; waiting for zero would
       // never end.
       while (dlg.Items().size() > 1) {
         Choose(dlg, 0);
         Click(dlg, IDC_FILTER_DELETE);
       }
     })
      .Then([&] {
        ::SetFocus(ItemOf(dlg, IDC_FILTER_LIST));
        // The focus was moved to the list first, since OK with the focus in an edit field only
        // moves on, as the first step shows.
        Click(dlg, IDOK);
      });
  EXPECT_EQ(IDOK, dlg.Run(3910));
  EXPECT_EQ(description, focusAfterPattern);
  EXPECT_EQ(list, focusAfterDescription);
  EXPECT_EQ(1, selectedAfterDescription) << "the next item";
  EXPECT_EQ(std::string("Any file (*.*)\0*.*\0\0", 20), Stored(QV_FILTER_COMMAND, QvFilterListA));
}

TEST_F(DirPagesTest, FilterDialogCancelStoresNothing) {
  TScriptedFilterDlg dlg(nullptr, QV_FILTER_TRANSMIT, QvFilterListA);
  dlg.Then([&] {
    Choose(dlg, 0);
    Click(dlg, IDC_FILTER_DELETE);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dlg.Run(3910));
  // The deletion touched only the dialog's items, so the default list still comes back in full.
  EXPECT_EQ(std::string(QvFilterListA, FilterListLength(QvFilterListA)), Stored(QV_FILTER_TRANSMIT, QvFilterListA));
}

TEST_F(DirPagesTest, PagesComeInOrderAndTheRememberBoxLocksTheDirectory) {
  TDirPageData data;
  LoadDirPageData(nullptr, data);
  // A ticked remember box makes the fixed directory meaningless, so its field and buttons start
  // out disabled.
  data.keepCmdDir = 1;
  strcpy(data.transmitDir, folder.c_str());
  data.logDir[0] = 0;
  TDirPageMap maps[4];
  // The maps tie the pages' controls to the fields of data, which therefore has to outlive the
  // sheet; the order of the declarations ensures this.
  MakeDirPageMaps(data, maps);
  THostSheet sheet;
  AddDirectoryPages(&sheet, sheet.Parent(), maps, 0, dialogs);
  ASSERT_EQ(4u, sheet.pages.size());
  EXPECT_EQ((std::vector<std::string>{"Command files / Change command file directory",
                                      "Transmit files / Change transmit file directory",
                                      "Log files / Change log file directory", "Other files / Change other directories"}),
            sheet.titles);
  TDirPage& command = *sheet.pages[0];
  ASSERT_NE(nullptr, command.Handle());
  for (int id : {IDC_CMDDIR_EDIT, IDC_CMDDIR_BROWSE, IDC_CMDDIR_DEFAULT})
    EXPECT_FALSE(IsWindowEnabled(ItemOf(command, id))) << id;
  // One click clears the box, and the three controls are enabled at once without applying the
  // page.
  Click(command, IDC_CMDDIR_KEEP);
  for (int id : {IDC_CMDDIR_EDIT, IDC_CMDDIR_BROWSE, IDC_CMDDIR_DEFAULT})
    EXPECT_TRUE(IsWindowEnabled(ItemOf(command, id))) << id;
  // Each page has its own remember setting; the one of the command files doesn't lock this page.
  EXPECT_TRUE(IsWindowEnabled(ItemOf(*sheet.pages[1], IDC_TRSDIR_EDIT)));
  EXPECT_EQ(folder, ItemText(sheet.pages[1]->Handle(), IDC_TRSDIR_EDIT));

  // Browse, use-default and the file-type buttons of each page.
  Browsed = folder;
  Click(command, IDC_CMDDIR_BROWSE);
  EXPECT_EQ(folder, ItemText(command.Handle(), IDC_CMDDIR_EDIT));
  char expected[MAX_PATH] = "";
  // The default is asked from the same function and not written out, since it depends on the
  // machine.
  ASSERT_TRUE(GetCmdFilesDir(expected, sizeof expected));
  Click(command, IDC_CMDDIR_DEFAULT);
  EXPECT_EQ(expected, ItemText(command.Handle(), IDC_CMDDIR_EDIT));
  Browsed.clear();
  Click(command, IDC_CMDDIR_BROWSE);
  EXPECT_EQ(expected, ItemText(command.Handle(), IDC_CMDDIR_EDIT)) << "a cancelled picker changes nothing";
  Click(command, IDC_CMDDIR_FILTERS);
  Click(*sheet.pages[1], IDC_TRSDIR_FILTERS);
  Click(*sheet.pages[2], IDC_LOGDIR_FILTERS);
  // Each button passes the kind of its own page, in the order of the clicks.
  EXPECT_EQ((std::vector<int>{QV_FILTER_COMMAND, QV_FILTER_TRANSMIT, QV_FILTER_LOG}), FilterKinds);

  // The program's help file while a page is active; the old one after.
  char before[] = "before.hlp";
  app->SetHelpFile(before);
  TDirPage::HelpFile = "tellarc.hlp";
  TDirPage& log = *sheet.pages[2];
  // The code -200 makes the page active: it puts in its own help file and keeps the old name. The
  // code -201 takes it out of use and restores that name.
  NMHDR hdr = {log.Handle(), 162, (UINT)-200};
  long result = 0;
  log.Notify(162, &hdr, &result);
  EXPECT_STREQ("tellarc.hlp", app->GetHelpFile());
  hdr.code = (UINT)-201;
  log.Notify(162, &hdr, &result);
  // Zero lets the sheet leave the page.
  EXPECT_EQ(0, result);
  EXPECT_STREQ("before.hlp", app->GetHelpFile());
  // HelpFile is static, so a value left here would carry over into the pages of later tests.
  TDirPage::HelpFile = nullptr;
  app->SetHelpFile(nullptr);
}

TEST_F(DirPagesTest, ApplyValidatesEveryDirectoryAndReadsThePages) {
  // All fields start empty, and an empty directory passes the check, so only the fields set below
  // can cause a refusal.
  TDirPageData data = {};
  TDirPageMap maps[4];
  MakeDirPageMaps(data, maps);
  THostSheet sheet;
  AddDirectoryPages(&sheet, sheet.Parent(), maps, 0, dialogs);
  ASSERT_EQ(4u, sheet.pages.size());
  TDirPage& other = *sheet.pages[3];
  // A variable that is not set, and a folder that is missing (No: not made).
  SetDlgItemTextA(other.Handle(), IDC_OTHERDIR_XMODEM, "%QV_NO_SUCH_VARIABLE%\\x");
  EXPECT_FALSE(sheet.Apply());
  ASSERT_EQ(1u, PageTold.size());
  EXPECT_EQ("0 Failed to expand environment variable in X-modem directory name", PageTold[0]);
  std::string missing = folder + "\\missing";
  // Clears the first mistake, so the refusal that follows can only come from the log directory.
  SetDlgItemTextA(other.Handle(), IDC_OTHERDIR_XMODEM, "");
  SetDlgItemTextA(sheet.pages[2]->Handle(), IDC_LOGDIR_EDIT, missing.c_str());
  // The question about creating the directory is answered with no, which counts as a refusal and
  // leaves the disk unchanged.
  EXPECT_FALSE(sheet.Apply());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(missing.c_str()));

  std::string logs = folder + "\\logs";
  CreateDirectoryA(logs.c_str(), nullptr);
  SetDlgItemTextA(sheet.pages[2]->Handle(), IDC_LOGDIR_EDIT, logs.c_str());
  SetDlgItemTextA(other.Handle(), IDC_OTHERDIR_MACRO, folder.c_str());
  Click(*sheet.pages[2], IDC_LOG_OVERWRITE);
  Click(*sheet.pages[2], IDC_LOGDIR_FILETYPE);
  // This time every page accepts, and the contents of the controls are copied into data; both log
  // options go from 0 to 1.
  ASSERT_TRUE(sheet.Apply());
  EXPECT_EQ(logs, std::string(data.logDir));
  EXPECT_EQ(folder, std::string(data.macroDir));
  EXPECT_EQ(1, data.logMode);
  EXPECT_EQ(1, data.logFileType);
}
