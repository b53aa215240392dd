// Program-wide records: defaults for missing records, round trips through
// the desktop and system lists, and the older forms they are read from.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apprec.h"
#include "prefs.h"
#include "apptest.h"

namespace {

// Hides the record's type behind functions that return bytes, so one loop can test records of
// different types that share no base class.
struct RecordCase {
  const char* name;
  const GUID* key;
  TPropList** list;  // where the record must land
  std::function<std::string()> defaults;        // Load with nothing stored
  std::function<std::string()> saveChanged;     // bytes saved
  std::function<std::string()> load;            // bytes loaded
};

// Each byte changes by its position as well as its value: zero bytes become 11, 12, 13 and so on.
// Bytes that were shifted or swapped on the way through a list therefore show up in a comparison.
void Scramble(void* record, size_t size) {
  unsigned char* bytes = static_cast<unsigned char*>(record);
  for (size_t i = 0; i < size; ++i) bytes[i] = (unsigned char)(bytes[i] * 3 + 11 + i);
}

// Builds the case for a record with its own Load, Save and SetDefaults. The index is captured by
// value, so the functions remain usable after this call returns.
template <class R>
RecordCase ListCase(const char* name, const GUID& key, TPropList** list, unsigned index = 0) {
  RecordCase c;
  c.name = name;
  c.key = &key;
  c.list = list;
  c.load = [index] {
    R record;
    // The fill makes a byte that Load leaves untouched visible: it stays 0xCC and fails the
    // comparison.
    memset(&record, 0xCC, sizeof record);
    record.Load(index);
    return BytesOf(record);
  };
  // Loading and taking defaults are the same call; only what the list holds at that moment makes
  // the difference.
  c.defaults = c.load;
  c.saveChanged = [index] {
    R record;
    record.SetDefaults();
    Scramble(&record, sizeof record);
    record.Save(index);
    return BytesOf(record);
  };
  return c;
}

// A record kept by its own subsystem, loaded and saved by free functions.
template <class R>
RecordCase FunctionCase(const char* name, const GUID& key, unsigned (*load)(R&), int (*save)(const R&)) {
  RecordCase c;
  c.name = name;
  c.key = &key;
  c.list = &DesktopList;
  c.load = [load] {
    R record;
    memset(&record, 0, sizeof record);  // the scheduler keeps the caller's rectangle
    load(record);
    return BytesOf(record);
  };
  c.defaults = c.load;
  c.saveChanged = [load, save] {
    R record;
    memset(&record, 0, sizeof record);
    // Loading first fills the record with its defaults or stored values, so the scramble starts
    // from a valid record as it does in ListCase.
    load(record);
    Scramble(&record, sizeof record);
    save(record);
    return BytesOf(record);
  };
  return c;
}

// The order must match the table of expected defaults in MissingRecordsGiveTheirDefaults. A new
// record with an index other than 0, 2, 7 or 9 also needs that index added in
// RoundTripThroughTheirList.
std::vector<RecordCase> ProgramRecords() {
  return {
      ListCase<FramePlacement>("frame placement", GUID_QV_FRAME_PLACEMENT, &DesktopList),
      ListCase<ChannelPlacement>("channel placement 7", GUID_QV_CHANNEL_PLACEMENT, &DesktopList, 7),
      ListCase<DesktopOptions>("desktop options", GUID_QV_DESKTOP_OPTIONS, &DesktopList),
      ListCase<FindOptions>("find options", GUID_QV_FIND_OPTIONS, &DesktopList),
      ListCase<UndressOptions>("undress options", GUID_QV_UNDRESS_OPTIONS, &DesktopList),
      ListCase<CaseOptions>("case options", GUID_QV_CASE_OPTIONS, &DesktopList),
      ListCase<ToolsMenu>("tools menu 9", GUID_QV_TOOLS_MENU, &DesktopList, 9),
      ListCase<FourTextRecord>("four texts 2", GUID_QV_FOUR_TEXTS, &DesktopList, 2),
      ListCase<FrameBarOptions>("bar options", GUID_QV_FRAME_BARS, &DesktopList),
      ListCase<PrintOptions>("print options", GUID_QV_PRINT_OPTIONS, &SystemList),
      FunctionCase<PreferenceRecord>("preferences", GUID_QV_PREFERENCES, LoadPreferences, SavePreferences),
      FunctionCase<SchedulerOptions>("scheduler options", GUID_QV_SCHEDULER_OPTIONS, LoadSchedulerOptions,
                                     SaveSchedulerOptions),
  };
}

// The record starts as zeros, so fill names only the fields whose default is not zero. The
// comparison covers the whole record, which means that the unnamed fields are tested for zero too.
template <class R>
std::string Expected(std::function<void(R&)> fill) {
  R record;
  memset(&record, 0, sizeof record);
  fill(record);
  return BytesOf(record);
}

}  // namespace

TEST(ProgramRecords, MissingRecordsGiveTheirDefaults) {
  TFreshLists lists;
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"frame placement", Expected<FramePlacement>([](FramePlacement& r) {
         r.frame.left = r.frame.top = r.frame.right = r.frame.bottom = QV_UNSET;
         r.AutoBackup = -5;
         r.Dir = r.Ext = 49;
         r.position56 = r.position60 = (LONG)0x80000001;
       })},
      {"channel placement 7", Expected<ChannelPlacement>([](ChannelPlacement& r) {
         LONG v[6] = {1, 0, 1, 0, 0, 216};
         // Copies six 32-bit values, 24 bytes, so values0 must be at least that long.
         memcpy(r.values0, v, sizeof v);
         r.window.left = r.window.top = r.window.right = r.window.bottom = QV_UNSET;
         r.values40[3] = 4;
         r.position56 = r.position60 = QV_UNSET;
       })},
      {"desktop options", Expected<DesktopOptions>([](DesktopOptions& r) {
         r.ReopenWin = r.SaveHist = r.ReopenChnl = r.FileTree = 1;
       })},
      {"find options", Expected<FindOptions>([](FindOptions& r) {
         r.entireScope = 1;
         r.method = 2;
       })},
      {"undress options", Expected<UndressOptions>([](UndressOptions& r) { r.comments = r.charsAtFirst = 1; })},
      {"case options", Expected<CaseOptions>([](CaseOptions& r) { r.commands = 1; })},
      {"tools menu 9", std::string(2656, '\0')},
      {"four texts 2", std::string(639, '\0')},
      {"bar options", Expected<FrameBarOptions>([](FrameBarOptions& r) {
         for (LONG& o : r.options) o = 1;
       })},
      {"print options", Expected<PrintOptions>([](PrintOptions& r) {
         r.Default = r.FormFeed = r.value12 = 1;
         r.LeftMargin = 50;
         r.TopMargin = 40;
         r.FontSize = 11;
       })},
      {"preferences", Expected<PreferenceRecord>([](PreferenceRecord& r) {
         r.iLineSize = 170;
         r.iTabSize = 4;
         r.bTrack = 1;
         r.uBlockType = 2;
         r.iUndoLevels = 100;
         r.bDynCaret = r.bCaretInTabs = 1;
         r.bAutoSwitch = r.bBeepMsg = r.bAutoFill = 1;
         r.bShareMinimize = r.bShareHideData = r.bShareLockChnl = 1;
         // This default depends on the shell the test runs under, so it is asked for here and not
         // written as a constant.
         r.bFlatToolBar = IsNewShell();  // nothing stored
       })},
      {"scheduler options", Expected<SchedulerOptions>([](SchedulerOptions& r) {
         r.windowState = -1;
         r.AskTime = 1;
         r.AskMissed = 2;
         r.Show = 1;
         r.History = 1;
         r.Missed = 3;
         r.Time = 2;
         r.historyItems = 20;
         r.historyDays = 7;
       })},
  };
  std::vector<RecordCase> records = ProgramRecords();
  // The loop below uses one index for both tables, so a difference in length must stop the test
  // before it reads past the shorter one.
  ASSERT_EQ(records.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < records.size(); ++i) {
    // Stops at the first pair that is out of step, since comparing the bytes of two different
    // records would only give misleading failures.
    ASSERT_STREQ(cases[i].name, records[i].name);
    EXPECT_EQ(cases[i].expected, records[i].defaults()) << records[i].name;
  }
}

TEST(ProgramRecords, RoundTripThroughTheirList) {
  for (RecordCase& c : ProgramRecords()) {
    // New lists for each record, so that what an earlier one stored can't be mistaken for this
    // one's data.
    TFreshLists lists;
    std::string saved = c.saveChanged();
    EXPECT_EQ(saved, c.load()) << c.name;
    // The list that the record must not touch: the system list for desktop records and the desktop
    // list for the others.
    TPropList* other = *c.list == DesktopList ? SystemList : DesktopList;
    // Get with no buffer returns the stored size, or 0 for a missing record. The record lies at
    // one of the four indexes, so the sum is not 0 exactly when one of them holds data.
    EXPECT_NE(0u, (*c.list)->Get(c.key, 0, nullptr, 0) + (*c.list)->Get(c.key, 7, nullptr, 0) +
                      (*c.list)->Get(c.key, 9, nullptr, 0) + (*c.list)->Get(c.key, 2, nullptr, 0))
        << c.name << " is not in its list";
    for (unsigned index : {0u, 2u, 7u, 9u})
      EXPECT_EQ(0u, other->Get(c.key, index, nullptr, 0)) << c.name << " landed in the other list";
  }
}

TEST(ProgramRecords, DesktopRecordsDoNotReadTheSystemList) {
  TFreshLists lists;
  DesktopOptions stored;
  stored.SetDefaults();
  // A value that differs from the default, so a Load that fell back to the system list would be
  // noticed by its result and by this field.
  stored.AskQuit = 1;
  SystemList->Set(&GUID_QV_DESKTOP_OPTIONS, 0, &stored, sizeof stored);
  DesktopOptions loaded;
  EXPECT_EQ(0u, loaded.Load());
  EXPECT_EQ(0, loaded.AskQuit);
}

// Three stored lengths are tried: 44 bytes are read in full, of 100 only the first 44 are used,
// and 572 are read in full. Whatever lies beyond the bytes read must hold defaults.
TEST(ProgramRecords, OlderUndressOptionsKeepTheRestAtDefaults) {
  TFreshLists lists;
  struct Case {
    unsigned stored;
    unsigned read;
  } cases[] = {{44, 44}, {100, 44}, {572, 572}};
  for (const Case& c : cases) {
    // The stored bytes are all 0x5A, which makes the border between stored and default bytes easy
    // to find.
    std::string older(c.stored, '\x5A');
    DesktopList->Set(&GUID_QV_UNDRESS_OPTIONS, 0, older.data(), c.stored);
    UndressOptions options;
    EXPECT_EQ(c.read, options.Load()) << c.stored;
    UndressOptions defaults;
    defaults.SetDefaults();
    std::string bytes = BytesOf(options);
    // The record is split at the count read: for 100 stored bytes, offsets 0 to 43 hold 0x5A and
    // offset 44 onwards must equal the defaults.
    EXPECT_EQ(std::string(c.read, '\x5A'), bytes.substr(0, c.read)) << c.stored;
    EXPECT_EQ(BytesOf(defaults).substr(c.read), bytes.substr(c.read)) << c.stored;
  }
}

TEST(ProgramRecords, BarOptionsDefaultOnlyWhenAbsent) {
  TFreshLists lists;
  FrameBarOptions options;
  // Zeros first, so the ones expected below can only come from Load.
  memset(&options, 0, sizeof options);
  EXPECT_EQ(0u, options.Load());
  for (LONG o : options.options) EXPECT_EQ(1, o);
  // Two options of four bytes each are stored, a record shorter than the whole, and Load returns
  // those 8 bytes.
  LONG half[2] = {0, 0};
  DesktopList->Set(&GUID_QV_FRAME_BARS, 0, half, sizeof half);
  // The fill marks what Load does not write. Option 7 begins at byte 28, beyond the 8 stored
  // bytes, so it must still be 0x11111111.
  memset(&options, 0x11, sizeof options);
  EXPECT_EQ(8u, options.Load());
  EXPECT_EQ(0, options.options[0]);
  EXPECT_EQ(0x11111111, options.options[7]) << "a stored record gets no defaults";
}

// Init puts the frame and Dir back to their defaults and takes new option values, but must leave
// position56 and position60 alone.
TEST(ProgramRecords, FrameInitKeepsThePositions) {
  FramePlacement frame;
  frame.SetDefaults();
  frame.position56 = 17;
  frame.position60 = 18;
  frame.Dir = 3;
  frame.frame.left = 5;
  // Seven different arguments, so that a value landing in the wrong field is noticed: the fifth
  // goes to AutoBackup and the seventh to LargeButtons.
  frame.Init(1, 2, 3, 4, 5, 6, 7);
  EXPECT_EQ(17, frame.position56);
  EXPECT_EQ(18, frame.position60);
  EXPECT_EQ(49, frame.Dir);
  EXPECT_EQ(QV_UNSET, frame.frame.left);
  EXPECT_EQ(5, frame.AutoBackup);
  EXPECT_EQ(7, frame.LargeButtons);
}

TEST(UserButtons, OlderCommandMovesToItsNewPlace) {
  TFreshLists lists;
  // A monochrome bitmap 16 pixels wide and 15 high, with 2 bytes in each row.
  BITMAP bitmap = {0, 16, 15, 2, 1, 1, nullptr};
  UserButton button(0x41, "new command", 3, bitmap);
  EXPECT_STREQ("new command", button.Command);
  ASSERT_TRUE(SaveUserButton(button, 4));
  UserButton back;
  EXPECT_EQ(384u, LoadUserButton(back, 4));
  EXPECT_EQ(BytesOf(button), BytesOf(back));

  UserButton older;
  strcpy(older.oldCommand, "old command text");
  // Stored directly and not through SaveUserButton, so the record reaches the list with its text
  // still in the old field and LoadUserButton has to move it.
  DesktopList->Set(&GUID_QV_USER_BUTTON, 5, &older, sizeof older);
  UserButton moved;
  EXPECT_EQ(384u, LoadUserButton(moved, 5));
  EXPECT_STREQ("old command text", moved.Command);
  // The old field must come back cleared after the move, so the text is held in one place only.
  EXPECT_EQ(std::string(64, '\0'), std::string(moved.oldCommand, 64));

  ASSERT_TRUE(DeleteUserButton(4));
  EXPECT_EQ(0u, LoadUserButton(back, 4));
}

// The image takes row bytes times height, and the DIB adds 44 bytes and four for each palette
// colour. At 8 bits that is 16 * 16 = 256 for the image, and 44 + 256 * 4 = 1068 on top. At 24
// bits there is no palette.
TEST(UserButtons, ImageSizes) {
  struct Case {
    BITMAP bitmap;
    unsigned image;
    unsigned dib;
  } cases[] = {
      {{0, 16, 16, 48, 1, 24, nullptr}, 768, 768 + 44},
      {{0, 16, 16, 16, 1, 8, nullptr}, 256, 256 + 44 + 1024},
      {{0, 16, 15, 2, 1, 1, nullptr}, 30, 30 + 44 + 8},
      {{0, 16, 16, 8, 1, 4, nullptr}, 128, 128 + 44 + 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.image, BitmapImageSize(c.bitmap)) << c.bitmap.bmBitsPixel;
    EXPECT_EQ(c.dib, DibSize(c.bitmap)) << c.bitmap.bmBitsPixel;
  }
  BITMAPINFOHEADER header = {};
  header.biSize = 40;
  header.biPlanes = 1;
  // An uncompressed header of 40 bytes with one plane counts as plain; the checks below show that
  // run-length compression or a null header does not.
  EXPECT_EQ(1, IsPlainDib(&header));
  header.biCompression = BI_RLE8;
  EXPECT_EQ(0, IsPlainDib(&header));
  EXPECT_EQ(0, IsPlainDib(nullptr));
}

TEST(SystemRecords, DirectorySettingsExpandWhenTheyFit) {
  TFreshLists lists;
  SetEnvironmentVariableA("QVTESTDIR", "C:\\expanded");
  // 300 characters are more than MAX_PATH, so the expansion can't fit and the stored text must
  // come back with its variable name unexpanded.
  std::string longValue(300, 'v');
  SetEnvironmentVariableA("QVTESTLONG", longValue.c_str());
  struct Case {
    const char* stored;  // null: nothing stored
    const char* expected;
  } cases[] = {
      {"%QVTESTDIR%\\logs", "C:\\expanded\\logs"},
      {"C:\\plain", "C:\\plain"},
      {"%QVTESTLONG%\\x", "%QVTESTLONG%\\x"},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    // Every case uses index 5 and replaces the one before. The null case comes after a stored
    // empty text, so it also shows that null removes a setting.
    SetDirSetting(c.stored, 5);
    char out[MAX_PATH];
    unsigned got = GetDirSetting(out, 5);
    EXPECT_STREQ(c.expected, out) << (c.stored ? c.stored : "(null)");
    // The count leaves out the terminator for a text that is not empty: "C:\plain" gives 8. A
    // stored empty text gives 1 and a missing one 0, which lets a caller tell the two apart.
    unsigned expected = c.stored && *c.stored ? (unsigned)strlen(c.expected) : (c.stored ? 1 : 0);
    EXPECT_EQ(expected, got) << (c.stored ? c.stored : "(null)");
  }
  EXPECT_EQ(0u, DesktopList->Get(&GUID_QV_DIR_SETTING, 5, nullptr, 0)) << "directory settings are system records";
}

TEST(SystemRecords, PrinterTextsAndData) {
  TFreshLists lists;
  char text[8];
  EXPECT_EQ(0, GetPrinterName(text, sizeof text));
  ASSERT_TRUE(SetPrinterName("LaserPrinter"));
  // The fill shows that the terminator is written by the call and was not there before.
  memset(text, 'x', sizeof text);
  EXPECT_EQ(1, GetPrinterName(text, sizeof text));
  // Eight bytes hold seven characters and the terminator, so the name is cut and the call still
  // reports success.
  EXPECT_STREQ("LaserPr", text);
  SetPrinterName(nullptr);
  EXPECT_EQ(0, GetPrinterName(text, sizeof text));

  SetPrinterDeviceName("dev");
  // This call returns a count of bytes with the terminator, 3 + 1, where GetPrinterName returns
  // only 1 or 0.
  EXPECT_EQ(4u, GetPrinterDeviceName(text, sizeof text));
  EXPECT_STREQ("dev", text);

  // Zero bytes inside the data make sure that it is stored by length and not as a text that would
  // end at the first zero.
  const unsigned char setup[] = {1, 0, 2, 0, 0xFF};
  SetPrinterSetup(setup, sizeof setup);
  EXPECT_EQ(sizeof setup, GetPrinterSetup(nullptr, 0));
  unsigned char back[sizeof setup];
  EXPECT_EQ(sizeof setup, GetPrinterSetup(back, sizeof back));
  EXPECT_EQ(0, memcmp(setup, back, sizeof setup));

  const char filters[] = "Command files\0*.cmd\0\0";
  // The size must be passed, since the list has terminators between its texts. sizeof gives 22
  // here: 13 + 1 + 5 + 1 for the two texts, one for the empty text and one that the literal adds.
  SetFileFilter(filters, 2, sizeof filters);
  char filterBack[sizeof filters];
  EXPECT_EQ(sizeof filters, GetFileFilter(nullptr, 2));
  EXPECT_EQ(sizeof filters, GetFileFilter(filterBack, 2));
  EXPECT_EQ(0, memcmp(filters, filterBack, sizeof filters));
  // The device and setup records are stored at index 0 and the filter at index 2, so both indexes
  // are asked for each key.
  for (const GUID* key : {&GUID_QV_PRINTER_DEVICE, &GUID_QV_PRINTER_SETUP, &GUID_QV_FILE_FILTER})
    EXPECT_EQ(0u, DesktopList->Get(key, 0, nullptr, 0) + DesktopList->Get(key, 2, nullptr, 0));
}

TEST(DesktopTexts, LastLogsAndColours) {
  TFreshLists lists;
  char path[MAX_PATH];
  EXPECT_EQ(0u, GetLastOutputLog(3, path));
  SetLastOutputLog(3, "C:\\logs\\out3.log");
  // The same index as the output log, so a record shared by the two kinds would be overwritten
  // here and fail the next checks.
  SetLastInputLog(3, "C:\\logs\\in3.log");
  // 16 characters and the terminator.
  EXPECT_EQ(17u, GetLastOutputLog(3, path));
  EXPECT_STREQ("C:\\logs\\out3.log", path);
  GetLastInputLog(3, path);
  EXPECT_STREQ("C:\\logs\\in3.log", path);
  EXPECT_EQ(0u, GetLastInputLog(4, path));
  // Null removes the record, after which the size is 0 again.
  SetLastOutputLog(3, nullptr);
  EXPECT_EQ(0u, GetLastOutputLog(3, path));

  COLORREF colours[16], back[16];
  // Each entry gets a colour of its own, so an entry in the wrong place shows. Sixteen entries of
  // 4 bytes make the 64 expected below.
  for (int i = 0; i < 16; ++i) colours[i] = RGB(i, 2 * i, 3 * i);
  ASSERT_TRUE(SetCustomColors(colours));
  EXPECT_EQ(64u, GetCustomColors(back));
  EXPECT_EQ(0, memcmp(colours, back, sizeof colours));

  const unsigned char image[] = {9, 8, 7, 6};
  SaveButtonBitmap(2, image, sizeof image);
  unsigned char imageBack[4];
  EXPECT_EQ(4u, LoadButtonBitmap(2, imageBack, sizeof imageBack));
  EXPECT_EQ(0, memcmp(image, imageBack, 4));
}

TEST(PhoneBook, RecordsLiveInTheBooksOwnList) {
  TFreshLists lists;
  // A list apart from the desktop and system lists; the phone functions are handed the list that
  // they work on.
  TPropList book("PHB", 1);
  char out[64];
  EXPECT_EQ("", GetPhoneAreaCode(&book));
  SavePhoneAreaCode(&book, "Exchanges");
  EXPECT_EQ("Exchanges", GetPhoneAreaCode(&book));
  const struct {
    int which;
    const char* text;
  } records[] = {{PhoneNumbers, "555"}, {PhoneMacrosA, "macro"}, {PhoneMacrosB, "command"}, {PhoneCommands, "ZZ;"}};
  // All four kinds are stored at index 3 before the first is read back, so kinds that shared a key
  // would overwrite one another and fail.
  for (const auto& r : records) SetPhoneRecord(&book, r.which, 3, r.text, (unsigned)strlen(r.text) + 1);
  for (const auto& r : records) {
    EXPECT_EQ(strlen(r.text) + 1, PhoneRecordSize(&book, r.which, 3)) << r.text;
    EXPECT_EQ(strlen(r.text) + 1, GetPhoneRecord(&book, r.which, 3, out, sizeof out)) << r.text;
    EXPECT_STREQ(r.text, out);
  }
  EXPECT_EQ(0u, DesktopList->Get(&GUID_QV_PHONE_AREA_CODE, 0, nullptr, 0));
}

TEST(PhoneBook, ReadsNeverPassTheCallersBuffer) {
  TPropList book("PHB", 1);
  std::string big(300, 'x');
  SetPhoneRecord(&book, PhoneNumbers, 0, big.c_str(), (unsigned)big.size() + 1);
  char out[8] = "";
  EXPECT_EQ(301u, PhoneRecordSize(&book, PhoneNumbers, 0));
  // The record has 301 bytes with its terminator, but the read reports 8, the size of the buffer.
  // PhoneRecordSize is the way to learn the full length.
  EXPECT_EQ(sizeof out, GetPhoneRecord(&book, PhoneNumbers, 0, out, sizeof out));
  // An area code outside 1 to 20 bytes is not used.
  SavePhoneAreaCode(&book, "123456789012345678901");
  // The text has 21 characters, one more than the limit, and is treated as if no area code were
  // stored.
  EXPECT_EQ("", GetPhoneAreaCode(&book));
  SavePhoneAreaCode(&book, "08");
  EXPECT_EQ("08", GetPhoneAreaCode(&book));
}

// The directory depends on the machine, so the expected result is taken from
// NCGetChannelDirectory. The test holds whether or not a directory is configured.
TEST(SystemRecords, ChannelDirectoryComesFromNamingAndConfiguration) {
  char expected[MAX_PATH] = "";
  unsigned size = sizeof expected;
  int known = NCGetChannelDirectory(expected, &size);
  // Filled beforehand, so that an unknown directory must really empty the buffer.
  char out[MAX_PATH] = "junk";
  EXPECT_EQ(known ? 1 : 0, QueryChannelDirectory(out, sizeof out));
  EXPECT_STREQ(known ? expected : "", out);
  // With a size of 0 there is no room even for a terminator, so the query has to report failure.
  EXPECT_EQ(0, QueryChannelDirectory(out, 0));
}
