// The file-system commands on a real channel to the exchange emulator's
// I/O group, driven by the file objects: the texts sent, the parameter
// checks that send nothing, and a file read, created and removed.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "xdfsfile.h"
#include "xdmmlcommands.h"
#include "xdmmlsession.h"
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
  options.ioGroup.files = {file};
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
  return channel;
}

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
  }
  void TearDown() override {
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

  TMmlEmulator emulator{IoGroup()};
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
  CSubfile* subfile = new CSubfile(file, "RESCP1-9");
  file->AddChildAtTail(subfile);
  COpResult read = subfile->Refresh();
  EXPECT_EQ(0, read.Code()) << read.CStr();
  KqString size;
  EXPECT_EQ(0, subfile->GetAttribute(kAttrSize, size, 0).Code());
}

}  // namespace
