// The frame's Open command and File Open's dialog: the real open dialog
// answered by name, the chosen files told apart by extension and first
// bytes, the channel opening, message window, macros and command files a
// recording stand-in.
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "filetypes.h"
#include "partfakes.h"
#include "pxfiledlg.h"
#include "pxtest_answer.h"
#include "pxtest_app.h"
#include "pxtest_dir.h"
#include "quiskwin.h"
#include "regset.h"
#include "shelluifake.h"

namespace {

TRecordingShellUi ShellUi;
std::set<std::string> Openable;

class TOpenFrame : public TQuiskWin {
 public:
  TOpenFrame() : TQuiskWin(TestParts().Parts(), &ShellUi) {}
  int OpenNamedChannel(const char* name, int isFile, unsigned flags) override {
    ShellUi.calls.push_back("open channel " + std::string(name) + (isFile ? " file" : ""));
    return Openable.count(name) ? 1 : 0;
  }
};

class OpenFileTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    folder = NewTestFolder("openfile");
    ShellUi = TRecordingShellUi();
    Openable.clear();
    TestParts().Clear();
    SetDirSetting(folder.c_str(), 1);
    frame = new TOpenFrame;
    frame->SetChannelLimit(10);
  }
  void TearDown() override {
    delete frame;
    ShellUi = TRecordingShellUi();
    TestParts().Clear();
    AppTest::TearDown();
  }
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = folder + "\\" + name;
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  // Runs the Open command with the name typed into its dialog; what the
  // frame and its parts were asked, and the boxes shown.
  std::vector<std::string> Open(const std::string& typed, std::vector<DialogAnswerer::Seen>* boxes = nullptr) {
    ShellUi.calls.clear();
    TestParts().Clear();
    {
      DialogAnswerer answers({{IDOK, typed}}, IDOK, "", DialogAnswerer::Options{nullptr, 60000});
      EXPECT_EQ(1, frame->CmdOpenFile());
      EXPECT_FALSE(answers.TimedOut());
      if (boxes) *boxes = answers.SeenBoxes();
    }
    std::vector<std::string> calls = ShellUi.calls;
    for (const std::string& call : TestParts().calls) calls.push_back(call);
    return calls;
  }
  TFreshLists lists;
  std::string folder;
  TQuiskWin* frame = nullptr;
};

}  // namespace

// Only the extension and the first three bytes together make a channel,
// message or macro file; anything else opens as a command file.
TEST_F(OpenFileTest, EachChosenFileOpensByItsExtensionAndFirstBytes) {
  struct {
    const char* name;
    const char* bytes;
    const char* opened;  // the call, with the path after it
  } cases[] = {
      {"a.chn", "CHN\x01rest", "open channel "},
      {"b.chn", "XYZ channel", "open command file "},
      {"c.msg", "MSG\x05", "message window 0 "},
      {"d.msg", "MSX\x05", "open command file "},
      {"E.MSG", "MSG", "message window 0 "},
      {"f.qvm", "MAC compiled", "RunMacro \""},
      {"g.qvm", "MA", "open command file "},
      {"h.cmd", "CHN\x01", "open command file "},
      {"i.chn", "", "open command file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = File(c.name, c.bytes);
    Openable.insert(path);
    std::string expected = std::string(c.opened) + path + (c.opened[strlen(c.opened) - 1] == '"' ? "\"" : "");
    if (expected.rfind("open channel ", 0) == 0) expected += " file";
    std::vector<DialogAnswerer::Seen> boxes;
    EXPECT_EQ(std::vector<std::string>{expected}, Open(path, &boxes));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Tellarc - Open", boxes[0].caption);
  }
  // The folder of the chosen file becomes the command files' last one.
  EXPECT_STREQ(folder.c_str(), frame->LastUsedDir(QV_FT_COMMAND));
}

// Several files in order: a message file or a macro ends the list, and a
// channel file that does not open is told and stops the rest.
TEST_F(OpenFileTest, AMessageFileOrMacroEndsTheListAndABadChannelFileStopsIt) {
  std::string x = File("x.cmd", "X;"), y = File("y.cmd", "Y;"), m = File("m.msg", "MSG"), q = File("q.qvm", "MAC"),
              bad = File("bad.chn", "CHN"), good = File("good.chn", "CHN");
  Openable.insert(good);
  EXPECT_EQ((std::vector<std::string>{"open command file " + x, "message window 0 " + m}),
            Open("\"x.cmd\" \"m.msg\" \"y.cmd\""));
  EXPECT_EQ((std::vector<std::string>{"open command file " + x, "RunMacro \"" + q + "\""}),
            Open("\"x.cmd\" \"q.qvm\" \"y.cmd\""));
  std::vector<DialogAnswerer::Seen> boxes;
  EXPECT_EQ((std::vector<std::string>{"open channel " + good + " file", "open channel " + bad + " file"}),
            Open("\"good.chn\" \"bad.chn\" \"y.cmd\"", &boxes));
  ASSERT_EQ(2u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[1].text.find("Invalid channel file '" + bad + "'")) << boxes[1].text;
}

// File Open's dialog starts an empty name in the command-file directory and
// gives the chosen name back to the caller.
TEST_F(OpenFileTest, FileOpensDialogStartsInTheCommandFileDirectory) {
  std::string pick = File("pick.cmd", "P;");
  char name[PX_PATHSIZE] = "";
  TFileOpenDlg dlg(nullptr, name, "Tellarc - File");
  {
    DialogAnswerer answers({{IDOK, "pick.cmd"}}, IDCANCEL, "", DialogAnswerer::Options{nullptr, 60000});
    EXPECT_EQ(IDOK, frame->RunOpenDlg(dlg, 1038));
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("Tellarc - File", answers.SeenBoxes()[0].caption);
  }
  EXPECT_EQ(pick, name);
  {
    DialogAnswerer cancel({}, IDCANCEL, "", DialogAnswerer::Options{nullptr, 60000});
    EXPECT_EQ(IDCANCEL, frame->RunOpenDlg(dlg, 1038));
  }
}
