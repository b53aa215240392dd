// The system and desktop files on disk: what is written is a valid property
// file, records survive a run, older desktop files are converted, and a
// damaged file or a failed write never costs the user's file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "chanrec.h"
#include "regset.h"
#include "regutil.h"
#include "setfiles.h"
#include "standins.h"

namespace {

// Names both files inside a folder of their own and drops the lists.
class TSettingsFiles {
 public:
  // With no folder given, a new test folder is made from the stem; a given folder is used as it
  // is. The lists and both file names are globals shared by every test, so lists left by an
  // earlier test are dropped before the names are pointed here.
  explicit TSettingsFiles(const char* stem, const std::string& folder = std::string())
      : dir(folder.empty() ? NewTestFolder(stem) : folder) {
    TFreshLists::Drop();
    strcpy(SystemFileName, (dir + "\\tellarc.sys").c_str());
    strcpy(DesktopFileName, (dir + "\\tellarc.dsk").c_str());
  }
  // Runs on each way out of a test, a failed ASSERT included, so no list outlives the test that
  // opened it.
  ~TSettingsFiles() { TFreshLists::Drop(); }
  // Reads the global at each call, so the result changes when a test clears or relocates the name;
  // Folder() keeps the folder given at construction.
  std::string System() const { return SystemFileName; }
  std::string Desktop() const { return DesktopFileName; }
  const std::string& Folder() const { return dir; }

 private:
  std::string dir;
};

// The tests rely on two results: 2 when the file was read, 0 when it is absent or refused. After a
// 0 there is still a system list, one that yields defaults.
int ReadSystem() { return ReadSystemFile(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION); }

// The owners of the records above the settings files: which defaults were
// asked for, each filled with its own mark.
struct TRecordedDefaults : TLegacyRecordDefaults {
  // The whole record is overwritten, so a field taken from these defaults shows 0x33 bytes and
  // can't pass for one carried over from the older file.
  void MsgWinDefaults(MsgWinOptions& record) override {
    ++msgWin;
    memset(&record, 0x33, sizeof record);
  }
  void PreferenceDefaults(PreferenceRecord& record) override {
    ++preferences;
    memset(&record, 0x44, sizeof record);
  }
  // Nothing here sets the counts back; a test that checks them first assigns a fresh
  // TRecordedDefaults to the shared object.
  int msgWin = 0, preferences = 0;
};
// Global because CountingConverter is handed over as a plain function and has no other way to
// reach it.
TRecordedDefaults recordedDefaults;

int converterCalls = 0;
// Stands between ReadDesktopFile and the real conversion to count the calls. The result goes back
// unchanged, so the reader behaves as it would with ConvertLegacyDesktop alone.
int CountingConverter(TDeskTop* legacy, TPropList* desktop) {
  ++converterCalls;
  return ConvertLegacyDesktop(legacy, desktop, recordedDefaults);
}

// Takes two version ranges: one for property files, one for the older tagged form. The converter
// is called for a file of the older form, not for a property file or for junk.
int ReadDesktop() {
  return ReadDesktopFile(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION, CountingConverter, QV_LEGACY_VERSION,
                         QV_OLDEST_LEGACY_VERSION);
}

// The margin of 77 differs from the default of 50, so one look at LeftMargin tells a loaded record
// from a defaulted one.
PrintOptions SomePrintOptions() {
  PrintOptions print;
  print.SetDefaults();
  print.LeftMargin = 77;
  strcpy(print.Spooler, "spool");
  return print;
}

}  // namespace

TEST(SettingsFiles, WrittenFilesAreValidPropertyFilesAndReadBack) {
  TSettingsFiles files("app_files");
  // Reading comes first even though no file exists, because it creates the lists that the Save and
  // Set calls below write into.
  EXPECT_EQ(0, ReadSystem()) << "no file yet";
  EXPECT_EQ(0, ReadDesktop());
  ASSERT_TRUE(SystemList && DesktopList) << "the lists exist even without files";

  PrintOptions print = SomePrintOptions();
  print.Save();
  SetPrinterName("Printer One");
  SetDirSetting("C:\\logs", 5);
  DesktopOptions desk;
  desk.SetDefaults();
  desk.AskQuit = 1;
  desk.Save();
  ChannelPlacement placement;
  placement.SetDefaults();
  placement.window = {1, 2, 300, 400};
  // Saved under index 3, not 0, so the index has to survive the file as well as the value.
  placement.Save(3);
  BITMAP bitmap = {1, 16, 16, 2, 1, 1, nullptr};
  UserButton button(7, "ZZZ;", 2, bitmap);
  SaveUserButton(button, 0);
  SchedulerOptions scheduler;
  // Loaded before any was saved, so the record starts from its defaults and differs from them just
  // in Missed.
  LoadSchedulerOptions(scheduler);
  scheduler.Missed = 0;
  SaveSchedulerOptions(scheduler);
  SetLastOutputLog(1, "gone.log");
  SetLastOutputLog(1, nullptr);  // deleted: left out of the file

  // An argument of 1 writes the file and then releases the list; 0, used further down, releases it
  // without writing. From here on the file alone holds the records.
  ASSERT_EQ(1, WriteDesktopFile(1));
  ASSERT_EQ(1, WriteSystemFile(1));
  EXPECT_TRUE(DesktopList == nullptr && SystemList == nullptr) << "writing releases the lists";

  // Each case names the complete set of records for its file. The count is compared too, so an
  // extra record fails the test even when the expected ones are all there.
  struct FileCase {
    std::string path;
    const char* signature;
    std::vector<std::pair<const GUID*, unsigned>> keys;
  } cases[] = {
      {files.System(), "SYS", {{&GUID_QV_PRINT_OPTIONS, 0}, {&GUID_QV_PRINTER_NAME, 0}, {&GUID_QV_DIR_SETTING, 5}}},
      {files.Desktop(),
       "DSK",
       {{&GUID_QV_DESKTOP_OPTIONS, 0},
        {&GUID_QV_CHANNEL_PLACEMENT, 3},
        {&GUID_QV_USER_BUTTON, 0},
        {&GUID_QV_SCHEDULER_OPTIONS, 0}}},
  };
  for (const FileCase& c : cases) {
    // The file is parsed from disk without the lists, which are already released, so a mistake
    // shared by the program's writer and reader can't hide here.
    TPropFile file = TPropFile::Load(c.path);
    ASSERT_TRUE(file.valid) << c.path << ": " << file.why;
    EXPECT_EQ(c.signature, file.signature);
    EXPECT_EQ(0x720u, file.version) << c.signature;
    EXPECT_EQ(c.keys.size(), file.values.size()) << c.signature << ": only the records written";
    for (auto& key : c.keys) EXPECT_TRUE(file.Has(*key.first, key.second)) << c.signature << " " << key.second;
  }
  TPropFile system = TPropFile::Load(files.System());
  EXPECT_EQ(BytesOf(print), system.Value(GUID_QV_PRINT_OPTIONS, 0));
  // Text is stored with its terminator: 11 characters and the zero make 12 bytes. The explicit
  // length keeps that zero in the expected string.
  EXPECT_EQ(std::string("Printer One", 12), system.Value(GUID_QV_PRINTER_NAME, 0));

  // The next run reads them back; records never written keep their defaults.
  EXPECT_EQ(2, ReadSystem());
  EXPECT_EQ(2, ReadDesktop());
  PrintOptions printBack;
  printBack.Load();
  EXPECT_EQ(BytesOf(print), BytesOf(printBack));
  DesktopOptions deskBack;
  deskBack.Load();
  EXPECT_EQ(BytesOf(desk), BytesOf(deskBack));
  ChannelPlacement placementBack;
  placementBack.Load(3);
  EXPECT_EQ(BytesOf(placement), BytesOf(placementBack));
  SchedulerOptions schedulerBack;
  LoadSchedulerOptions(schedulerBack);
  EXPECT_EQ(BytesOf(scheduler), BytesOf(schedulerBack));
  // No FindOptions was saved, so Load has to leave the record equal to SetDefaults.
  FindOptions find, findDefaults;
  find.Load();
  findDefaults.SetDefaults();
  EXPECT_EQ(BytesOf(findDefaults), BytesOf(find));
  char printer[32];
  EXPECT_EQ(1, GetPrinterName(printer, sizeof printer));
  EXPECT_STREQ("Printer One", printer);
  // Program reads fall through to the system list.
  EXPECT_NE(0u, GetPropAny(nullptr, &GUID_QV_PRINT_OPTIONS, 0, nullptr, 0));
}

// Accepted versions run from 912 to 0x720 (1824), both included: 911 and 0x721 (1825) lie just
// outside. A desktop signature in the system file is refused even with a good version.
TEST(SettingsFiles, FileVersionsAccepted) {
  struct Case {
    const char* signature;
    unsigned version;
    int expected;
  } cases[] = {
      {"SYS", 911, 0}, {"SYS", 912, 2}, {"SYS", 0x720, 2}, {"SYS", 0x721, 0}, {"DSK", 0x720, 0},
  };
  for (const Case& c : cases) {
    TSettingsFiles files("app_versions");
    {
      // The inner block ends this list before the read, so the margin checked below can only have
      // come through the file.
      TPropList list(c.signature, c.version);
      PrintOptions print = SomePrintOptions();
      list.Set(&GUID_QV_PRINT_OPTIONS, 0, &print, sizeof print);
      ASSERT_TRUE(list.Write(files.System().c_str(), 0));
    }
    EXPECT_EQ(c.expected, ReadSystem()) << c.signature << " " << c.version;
    PrintOptions print;
    print.Load();
    // An accepted file gives the saved 77; a refused one gives the default 50.
    EXPECT_EQ(c.expected ? 77 : 50, print.LeftMargin) << c.signature << " " << c.version;
  }
  struct DeskCase {
    unsigned version;
    int expected;
  } deskCases[] = {{911, 0}, {912, 2}, {0x720, 2}, {0x721, 0}};
  for (const DeskCase& c : deskCases) {
    TSettingsFiles files("app_dskversions");
    {
      TPropList list("DSK", c.version);
      DesktopOptions desk;
      desk.SetDefaults();
      list.Set(&GUID_QV_DESKTOP_OPTIONS, 0, &desk, sizeof desk);
      ASSERT_TRUE(list.Write(files.Desktop().c_str(), 0));
    }
    // The bytes are kept from before the read, since a desktop file of the older form would be
    // replaced during reading. A property file, accepted or refused, must stay the same byte for
    // byte.
    std::string before = ReadFileBytes(files.Desktop());
    EXPECT_EQ(c.expected, ReadDesktop()) << "DSK " << c.version;
    EXPECT_EQ(before, ReadFileBytes(files.Desktop())) << "reading never writes a refused file";
  }
}

namespace {

// An older desktop as the release before wrote it: tagged records.
void WriteLegacyDesktop(const std::string& path) {
  // Records here carry a number in place of a GUID and index. Several of the numbers are a base
  // plus a position, which the conversion turns into the index of the new record.
  TDeskTop legacy("DSK", QV_LEGACY_NAME, QV_LEGACY_VERSION);
  // Two LONGs make 8 bytes, while today's record is 36. The conversion must lay these over the
  // defaults: NumCFWin becomes 4 and Maximized 1, and the fields behind them keep their default
  // values.
  LONG desk[2] = {4, 1};  // shorter than today's record
  legacy.Put(1001, desk, sizeof desk);
  MsgWinOptions msg;
  memset(&msg, 0, sizeof msg);
  msg.shownKinds = 3;
  // A stored state that the conversion has to discard: the test expects -1 afterwards, while
  // shownKinds and lastFile are carried over.
  msg.windowState = 2;
  strcpy(msg.lastFile, "C:\\msgs\\last.msg");
  legacy.Put(1041, &msg, sizeof msg);
  PreferenceRecord prefs;
  // A field copied unchanged reads 0x22222222 afterwards, so the fields the conversion sets itself
  // stand out from those it merely carries over.
  memset(&prefs, 0x22, sizeof prefs);
  prefs.iTabSize = 8;
  legacy.Put(1025, &prefs, sizeof prefs);
  LONG find[6] = {1, 1, 1, 1, 0, 0};
  legacy.Put(1030, find, sizeof find);
  // Covers the first 44 bytes of today's record; the test expects defaults from byte 44 on.
  std::string undress(44, '\x01');
  legacy.Put(1022, undress.data(), 44);
  LONG caseOptions[4] = {0, 1, 0, 1};
  legacy.Put(1023, caseOptions, sizeof caseOptions);
  ToolsMenu tool;
  // Tool n is stored under 1110 + n. Tools 0 and 1 are present and 1112 is not, so the conversion
  // stops there and never reaches tool 3 under 1113.
  tool.SetDefaults();
  strcpy(tool.menuText, "Tool 0");
  legacy.Put(1110, &tool, sizeof tool);
  strcpy(tool.menuText, "Tool 1");
  legacy.Put(1111, &tool, sizeof tool);
  strcpy(tool.menuText, "Tool 3");
  legacy.Put(1113, &tool, sizeof tool);  // behind a gap: not taken
  // The length of 8 counts the terminator behind seven digits. Numbers 6000 and 6001 become
  // indexes 0 and 1 of the phone numbers.
  legacy.Put(6000, "5550001", 8);
  legacy.Put(6001, "5550002", 8);
  legacy.Put(7000, "macro", 6);
  legacy.Put(9000, "commands", 9);
  legacy.Put(1399, "Exchanges", 10);
  // The bytes not listed are zero. The test expects PauseSemicolon to be 1 after the conversion.
  BYTE traffic[21] = {1, 0, 1};
  legacy.Put(1015, traffic, sizeof traffic);
  // Button and image sit under neighbouring numbers: the first button has 1070 and its image 1071,
  // the second 1072 with nothing behind it. Both start with bmType 0, so a 1 found later was set
  // by the conversion.
  BITMAP withImage = {0, 16, 2, 2, 1, 1, nullptr};
  UserButton first(1, "FIRST;", 1, withImage);
  legacy.Put(1070, &first, sizeof first);
  legacy.Put(1071, "\xAA\xBB\xCC\xDD", 4);
  UserButton second(2, "SECOND;", 2, withImage);  // its image is missing
  legacy.Put(1072, &second, sizeof second);
  // Success is 0 here, unlike TPropList::Write, which returns nonzero. A failed ASSERT leaves just
  // this helper, and the calling test goes on.
  ASSERT_EQ(0, legacy.Write(path.c_str()));
}

}  // namespace

TEST(SettingsFiles, OlderDesktopFileIsConvertedOnce) {
  TSettingsFiles files("app_legacy");
  WriteLegacyDesktop(files.Desktop());
  // Both counters are globals that other tests may have raised, so they are reset before the read.
  converterCalls = 0;
  recordedDefaults = TRecordedDefaults();
  // A converted file gives the same result as a property file read directly, so the caller sees no
  // difference.
  ASSERT_EQ(2, ReadDesktop());
  EXPECT_EQ(1, converterCalls);
  EXPECT_EQ(1, recordedDefaults.msgWin) << "message-window defaults come from the message window";
  EXPECT_EQ(1, recordedDefaults.preferences) << "the preferences give theirs";

  // No write was asked for yet, so the property file found here was put in place by the read
  // itself.
  TPropFile file = TPropFile::Load(files.Desktop());
  ASSERT_TRUE(file.valid) << "the older file is replaced at once: " << file.why;
  EXPECT_EQ("DSK", file.signature);
  EXPECT_EQ(0x720u, file.version);

  DesktopOptions desk;
  // Load returns the size of the stored record. 36 shows that the full record of today was stored,
  // not the 8 bytes of the older one.
  EXPECT_EQ(36u, desk.Load());
  EXPECT_EQ(4, desk.NumCFWin);
  EXPECT_EQ(1, desk.Maximized);
  EXPECT_EQ(1, desk.ReopenWin) << "fields the older record lacks keep their defaults";
  EXPECT_EQ(1, desk.FileTree);

  MsgWinOptions msg;
  DesktopList->Get(&GUID_QV_MSGWIN_OPTIONS, 0, &msg, sizeof msg);
  EXPECT_EQ(3, msg.shownKinds);
  EXPECT_EQ(-1, msg.windowState) << "the older placement is dropped";
  EXPECT_STREQ("C:\\msgs\\last.msg", msg.lastFile);

  PreferenceRecord prefs;
  ASSERT_EQ(sizeof prefs, (size_t)DesktopList->Get(&GUID_QV_PREFERENCES, 0, &prefs, sizeof prefs));
  EXPECT_EQ(8, prefs.iTabSize);
  // The older record held 0x22222222 in this field and the three below it, so their values here
  // come from the conversion.
  EXPECT_EQ(0, prefs.bCircular);
  // This value depends on the shell the test runs under, so it is compared with the same query and
  // not with a constant.
  EXPECT_EQ(IsNewShell(), prefs.bFlatToolBar);
  EXPECT_EQ(1, prefs.bAutoFill);
  EXPECT_EQ(0, prefs.bAutoConnect);
  // A field the conversion leaves alone: neither reset nor replaced by the 0x44 bytes of the
  // recorded defaults.
  EXPECT_EQ(0x22222222, prefs.bShareLockChnl);

  UndressOptions undress, undressDefaults;
  undress.Load();
  undressDefaults.SetDefaults();
  // Compared as raw bytes, split at 44: the older record up to there, the defaults after it.
  EXPECT_EQ(std::string(44, '\x01'), BytesOf(undress).substr(0, 44));
  EXPECT_EQ(BytesOf(undressDefaults).substr(44), BytesOf(undress).substr(44));
  CaseOptions caseOptions;
  caseOptions.Load();
  EXPECT_EQ(1, caseOptions.selection);
  FindOptions find;
  find.Load();
  EXPECT_EQ(0, find.method);

  ToolsMenu tool;
  EXPECT_EQ(2656u, tool.Load(0));
  EXPECT_STREQ("Tool 0", tool.menuText);
  EXPECT_EQ(2656u, tool.Load(1));
  // A missing tool loads as size 0. Index 2 is the gap itself, index 3 the tool stored behind it.
  EXPECT_EQ(0u, tool.Load(2));
  EXPECT_EQ(0u, tool.Load(3)) << "entries behind the first missing one are not taken";

  TPropPlace desktop = TPropPlace::Desktop();
  char text[32];
  // GetText returns the stored length with the terminator, so 8 for seven digits, and likewise 9
  // for "commands" and 10 for "Exchanges".
  EXPECT_EQ(8u, desktop.GetText(GUID_QV_PHONE_NUMBERS, 1, text, sizeof text));
  EXPECT_STREQ("5550002", text);
  EXPECT_EQ(6u, desktop.GetText(GUID_QV_PHONE_MACROS_A, 0, text, sizeof text));
  // The older macro goes to the first macro set alone; the second stays empty.
  EXPECT_EQ(0u, desktop.Has(GUID_QV_PHONE_MACROS_B, 0));
  EXPECT_EQ(9u, desktop.GetText(GUID_QV_PHONE_COMMANDS, 0, text, sizeof text));
  EXPECT_EQ(10u, desktop.GetText(GUID_QV_PHONE_AREA_CODE, 0, text, sizeof text));
  TrafficHeader traffic;
  EXPECT_EQ(1, LoadTrafficHeader(nullptr, &traffic));
  EXPECT_EQ(1, traffic.PauseSemicolon);

  UserButton button;
  EXPECT_EQ(384u, LoadUserButton(button, 0));
  EXPECT_STREQ("FIRST;", button.Command);
  // With its image found, the button keeps bmType 0; the second button below changes to 1.
  EXPECT_EQ(0, button.BitMap.bmType);
  unsigned char image[8];
  EXPECT_EQ(4u, LoadButtonBitmap(0, image, sizeof image));
  EXPECT_EQ(0xCC, image[2]);
  EXPECT_EQ(384u, LoadUserButton(button, 1));
  EXPECT_EQ(1, button.BitMap.bmType) << "a button whose image is missing is marked so";
  EXPECT_EQ(0u, LoadButtonBitmap(1, image, sizeof image));

  // The second start reads the property file directly.
  ASSERT_EQ(1, WriteDesktopFile(0));
  EXPECT_EQ(2, ReadDesktop());
  EXPECT_EQ(1, converterCalls);
  desk.Load();
  EXPECT_EQ(4, desk.NumCFWin);
}

TEST(SettingsFiles, UnreadableDesktopFileIsLeftAsItIs) {
  TSettingsFiles files("app_baddsk");
  // Begins with the desktop signature, so the first three characters alone must not be enough to
  // accept the file or to start a conversion.
  const std::string junk = "DSK but neither form of desktop file";
  ASSERT_TRUE(WriteBytes(files.Desktop(), junk));
  converterCalls = 0;
  EXPECT_EQ(0, ReadDesktop());
  EXPECT_EQ(0, converterCalls);
  EXPECT_EQ(junk, ReadFileBytes(files.Desktop()));
  // Returns 1 although the file was refused, because the failed read still left a list to release.
  ASSERT_EQ(1, WriteDesktopFile(0));
  EXPECT_EQ(junk, ReadFileBytes(files.Desktop())) << "releasing the list writes nothing";
}

TEST(SettingsFiles, DamagedSystemFileFallsBackUntilAGoodOneIsWritten) {
  struct Damage {
    const char* name;
    // Changes the bytes of a good file in place. The cases hit the value data, the total length,
    // the signature, the header size at byte 4 and the header itself, of which 20 of 34 bytes
    // remain; the last leaves no bytes at all.
    std::function<void(std::string&)> apply;
  } damages[] = {
      {"flipped value byte", [](std::string& b) { b[b.size() - 3] ^= 0x40; }},
      {"cut short", [](std::string& b) { b.resize(b.size() - 10); }},
      {"other signature", [](std::string& b) { b[0] = 'X'; }},
      {"header size 33", [](std::string& b) { b[4] = 33; }},
      {"only half a header", [](std::string& b) { b.resize(20); }},
      {"empty", [](std::string& b) { b.clear(); }},
  };
  for (const Damage& d : damages) {
    TSettingsFiles files("app_damaged");
    {
      // A good file is written anew in each round, so the damages don't add up.
      TPropList list("SYS", QV_LIST_VERSION);
      PrintOptions print = SomePrintOptions();
      list.Set(&GUID_QV_PRINT_OPTIONS, 0, &print, sizeof print);
      ASSERT_TRUE(list.Write(files.System().c_str(), 0));
    }
    std::string bytes = ReadFileBytes(files.System());
    d.apply(bytes);
    ASSERT_TRUE(WriteBytes(files.System(), bytes));

    EXPECT_EQ(0, ReadSystem()) << d.name;
    PrintOptions print;
    print.Load();
    EXPECT_EQ(50, print.LeftMargin) << d.name << ": the defaults";
    // Releasing without writing must leave the damaged bytes as they are, so the user can still
    // recover the file.
    ASSERT_EQ(1, WriteSystemFile(0));
    EXPECT_EQ(bytes, ReadFileBytes(files.System())) << d.name << ": the user's file is untouched";

    // The release above dropped the list, so the file is read again to have one to save into.
    EXPECT_EQ(0, ReadSystem()) << d.name;
    // 60 is neither the default 50 nor the 77 of the damaged file, so finding it proves that the
    // new record was written.
    print.LeftMargin = 60;
    print.Save();
    ASSERT_EQ(1, WriteSystemFile(1)) << d.name;
    TPropFile file = TPropFile::Load(files.System());
    ASSERT_TRUE(file.valid) << d.name << ": " << file.why;
    EXPECT_EQ(BytesOf(print), file.Value(GUID_QV_PRINT_OPTIONS, 0)) << d.name;
  }
}

TEST(SettingsFiles, FailedWriteKeepsTheOldFiles) {
  // Declared before the settings files and so destroyed after them: the lists are dropped while
  // the disk is still there.
  TFullDisk disk("app_full");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  TSettingsFiles files("app_full", disk.Folder());
  EXPECT_EQ(0, ReadSystem());
  EXPECT_EQ(0, ReadDesktop());
  SomePrintOptions().Save();
  DesktopOptions desk;
  desk.SetDefaults();
  desk.Save();
  // A good pair of files is written first, so there is something for the failed write to lose.
  ASSERT_EQ(1, WriteSystemFile(1));
  ASSERT_EQ(1, WriteDesktopFile(1));
  const std::string systemBefore = ReadFileBytes(files.System()), desktopBefore = ReadFileBytes(files.Desktop());
  ASSERT_FALSE(systemBefore.empty());

  // Writing released both lists, so they are read back before the large values are added.
  ASSERT_EQ(2, ReadSystem());
  ASSERT_EQ(2, ReadDesktop());
  // More than the small disk can take, so the write must fail part-way.
  std::string large(1536 * 1024, 'L');
  // One value of 1,572,864 bytes goes into each list, so both the system and the desktop write
  // fail for lack of room.
  SetPrinterSetup(large.data(), (unsigned)large.size());
  SaveButtonBitmap(0, large.data(), (unsigned)large.size());
  ASSERT_TRUE(disk.Fill(64 * 1024));
  EXPECT_EQ(0, WriteSystemFile(1)) << "a failed write is reported";
  EXPECT_EQ(0, WriteDesktopFile(1));
  // The filler goes before the comparison; the old files must be whole after both failures.
  disk.Free();
  EXPECT_EQ(systemBefore, ReadFileBytes(files.System()));
  EXPECT_EQ(desktopBefore, ReadFileBytes(files.Desktop()));
  // A write that failed part-way must also remove its temporary file, whose name matches this
  // pattern.
  EXPECT_EQ(0, disk.Count("~px*")) << "no half-written file is left";
}

TEST(SettingsFiles, ListWithOnlyEmptyValuesWritesABareHeader) {
  TSettingsFiles files("app_bare");
  EXPECT_EQ(0, ReadSystem());
  // Setting the name and then clearing it leaves a list whose one entry has no value, which
  // differs from a list never used.
  SetPrinterName("x");
  SetPrinterName(nullptr);
  ASSERT_EQ(1, WriteSystemFile(1));
  std::string bytes = ReadFileBytes(files.System());
  // The empty entry is left out, so the file is its 34-byte header alone, and that still parses as
  // valid.
  EXPECT_EQ(34u, bytes.size());
  TPropFile file = TPropFile::Parse(bytes);
  EXPECT_TRUE(file.valid) << file.why;
  EXPECT_TRUE(file.values.empty());
  // The first write released the list. With none to write the call returns 0, the same as for a
  // failed write.
  EXPECT_EQ(0, WriteSystemFile(1)) << "no list any more";
}

// A switch may name a file or a folder; for a folder the standard file name is added. Both files
// are created first because the result depends on what exists on disk.
TEST(SettingsFiles, StartUpNamesTheFiles) {
  std::string folder = NewTestFolder("app_names");
  std::string own = folder + "\\own.sys";
  ASSERT_TRUE(WriteBytes(own, "x"));
  ASSERT_TRUE(WriteBytes(folder + "\\tellarc.dsk", "x"));
  // The expected defaults are asked from the program, since its folders differ between machines.
  char sysDir[MAX_PATH], dskDir[MAX_PATH];
  GetAppPath(QV_DIR_SYSTEM, sysDir, sizeof sysDir);
  GetAppPath(QV_DIR_DESKTOP, dskDir, sizeof dskDir);
  const std::string defaultSys = std::string(sysDir) + "\\tellarc.sys";
  const std::string defaultDsk = std::string(dskDir) + "\\tellarc.dsk";
  // In the second case the folder does hold a tellarc.dsk, but /D isn't given, so the desktop file
  // still gets its default path.
  struct Case {
    std::string commandLine;
    std::string system, desktop;
  } cases[] = {
      {"tellarc.exe /S\"" + own + "\" /D\"" + folder + "\"", own, folder + "\\tellarc.dsk"},
      {"tellarc.exe /S\"" + folder + "\"", defaultSys, defaultDsk},  // no tellarc.sys there
      {"tellarc.exe", defaultSys, defaultDsk},
  };
  for (const Case& c : cases) {
    // Writes both global names. They stay changed after this test, and TSettingsFiles sets them
    // again for the tests that use it.
    NameSettingsFiles(c.commandLine.c_str());
    EXPECT_EQ(c.system, std::string(SystemFileName)) << c.commandLine;
    EXPECT_EQ(c.desktop, std::string(DesktopFileName)) << c.commandLine;
  }
}

TEST(SettingsFiles, LocatingAFileByKeyOrDefaultPath) {
  // The two tests that write this registry key take the same lock, so neither removes the key
  // while the other needs it.
  TTestLock lock("tellarc-app-registry");
  const char* key = "Software\\Norvalis\\Tellarc\\7.2\\LocateTest";
  // A null value name sets the key's default value, which is where the lookup expects the folder.
  RegWriteValue(HKEY_CURRENT_USER, key, nullptr, "C:\\from\\key", REG_SZ);
  char path[MAX_PATH], directory[MAX_PATH];
  // Starts at -1, so the 0 expected below shows that the call really set it.
  int missing = -1;
  // The switch is absent from the command line, so the key decides. It supplies the folder and the
  // given path just the file name: "C:\from\key" and "tellarc.sys" are joined.
  LocateSettingsFile(path, "/QVNOSUCHSWITCH", "C:\\given\\tellarc.sys", 0, key, directory, &missing);
  EXPECT_STREQ("C:\\from\\key\\tellarc.sys", path);
  EXPECT_STREQ(path, directory);
  EXPECT_EQ(0, missing);
  RegDeleteKeyPath(HKEY_CURRENT_USER, key);

  // With no key either, the given path is used whole. Despite its name, directory receives the
  // complete path here too, file name included.
  LocateSettingsFile(path, "/QVNOSUCHSWITCH", "C:\\given\\tellarc.sys", 0, nullptr, directory, &missing);
  EXPECT_STREQ("C:\\given\\tellarc.sys", path);
  EXPECT_STREQ(path, directory);
  EXPECT_EQ(0, missing);
}

TEST(SettingsFiles, LocatedReadsFindTheFilesThroughTheKey) {
  TTestLock lock("tellarc-app-registry");
  TSettingsFiles files("app_located");
  const char* key = "Software\\Norvalis\\Tellarc\\7.2\\LocateTest";
  RegWriteValue(HKEY_CURRENT_USER, key, nullptr, files.Folder().c_str(), REG_SZ);
  {
    TPropList list("SYS", QV_LIST_VERSION);
    PrintOptions print = SomePrintOptions();
    list.Set(&GUID_QV_PRINT_OPTIONS, 0, &print, sizeof print);
    ASSERT_TRUE(list.Write(files.System().c_str(), 0));
  }
  WriteLegacyDesktop(files.Desktop());
  // Both names are cleared, so the reads can find the files only through the key. System() and
  // Desktop() are empty until the reads fill the names in again.
  SystemFileName[0] = DesktopFileName[0] = 0;

  // The folder in the given path plays no part while the key supplies one; only its file name is
  // used.
  EXPECT_EQ(2, ReadSystemFileLocated(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION, "C:\\nowhere\\tellarc.sys",
                                     0, key));
  EXPECT_EQ(files.Folder() + "\\tellarc.sys", std::string(SystemFileName));
  PrintOptions print;
  print.Load();
  EXPECT_EQ(77, print.LeftMargin);

  converterCalls = 0;
  // Finding the file and converting it happen in one call: the older file in the key's folder is
  // replaced by a property file.
  EXPECT_EQ(2, ReadDesktopFileLocated(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION,
                                      "C:\\nowhere\\tellarc.dsk", 0, key, CountingConverter, QV_LEGACY_VERSION,
                                      QV_OLDEST_LEGACY_VERSION));
  EXPECT_EQ(files.Folder() + "\\tellarc.dsk", std::string(DesktopFileName));
  EXPECT_EQ(1, converterCalls);
  EXPECT_TRUE(TPropFile::Load(files.Desktop()).valid);
  // Without a key the given path stands, and no file is there, so the result is 0 and the null
  // converter isn't needed.
  EXPECT_EQ(0, ReadDesktopFileLocated(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION, "C:\\nowhere\\none.dsk", 0,
                                      nullptr, nullptr, QV_LEGACY_VERSION, QV_OLDEST_LEGACY_VERSION));
  RegDeleteKeyPath(HKEY_CURRENT_USER, key);
}
