// The command-form host: the rules of its texts and folders, and the bridge
// stand-ins (bin\formdeck\<variant>\formdeck.dll) in a hidden frame with a
// channel window to the exchange emulator and the program's syntax check.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>

#include <string>
#include <vector>

#include <algorithm>

#include "barwin.h"
#include "cfwin.h"
#include "cmdwin.h"
#include "dociter.h"
#include "edithooks.h"
#include "editwin.h"
#include "formdeck.h"
#include "grammardirs.h"
#include "msgwin.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "senselist.h"
#include "standin.h"
#include "syntaxpass.h"

namespace {

// SetPcmPath writes its PcmPath value under this key of the current user, so a test changes real
// settings until TearDown takes the value out again.
const char kFormdeckKey[] = "SOFTWARE\\Norvalis\\formdeck";

// Binary mode keeps "\n" a single byte, so what Read returns can be compared exactly. The result
// comes from fclose, which also flushes the bytes still buffered.
bool Write(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  fwrite(text.data(), 1, text.size(), file);
  return fclose(file) == 0;
}

// A file that cannot be opened reads as an empty text, so a comparison with the expected content
// fails instead of the test crashing.
std::string Read(const std::string& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  fclose(file);
  return text;
}

TEST(FormTexts, TemporaryDirectoryRule) {
  // With the closing backslash and the ending zero, 259 characters need 261 bytes, one more than
  // MAX_PATH.
  const std::string tooLong(259, 'x');
  // The first usable path wins, in the order system, temp, tmp, and then the fixed c:\temp\. An
  // empty text counts like a null one, and the result ends in exactly one backslash whether or not
  // the input had it.
  struct {
    const char *system, *temp, *tmp, *expected;
  } cases[] = {
      {"C:\\sys\\", "C:\\temp1", "C:\\tmp1", "C:\\sys\\"},
      {"C:\\sys", nullptr, nullptr, "C:\\sys\\"},
      {"", "C:\\temp1", "C:\\tmp1", "C:\\temp1\\"},
      {nullptr, nullptr, "C:\\tmp1\\", "C:\\tmp1\\"},
      {"", "", "", "c:\\temp\\"},
      {nullptr, nullptr, nullptr, "c:\\temp\\"},
      // A path the buffer cannot hold counts as none.
      {tooLong.c_str(), "C:\\temp1", nullptr, "C:\\temp1\\"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, ChooseTempDirectory(c.system, c.temp, c.tmp));
  }
}

TEST(FormTexts, CommandCodes) {
  // One blank may join two words of a code, but a second blank, a tab, ':' or ';' ends it. A
  // second underscore ends it too and is kept, so "X_Y_Z" gives "X_Y_". Small letters come back as
  // capitals.
  struct {
    const char *text, *code;
  } cases[] = {{"CRE ABC:X=1;", "CRE ABC"},
               {"CRE  ABC:X=1;", "CRE"},
               {"SYS_X;", "SYS_X"},
               {"X_Y_Z", "X_Y_"},
               {"cre abc\tx", "CRE ABC"}};
  for (auto& c : cases) EXPECT_EQ(c.code, GetMmlCommandCode(c.text)) << c.text;
}

TEST(FormTexts, FinishedCommandAndTheKeptPartOfTheOldLine) {
  // 4 + 1990 + 1 gives 1995 characters. The 7 characters of " ! note" would make 2002, past the
  // 1999 allowed, so the tail is dropped whole and not cut.
  const std::string longCommand = "CRE:" + std::string(1990, 'A') + ";";
  struct {
    const char* name;
    std::string old, command, expected;
  } cases[] = {
      {"the comment after ';' stays", "CRE:A=1; ! note", "CRE:A=2;", "CRE:A=2; ! note"},
      {"all after the first ';' stays", "CRE:A=1;DSP;", "CRE:A=2;", "CRE:A=2;DSP;"},
      {"a '!' comment without ';' keeps its blanks", "CRE  \t! note", "CRE:A=2;", "CRE:A=2;  \t! note"},
      {"a stop at ':' without ';' keeps nothing", "CRE:A=1 ! note", "CRE:A=2;", "CRE:A=2;"},
      {"the command ends at its first ';' outside quotes", "CRE;", "CRE:T=\"a;b\";rest", "CRE:T=\"a;b\";"},
      {"a command without ';' stands alone", "CRE; ! note", "CRE:A=2", "CRE:A=2"},
      {"nothing kept past 1999 characters", "CRE; ! note", longCommand, longCommand},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, SplitMmlCommand(c.old.c_str(), c.command.c_str()));
  }
}

TEST(FormTexts, GrammarFileListIsWrittenOnceWhenModelsAreThere) {
  std::string dir = NewTestFolder("formlist");
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(0, WriteGrammarFileList(dir.c_str())) << "no model, no list";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir + "\\filelist.xml").c_str()));
  ASSERT_TRUE(Write(dir + "\\DSP.pcm", "#@PCM\n"));
  // A file of another type in the folder must not get into the list.
  ASSERT_TRUE(Write(dir + "\\notes.txt", "x"));
  ASSERT_EQ(1, WriteGrammarFileList(dir.c_str()));
  EXPECT_EQ("<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n<file>DSP.pcm</file>\n</filelist>",
            Read(dir + "\\filelist.xml"));
  // A list that is there stays as it is, also with a model added.
  ASSERT_TRUE(Write(dir + "\\CRE.pcm", "#@PCM\n"));
  // The result 0 again means that nothing was written. The closing backslash shows that the folder
  // may be given either way.
  EXPECT_EQ(0, WriteGrammarFileList((dir + "\\").c_str()));
  EXPECT_EQ("<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n<file>DSP.pcm</file>\n</filelist>",
            Read(dir + "\\filelist.xml"));
}

std::string StandInFolder(const char* variant) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\formdeck\\" + variant;
}

// A frame whose command forms load one stand-in, a grammar folder with DSP,
// the program's syntax check and a channel window (not connected).
class FormDeck : public TEmulatorChannelTest {
 protected:
  // One emulator serves the whole suite, while Start builds a new frame and channel window for
  // each variant.
  static void SetUpTestSuite() { StartEmulator(); }
  static void TearDownTestSuite() { StopEmulator(); }
  // The order matters: the grammar folder must be set before the list is written, the record
  // cleared before TFormDeck can call the bridge, and the forms made before the bench gets them in
  // its parts. TearDown undoes it in reverse.
  void Start(const char* variant) {
    grammars = NewTestFolder("formgrammar");
    ASSERT_FALSE(grammars.empty());
    // DSP is the only command in this grammar, so the tests build their lines from it; CommandFile
    // waits for the mark that a known command gets.
    ASSERT_TRUE(Write(grammars + "\\DSP.pcm",
                      "#@PCM\nliteral ON\nparameter_exp MODE pop:1\ncommand_expression DSP 1\nDisplay the status\n"));
    SetPcmPath(grammars);
    // The start-up's step writes the grammar list the channel reads.
    TFormDeck("").PrepareTempDirectory();
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((grammars + "\\filelist.xml").c_str()));
    // The host frees the bridge as it likes; the test keeps it loaded to
    // read what it saw.
    pinned = LoadLibraryA((StandInFolder(variant) + "\\formdeck.dll").c_str());
    ASSERT_NE(pinned, nullptr) << StandInFolder(variant);
    // The stand-in of the variant, not the bridge beside the program.
    StandInRecordFn record = (StandInRecordFn)GetProcAddress(pinned, "standInRecord");
    ASSERT_NE(record, nullptr) << StandInFolder(variant);
    seen = record();
    *seen = StandInRecord();
    forms = new TFormDeck(StandInFolder(variant).c_str());
    // The frame gets plain pointers to check and forms, so both must live until StopBench has run.
    TFrameParts parts = TestParts().Parts();
    parts.syntax = &check;
    parts.forms = forms;
    StartBench("formchn", "formwork", "formdeck", &parts);
    ASSERT_TRUE(win);
    // The old hook is kept for TearDown, and the new one collects prompt texts that the tests
    // compare. The lambda captures nothing and therefore reaches the list through the static
    // Prompts().
    previousPrompt = TEditHooks::prompt;
    TEditHooks::prompt = [](const char* text, int) { Prompts().push_back(text ? text : ""); };
    Prompts().clear();
  }
  void TearDown() override {
    // Makes a second call harmless: the tests that loop over variants call TearDown themselves,
    // and the test framework calls it once more at the end.
    if (!forms) return;
    TEditHooks::prompt = previousPrompt;
    // The bench goes first because its frame still points to forms; the pinned library goes last,
    // after the host that may still use it.
    StopBench();
    win = nullptr;
    cmdFile = nullptr;
    delete forms;
    forms = nullptr;
    if (pinned) FreeLibrary(pinned);
    pinned = nullptr;
    SetPcmPath("");
  }
  static void SetPcmPath(const std::string& dir) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kFormdeckKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // An empty folder deletes the value instead of storing an empty text, which is how TearDown
    // cleans up. A stored text is written with its ending zero, hence size() + 1.
    if (dir.empty())
      RegDeleteValueA(key, "PcmPath");
    else
      RegSetValueExA(key, "PcmPath", 0, REG_SZ, (const BYTE*)dir.c_str(), (DWORD)dir.size() + 1);
    RegCloseKey(key);
    // Has the program read its grammar folders again after the change in the registry.
    ReadGrammarDirectories();
  }
  static std::vector<std::string>& Prompts() {
    static std::vector<std::string> prompts;
    return prompts;
  }

  // A command-file window of the channel holding the lines, the caret on
  // the first; it waits until the check marked it as a known command.
  TEditWin* CommandFile(const char* text) {
    TCFWin* file = CreateCmdFileWindow(frame, nullptr, nullptr, win->Number());
    EXPECT_NE(file, nullptr);
    if (!file) return nullptr;
    cmdFile = file;
    TEditWin* edit = file->EditView();
    edit->InsertTextAtCaret(text);
    // The caret must be back on the first line, since the form command works on the caret's line.
    edit->SetCaretPos(0, 0);
    // The check runs in the background, so the mark comes some time after the text. Opening a form
    // before that would make the test depend on timing.
    EXPECT_TRUE(Until([&] { return (Flags(edit, 0) & 4) != 0; })) << "the check marks the line";
    return edit;
  }
  // The document is shared with the syntax check, so the iterator works only between Lock and
  // Unlock. The flags are copied out first.
  DWORD Flags(TViewWin* view, int line) {
    check.Lock(0);
    TDocIterator lines(view->GetDocument());
    lines.Seek(line);
    DWORD flags = lines.GetFlags();
    check.Unlock(0);
    return flags;
  }
  // Takes the same lock as Flags. The line is copied into a string before Unlock, so the caller
  // holds no pointer into the document.
  std::string Line(TViewWin* view, int line) {
    check.Lock(0);
    TDocIterator lines(view->GetDocument());
    std::string text = lines.Seek(line);
    check.Unlock(0);
    return text;
  }
  bool Until(const std::function<bool()>& condition) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32. After 60 seconds the condition is tried one last time, as the last pump may have
    // fulfilled it.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
      if (condition()) return true;
      // Wakes at a message or after 20 ms, so a change that brings no message is noticed too.
      // Without the pumping, this thread's windows would get no posted messages and the answers
      // would not arrive.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      PumpPending();
    }
    return condition();
  }

  // Lent to the frame through parts.syntax; as a member it outlives the bench that TearDown stops.
  TBackgroundSyntaxCheck check;
  TFormDeck* forms = nullptr;
  TCFWin* cmdFile = nullptr;
  HMODULE pinned = nullptr;
  StandInRecord* seen = nullptr;
  std::string grammars;
  TEditHooks::PromptHook previousPrompt = nullptr;
};

TEST_F(FormDeck, TheFinishedCommandReplacesTheCaretLineKeepingItsComment) {
  Start("form");
  ASSERT_EQ(1, forms->Loaded());
  EXPECT_EQ(1, seen->inits);
  // GetMenuState returns (UINT)-1 for an id the menu does not have, so any other value proves that
  // item 378 is there.
  EXPECT_NE(GetMenuState(GetMenu(frame->Handle()), 378, MF_BYCOMMAND), (UINT)-1) << "the menu keeps its item";
  TEditWin* edit = CommandFile("DSP:MODE=OFF; ! keep\r\nDSP;\r\n");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(1, forms->CanOpen(cmdFile));
  const int undos = edit->UndoCount();
  edit->Command(378, 0);
  // The answer comes after Command has returned, so messages must be pumped before the record and
  // the line are looked at.
  ASSERT_TRUE(Until([&] { return seen->answered == 1; }));
  EXPECT_EQ(60u, seen->size);
  EXPECT_STREQ("DSP:MODE=OFF", seen->command);
  EXPECT_STREQ("DSP", seen->code);
  // The file was written as DSP.pcm, but the bridge is given the name in capitals, and this
  // comparison minds the case.
  EXPECT_STREQ((grammars + "\\DSP.PCM").c_str(), seen->grammar);
  EXPECT_STREQ("Insert", seen->action);
  EXPECT_EQ((void*)edit->Handle(), seen->view);
  EXPECT_EQ(win->NcChannel(), seen->channel);
  EXPECT_EQ(win->TargetType(), seen->targetType);
  // 1 is also what FormDeckGetDefault returns for a name without a value.
  EXPECT_EQ(1, seen->getResult) << "no MODE default yet";
  EXPECT_EQ(0, seen->setResult);
  EXPECT_EQ("DSP:MODE=OFF,MODE=ON; ! keep", Line(edit, 0));
  EXPECT_EQ("DSP;", Line(edit, 1));
  // The whole replacement must count as one step, or the single Undo below would leave a
  // half-changed line.
  EXPECT_EQ(undos + 1, edit->UndoCount());
  ASSERT_TRUE(edit->Undo());
  EXPECT_EQ("DSP:MODE=OFF; ! keep", Line(edit, 0)) << "one undo step";
  // The code went to the program's record; the channel's MODE is read
  // before the program's.
  char value[16];
  // The second argument picks the record: 1 is the program's, which needs no channel, and 2 is the
  // channel's.
  EXPECT_EQ(0, FormDeckGetDefault(nullptr, 1, "LASTCODE", value, sizeof value));
  EXPECT_STREQ("DSP", value);
  // Two different values under one name show which record is read first: the line must end up with
  // CHAN, not APP.
  ASSERT_EQ(0, FormDeckSetDefault(nullptr, 1, "MODE", "APP"));
  ASSERT_EQ(0, FormDeckSetDefault(win->NcChannel(), 2, "MODE", "CHAN"));
  edit->SetCaretPos(0, 0);
  // The line has just changed through Undo, so the test waits until the command can be opened
  // again.
  ASSERT_TRUE(Until([&] { return forms->CanOpen(cmdFile) == 1; }));
  edit->Command(378, 0);
  ASSERT_TRUE(Until([&] { return seen->answered == 2; }));
  EXPECT_EQ("DSP:MODE=OFF,MODE=CHAN; ! keep", Line(edit, 0));
  // No command on a comment line.
  ASSERT_TRUE(edit->SetLineText(1, "@ECHO only a note"));
  edit->SetCaretPos(0, 1);
  edit->ClearBlock(0, 1);
  edit->Command(378, 0);
  // The count stays at 2: the host turned the comment line away with a prompt and did not ask the
  // bridge.
  EXPECT_EQ(2, seen->requests);
  EXPECT_EQ(std::vector<std::string>{"No MML command to open a FormDeck for"}, Prompts());
}

TEST_F(FormDeck, TheInputPaneGetsTheCommandWithItsActionWord) {
  Start("form");
  TCmdWin* pane = win->CmdPane();
  ASSERT_TRUE(pane->InsertText("DSP:MODE=OFF;"));
  // The pane's line needs the check's mark just like a line of a command file.
  ASSERT_TRUE(Until([&] { return (Flags(pane, pane->CaretLine()) & 4) != 0; }));
  EXPECT_EQ(1, forms->CanOpen(win));
  pane->Command(378, 0);
  ASSERT_TRUE(Until([&] { return seen->answered == 1; }));
  // The action word is the difference between the two places: "Send" here, "Insert" for a command
  // file.
  EXPECT_STREQ("Send", seen->action);
  EXPECT_EQ((void*)pane->Handle(), seen->view);
}

TEST_F(FormDeck, DefaultsOfTheChannelAndTheProgram) {
  Start("form");
  HCHANNEL channel = win->NcChannel();
  char value[32] = "";
  // The calls run while the table is being built, before any value is stored, so their results do
  // not depend on the steps below.
  struct {
    const char* name;
    int result;
  } refused[] = {
      {"an empty name", FormDeckGetDefault(channel, 3, "", value, sizeof value)},
      {"no name", FormDeckGetDefault(channel, 3, nullptr, value, sizeof value)},
      {"the channel's record without a channel", FormDeckGetDefault(nullptr, 2, "P", value, sizeof value)},
      {"both records written at once", FormDeckSetDefault(channel, 3, "P", "x")},
      {"the channel's record written without a channel", FormDeckSetDefault(nullptr, 2, "P", "x")},
  };
  // In the order of the table: -4 for a missing name, -3 for the channel's record without a
  // channel, -2 for writing both records at once.
  const int expected[] = {-4, -4, -3, -2, -3};
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
    EXPECT_EQ(expected[i], refused[i].result) << refused[i].name;
  EXPECT_EQ(1, FormDeckGetDefault(channel, 3, "P", value, sizeof value)) << "none yet";
  ASSERT_EQ(0, FormDeckSetDefault(channel, 1, "P", "app"));
  EXPECT_EQ(1, FormDeckGetDefault(channel, 2, "P", value, sizeof value)) << "not the channel's";
  // 3 asks both records: the channel has no value yet, so the program's is found. Once the channel
  // has its own, that one wins.
  EXPECT_EQ(0, FormDeckGetDefault(channel, 3, "P", value, sizeof value));
  EXPECT_STREQ("app", value);
  ASSERT_EQ(0, FormDeckSetDefault(channel, 2, "P", "channel"));
  EXPECT_EQ(0, FormDeckGetDefault(channel, 3, "P", value, sizeof value));
  EXPECT_STREQ("channel", value);
  EXPECT_EQ(0, FormDeckGetDefault(channel, 1, "P", value, sizeof value));
  EXPECT_STREQ("app", value);
  // The size asked without a buffer.
  EXPECT_EQ(2, FormDeckGetDefault(channel, 2, "P", nullptr, 4));
  EXPECT_EQ(0, FormDeckGetDefault(channel, 2, "P", nullptr, 8));
  // A short buffer gets the start of the value, ended.
  char shortBuffer[4];
  EXPECT_EQ(0, FormDeckGetDefault(channel, 2, "P", shortBuffer, sizeof shortBuffer));
  EXPECT_STREQ("cha", shortBuffer);
  // A null value deletes the record: the program's shows again.
  ASSERT_EQ(0, FormDeckSetDefault(channel, 2, "P", nullptr));
  EXPECT_EQ(0, FormDeckGetDefault(channel, 3, "P", value, sizeof value));
  EXPECT_STREQ("app", value);
}

TEST_F(FormDeck, ARefusedFormIsAPromptAndTheBridgeStays) {
  Start("refuse");
  ASSERT_EQ(1, forms->Loaded());
  TEditWin* edit = CommandFile("DSP:MODE=OFF;\r\n");
  ASSERT_NE(edit, nullptr);
  edit->Command(378, 0);
  // Checked without waiting, so the request must have reached the bridge before Command returns.
  EXPECT_EQ(1, seen->requests);
  EXPECT_EQ(std::vector<std::string>{"Error showing FormDeck for command DSP:MODE=OFF"}, Prompts());
  EXPECT_EQ(1, forms->Loaded());
  EXPECT_EQ(1, forms->CanOpen(cmdFile));
}

TEST_F(FormDeck, AFaultingBridgeIsUnloadedForTheRun) {
  Start("fault");
  ASSERT_EQ(1, forms->Loaded());
  TEditWin* edit = CommandFile("DSP:MODE=OFF; ! keep\r\n");
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(1, forms->CanOpen(cmdFile));
  edit->Command(378, 0);
  EXPECT_EQ(1, seen->requests);
  EXPECT_EQ(0, forms->Loaded());
  EXPECT_EQ(1, forms->Dropped());
  EXPECT_EQ(0, forms->CanOpen(cmdFile)) << "never enabled again";
  EXPECT_EQ("DSP:MODE=OFF; ! keep", Line(edit, 0));
  // The drop is reported as a line in the message window, so the test searches its lines for the
  // text.
  ASSERT_NE(MessageWindow, nullptr);
  bool reported = false;
  for (const std::string& line : MessageWindow->TextLines())
    if (line.find("FormDeck unloaded") != std::string::npos) reported = true;
  EXPECT_TRUE(reported) << "the message window tells";
  // Not loaded again, and the form is not reached.
  forms->Load();
  EXPECT_EQ(0, forms->Loaded());
  edit->Command(378, 0);
  EXPECT_EQ(1, seen->requests);
  EXPECT_EQ(1, seen->inits);
}

TEST_F(FormDeck, ACommandPastTheLineSizeIsRefused) {
  Start("long");
  TEditWin* edit = CommandFile("DSP:MODE=OFF; ! keep\r\n");
  ASSERT_NE(edit, nullptr);
  const int undos = edit->UndoCount();
  edit->Command(378, 0);
  ASSERT_TRUE(Until([&] { return seen->answered == 1; }));
  EXPECT_EQ("DSP:MODE=OFF; ! keep", Line(edit, 0));
  EXPECT_EQ(undos, edit->UndoCount());
}

// A bridge that does not start, or lacks an entry, is not kept; the frame
// drops the menu item and the command is never enabled.
TEST_F(FormDeck, ABridgeThatDoesNotStartIsNotKept) {
  for (const char* variant : {"noinit", "short"}) {
    SCOPED_TRACE(variant);
    Start(variant);
    EXPECT_EQ(0, forms->Loaded());
    // "noinit" is asked to start once and fails, while "short" is turned away before its start is
    // called.
    EXPECT_EQ(std::string(variant) == "noinit" ? 1 : 0, seen->inits);
    EXPECT_EQ(GetMenuState(GetMenu(frame->Handle()), 378, MF_BYCOMMAND), (UINT)-1);
    // Ends this variant's bench so that the next Start begins with a new frame and record.
    TearDown();
  }
}

// The frame's button bar has the Command Form button (378) while the
// command-form library is loaded, and none when it did not start.
TEST_F(FormDeck, TheButtonBarHasTheCommandFormButtonOnlyWithTheLibrary) {
  for (const char* variant : {"form", "noinit"}) {
    SCOPED_TRACE(variant);
    Start(variant);
    const bool loaded = std::string(variant) == "form";
    ASSERT_EQ(loaded ? 1 : 0, forms->Loaded());
    TBarWin* bar = frame->barWnd ? dynamic_cast<TBarWin*>(TWin::GetWin(frame->barWnd)) : nullptr;
    ASSERT_NE(nullptr, bar) << "the frame has its button bar";
    bool held = false;
    // The button may sit in any band, so all of them are searched before the result is compared.
    for (int b = 0; b < bar->BandCount(); ++b) {
      std::vector<int> tools = bar->BandTools(b);
      held = held || std::find(tools.begin(), tools.end(), 378) != tools.end();
    }
    EXPECT_EQ(loaded, held);
    TearDown();
  }
}

}  // namespace
