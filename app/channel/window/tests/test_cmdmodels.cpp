// The command model catalogue: filelist.xml cases, the grammar folder of the
// PcmPath setting, the per-line check's flag words with models loaded once
// from real grammar files, failed and missing models, fetched copies
// through a recording documentation link, titles and the completion list.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cmb_builder.h"
#include "cmdmodels.h"
#include "command_expression.h"
#include "dociter.h"
#include "doclink.h"
#include "document.h"
#include "grammardirs.h"
#include "pxtest_dir.h"
#include "syntaxpass.h"

namespace {

// The fixture writes PcmPath under this per-user key and DropPcmPath removes it there, so both
// must use the same path.
const char kFormdeckKey[] = "SOFTWARE\\Norvalis\\formdeck";

// Removes only the PcmPath value and leaves the key itself. A key that cannot be opened is passed
// over quietly. The folders already read stay in use until ReadGrammarDirectories runs again, so
// callers pair the two calls.
void DropPcmPath() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kFormdeckKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, "PcmPath");
  RegCloseKey(key);
}

bool Write(const std::string& path, const std::string& text) {
  // Binary mode keeps each "\n" as a single byte, so the parsers get exactly the text that the
  // test spells out.
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  fwrite(text.data(), 1, text.size(), file);
  // fclose flushes the buffer, so its result also shows a write that failed only at that point.
  return fclose(file) == 0;
}

// Builds a five-line grammar with one parameter and one command. Grammar("DSP", "Display") ends
// with the lines "command_expression DSP 1" and "Display"; the last is the title that FindTitle
// later returns.
std::string Grammar(const char* code, const char* title) {
  return std::string("#@PCM\nliteral ON\nparameter_exp MODE pop:1\ncommand_expression ") + code + " 1\n" + title + "\n";
}

// Puts each entry on a line of its own between the version line, the type tag and the end tag. No
// newline follows the end tag, so the text also covers a last line that is not terminated. An
// empty vector gives a well-formed list without entries.
std::string FileList(const std::vector<std::string>& files) {
  std::string text = "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n";
  for (const std::string& f : files) text += "<file>" + f + "</file>\n";
  return text + "</filelist>";
}

// Fetches from a folder of its own while "connected"; counts the fetches.
struct TRecordingLink : TDocLink {
  std::string library;
  bool connected = false;
  std::vector<std::string> fetched;
  int FetchFile(const char* name, const char* path) override {
    // The name is recorded before the link state is looked at, so refused and failed requests
    // count too. Tests rely on this to see what was asked for while disconnected.
    fetched.push_back(name);
    // The copy is tried only while connected, so library may stay empty otherwise. FALSE lets the
    // copy replace a file already at path.
    return connected && CopyFileA((library + "\\" + name).c_str(), path, FALSE);
  }
};

// Points the PcmPath setting at a fresh grammar folder for one test.
class Catalogue : public ::testing::Test {
 protected:
  // Writes the setting first and then has the directories read again, because the grammar folder
  // is taken from the registry only by that call. The link starts disconnected and the folder
  // empty, so each test puts in what it needs.
  void SetUp() override {
    dir = NewTestFolder("cmdmodels");
    ASSERT_FALSE(dir.empty());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kFormdeckKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes the terminating null, hence the extra 1.
    RegSetValueExA(key, "PcmPath", 0, REG_SZ, (const BYTE*)dir.c_str(), (DWORD)dir.size() + 1);
    RegCloseKey(key);
    ReadGrammarDirectories();
  }
  // Frees the channel's models before counting, since the fixture's members are destroyed only
  // after TearDown and would still hold their catalogue here. The setting is then dropped and read
  // again so that the next test does not inherit this folder.
  void TearDown() override {
    models.Free();
    DropPcmPath();
    ReadGrammarDirectories();
    EXPECT_EQ(TCmdModels::Count(), 0) << "a catalogue outlived its channel";
    EXPECT_FALSE(CMB_builder::exists()) << "the builder goes with the last catalogue";
  }
  // A failed assertion here returns from Put alone; the calling test goes on with its failure
  // recorded.
  void Put(const std::string& name, const std::string& text) { ASSERT_TRUE(Write(dir + "\\" + name, text)); }

  std::string dir;
  TRecordingLink link;
  TChannelModels models;
};

TEST_F(Catalogue, GrammarFolderEndsWithBackslash) {
  ASSERT_NE(GetPcmDir(), nullptr);
  EXPECT_EQ(std::string(GetPcmDir()), dir + "\\");
  std::string temp = GetTempDir();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  DropPcmPath();
  // Removing the value is not enough; this second read is what turns GetPcmDir to null.
  ReadGrammarDirectories();
  EXPECT_EQ(GetPcmDir(), nullptr);
  char path[MAX_PATH];
  EXPECT_EQ(FindGrammarFile(path, "filelist.xml"), 0) << "no grammar folder, no file";
}

TEST_F(Catalogue, FileListCases) {
  struct {
    const char* name;
    std::string text;
    // The number of accepted entries; 0 also means that the catalogue must report itself invalid.
    int count;
    // The expected NameList: each name upper-cased, without its extension and led by a dot, so
    // abc.pcm and Dsp.PCM give ".ABC.DSP".
    const char* names;
  } rows[] = {
      {"listed in order, upper-cased", FileList({"abc.pcm", "Dsp.PCM", "AB_CD.pcm"}), 3, ".ABC.DSP.AB_CD"},
      {"tag on the first line", "<filelist type=\"pcm\">\n<file>ABC.pcm</file>\n</filelist>\n", 0, ""},
      {"version line then tag", "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n<file>ABC.pcm</file>\n", 1, ".ABC"},
      {"indented tags and entries", "<?xml version=\"1.0\"?>\n  \t<filelist type=\"pcm\">\n \t<FILE>xyz.pcm</FILE>\n", 1,
       ".XYZ"},
      {"an indented end tag ends nothing",
       "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n<file>A1.pcm</file>\n  </filelist>\n<file>A2.pcm</file>\n", 2,
       ".A1.A2"},
      {"the end tag at the line start ends the list",
       "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n<file>A1.pcm</file>\n</FileList>\n<file>A2.pcm</file>\n", 1,
       ".A1"},
      {"mixed case", "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n<FiLe>mIx.PcM</fIlE>\n</filelist>", 1, ".MIX"},
      {".txt and other lines ignored",
       FileList({"abc.txt", "def.pcm"}) + "\n", 1, ".DEF"},
      {"type tag case as written", "<?xml version=\"1.0\"?>\n<FILELIST TYPE=\"pcm\">\n<file>ABC.pcm</file>\n", 0, ""},
      {"no type tag", "<?xml version=\"1.0\"?>\n<file>ABC.pcm</file>\n", 0, ""},
      {"empty file", "", 0, ""},
      {"names that cannot be looked up", FileList({".pcm", "A.B.pcm", "OK.pcm"}), 1, ".OK"},
  };
  for (auto& row : rows) {
    Put("filelist.xml", row.text);
    TCmdModels* catalogue = new TCmdModels((dir + "\\filelist.xml").c_str());
    EXPECT_EQ(catalogue->IsValid(), row.count > 0) << row.name;
    EXPECT_STREQ(catalogue->NameList(), row.names) << row.name;
    // The constructor has already parsed this file. Parsing it again must return the count of this
    // file and not a running total: the first row gives 3 again, not 6.
    EXPECT_EQ(catalogue->ParseFileList((dir + "\\filelist.xml").c_str()), row.count) << row.name;
    // Catalogues are reference counted, so each one made with new is given up through Release.
    // TearDown would report one that was left over.
    catalogue->Release();
  }
  TCmdModels* missing = new TCmdModels((dir + "\\nothere.xml").c_str());
  EXPECT_FALSE(missing->IsValid());
  missing->Release();
  // A null path, like the missing file above, still yields an object that is invalid and must be
  // released.
  TCmdModels* none = new TCmdModels(nullptr);
  EXPECT_FALSE(none->IsValid());
  none->Release();
}

TEST_F(Catalogue, LineFlagsAndModelsLoadedOnce) {
  // GONE.pcm is listed but never written, BAD.pcm holds a broken grammar, and XY.pcm is a proper
  // grammar under a two-letter code. All three must end up as unknown commands, by different ways.
  Put("filelist.xml", FileList({"DSP.pcm", "AB_CD.pcm", "BAD.pcm", "GONE.pcm", "XY.pcm", "ODD.pcm"}));
  Put("DSP.pcm", Grammar("DSP", "Display the status"));
  Put("AB_CD.pcm", Grammar("AB_CD", "Two words"));
  Put("BAD.pcm", "#@PCM\nliteral\n");
  Put("XY.pcm", Grammar("XY", "Too short"));
  // Its inner code differs from its file name: still loaded once.
  Put("ODD.pcm", Grammar("OTHER", "Odd one"));
  ASSERT_EQ(models.LoadFileList(link), 1);
  EXPECT_EQ(models.State(), TChannelModels::Loaded);
  EXPECT_EQ(models.Present(), 1);
  EXPECT_EQ(models.Fetched(), 0);
  struct {
    const char* line;
    int flags;  // the check's answer with bit value 1 added
  } rows[] = {
      {"DSP:MODE=ON;", LineKnownCommand},
      {"  dsp: mode=on; ! comment", LineKnownCommand},
      {"DSP;", LineKnownCommand},
      {"AB CD:MODE=ON;", LineKnownCommand},
      {"ab cd;", LineKnownCommand},
      {"ODD;", LineKnownCommand},
      {"XY:;", LineUnknownCommand},
      {"ZZZZ:;", LineUnknownCommand},
      {"BAD:;", LineUnknownCommand},
      {"GONE:;", LineUnknownCommand},
      {"DSP_X:;", LineUnknownCommand},
      {"", LineNotCommand},
      {"   \t ", LineNotCommand},
      {"@IF X", LineNotCommand},
      {" #comment", LineNotCommand},
      {":label", LineNotCommand},
      {"! a comment", LineNotCommand},
      {";", LineNotCommand},
      {"DS\tP:;", LineNotCommand},
      {"DSP(1):;", LineNotCommand},
  };
  // The first pass loads models as their commands turn up; the second must give the same answers
  // from what is kept. CheckLine returns 6, 2 or 0 for a known command, an unknown one and no
  // command, so adding 1 gives the flag words 7, 3 and 1.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& row : rows)
      EXPECT_EQ(models.CheckLine(link, row.line, 1) + 1, row.flags) << "pass " << pass << ": " << row.line;
  // The pointer is borrowed from the channel, so it is not released here.
  TCmdModels* catalogue = models.Catalogue();
  EXPECT_EQ(catalogue->ModelCount(), 3) << "DSP, AB_CD and ODD, once each";
  // The model that failed left the list; the missing one stays listed.
  EXPECT_STREQ(catalogue->NameList(), ".DSP.AB_CD.GONE.XY.ODD");
  EXPECT_TRUE(link.fetched.size() == 1 && link.fetched[0] == "filelist.xml")
      << "without a connected link only the list is asked for";
  // "/*" comments in a window without "!" comments.
  EXPECT_EQ(models.CheckLine(link, "/* DSP;", 0), 0);
  EXPECT_EQ(models.CheckLine(link, "! DSP;", 0), 0) << "\"!\" is no command character";
  // A comment opening after the ";" does not touch the command before it, so the answer is still
  // 6.
  EXPECT_EQ(models.CheckLine(link, "DSP; /*", 0), 6);
}

TEST_F(Catalogue, MissingModelIsLookedForAgain) {
  Put("filelist.xml", FileList({"LATE.pcm"}));
  ASSERT_EQ(models.LoadFileList(link), 1);
  EXPECT_EQ(models.CheckLine(link, "LATE;", 1), 2);
  // The second miss shows that a failed search is not remembered as final: the name stays listed,
  // and the file written below is found without reloading the list.
  EXPECT_EQ(models.CheckLine(link, "LATE;", 1), 2);
  EXPECT_STREQ(models.Catalogue()->NameList(), ".LATE");
  Put("LATE.pcm", Grammar("LATE", "Arrived later"));
  EXPECT_EQ(models.CheckLine(link, "LATE;", 1), 6);
  char title[64];
  int start = -1, end = -1;
  EXPECT_EQ(models.FindTitle("  late:X;", title, sizeof title, &start, &end), 1);
  EXPECT_STREQ(title, "Arrived later");
  // The range covers the command code in the line, with end one past its last character: two
  // blanks, then "late" at 2 to 5, gives 2 and 6.
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 6);
}

TEST_F(Catalogue, TitlesOnlyOfLoadedModels) {
  Put("filelist.xml", FileList({"DSP.pcm", "SET.pcm"}));
  Put("DSP.pcm", Grammar("DSP", "Display the status"));
  Put("SET.pcm", Grammar("SET", "Set a value"));
  ASSERT_EQ(models.LoadFileList(link), 1);
  // Checking a line is what loads its model. Only DSP is checked, so SET stays listed but unloaded
  // for the title lookup below.
  ASSERT_EQ(models.CheckLine(link, "DSP;", 1), 6);
  // Eight bytes hold the seven letters of "Display" and the terminating null, which forces the
  // title "Display the status" to be cut.
  char title[8];
  int start, end;
  EXPECT_EQ(models.FindTitle("SET:;", title, sizeof title, &start, &end), 0) << "not loaded by the title";
  EXPECT_EQ(models.FindTitle("\tDSP X", title, sizeof title, &start, &end), 1);
  EXPECT_STREQ(title, "Display") << "cut to the buffer";
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 4);
  EXPECT_EQ(models.FindTitle("   ", title, sizeof title, &start, &end), 0);
}

TEST_F(Catalogue, NoListMeansNoCatalogue) {
  // The request only changes the state; the list is read when LoadFileList is called, which here
  // finds none and leaves NoCatalogue.
  models.RequestReload();
  EXPECT_EQ(models.State(), TChannelModels::ReloadRequested);
  EXPECT_EQ(models.LoadFileList(link), 0);
  EXPECT_EQ(models.State(), TChannelModels::NoCatalogue);
  EXPECT_EQ(models.Catalogue(), nullptr);
  // Without a catalogue a command line still counts as a command, only an unknown one, while "@X"
  // stays no command at all.
  EXPECT_EQ(models.CheckLine(link, "DSP;", 1), 2);
  EXPECT_EQ(models.CheckLine(link, "@X", 1), 0);
  Put("filelist.xml", FileList({}));
  EXPECT_EQ(models.LoadFileList(link), 0) << "an empty list is no catalogue";
  EXPECT_EQ(models.State(), TChannelModels::NoCatalogue);
}

TEST_F(Catalogue, FetchedThroughTheLinkAndDeletedAfter) {
  // The library is a second folder, and the grammar folder stays empty, so whatever is found must
  // have come through the link.
  std::string library = NewTestFolder("cmdlib");
  ASSERT_FALSE(library.empty());
  link.library = library;
  link.connected = true;
  ASSERT_TRUE(Write(library + "\\filelist.xml", FileList({"DSP.pcm", "AB_CD.pcm"})));
  ASSERT_TRUE(Write(library + "\\DSP.pcm", Grammar("DSP", "From the library")));
  ASSERT_EQ(models.LoadFileList(link), 1);
  EXPECT_EQ(models.Fetched(), 1);
  EXPECT_EQ(models.CheckLine(link, "DSP;", 1), 6);
  EXPECT_EQ(models.CheckLine(link, "AB CD;", 1), 2) << "not in the library";
  // The list is asked for first, then each model when a line first needs it. AB_CD.pcm appears
  // although the library lacks it, because the link records the request before trying the copy.
  std::vector<std::string> expected = {"filelist.xml", "DSP.pcm", "AB_CD.pcm"};
  EXPECT_EQ(link.fetched, expected);
  char path[MAX_PATH];
  MakeTempPath(path, "filelist.xml");
  EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << "the copy is deleted";
  MakeTempPath(path, "DSP.pcm");
  EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << "the copy is deleted";
  int fetched = -1;
  // Called directly, GetGrammarFile leaves the fetched copy in the temp folder and sets fetched to
  // 1; the caller has to delete it, as done below.
  EXPECT_EQ(models.GetGrammarFile(link, "DSP.pcm", path, &fetched), 1);
  EXPECT_EQ(fetched, 1);
  EXPECT_EQ(std::string(path), std::string(GetTempDir()) + "DSP.pcm");
  DeleteFileA(path);
  link.connected = false;
  EXPECT_EQ(models.GetGrammarFile(link, "DSP.pcm", path, &fetched), 0) << "a fetch needs the link";
}

TEST_F(Catalogue, GrammarFileOfTheFolder) {
  Put("DSP.PCM", "x");
  Put("NOEXT.pcm", "x");
  char path[MAX_PATH];
  int fetched = -1;
  EXPECT_EQ(models.GetGrammarFile(link, "dsp.pcm", path, &fetched), 1);
  EXPECT_EQ(fetched, 0);
  // The lookup ignores case, but the path comes back with the name as it is spelled on disk.
  EXPECT_EQ(std::string(path), dir + "\\DSP.PCM");
  EXPECT_EQ(FindGrammarFile(path, "noext"), 1) << "\".pcm\" added to a name without one";
  EXPECT_EQ(FindGrammarFile(path, "noext.txt"), 0);
  EXPECT_EQ(FindGrammarFile(path, "other"), 0);
  char code[32];
  ReplaceBlanksWithUnderscore("AB CD E", code);
  EXPECT_STREQ(code, "AB_CD_E");
}

// Each line is first cut to its upper-cased command text, then the code is taken from that text.
// The rows fix the edges: one blank may join two words, as in "AB CD", but two blanks end the code
// at "AB", and a third word is left out. In the last row the escape ends before the x, so the line
// starts with the byte 0xE4.
TEST_F(Catalogue, CommandTextAndCode) {
  struct {
    const char* line;
    const char* text;  // null: not a command
    const char* code;
  } rows[] = {
      {"  dsp:mode=on;rest", "DSP:MODE=ON", "DSP"},
      {"ab cd: x", "AB CD: X", "AB CD"},
      {"ab  cd:", "AB  CD:", "AB"},
      {"ab cd ef:", "AB CD EF:", "AB CD"},
      {"ab_cd_ef:", "AB_CD_EF:", "AB_CD_"},
      {"ab_ cd", "AB_ CD", "AB_"},
      {"dsp ;", "DSP ", "DSP"},
      {",x", ",X", ",X"},
      {"dsp,x(1)", "DSP,X(1)", "DSP,X(1)"},
      {"d(s", nullptr, ""},
      {"\xe4x:", nullptr, ""},
  };
  for (auto& row : rows) {
    char text[128], code[128];
    int is = CutMmlCommandText(row.line, 1, text, sizeof text);
    EXPECT_EQ(is != 0, row.text != nullptr) << row.line;
    // A mismatch has been reported by now; going on would compare against a null text or read a
    // buffer for a line that is no command.
    if (!is || !row.text) continue;
    EXPECT_STREQ(text, row.text) << row.line;
    int length = GetMmlCommandCode(text, code, sizeof code);
    EXPECT_STREQ(code, row.code) << row.line;
    EXPECT_EQ(length, (int)strlen(row.code)) << row.line;
  }
}

TEST_F(Catalogue, CompletionListInListOrder) {
  Put("filelist.xml", FileList({"ZED.pcm", "ABC.pcm", "MID.pcm"}));
  // The list box is made without LBS_SORT, so it keeps the order of insertion, and ZED before ABC
  // can show that FillList follows the list file.
  HWND list = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(models.FillList(list), 0) << "no catalogue";
  ASSERT_EQ(models.LoadFileList(link), 1);
  EXPECT_EQ(models.FillList(list), 1);
  std::vector<std::string> names;
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT takes no buffer size, so the buffer must be large enough for the longest name put
    // in the list.
    char name[32] = "";
    SendMessageA(list, LB_GETTEXT, i, (LPARAM)name);
    names.push_back(name);
  }
  std::vector<std::string> expected = {"ZED", "ABC", "MID"};
  EXPECT_EQ(names, expected);
  DestroyWindow(list);
}

TEST_F(Catalogue, ReferencesKeepTheCatalogue) {
  Put("filelist.xml", FileList({"DSP.pcm"}));
  Put("DSP.pcm", Grammar("DSP", "Display"));
  ASSERT_EQ(models.LoadFileList(link), 1);
  ASSERT_EQ(models.CheckLine(link, "DSP;", 1), 6);
  TCmdModels* held = models.Catalogue();
  // Takes a reference of its own, so that Free below drops only the channel's. The count stays 1
  // and the loaded DSP model can still be found until the last Release brings it to 0.
  held->AddRef();
  models.Free();
  EXPECT_EQ(models.State(), TChannelModels::NoCatalogue);
  EXPECT_EQ(models.Present(), 0);
  EXPECT_EQ(TCmdModels::Count(), 1);
  EXPECT_NE(held->FindModel("DSP"), nullptr);
  held->Release();
  EXPECT_EQ(TCmdModels::Count(), 0);
}

// The worker's views: the first has the test's channel, the second none.
struct TTestViews : TSyntaxViews {
  TChannelModels* models;
  TDocLink* link;
  std::vector<std::pair<TViewWin*, int>> posted;  // written under the lock
  // A null answer stands for a view without a channel, whose requests have to wait in the queue.
  TChannelModels* Models(TViewWin* view) override { return view == First() ? models : nullptr; }
  TDocLink& Link(TViewWin*) override { return *link; }
  int BangComments(TViewWin*) override { return 1; }
  void PostResult(TViewWin* view, int line) override { posted.push_back({view, line}); }
  // The two views are made-up pointer values that serve only as identities here; the tests compare
  // them and never look behind them.
  static TViewWin* First() { return reinterpret_cast<TViewWin*>(0x100); }
  static TViewWin* Second() { return reinterpret_cast<TViewWin*>(0x200); }
};

// Collects the flag word of each line in order. The test calls it while holding the checker's
// lock, as the worker writes these words.
std::vector<DWORD> Flags(TDocument& document) {
  std::vector<DWORD> flags;
  TDocIterator lines(&document);
  for (int i = 0; i < document.GetLineCount(); ++i) {
    lines.Seek(i);
    flags.push_back(lines.GetFlags());
  }
  return flags;
}

TEST_F(Catalogue, WorkerFlagsEveryLine) {
  Put("filelist.xml", FileList({"DSP.pcm", "XY.pcm"}));
  Put("DSP.pcm", Grammar("DSP", "Display the status"));
  TDocument document, other;
  const char* lines[] = {"DSP:MODE=ON;", "@SET {A} = 1", "ZZZZ;", "XY;", ""};
  for (int i = 0; i < 5; ++i) document.InsertLine(i, lines[i]);
  other.InsertLine(0, "DSP;");
  TTestViews views;
  views.models = &models;
  views.link = &link;
  TSyntaxQueue queue;
  TSyntaxPass pass(queue, views);
  TSyntaxChecker checker;
  ASSERT_EQ(checker.Start(&pass), 1);
  // Waits, with a deadline, until only the requests of the second view are left.
  auto settled = [&]() {
    // 1500 tries with 20 ms of sleep give the worker about 30 seconds.
    for (int tries = 0; tries < 1500; ++tries) {
      checker.Lock(0);
      bool done = true;
      // An empty queue also counts as settled, since done starts as true.
      for (TSyntaxRequest* r = queue.Head(); r; r = r->next) done = done && r->view == TTestViews::Second();
      // Returns with the lock still held, as the timeout path does, so the caller can examine
      // documents and queue before the worker moves on. The caller must unlock.
      if (done) return true;
      checker.Unlock(0);
      Sleep(20);
    }
    checker.Lock(0);
    return false;
  };
  // All requests are queued under one lock, so the worker cannot start on a half-built queue.
  checker.Lock(1);
  models.RequestReload();
  // The request that cannot be served is queued first, to show that it does not hold up the
  // document behind it.
  queue.Changed(&other, TTestViews::Second(), 0, 1);
  queue.Changed(&document, TTestViews::First(), 0, 5);
  queue.Edited(&document, TTestViews::First(), 2);
  checker.Unlock(1);
  ASSERT_TRUE(settled());
  EXPECT_EQ(models.State(), TChannelModels::Loaded) << "the worker read the list";
  // DSP is known (6 + 1 = 7); "@SET" and the empty line are no commands (1); ZZZZ is not listed
  // and XY has no grammar file, so both are unknown (3).
  std::vector<DWORD> expected = {7, 1, 3, 3, 1};
  EXPECT_EQ(Flags(document), expected);
  EXPECT_EQ(Flags(other), std::vector<DWORD>{0}) << "no channel: the request waits";
  ASSERT_EQ(views.posted.size(), 1u);
  EXPECT_EQ(views.posted[0].first, TTestViews::First());
  EXPECT_EQ(views.posted[0].second, 2);
  EXPECT_EQ(queue.Head() ? queue.Head()->document : nullptr, &other);
  // A requeued document's flag words are cleared.
  queue.Requeue(&document, TTestViews::First());
  checker.Unlock(0);
  ASSERT_TRUE(settled());
  // Zero lacks even the bit that marks a line as checked, so the earlier 7, 1, 3, 3, 1 is wholly
  // gone.
  EXPECT_EQ(Flags(document), std::vector<DWORD>(5, 0));
  // Gives back the lock that settled took, before the worker is stopped.
  checker.Unlock(0);
  checker.Stop();
  EXPECT_FALSE(checker.EndedByForce());
}

}  // namespace
