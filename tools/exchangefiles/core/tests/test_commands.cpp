// The file-system commands on a real channel to the exchange emulator's
// I/O group, driven by the file objects: the texts sent, the parameter
// checks that send nothing, a file read, created and removed, new names,
// fields and size, protection and the file process utility, each checked
// against the emulator's files afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "xdfsfile.h"
#include "xdmmlcommands.h"
#include "xdmmlsession.h"
#include "xdpages.h"
#include "xdprops.h"

namespace {

TEST(CommandTexts, FieldsAndCreate) {
  struct {
    KqString text;
    const char* sent;
  } cases[] = {
      {CMMLCommands::InficFieldsText("F", -1, "KEY", 1, 4, "", -1, -1, "", -1, -1),
       "INFIC:FILE1=F,FTYPE=KEY,FSTART=1,FLENGTH=4;"},
      {CMMLCommands::InficFieldsText("F", -1, "KEY", 1, 4, "DATA", 5, 6, "FACULT", 11, 2),
       "INFIC:FILE1=F,FTYPE=KEY,FSTART=1,FLENGTH=4:FTYPE=DATA,FSTART=5,FLENGTH=6:FTYPE=FACULT,FSTART=11,FLENGTH=2;"},
      {CMMLCommands::InficFieldsText("F", -1, "KEY", 1, 4, "", 5, 6, "DATA", 11, 2),
       "INFIC:FILE1=F,FTYPE=KEY,FSTART=1,FLENGTH=4:FTYPE=DATA,FSTART=11,FLENGTH=2;"},
      {CMMLCommands::InficFieldsText("F", 3, "DATA", 2, 8, "KEY", 1, 1, "KEY", 1, 1),
       "INFIC:FILE1=F,FNO=3,FTYPE=DATA,FSTART=2,FLENGTH=8;"},
      {CMMLCommands::InficFieldsText("F", 3, "", -1, -1, "", -1, -1, "", -1, -1),
       "INFIC:FILE1=F,FNO=3,FTYPE=,FSTART=-1,FLENGTH=-1;"},
      {CMMLCommands::InfiiText("A-C", "", -1, -1, -1, "", "", -1, "", -1, -1), "INFII:FILE=A-C;"},
      {CMMLCommands::InfiiText("A-C", "", -1, -1, 40, "", "", -1, "", -1, -1), "INFII:FILE=A-C,SIZE=40;"},
      {CMMLCommands::InfiiText("F", "VOL1", 80, 20, 40, "KEY", "CMP", 8, "KEY", 1, 4),
       "INFII:FILE=F,VOL=VOL1,RLENGTH=80,SIZE=40,EXP=20,TYPE=KEY,FCLASS=CMP,BLK=8,FTYPE=KEY,FSTART=1,FLENGTH=4;"},
  };
  for (const auto& c : cases) EXPECT_EQ(KqString(c.sent), c.text);
}

TMmlEmulatorOptions IoGroup() {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  options.ioGroup.on = true;
  options.ioGroup.ravix = 11;
  TMmlIoFile file;
  file.name = "RESCP1";
  file.subfiles = {"RESCP1-1", "RESCP1-1-2"};
  TMmlIoFile keyed;
  keyed.name = "KEYF";
  keyed.type = "KEY";
  keyed.subfiles = {"KEYF-1", "KEYF-1-2", "KEYF-2"};
  TMmlIoFile simple;
  simple.name = "PLAIN";
  simple.device.clear();
  options.ioGroup.files = {file, keyed, simple};
  return options;
}

NCHANNEL Channel(int port) {
  static std::string folder = NewTestFolder("xdcommands");
  NCHANNEL channel = SelectMmlChannel(folder, "EXCH1", port);
  if (!channel) return nullptr;
  unsigned char usage[28];
  memset(usage, 0, sizeof usage);
  int32_t target = 1;
  memcpy(usage + 12, &target, sizeof target);
  NCSetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, usage, sizeof usage);
  // Short steps: the waits are for the answers, not for the delays.
  ChannelSettingsRecord settings;
  memset(&settings, 0, sizeof settings);
  settings.spgs = 1;
  settings.delay = 20;
  NCSetProp(channel, &GUID_XD_CHANNEL_SETTINGS, 0, &settings, sizeof settings);
  return channel;
}

// Stops the session's operation each time its period is up: a wait that
// would hang ends cancelled and fails its test.
struct TWatchdog {
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (target) target->PostMessage(WM_XD_STOP);
  }
  static CMMLChannelSession* target;
};
CMMLChannelSession* TWatchdog::target;

std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return std::string(cwd) + "\\";
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(0, port = emulator.Start());
    frame.CreateEx(0, nullptr, "commands test frame", WS_OVERLAPPED, CFrameWnd::rectDefault, nullptr, 0);
    ASSERT_TRUE(session.Create(&frame));
    session.SetModelFolder(ProgramFolder().c_str());
    NCHANNEL channel = Channel(port);
    ASSERT_NE(nullptr, channel);
    COpResult opened = session.OpenChannel(channel);
    ASSERT_EQ(0, opened.Code()) << opened.CStr();
    ASSERT_TRUE(session.BeginOperation());
    exchange.SetCommands(&commands);
    TWatchdog::target = &session;
    watchdog = SetTimer(nullptr, 0, 120000, TWatchdog::Tick);
  }
  void TearDown() override {
    KillTimer(nullptr, watchdog);
    TWatchdog::target = nullptr;
    session.EndOperation();
    session.CloseChannel();
    emulator.Stop();
    frame.DestroyWindow();
  }
  // The lines sent, empty ones (the login's) left out.
  std::vector<std::string> Sent() {
    std::vector<std::string> lines;
    for (const std::string& line : emulator.Client(1).commands)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }

  // The lines sent over every connection of the test, from the index on:
  // a release may end the first.
  std::vector<std::string> AllSent(size_t from) {
    std::vector<std::string> lines;
    for (const TMmlClientLog& client : emulator.Clients())
      for (const std::string& line : client.commands)
        if (!line.empty()) lines.push_back(line);
    lines.erase(lines.begin(), lines.begin() + std::min(from, lines.size()));
    return lines;
  }

  // The emulator's file of that name as the last command left it; null
  // when it has none.
  const TMmlIoFile* File(const char* name) {
    files = emulator.Client(1).ioFiles;
    for (const TMmlIoFile& file : files)
      if (file.name == name) return &file;
    return nullptr;
  }
  std::vector<std::string> Subfiles(const char* name) {
    const TMmlIoFile* file = File(name);
    return file ? file->subfiles : std::vector<std::string>{"(no file)"};
  }
  size_t Count(const std::string& line) {
    size_t count = 0;
    for (const std::string& each : Sent()) count += each == line;
    return count;
  }

  TMmlEmulator emulator{IoGroup()};
  std::vector<TMmlIoFile> files;
  UINT_PTR watchdog = 0;
  int port = 0;
  CWnd frame;
  CMMLChannelSession session;
  CMMLCommands commands{session};
  CExchangeObject exchange{"Ravix"};
};

TEST_F(CommandsTest, CompositeFileReadsItsAttributesAndSubfiles) {
  CCompositeFile* file = new CCompositeFile(&exchange, "RESCP1");
  exchange.AddChildAtTail(file);
  CPropertySet properties(*file);
  COpResult result = file->FillProperties(properties);
  ASSERT_EQ(0, result.Code()) << result.CStr();
  KqString value;
  EXPECT_TRUE(properties.FindValue("Size", value));
  EXPECT_EQ(KqString("100"), value);
  EXPECT_TRUE(properties.FindValue("File type", value));
  EXPECT_EQ(KqString("SEQ"), value);
  EXPECT_TRUE(properties.FindValue("RLength", value));
  EXPECT_EQ(KqString("80"), value);
  ASSERT_EQ(0, file->Refresh().Code());
  ASSERT_EQ(2, file->GetChildCount());
  EXPECT_EQ(kFsSubfile, file->FindChild("RESCP1-1")->GetType());
  EXPECT_EQ(kFsGenerationFile, file->FindChild("RESCP1-1-2")->GetType());
  std::vector<std::string> sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ("INMCT:SPG=0;", sent[0]);
  EXPECT_EQ("INFIP:FILE=RESCP1;", sent[1]);
  EXPECT_EQ("END;", sent[2]);

  // A composite of another type than "KEY" takes no fields: nothing but
  // the query goes out.
  size_t before = Sent().size();
  COpResult refused = file->AddFields("KEY", 1, 4, "", -1, -1, "", -1, -1);
  EXPECT_EQ(1, refused.Code());
  EXPECT_STREQ("Fields are only allowed for keyed files.\n'RESCP1' is of type 'SEQ'.", refused.CStr());
  for (size_t i = before; i < Sent().size(); ++i) EXPECT_EQ(std::string::npos, Sent()[i].find("INFIC"));
}

TEST_F(CommandsTest, AMissingFileFailsAndChangesNothing) {
  CSimpleFile* file = new CSimpleFile(&exchange, "NONE");
  exchange.AddChildAtTail(file);
  COpResult result = file->Refresh();
  EXPECT_EQ(9, result.Code()) << result.CStr();
  int kind = -1, age = -1;
  EXPECT_TRUE(file->GetAttributeState(kAttrSize, kind, age));
  EXPECT_EQ(2, kind);
  EXPECT_EQ(-1, file->GetAge());
}

TEST_F(CommandsTest, BadParametersSendNothing) {
  size_t before = Sent().size();
  EXPECT_EQ(13, commands.InficRename(-1, "A", "B").Code());
  EXPECT_EQ(13, commands.InficSize(-1, "A", 1, 1).Code());
  EXPECT_EQ(13, commands.InficFields(-1, "A", -1, "KEY", 1, 1, "", -1, -1, "", -1, -1).Code());
  EXPECT_EQ(13, commands.Infii(-1, "A", "", -1, -1, -1, "", "", -1, "", -1, -1).Code());
  EXPECT_EQ(13, commands.Infii(0, "A", "VOLUME7890X", -1, -1, -1, "", "", -1, "", -1, -1).Code());
  EXPECT_EQ(before, Sent().size());
}

TEST_F(CommandsTest, CreateSubfileSendsOnlyTheName) {
  CCompositeFile* file = new CCompositeFile(&exchange, "RESCP1");
  exchange.AddChildAtTail(file);
  COpResult created = file->CreateSubfile("9", "", -1);
  ASSERT_EQ(0, created.Code()) << created.CStr();
  std::vector<std::string> sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ("INMCT:SPG=0;", sent[0]);
  EXPECT_EQ("INFII:FILE=RESCP1-9;", sent[1]);
  EXPECT_EQ("END;", sent[2]);
  EXPECT_EQ((std::vector<std::string>{"RESCP1-1", "RESCP1-1-2", "RESCP1-9"}), Subfiles("RESCP1"));
  ASSERT_EQ(0, file->Refresh().Code());
  CFsObject* subfile = file->FindChild("RESCP1-9");
  ASSERT_NE(nullptr, subfile) << "the listing brings the new subfile";
  EXPECT_EQ(kFsSubfile, subfile->GetType());
  EXPECT_EQ(11, file->CreateSubfile("9", "", -1).Code()) << "it exists";
  COpResult read = subfile->Refresh();
  EXPECT_EQ(0, read.Code()) << read.CStr();
  KqString size;
  EXPECT_EQ(0, subfile->GetAttribute(kAttrSize, size, 0).Code());
}

// The exchange removes a file only when the command comes a second time:
// the removal is sent again and its result ends the operation, back in
// the main mode; a protected file stays.
TEST_F(CommandsTest, RemovalIsSentAgainWhenTheExchangeAsks) {
  CSimpleFile* file = new CSimpleFile(&exchange, "PLAIN");
  exchange.AddChildAtTail(file);
  ASSERT_EQ(0, file->Protect(true).Code());
  EXPECT_TRUE(File("PLAIN")->protectedFile);
  COpResult refused = file->Delete();
  EXPECT_EQ(11, refused.Code()) << refused.CStr();
  EXPECT_NE(nullptr, strstr(refused.CStr(), "FILE PROTECTED")) << refused.CStr();
  EXPECT_NE(nullptr, File("PLAIN"));
  ASSERT_EQ(0, file->Protect(false).Code());
  EXPECT_FALSE(File("PLAIN")->protectedFile);
  COpResult removed = file->Delete();
  ASSERT_EQ(0, removed.Code()) << removed.CStr();
  EXPECT_EQ(nullptr, File("PLAIN"));
  EXPECT_EQ(4u, Count("INFIR:FILE=PLAIN;"));
  EXPECT_EQ(1u, Count("INPFI:FILE=PLAIN;"));
  EXPECT_EQ(1u, Count("INPFR:FILE=PLAIN;"));
  EXPECT_FALSE(session.InSubmode());

  // A subfile goes from its file's list with its generation files.
  CCompositeFile* composite = new CCompositeFile(&exchange, "RESCP1");
  exchange.AddChildAtTail(composite);
  ASSERT_EQ(0, composite->Refresh().Code());
  CFsObject* subfile = composite->FindChild("RESCP1-1");
  ASSERT_NE(nullptr, subfile);
  ASSERT_EQ(0, subfile->Delete().Code());
  EXPECT_TRUE(Subfiles("RESCP1").empty());
  ASSERT_EQ(0, composite->Refresh().Code());
  EXPECT_EQ(0, composite->GetChildCount()) << "both vanished children go";
  // A file that is not there is refused at once.
  CSimpleFile* none = new CSimpleFile(&exchange, "NONE");
  exchange.AddChildAtTail(none);
  EXPECT_EQ(9, none->Delete().Code());
}

// New names: a composite's subfiles go with it; a subfile keeps its file
// part and a generation file its file part only; a taken name is refused
// by the result.
TEST_F(CommandsTest, NewNamesReachTheExchange) {
  CCompositeFile* keyed = new CCompositeFile(&exchange, "KEYF");
  exchange.AddChildAtTail(keyed);
  ASSERT_EQ(0, keyed->Refresh().Code());
  ASSERT_EQ(3, keyed->GetChildCount());
  CFsObject* generation = keyed->FindChild("KEYF-1-2");
  ASSERT_NE(nullptr, generation);
  EXPECT_EQ(kFsGenerationFile, generation->GetType());
  COpResult renamed = generation->Rename("7");
  ASSERT_EQ(0, renamed.Code()) << renamed.CStr();
  EXPECT_EQ(1u, Count("INFIC:FILE1=KEYF-1-2,FILE2=KEYF-7;"));
  EXPECT_EQ((std::vector<std::string>{"KEYF-1", "KEYF-7", "KEYF-2"}), Subfiles("KEYF"));
  COpResult taken = keyed->FindChild("KEYF-1")->Rename("2");
  EXPECT_EQ(11, taken.Code()) << taken.CStr();
  EXPECT_NE(nullptr, strstr(taken.CStr(), "FILE CHANGING RESULT")) << taken.CStr();
  ASSERT_EQ(0, keyed->FindChild("KEYF-1")->Rename("5").Code());
  EXPECT_EQ((std::vector<std::string>{"KEYF-5", "KEYF-7", "KEYF-2"}), Subfiles("KEYF"));
  ASSERT_EQ(0, keyed->Rename("KEYG").Code());
  EXPECT_EQ(nullptr, File("KEYF"));
  EXPECT_EQ((std::vector<std::string>{"KEYG-5", "KEYG-7", "KEYG-2"}), Subfiles("KEYG"));
  EXPECT_FALSE(session.InSubmode());
}

// Fields go to a keyed file only; one is redefined by its number; size and
// expansion change, and the size read again is the new one.
TEST_F(CommandsTest, FieldsAndSizeOfAKeyedFile) {
  CCompositeFile* keyed = new CCompositeFile(&exchange, "KEYF");
  exchange.AddChildAtTail(keyed);
  COpResult added = keyed->AddFields("KEY", 1, 4, "DATA", 5, 6, "", -1, -1);
  ASSERT_EQ(0, added.Code()) << added.CStr();
  const TMmlIoFile* changed = File("KEYF");
  ASSERT_EQ(2u, changed->fields.size());
  EXPECT_EQ("DATA", changed->fields[1].type);
  EXPECT_EQ(5, changed->fields[1].start);
  ASSERT_EQ(0, keyed->ChangeField(2, "DATA", 5, 8).Code());
  ASSERT_EQ(2u, File("KEYF")->fields.size());
  EXPECT_EQ(8, File("KEYF")->fields[1].length);
  COpResult missing = keyed->ChangeField(9, "DATA", 1, 1);
  EXPECT_EQ(11, missing.Code()) << missing.CStr();
  KqString size;
  ASSERT_EQ(0, keyed->Refresh().Code());
  ASSERT_EQ(0, keyed->GetAttribute(kAttrSize, size, 0).Code());
  EXPECT_EQ(KqString("100"), size);
  COpResult resized = keyed->ChangeSize(200, 30);
  ASSERT_EQ(0, resized.Code()) << resized.CStr();
  EXPECT_EQ(200, File("KEYF")->size);
  EXPECT_EQ(30, File("KEYF")->exp);
  ASSERT_EQ(0, keyed->Refresh().Code());
  ASSERT_EQ(0, keyed->GetAttribute(kAttrSize, size, 0).Code());
  EXPECT_EQ(KqString("200"), size);
  // A file of another type takes none, even past the tool's own check.
  COpResult sequential = commands.InficFields(0, "RESCP1", -1, "KEY", 1, 4, "", -1, -1, "", -1, -1);
  EXPECT_EQ(11, sequential.Code()) << sequential.CStr();
  EXPECT_TRUE(File("RESCP1")->fields.empty());
}

// A composite's destination, polled; a subfile defines its file first and
// is then put into the definition; destinations are taken off one by one
// or all at once; a simple file has none and sends nothing.
TEST_F(CommandsTest, FileProcessUtilityDefinitions) {
  CCompositeFile* file = new CCompositeFile(&exchange, "RESCP1");
  exchange.AddChildAtTail(file);
  ASSERT_EQ(0, file->Refresh().Code());
  ASSERT_EQ(0, file->DefineFpu("CPSTAT", 1).Code());
  EXPECT_EQ("CPSTAT", File("RESCP1")->destination);
  EXPECT_EQ("YES", File("RESCP1")->poll);
  COpResult inserted = file->FindChild("RESCP1-1")->DefineFpu("CPSTAT", 0);
  ASSERT_EQ(0, inserted.Code()) << inserted.CStr();
  std::vector<std::string> sent = Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ("INFDI:FILE=RESCP1,DEST=CPSTAT;", sent[sent.size() - 2]);
  EXPECT_EQ("INFSI:FILE=RESCP1-1;", sent.back());
  const TMmlIoFile* defined = File("RESCP1");
  ASSERT_EQ(1u, defined->fpuSubfiles.size());
  EXPECT_EQ("RESCP1-1", defined->fpuSubfiles[0].name);
  // Without a destination of its file the exchange refuses the subfile.
  COpResult refused = commands.Infsi("KEYF-1");
  EXPECT_EQ(11, refused.Code()) << refused.CStr();

  COpResult wrong = file->RemoveFpu("DCSSTAT");
  EXPECT_EQ(11, wrong.Code()) << wrong.CStr();
  EXPECT_EQ("CPSTAT", File("RESCP1")->destination);
  COpResult one = file->RemoveFpu("CPSTAT");
  ASSERT_EQ(0, one.Code()) << one.CStr();
  EXPECT_EQ("", File("RESCP1")->destination);
  ASSERT_EQ(0, file->DefineFpu("CPSTAT", 0).Code());
  COpResult all = file->RemoveFpu("");
  ASSERT_EQ(0, all.Code()) << all.CStr();
  EXPECT_EQ(1u, Count("INFUE:FILE=RESCP1;"));
  EXPECT_EQ("", File("RESCP1")->destination);

  CSimpleFile* simple = new CSimpleFile(&exchange, "PLAIN");
  exchange.AddChildAtTail(simple);
  size_t before = Sent().size();
  EXPECT_EQ(1, simple->DefineFpu("CPSTAT", 0).Code());
  EXPECT_EQ(before, Sent().size());
}

// A subfile put into its file's definition is taken off it again, at one
// of the file's destinations or at all of them; its file keeps its
// destination. A generation file has no definition and sends nothing.
TEST_F(CommandsTest, SubfileLeavesTheFileProcessUtility) {
  CCompositeFile* file = new CCompositeFile(&exchange, "RESCP1");
  exchange.AddChildAtTail(file);
  ASSERT_EQ(0, file->Refresh().Code());
  CFsObject* subfile = file->FindChild("RESCP1-1");
  ASSERT_NE(nullptr, subfile);
  auto fpuSubfiles = [&] {
    std::vector<std::string> names;
    for (const TMmlIoFile::TFpuSubfile& each : File("RESCP1")->fpuSubfiles) names.push_back(each.name);
    return names;
  };
  ASSERT_EQ(0, subfile->DefineFpu("CPSTAT", 0).Code());
  ASSERT_EQ((std::vector<std::string>{"RESCP1-1"}), fpuSubfiles());

  COpResult wrong = subfile->RemoveFpu("DCSSTAT");
  EXPECT_EQ(11, wrong.Code()) << wrong.CStr();
  EXPECT_NE(nullptr, strstr(wrong.CStr(), "NO SUCH DESTINATION")) << wrong.CStr();
  EXPECT_EQ((std::vector<std::string>{"RESCP1-1"}), fpuSubfiles());
  COpResult one = subfile->RemoveFpu("CPSTAT");
  ASSERT_EQ(0, one.Code()) << one.CStr();
  std::vector<std::string> sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{"INFUE:FILE=RESCP1-1,DEST=CPSTAT;", "INMCT:SPG=0;", "END;"}),
            std::vector<std::string>(sent.end() - 3, sent.end()))
      << "after the result, back through SPG 0's sub-mode";
  EXPECT_TRUE(fpuSubfiles().empty());
  EXPECT_EQ("CPSTAT", File("RESCP1")->destination) << "the file stays defined";
  COpResult again = subfile->RemoveFpu("CPSTAT");
  EXPECT_EQ(11, again.Code()) << again.CStr();
  EXPECT_NE(nullptr, strstr(again.CStr(), "NOT AN FPU FILE")) << again.CStr();

  ASSERT_EQ(0, subfile->DefineFpu("CPSTAT", 0).Code());
  ASSERT_EQ((std::vector<std::string>{"RESCP1-1"}), fpuSubfiles());
  COpResult all = subfile->RemoveFpu("");
  ASSERT_EQ(0, all.Code()) << all.CStr();
  EXPECT_EQ(1u, Count("INFUE:FILE=RESCP1-1;"));
  EXPECT_TRUE(fpuSubfiles().empty());
  EXPECT_EQ("CPSTAT", File("RESCP1")->destination);
  EXPECT_FALSE(session.InSubmode());

  CFsObject* generation = file->FindChild("RESCP1-1-2");
  ASSERT_NE(nullptr, generation);
  size_t before = Sent().size();
  EXPECT_EQ(14, generation->RemoveFpu("").Code());
  EXPECT_EQ(before, Sent().size());
}

// The lines each operation puts on the channel, from the main mode on: the
// sub-mode entry, the command as the exchange receives it and, where the
// operation leaves the sub-mode itself, "END;".
TEST_F(CommandsTest, TextsAsTheExchangeReceivesThem) {
  struct {
    const char* what;
    std::function<COpResult()> run;
    std::vector<std::string> sent;  // the first lines the operation sends
  } cases[] = {
      {"Infii with SPG 0 and no numbers",
       [&] { return commands.Infii(0, "NEWF", "VOL1", -1, -1, -1, "", "", -1, "", -1, -1); },
       {"INMCT:SPG=0;", "INFII:FILE=NEWF,VOL=VOL1;", "END;"}},
      {"Infii with a volume name of 10",
       [&] { return commands.Infii(0, "NEWG", "VOLUME7890", -1, -1, -1, "", "", -1, "", -1, -1); },
       {"INMCT:SPG=0;", "INFII:FILE=NEWG,VOL=VOLUME7890;"}},
      {"Infii with a volume name of 11",
       [&] { return commands.Infii(0, "NEWH", "VOLUME7890X", -1, -1, -1, "", "", -1, "", -1, -1); },
       {}},
      {"Infet with node1 and no io1", [&] { return commands.Infet(0, "RESCP1", "A", "", "COPY1", "B", "FD-1"); },
       {"INMCT:SPG=0;", "INFET:FILE1=RESCP1,FILE2=COPY1,NODE2=B,IO2=FD-1;"}},
      {"InficFields with fno 3",
       [&] { return commands.InficFields(0, "KEYF", 3, "DATA", 5, 6, "KEY", 1, 4, "DATA", 11, 2); },
       {"INMCT:SPG=0;", "INFIC:FILE1=KEYF,FNO=3,FTYPE=DATA,FSTART=5,FLENGTH=6;"}},
      {"Infit with method 2", [&] { return commands.Infit(0, "RESCP1", "COPY2", 2); },
       {"INMCT:SPG=0;", "INFIT:FILE1=RESCP1, FILE2=COPY2;"}},
      {"Infit with method 1", [&] { return commands.Infit(0, "RESCP1", "COPY3", 1); },
       {"INMCT:SPG=0;", "INFIT:FILE1=RESCP1, FILE2=COPY3,PHYSICAL;"}},
      {"a bare Inmei", [&] { return commands.Inmei(0, "A", "FD-1", "", ""); },
       {"INMCT:SPG=0;", "INMEI:NODE=A, IO=FD-1;"}},
      {"Infup", [&] { CObjList files; return commands.Infup(files); }, {"INFUP;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (session.InSubmode()) ASSERT_EQ(0, session.LeaveSubmode().Code());
    size_t before = Sent().size();
    COpResult result = c.run();
    std::vector<std::string> sent = Sent();
    sent.erase(sent.begin(), sent.begin() + before);
    if (sent.size() > c.sent.size()) sent.resize(c.sent.size());
    EXPECT_EQ(c.sent, sent) << result.Code() << " " << result.CStr();
    if (c.sent.empty()) EXPECT_EQ(13, result.Code());
  }
}

// A command whose result is printed after the release: the sub-mode is
// left once the exchange took the command, and after the result the
// session comes back through SPG 0's sub-mode whichever SPG it used; the
// result counts.
TEST_F(CommandsTest, AwaitedResultsComeBackThroughSpgZero) {
  const std::vector<std::string> lines = {"INMCT:SPG=1;", "INFIT:FILE1=RESCP1, FILE2=COPY4;", "END;",
                                          "INMCT:SPG=0;", "END;"};
  // The copy, then the same again, which the printed result refuses.
  for (int code : {0, 11}) {
    SCOPED_TRACE(code);
    size_t before = AllSent(0).size();
    COpResult copied = commands.Infit(1, "RESCP1", "COPY4", 0);
    EXPECT_EQ(code, copied.Code()) << copied.CStr();
    if (code) EXPECT_NE(nullptr, strstr(copied.CStr(), "FILE COPY INTERNAL")) << copied.CStr();
    EXPECT_EQ(lines, AllSent(before));
    EXPECT_FALSE(session.InSubmode());
    EXPECT_NE(nullptr, File("COPY4"));
  }
}

// The files the file process utility knows, outside the sub-mode, as
// the exchange lists them (reversed).
TEST_F(CommandsTest, FileProcessUtilityFiles) {
  CObjList none;
  ASSERT_EQ(0, commands.Infup(none).Code());
  EXPECT_EQ(0, none.GetCount());
  ASSERT_EQ(0, commands.Infdi("RESCP1", "CPSTAT", 0).Code());
  ASSERT_EQ(0, commands.Infdi("PLAIN", "PCX", 1).Code());
  CObjList files;
  COpResult listed = commands.Infup(files);
  ASSERT_EQ(0, listed.Code()) << listed.CStr();
  ASSERT_EQ(2, files.GetCount());
  EXPECT_EQ(KqString("PLAIN"), static_cast<CNameRecord*>(files.GetAt(0))->m_name);
  EXPECT_EQ(KqString("RESCP1"), static_cast<CNameRecord*>(files.GetAt(1))->m_name);
  EXPECT_EQ("INFUP;", Sent().back());
  EXPECT_EQ(1u, Count("INFDI:FILE=PLAIN,DEST=PCX,POLL;"));
}

// Which step's result counts: a listing stands when "END;" fails after
// it, a volume's attributes do not.
TEST(CommandResults, TheListingStandsWhenLeavingFails) {
  struct {
    bool listing;
    int code;
  } cases[] = {{true, 0}, {false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listing ? "Invop" : "Invep");
    TMmlEmulatorOptions options = IoGroup();
    options.ioGroup.closeVerb = "END";
    TMmlIoDrive drive;
    drive.spg = 0;
    drive.node = "A";
    drive.io = "OD-1";
    options.ioGroup.drives = {drive};
    TMmlEmulator emulator(options);
    int port = emulator.Start();
    ASSERT_NE(0, port);
    CWnd frame;
    frame.CreateEx(0, nullptr, "results test frame", WS_OVERLAPPED, CFrameWnd::rectDefault, nullptr, 0);
    CMMLChannelSession session;
    ASSERT_TRUE(session.Create(&frame));
    session.SetModelFolder(ProgramFolder().c_str());
    ASSERT_EQ(0, session.OpenChannel(Channel(port)).Code());
    TWatchdog::target = &session;
    UINT_PTR watchdog = SetTimer(nullptr, 0, 120000, TWatchdog::Tick);
    CMMLCommands commands(session);
    ASSERT_TRUE(session.BeginOperation());
    CObjList volumes;
    CVolumeRecord volume;
    COpResult result = c.listing ? commands.Invop(0, volumes) : commands.Invep(0, "A", "OD-1", volume);
    session.EndOperation();
    KillTimer(nullptr, watchdog);
    TWatchdog::target = nullptr;
    EXPECT_EQ(c.code, result.Code()) << result.CStr();
    if (c.listing) EXPECT_EQ(2, volumes.GetCount());
    std::vector<std::string> sent = emulator.Client(1).commands;
    EXPECT_EQ("END;", sent.back());
    session.CloseChannel();
    emulator.Stop();
    frame.DestroyWindow();
  }
}

}  // namespace
