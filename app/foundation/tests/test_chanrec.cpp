// Channel settings records through a real channel and its file, and the
// records read per channel or, without one, from the program lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "apptest.h"
#include "chanrec.h"

namespace {

// One record kind: fill with test values, save, load back, and the defaults
// a channel without the record gives.
struct RecordCase {
  const char* name;
  std::function<std::string(HCHANNEL)> saveChanged;  // the bytes saved
  std::function<std::string(HCHANNEL)> load;         // the bytes loaded
  std::string defaults;
};

// Both lambdas capture nothing and know the record type only through R, so records of different
// types fit into one vector of RecordCase.
template <class R>
RecordCase Case(const char* name, const R& defaults) {
  RecordCase c;
  c.name = name;
  c.saveChanged = [](HCHANNEL channel) {
    R record;
    record.SetDefaults();
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&record);
    // The amount added grows with the position: byte 0 gains 7, byte 1 gains 8, and the sum wraps
    // at 256. A field that comes back from a neighbouring offset therefore shows up as a mismatch.
    for (size_t i = 0; i < sizeof record; ++i) bytes[i] = (unsigned char)(bytes[i] + 7 + i);
    record.Save(channel);
    return BytesOf(record);
  };
  c.load = [](HCHANNEL channel) {
    R record;
    // A byte that Load does not write stays 0xCC, where zeroed memory could pass for a loaded
    // zero.
    memset(&record, 0xCC, sizeof record);
    record.Load(channel);
    return BytesOf(record);
  };
  // The records are compared as raw bytes, so fields that no test names are covered as well.
  c.defaults = BytesOf(defaults);
  return c;
}

std::vector<RecordCase> ChannelRecords() {
  // Each expected record starts zeroed: a field not set below must have the default 0. A new
  // nonzero default has to be added here as well as in the record's own SetDefaults.
  ChannelAppearanceSettings appearance = {};
  appearance.maxOutputLines = 5000;
  appearance.maxInputLines = 100;
  appearance.hideTtyChars = appearance.hideControlChars = 1;
  ChannelOpenModeSettings mode = {};
  mode.openPort = 1;
  mode.initialMode = 2;
  mode.showDiagnostics = 1;
  ChannelPreferenceSettings preference = {};
  preference.commonTraffic = preference.saveOutput = preference.saveInput = 1;
  ChannelDdeSettings dde = {};
  dde.locking = 1;
  dde.maxDdeClients = dde.maxComClients = 5;
  // This default depends on the machine the test runs on, so the expected value is worked out the
  // same way at run time.
  dde.fastMachine = GetSystemMetrics(SM_SLOWMACHINE) ? 0 : 1;
  return {Case("appearance", appearance), Case("open mode", mode), Case("preference", preference),
          Case("DDE", dde)};
}

}  // namespace

TEST(ChannelRecords, RoundTripThroughTheChannelFile) {
  TTestChannel test("app_chanrec");
  ASSERT_TRUE(test.Open() != nullptr);
  std::vector<RecordCase> cases = ChannelRecords();
  std::vector<std::string> saved;
  // The four records are all saved before the first is loaded, so one that overwrote another would
  // be noticed.
  for (RecordCase& c : cases) saved.push_back(c.saveChanged(test.Handle()));
  HCHANNEL reopened = test.Reopen();
  ASSERT_TRUE(reopened != nullptr);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(saved[i], cases[i].load(reopened)) << cases[i].name;
}

TEST(ChannelRecords, MissingRecordsGiveTheirDefaults) {
  TTestChannel test("app_chandef");
  ASSERT_TRUE(test.Open() != nullptr);
  for (RecordCase& c : ChannelRecords()) {
    EXPECT_EQ(c.defaults, c.load(test.Handle())) << c.name;
    // Without a channel Load must still fill the whole record with the defaults.
    EXPECT_EQ(c.defaults, c.load(nullptr)) << c.name << " without a channel";
  }
}

TEST(ChannelRecords, DeleteAndHaveFollowTheStore) {
  TTestChannel test("app_chandel");
  HCHANNEL channel = test.Open();
  ASSERT_TRUE(channel != nullptr);
  ChannelDdeSettings dde;
  dde.SetDefaults();
  // Has gives the stored size, not just a yes or no: 0 before the save, 24 after it, and 0 again
  // once the record is deleted.
  EXPECT_EQ(0u, ChannelDdeSettings::Has(channel));
  ASSERT_TRUE(dde.Save(channel));
  EXPECT_EQ(24u, ChannelDdeSettings::Has(channel));
  ASSERT_TRUE(ChannelDdeSettings::Delete(channel));
  EXPECT_EQ(0u, ChannelDdeSettings::Has(channel));
  // Read reports an absent record with 0, where Load would have filled in the defaults.
  EXPECT_EQ(0u, dde.Read(channel));
}

TEST(ChannelRecords, TitleSourceFollowsTheElementName) {
  // A stored record decides first; without one, an element name in the identity gives
  // TitleElement, and with neither the result is TitleName.
  struct Case {
    const char* name;
    bool element;
    bool record;
    LONG expected;
  } cases[] = {
      {"element name, no record", true, false, ChannelAppearanceSettings::TitleElement},
      {"neither", false, false, ChannelAppearanceSettings::TitleName},
      {"record wins over the element name", true, true, ChannelAppearanceSettings::TitleFile},
  };
  for (const Case& c : cases) {
    TTestChannel test("app_title");
    // The identity text is put into the file before Open, so the channel has it from the start.
    if (c.element) test.FileText(GUID_NC_CHANNEL_ID, QV_IDENTITY_ELEMENT, "NODE-7");
    HCHANNEL channel = test.Open();
    ASSERT_TRUE(channel != nullptr) << c.name;
    if (c.record) {
      ChannelAppearanceSettings stored;
      stored.SetDefaults();
      // TitleFile is neither of the two fallback results, so finding it proves that the record was
      // used.
      stored.titleSource = ChannelAppearanceSettings::TitleFile;
      stored.Save(channel);
    }
    ChannelAppearanceSettings appearance;
    appearance.Load(channel);
    EXPECT_EQ(c.expected, appearance.titleSource) << c.name;
  }
}

TEST(ChannelRecords, LoggingFallsBackToThePreferenceRecord) {
  TTestChannel test("app_logging");
  HCHANNEL channel = test.Open();
  ASSERT_TRUE(channel != nullptr);
  ChannelPreferenceSettings preference;
  preference.SetDefaults();
  preference.oldDailyLog = 11;
  preference.oldRawLog = 22;
  preference.Save(channel);
  ChannelLoggingOptions logging = {};
  // The return value tells the source: 1 when the values were taken from the preference record, 12
  // once the channel has a logging record of its own.
  EXPECT_EQ(1u, logging.Load(channel));
  EXPECT_EQ(0, logging.nodePrefix);
  EXPECT_EQ(11, logging.dailyLog);
  EXPECT_EQ(22, logging.rawData);

  ChannelLoggingOptions own = {};
  own.nodePrefix = 1;
  // A stored 0 must hold against the 11 that is still in the preference record. The fallback works
  // on the whole record, not on single fields that happen to be 0.
  own.dailyLog = 0;
  own.rawData = 1;
  own.Save(channel);
  ChannelLoggingOptions loaded = {};
  EXPECT_EQ(12u, loaded.Load(channel));
  EXPECT_EQ(BytesOf(own), BytesOf(loaded));
}

TEST(ChannelTexts, SettersAndGettersWithTheirReplacements) {
  TTestChannel test("app_texts");
  HCHANNEL channel = test.Open();
  ASSERT_TRUE(channel != nullptr);
  char text[QV_CHANNEL_PATH_SIZE];

  // "None", an empty text and a null pointer all clear the stored name. Two of these rows come
  // right after a row that stored one, so they show a removal and not merely that nothing was
  // there.
  struct Translation {
    const char* set;
    const char* expected;
    bool stored;
  } translations[] = {{"ravix.xlt", "ravix.xlt", true}, {"None", "None", false}, {"", "None", false},
                      {"other.xlt", "other.xlt", true}, {nullptr, "None", false}};
  for (const Translation& t : translations) {
    SetTranslationFileName(channel, t.set);
    // The getter succeeds even with nothing stored, because "None" is then its answer.
    // GetShortCmdFile below returns 0 in that case.
    EXPECT_EQ(1, GetTranslationFileName(channel, text));
    EXPECT_STREQ(t.expected, text) << (t.set ? t.set : "(null)");
    // Called without a buffer, NCGetProp gives a nonzero result when the property exists, which
    // tells a stored name from the replacement text.
    EXPECT_EQ(t.stored, NCGetProp(channel, &GUID_QV_TRANSLATION_FILE, 0, nullptr, 0) != 0);
  }

  EXPECT_EQ(0, GetShortCmdFile(channel, text));
  SetShortCmdFile(channel, "short.cmd");
  EXPECT_EQ(1, GetShortCmdFile(channel, text));
  EXPECT_STREQ("short.cmd", text);
  // An empty text removes the command file, so the getter goes back to 0.
  SetShortCmdFile(channel, "");
  EXPECT_EQ(0, GetShortCmdFile(channel, text));

  EXPECT_EQ(0u, GetSwitchText(channel, text));
  EXPECT_STREQ("", text);
  SetSwitchText(channel, "<");
  // The result counts the NUL: "<" gives 2. With no text stored it is 0 and the buffer holds an
  // empty string.
  EXPECT_EQ(2u, GetSwitchText(channel, text));
  EXPECT_STREQ("<", text);
}

TEST(ChannelTexts, NamesAreCutTo99Characters) {
  TTestChannel test("app_names");
  HCHANNEL channel = test.Open();
  ASSERT_TRUE(channel != nullptr);
  std::string longName(150, 'n');
  // Eight spare bytes behind the 100 the getter may use. 99 characters and the NUL fill indexes 0
  // to 99, so the x at index 100 must survive.
  char text[QV_CHANNEL_TEXT_SIZE + 8];
  memset(text, 'x', sizeof text);
  SetChannelName(channel, longName.c_str());
  EXPECT_EQ(1, GetChannelTitle(channel, text));
  EXPECT_EQ(std::string(99, 'n'), std::string(text));
  EXPECT_EQ('x', text[QV_CHANNEL_TEXT_SIZE]) << "wrote past the 100 bytes";
  // A null name removes the stored one, and the title getter then reports 0.
  SetChannelName(channel, nullptr);
  EXPECT_EQ(0, GetChannelTitle(channel, text));
}

TEST(ChannelTexts, SecondHeaderNameComesFromTheIdentityOnce) {
  TTestChannel test("app_header");
  test.FileText(GUID_NC_CHANNEL_ID, QV_IDENTITY_SECOND_NAME, "IDENT-2");
  HCHANNEL channel = test.Open();
  ASSERT_TRUE(channel != nullptr);
  char text[QV_CHANNEL_TEXT_SIZE];
  // The first header name does not fall back to the identity; the second one does.
  EXPECT_EQ(0, GetHeaderName(channel, text));
  EXPECT_EQ(1, GetHeaderName2(channel, text));
  EXPECT_STREQ("IDENT-2", text);
  // Reading the name has stored it as a property of its own. From then on the property counts, so
  // the name set next replaces what the identity gave.
  EXPECT_NE(0u, NCGetProp(channel, &GUID_QV_HEADER_NAME2, 0, nullptr, 0)) << "kept as the second name";
  SetHeaderName2(channel, "LEARNED");
  EXPECT_EQ(1, GetHeaderName2(channel, text));
  EXPECT_STREQ("LEARNED", text);
  SetHeaderName(channel, "FIRST");
  EXPECT_EQ(1, GetHeaderName(channel, text));
  EXPECT_STREQ("FIRST", text);

  // With neither a stored second name nor one in the identity the getter returns 0.
  TTestChannel bare("app_header_bare");
  HCHANNEL none = bare.Open();
  ASSERT_TRUE(none != nullptr);
  EXPECT_EQ(0, GetHeaderName2(none, text));
}

TEST(ChannelTexts, FileAndElementNames) {
  TTestChannel test("app_filename");
  test.FileText(GUID_NC_CHANNEL_ID, QV_IDENTITY_ELEMENT, "ELEMENT-9");
  HCHANNEL channel = test.Open();
  ASSERT_TRUE(channel != nullptr);
  char text[QV_CHANNEL_PATH_SIZE];
  // The last argument picks the form: 0 gives the bare file name, 1 the path.
  EXPECT_EQ(1, GetChannelFileName(channel, text, 0));
  EXPECT_STREQ("channel.chn", text);
  EXPECT_EQ(1, GetChannelFileName(channel, text, 1));
  EXPECT_EQ(test.Path(), std::string(text)) << "naming and configuration keeps the file's own path";
  // A null buffer just asks whether there is an element name.
  EXPECT_EQ(1, GetElementName(channel, nullptr));
  EXPECT_EQ(1, GetElementName(channel, text));
  EXPECT_STREQ("ELEMENT-9", text);

  // A null channel also gives 1, with a replacement text, so the result alone does not prove that
  // a real name was found. For the element name, the call without a buffer does tell the two
  // apart.
  EXPECT_EQ(1, GetChannelFileName(nullptr, text, 1));
  EXPECT_STREQ("File name unknown", text);
  EXPECT_EQ(0, GetElementName(nullptr, nullptr));
  EXPECT_EQ(1, GetElementName(nullptr, text));
  EXPECT_STREQ("Element name unknown", text);
}

TEST(ChannelOrProgram, RecordsGoToTheChannelOrTheDesktopList) {
  TFreshLists lists;
  TTestChannel test("app_either");
  HCHANNEL channel = test.Open();
  ASSERT_TRUE(channel != nullptr);
  // A null channel means the program's own lists. The cast is needed because both entries of the
  // braced list must have the same type.
  for (HCHANNEL where : {channel, (HCHANNEL) nullptr}) {
    const char* name = where ? "channel" : "program";
    TrafficHeader header;
    // Cleared with memset because BytesOf compares the whole record below, padding included.
    memset(&header, 0, sizeof header);
    EXPECT_EQ(0, HasTrafficHeader(where)) << name;
    EXPECT_EQ(0, LoadTrafficHeader(where, &header)) << name;
    header.PauseError = 1;
    // Channel and program get different values, so a record that went to the wrong store is
    // noticed.
    header.AutoEnterSubMode = where ? 2 : 3;
    ASSERT_TRUE(SaveTrafficHeader(&header, where)) << name;
    TrafficHeader back;
    memset(&back, 0, sizeof back);
    EXPECT_EQ(1, LoadTrafficHeader(where, &back)) << name;
    EXPECT_EQ(BytesOf(header), BytesOf(back)) << name;

    WindowFontRecord font = {};
    strcpy(font.font.lfFaceName, where ? "channel font" : "program font");
    font.extra = 5;
    ASSERT_TRUE(SaveWindowFont(where, &font));
    WindowFontRecord fontBack = {};
    // 64 bytes are the 60 of the LOGFONTA and the 4 of the extra value.
    EXPECT_EQ(64u, LoadWindowFont(where, &fontBack)) << name;
    EXPECT_EQ(BytesOf(font), BytesOf(fontBack)) << name;

    char entry[32] = "";
    // The length passed includes the NUL, so what comes back is a terminated string. 99 is the
    // last breakpoint entry and 255 the last exception entry; one above either is refused with 0.
    ASSERT_TRUE(SaveBreakpointEntry(where, 99, name, (unsigned)strlen(name) + 1));
    EXPECT_EQ(strlen(name) + 1, LoadBreakpointEntry(where, 99, entry, sizeof entry));
    EXPECT_STREQ(name, entry);
    EXPECT_EQ(0, SaveBreakpointEntry(where, 100, "x", 2)) << "entry 100 is past the last";
    ASSERT_TRUE(SaveExceptionEntry(where, 255, name, (unsigned)strlen(name) + 1));
    EXPECT_EQ(strlen(name) + 1, LoadExceptionEntry(where, 255, entry, sizeof entry));
    EXPECT_EQ(0, SaveExceptionEntry(where, 256, "x", 2));
  }
  // Asks the list directly, since a matching save and load could both use some other place.
  EXPECT_NE(0u, DesktopList->Get(&GUID_QV_TRAFFIC_HEADER, 0, nullptr, 0)) << "program record in the desktop list";
}

TEST(ChannelOrProgram, OutputColourPairsThatCannotBeReadAreMended) {
  TFreshLists lists;
  // The names are byte offsets of four-byte values: index 14 lies at 56 and index 17 at 68.
  // Indexes 14 and 15 form one pair, 16 and 17 the other. A pair with two equal values becomes 0
  // and 19, and the other pair is left alone: 3, 3, 5, 6 gives 0, 19, 5, 6.
  struct Case {
    LONG v56, v60, v64, v68;
    LONG e56, e60, e64, e68;
  } cases[] = {
      {3, 3, 5, 6, 0, 19, 5, 6},
      {3, 4, 7, 7, 3, 4, 0, 19},
      {2, 2, 2, 2, 0, 19, 0, 19},
      {1, 2, 3, 4, 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    WindowColourRecord output = {}, input = {};
    // The input record gets the same values, equal pairs included, to show that the mending is for
    // the output colours alone.
    output.values[14] = input.values[14] = c.v56;
    output.values[15] = input.values[15] = c.v60;
    output.values[16] = input.values[16] = c.v64;
    output.values[17] = input.values[17] = c.v68;
    ASSERT_TRUE(SaveWindowStyles(nullptr, &output, &input));
    WindowColourRecord out = {}, in = {};
    // 72 bytes are 18 values of four bytes each.
    EXPECT_EQ(72u, LoadOutputStyle(nullptr, &out));
    EXPECT_EQ(72u, LoadInputStyle(nullptr, &in));
    EXPECT_EQ(c.e56, out.values[14]);
    EXPECT_EQ(c.e60, out.values[15]);
    EXPECT_EQ(c.e64, out.values[16]);
    EXPECT_EQ(c.e68, out.values[17]);
    EXPECT_EQ(BytesOf(input), BytesOf(in)) << "the input colours stay as stored";
  }
  WindowColourRecord none = {};
  // A new set of lists, made while the first still exists, holds no colours, so the load must
  // report 0.
  TFreshLists empty;
  EXPECT_EQ(0u, LoadOutputStyle(nullptr, &none));
}
