// The settings XML file: the writer's lines, every setting carried through
// "Settings.xml" into fresh lists and registry, older files read in the
// property-list form, and damaged files and failed writes that change
// nothing.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "apprec.h"
#include "apptest.h"
#include "cfgvault.h"
#include "chanrec.h"
#include "laterfakes.h"
#include "laterwin.h"
#include "propobj.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "regset.h"
#include "regutil.h"
#include "prefs.h"
#include "settingsxml.h"
#include "standins.h"
#include "userbut.h"
#include "xmlwriter.h"

namespace {

// Drives the settings reader and writer with files on disk and the real registry. StoreEverything
// fills the lists and the registry, WriteSettingsXml saves them, and after a reset ReadSettingsXml
// has to bring the values back. Other tests build their input with SettingsFile or PropListFile
// and then look at the lists, the registry or the TPropertyList singleton. The registry keys, that
// singleton, QuiskFrame and ButtonBars outlive a test body, so the fixture resets them around it,
// and two runs under one account at the same time would disturb each other.
const char kKitKey[] = "Software\\Norvalis\\Orvel Kit";
const char kToolsKey[] = "Software\\Norvalis\\Tellarc Tools";
// This is a subkey of kKitKey, so ClearRegistry can delete it whole and still leave the rest of
// the kit's key in place.
const char kLdapKey[] = "Software\\Norvalis\\Orvel Kit\\Network";

// Removes what the tests write, under both roots. Results are ignored, because a key that is not
// there is the normal case on a fresh account.
void ClearRegistry() {
  SHDeleteKeyA(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY);
  SHDeleteKeyA(HKEY_CURRENT_USER, kToolsKey);
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kToolsKey);
  SHDeleteKeyA(HKEY_CURRENT_USER, kLdapKey);
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kLdapKey);
  // From the kit's own key just these named values go, and just for the current user; deleting the
  // key itself would take along settings that do not belong to the tests.
  for (const char* name : {"RestrictedShell", "MultipleChannelInstances", "LdapPrimarySource",
                           "BrowserSettingsFromRegistry", "PropagateUrlUpdates"})
    SHDeleteValueA(HKEY_CURRENT_USER, kKitKey, name);
}

std::string Reg(HKEY root, const std::string& key, const char* value = nullptr) {
  char text[2048];
  return RegReadValue(root, key.c_str(), value, text, sizeof text) ? std::string(text) : std::string("<none>");
}

// Gives 0xFFFFFFFF when the value is missing or longer than four bytes, so a stored 0xFFFFFFFF
// could not be told from a failure.
DWORD RegDword(HKEY root, const char* key, const char* value) {
  DWORD data = 0, size = sizeof data;
  return SHGetValueA(root, key, value, nullptr, &data, &size) == ERROR_SUCCESS ? data : 0xFFFFFFFF;
}

// Button bars that keep what the settings import gave them.
class TRecordingBars : public TBarWin {
 public:
  // Notes the call in order and does not pass it on to TBarWin, so a test can compare the whole
  // sequence of calls.
  void SetBandButton(int band, int tool) override { bandButtons.push_back({band, tool}); }
  void SetBandFlags(int tool, unsigned flags) override { bandFlags.push_back({tool, (int)flags}); }
  std::vector<std::pair<int, int>> bandButtons;  // band, command
  std::vector<std::pair<int, int>> bandFlags;    // command, flags
};

// Fresh lists and registry for each test, and no frame or button bars.
class SettingsXml : public ::testing::Test {
 protected:
  // Clears before the test as well as after it: a run that was broken off may have left keys
  // behind, and the property list is one object for the whole process.
  void SetUp() override {
    ClearRegistry();
    TPropertyList::Instance().Clear();
    folder = NewTestFolder("app_sxml");
  }
  void TearDown() override {
    // The tests point these two at local objects of the test body, which are gone by the time
    // TearDown runs. They are reset first, so that the steps below cannot reach a destroyed window
    // through them.
    QuiskFrame = nullptr;
    ButtonBars = nullptr;
    ClearRegistry();
    TFreshLists::Drop();
    TPropertyList::Instance().Clear();
    TFullDisk::RemoveTree(folder);
  }
  std::string Path(const char* name) const { return folder + "\\" + name; }
  std::string folder;
};

// The file's lines without their CR LF; false when a line does not end so.
bool LinesOf(const std::string& bytes, std::vector<std::string>& lines) {
  // Empty input gives true and no lines. On false the list holds the lines found so far: "a\r\nb"
  // gives "a" and then fails at "b".
  lines.clear();
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return false;
    lines.push_back(bytes.substr(at, end - at));
    // Steps over the two bytes CR and LF; a file that ends with them leaves the loop with at equal
    // to the size, which is the good end.
    at = end + 2;
  }
  return true;
}

// ---------------------------------------------------------------- writer

TEST_F(SettingsXml, WriterLines) {
  std::string path = Path("writer.xml");
  {
    TXmlWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.StartElement("General");
    // The attribute holds the characters that need an entity. The single quote is not replaced,
    // since the attribute is written in double quotes.
    writer.StartElementAttr(" Button1\t", "name", "Ping & <Pong> \"x\" 'y'");
    writer.StartElementRaw("Plugins", "type=\"array\" arrayType=\"string\"");
    // The blanks before the path and the tab after it are not expected in the file: the writer
    // trims text at both ends. In the next call nothing is left after trimming, and so an element
    // without content is expected.
    writer.WriteElement("item", "name", "Tool", "  c:\\tool.exe\t", "string");
    writer.WriteValue("Blank", " \t ", "string");
    writer.WriteInt("WinMax", -1, "int");
    // The data begins with a zero byte, so the length has to be passed; as text it would end at
    // once. Three bytes become the six digits 00FF1A.
    writer.WriteHex("Custom", "\x00\xFF\x1A", 3);
    writer.WriteHex("Empty", "", 0);
    // The null pointer ends the array. WriteMultiString gets a null list instead and still writes
    // an opening and a closing tag, with no items between them.
    const char* list[] = {"a<b", "c", nullptr};
    writer.WriteStringArray("List", list);
    writer.WriteMultiString("None", nullptr);
    // General, Button1 and Plugins are open, at three blanks a level: 3 * 3 = 9.
    EXPECT_EQ(9, writer.Indentation());
    // Two elements are still open: Close writes both.
    writer.EndElement();
    ASSERT_TRUE(writer.Close());
    writer.EndElement();  // surplus closes are harmless
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(LinesOf(ReadFileBytes(path), lines)) << "every line ends with CR LF";
  const std::vector<std::string> expected = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
      "<General>",
      "   <Button1 name=\"Ping &amp; &lt;Pong&gt; &quot;x&quot; 'y'\">",
      "      <Plugins type=\"array\" arrayType=\"string\">",
      "         <item name=\"Tool\" type=\"string\">c:\\tool.exe</item>",
      "         <Blank type=\"string\"/>",
      "         <WinMax type=\"int\">-1</WinMax>",
      "         <Custom type=\"hex\" size=\"3\">00FF1A</Custom>",
      "         <Empty type=\"hex\" size=\"0\"/>",
      "         <List type=\"array\" arrayType=\"string\">",
      "            <item type=\"string\">a&lt;b</item>",
      "            <item type=\"string\">c</item>",
      "         </List>",
      "         <None type=\"array\" arrayType=\"string\">",
      "         </None>",
      "      </Plugins>",
      "   </ Button1\t>",
      "</General>"};
  // The sizes have to agree before the loop indexes both lists with the same i, so a difference
  // here ends the test.
  ASSERT_EQ(expected.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(expected[i], lines[i]) << "line " << i;
}

TEST_F(SettingsXml, FailedWriteKeepsTheOldFile) {
  // A small disk of its own makes the write fail for lack of room, which the test folder could not
  // do reliably.
  TFullDisk disk("app_sxml_full");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  TFreshLists lists;
  std::string path = disk.Path("Settings.xml");
  // The first write has to succeed: its bytes are what the failed write must leave untouched.
  ASSERT_EQ(1, WriteSettingsXml(path.c_str()));
  const std::string before = ReadFileBytes(path);
  ASSERT_FALSE(before.empty());
  // Printer set-up data larger than the room left, written as hex.
  std::string large(256 * 1024, 'P');
  // As hex the 256 KB take two digits a byte, so 512 KB of text, far more than the 64 KB that Fill
  // leaves. The write therefore fails part way through, after some output has been produced.
  SetPrinterSetup(large.data(), (unsigned)large.size());
  ASSERT_TRUE(disk.Fill(64 * 1024));
  EXPECT_EQ(0, WriteSettingsXml(path.c_str())) << "a failed write is reported";
  // The room is given back before the checks, so that they look at the folder under normal
  // conditions.
  disk.Free();
  EXPECT_EQ(before, ReadFileBytes(path));
  EXPECT_EQ(0, disk.Count("~px*")) << "no half-written file is left";
}

// ------------------------------------------------------------ round trip

struct TStoredSettings {
  // The records are kept as they were saved, so that the round trip can compare them with what a
  // new installation reads.
  FramePlacement frame;
  DesktopOptions desk;
  PreferenceRecord preferences;
  SchedulerOptions scheduler;
  PrintOptions print;
  COLORREF colours[16];
  WindowFontRecord font;
  UserButton buttons[2];
  // These three strings hold bytes, not text: each contains zero bytes, so their size() counts and
  // c_str() must not be used to measure them.
  std::string image;
  std::string filter;
  std::string setup;
};

// Every section given a value that differs from its default; texts with
// the four entities and bytes above 127.
TStoredSettings StoreEverything() {
  // The records are loaded first and then changed in a few fields, so the other fields keep valid
  // values when they are saved. The caller needs a TFreshLists alive, and has to clear the
  // registry and the common traffic setup itself before it reads the file back.
  TStoredSettings s;
  s.frame.Load();
  // The distinct arguments can be traced in the round trip: the 2 comes back as ButBarPos and the
  // 15 as AutoBackup.
  s.frame.Init(1, 2, 1, 0, 15, 0, 1);
  s.frame.Dir = 7;
  s.frame.Ext = 8;
  s.frame.Save();
  s.desk.Load();
  s.desk.NumCFWin = 9;
  s.desk.AskQuit = 0;
  s.desk.FileTree = 1;
  s.desk.Save();
  LoadPreferences(s.preferences);
  s.preferences.iTabSize = 8;
  s.preferences.bShareLockChnl = 1;
  s.preferences.uAutoLogMethod = 3;
  s.preferences.iLineSize = 1999;
  SavePreferences(s.preferences);
  LoadSchedulerOptions(s.scheduler);
  s.scheduler.AskTime = 1;
  s.scheduler.Missed = 4;
  s.scheduler.Time = 30;
  SaveSchedulerOptions(s.scheduler);
  s.print.Load();
  s.print.LeftMargin = 12;
  s.print.LineDist = 3;
  s.print.Direct = 1;
  lstrcpyA(s.print.Spooler, "spool & <q>");
  s.print.Save();
  // The sixteen colours all differ, so a shifted or swapped entry shows: entry 0 is RGB(0, 255, 0)
  // and entry 15 is RGB(240, 240, 15). The largest red value, 15 * 16 = 240, still fits in its
  // byte.
  for (int i = 0; i < 16; ++i) s.colours[i] = RGB(i * 16, 255 - i, i);
  SetCustomColors(s.colours);
  // The record is later compared byte by byte, so the fields and the tail of the face name that
  // are not set below need a defined value.
  memset(&s.font, 0, sizeof s.font);
  s.font.font.lfHeight = -13;
  lstrcpyA(s.font.font.lfFaceName, "Courier New");
  SaveWindowFont(nullptr, &s.font);
  BITMAP bitmap = {0, 16, 16, 4, 1, 32, nullptr};
  s.buttons[0] = UserButton(0x0141, "ZDIS:\"A&B\" <1>;", 0x4000, bitmap);
  // The two bytes above 127 check that a name in the attribute comes back unchanged although the
  // file declares UTF-8.
  lstrcpyA(s.buttons[0].name, "Alarms \xE9\xFC");
  SaveUserButton(s.buttons[0], 0);
  // The image gets the size that DibSize works out from the same bitmap record, so the data and
  // its description agree.
  s.image.assign(DibSize(bitmap), '\x5A');
  // A zero as the first byte would cut the image to nothing if any step on the way handled it as
  // text.
  s.image[0] = 0;
  SaveButtonBitmap(0, s.image.data(), (unsigned)s.image.size());
  // A bitmap of type 1 with no dimensions goes with a button that has no image of its own; no
  // SaveButtonBitmap call follows for it, and the round trip expects a size of 0.
  BITMAP stored = {1, 0, 0, 0, 0, 0, nullptr};
  s.buttons[1] = UserButton(0, "ALLIP;", 0x4001, stored);
  lstrcpyA(s.buttons[1].name, "Second");
  SaveUserButton(s.buttons[1], 1);
  // The length is given because the text has zero bytes inside: 17 + 1 and 5 + 1 for the first
  // pair, 12 + 1 and 5 + 1 for the second, and one more zero that ends the list, 44 in all.
  s.filter = std::string("Log files (*.log)\0*.log\0Texts & more\0*.t?t\0\0", 44);
  SetFileFilter(s.filter.data(), 2, (unsigned)s.filter.size());
  SetDirSetting("C:\\logs \xE4", 3);
  SetDirSetting("C:\\mac & co", 5);
  SetPrinterName("HP 4 \"Office\"");
  SetPrinterDeviceName("winspool,LPT1:");
  // Four bytes and the seven characters of " set-up" make 11; without the length the string would
  // be empty, as its first byte is zero.
  s.setup = std::string("\x00\x01\xFE\xFF set-up", 11);
  SetPrinterSetup(s.setup.data(), (unsigned)s.setup.size());
  WriteMaxChannels(12, 0);
  RegWriteValue(HKEY_CURRENT_USER, (std::string(QV_PRODUCT_KEY) + "\\DskPath").c_str(), nullptr, "D:\\desk", REG_SZ);
  WritePluginEntry("Monitor", "c:\\tools\\monitor.dll", 0);
  WriteLaunchEntry("Editor", "notepad.exe \"%1\"", 0);
  NCAddLdapConfig(1, "ldap1.example", "389", "o=one");
  NCAddLdapConfig(1, "ldap2.example", "636", "o=two & more");
  RegWriteValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, "SupportEmail", "help@example.org", REG_SZ);
  // The data is passed as text even for a REG_DWORD; the round trip reads it back as the number 1.
  RegWriteValue(HKEY_CURRENT_USER, kKitKey, "RestrictedShell", "1", REG_DWORD);
  RegWriteValue(HKEY_CURRENT_USER, kKitKey, "LdapPrimarySource", "ldap", REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, (std::string(kToolsKey) + "\\QuillonRemote\\Port").c_str(), nullptr, "80", REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, (std::string(kToolsKey) + "\\QuillonRemote\\Server").c_str(), nullptr, "books",
                REG_SZ);
  // The common traffic setup: values off their defaults, a delay beyond a
  // byte, and an exception that the file does not carry.
  TTrafficSetup* traffic = CommonTrafficSetup();
  // This object is shared by the whole process, so it starts from its defaults and not from what
  // an earlier test left in it.
  traffic->SetDefaults();
  traffic->PauseError = 0;
  traffic->AutoEnterSubMode = 0;
  traffic->PauseSemiCol = 2;
  // 3600 tells two copies apart. The live setup must return it in full, while the stored record
  // has one byte and gives 255. Cutting off the high bits would give 3600 - 14 * 256 = 16, so the
  // value is held at the limit and not wrapped.
  traffic->WaitReconnect = 3600;
  traffic->exceptions.push_back({"NE", "", ""});
  return s;
}

// Compares the records as bytes, so there is no need to name the fields. A failure shows just the
// section, through the text in what.
template <class R>
void ExpectSameBytes(const R& expected, const R& actual, const char* what) {
  EXPECT_EQ(BytesOf(expected), BytesOf(actual)) << what;
}

TEST_F(SettingsXml, EverySettingRoundTrips) {
  TQuiskWin frame(TestParts().Parts());
  TRecordingBars bars;
  // Both pointers have to be set before the file is read, because the import applies some settings
  // to the running frame and bars as well as storing them.
  QuiskFrame = &frame;
  ButtonBars = &bars;
  std::string path = Path("Settings.xml");
  TStoredSettings s;
  {
    // The inner block ends these lists before the second set is made, so what is read later cannot
    // come from the ones that were filled here.
    TFreshLists lists;
    s = StoreEverything();
    ASSERT_EQ(1, WriteSettingsXml(path.c_str()));
  }
  std::string text = ReadFileBytes(path);
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Tellarc version=\"7.2.0\">\r\n"));
  // The directory servers use the ports 389 and 636, so an element with 80 can come only from the
  // tools' QuillonRemote key.
  EXPECT_NE(std::string::npos, text.find("<Port type=\"string\">80</Port>"));

  // Another installation: fresh lists, an empty registry, no traffic state.
  ClearRegistry();
  // Dropping the registry and the lists does not touch this live object. Without the reset it
  // would still hold 0, 0, 2 and 3600, and the checks at the end would pass even if the reader did
  // nothing.
  CommonTrafficSetup()->SetDefaults();
  CommonTrafficSetup()->Clear();
  TFreshLists lists;
  ASSERT_EQ(1, ReadSettingsXml(path.c_str()));

  FramePlacement frameRead;
  frameRead.Load();
  EXPECT_EQ(1, frameRead.WinMax);
  EXPECT_EQ(2, frameRead.ButBarPos);
  EXPECT_EQ(15, frameRead.AutoBackup);
  EXPECT_EQ(1, frameRead.LargeButtons);
  EXPECT_EQ(7, frameRead.Dir);
  EXPECT_EQ(8, frameRead.Ext);
  DesktopOptions deskRead;
  deskRead.Load();
  ExpectSameBytes(s.desk, deskRead, "Mdi");
  PreferenceRecord preferencesRead;
  LoadPreferences(preferencesRead);
  ExpectSameBytes(s.preferences, preferencesRead, "Preferences");
  // The check before this one reads the stored record; this one reads the live global, which
  // changes only when the import passes the values on.
  EXPECT_EQ(8, ProgramPreferences.iTabSize) << "the frame applies imported preferences";
  EXPECT_EQ(1999, ProgramPreferences.iLineSize);
  SchedulerOptions schedulerRead;
  LoadSchedulerOptions(schedulerRead);
  EXPECT_EQ(1, schedulerRead.AskTime);
  EXPECT_EQ(4, schedulerRead.Missed);
  EXPECT_EQ(30, schedulerRead.Time);
  PrintOptions printRead;
  printRead.Load();
  ExpectSameBytes(s.print, printRead, "Printer");
  COLORREF colours[16];
  ASSERT_TRUE(GetCustomColors(colours));
  EXPECT_EQ(0, memcmp(s.colours, colours, sizeof colours));
  WindowFontRecord font;
  ASSERT_TRUE(LoadWindowFont(nullptr, &font));
  ExpectSameBytes(s.font, font, "Font");
  for (unsigned i = 0; i < 2; ++i) {
    UserButton button;
    ASSERT_TRUE(LoadUserButton(button, i)) << "button " << i;
    EXPECT_STREQ(s.buttons[i].name, button.name) << "button " << i;
    EXPECT_STREQ(s.buttons[i].Command, button.Command) << "button " << i;
    EXPECT_EQ(s.buttons[i].HotKey, button.HotKey) << "button " << i;
    EXPECT_EQ(0, memcmp(&s.buttons[i].BitMap, &button.BitMap, sizeof button.BitMap)) << "button " << i;
  }
  // The buffer is sized from the stored image before the call, and the returned size must match
  // it, so a shortened image fails before the bytes are compared.
  std::string image(s.image.size(), '\0');
  ASSERT_EQ(image.size(), LoadButtonBitmap(0, &image[0], (unsigned)image.size()));
  EXPECT_EQ(s.image, image);
  EXPECT_EQ(0u, LoadButtonBitmap(1, &image[0], (unsigned)image.size())) << "a stored bitmap has no image";
  // A null buffer asks for the size, which counts the inner and the ending zeros, so the string
  // can be compared whole with the 44 bytes stored. The printer set-up below is read with the same
  // two calls.
  std::string filter(GetFileFilter(nullptr, 2), '\0');
  GetFileFilter(&filter[0], 2);
  EXPECT_EQ(s.filter, filter);
  char dir[MAX_PATH];
  GetDirSetting(dir, 3);
  EXPECT_STREQ("C:\\logs \xE4", dir);
  GetDirSetting(dir, 5);
  EXPECT_STREQ("C:\\mac & co", dir);
  char name[80];
  ASSERT_TRUE(GetPrinterName(name, sizeof name));
  EXPECT_STREQ("HP 4 \"Office\"", name);
  GetPrinterDeviceName(name, sizeof name);
  EXPECT_STREQ("winspool,LPT1:", name);
  std::string setup(GetPrinterSetup(nullptr, 0), '\0');
  GetPrinterSetup(&setup[0], (unsigned)setup.size());
  EXPECT_EQ(s.setup, setup);
  EXPECT_EQ(12u, ReadMaxChannels());
  EXPECT_EQ("12", Reg(HKEY_CURRENT_USER, std::string(QV_PRODUCT_KEY) + "\\MaxChannels"));
  EXPECT_EQ("D:\\desk", Reg(HKEY_CURRENT_USER, std::string(QV_PRODUCT_KEY) + "\\DskPath"));
  EXPECT_EQ("c:\\tools\\monitor.dll", Reg(HKEY_CURRENT_USER, std::string(QV_PRODUCT_KEY) + "\\Plugins\\Monitor"));
  EXPECT_EQ("notepad.exe \"%1\"", Reg(HKEY_CURRENT_USER, std::string(QV_PRODUCT_KEY) + "\\Launch\\Editor"));
  EXPECT_EQ("help@example.org", Reg(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, "SupportEmail"));
  EXPECT_EQ(1u, RegDword(HKEY_CURRENT_USER, kKitKey, "RestrictedShell"));
  EXPECT_EQ("ldap", Reg(HKEY_CURRENT_USER, kKitKey, "LdapPrimarySource"));
  EXPECT_EQ("80", Reg(HKEY_CURRENT_USER, std::string(kToolsKey) + "\\QuillonRemote\\Port"));
  EXPECT_EQ("books", Reg(HKEY_CURRENT_USER, std::string(kToolsKey) + "\\QuillonRemote\\Server"));
  int scope = 0;
  char host[2048], port[2048], base[2048];
  // One size is passed for three buffers, so host, port and base must have the same length.
  unsigned size = sizeof host;
  // Index 1 is the second server added, which shows that both servers came through and in their
  // order.
  ASSERT_TRUE(NCGetLdapConfig(&scope, host, port, base, &size, 1));
  EXPECT_STREQ("ldap2.example", host);
  EXPECT_STREQ("636", port);
  EXPECT_STREQ("o=two & more", base);
  // The common traffic setup read its values back, and kept them in its
  // records; exceptions are not part of the file.
  TTrafficSetup* traffic = CommonTrafficSetup();
  EXPECT_EQ(0, traffic->PauseError);
  EXPECT_EQ(0, traffic->AutoEnterSubMode);
  EXPECT_EQ(2, traffic->PauseSemiCol);
  EXPECT_EQ(3600, traffic->WaitReconnect);
  EXPECT_TRUE(traffic->exceptions.empty());
  // A separate object that loads from the records, to see what was stored apart from what the
  // common setup holds in memory.
  TTrafficSetup stored;
  stored.Load(nullptr);
  EXPECT_EQ(0, stored.PauseError);
  EXPECT_EQ(255, stored.WaitReconnect) << "the record holds one byte";
}

// ------------------------------------------------------ reading the file

std::string SettingsFile(const std::string& version, const std::string& body) {
  // Wraps the body in a root element. With an empty version the attribute is left out altogether,
  // which is not the same input as an empty attribute.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Tellarc" +
         (version.empty() ? std::string() : " version=\"" + version + "\"") + ">\r\n" + body + "</Tellarc>\r\n";
}

const char kMaxChannels20[] = "<General><MaxChannels type=\"int\">20</MaxChannels></General>\r\n";

// Versions from 6.4.0 on go to the reader of the section form, lower ones and a missing version to
// the property-list reader. "10.0.0" counts as lower, as it does when texts are compared by
// character ('1' before '6'), while "7.10" and "6.4.0a" count as high enough.
TEST_F(SettingsXml, VersionChoosesTheReader) {
  struct {
    const char* version;
    bool here;
  } cases[] = {{"6.3.9", false}, {"", false}, {"10.0.0", false}, {"6.4.0", true}, {"7.2.0", true}, {"7.10", true},
               {"6.4.0a", true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Each round starts without the value, or the 20 from an earlier round would pass for this
    // one.
    ClearRegistry();
    TFreshLists lists;
    std::string path = Path("version.xml");
    ASSERT_TRUE(WriteBytes(path, SettingsFile(c.version, kMaxChannels20)));
    // The property-list reader finds no property here and changes nothing.
    EXPECT_EQ(1, ReadSettingsXml(path.c_str()));
    // Both readers return 1 for this file, so the registry value is what tells which of them ran.
    EXPECT_EQ(c.here ? "20" : "<none>", Reg(HKEY_CURRENT_USER, std::string(QV_PRODUCT_KEY) + "\\MaxChannels"));
  }
  // With an empty or null second version the first is measured against a built-in one, which lies
  // above 7.1.9 and not above 7.2.0.
  EXPECT_TRUE(IsVersionAtLeast("7.2.0", ""));
  EXPECT_FALSE(IsVersionAtLeast("7.1.9", nullptr));
  EXPECT_TRUE(IsVersionAtLeast("6.4.0", "6.4.0"));
}

TEST_F(SettingsXml, MalformedValuesAreSkipped) {
  TQuiskWin frame(TestParts().Parts());
  TRecordingBars bars;
  QuiskFrame = &frame;
  ButtonBars = &bars;
  TFreshLists lists;
  // Two buttons are there beforehand, at 0 and 1, so that the imported ones must be appended from
  // index 2 and not overwrite them. Neither has a hot key, so neither may appear in the index
  // checked below.
  UserButton existing(0, "A;", 0x4000, BITMAP{1, 0, 0, 0, 0, 0, nullptr});
  SaveUserButton(existing, 0);
  SaveUserButton(existing, 1);
  WindowFontRecord font;
  // A pattern unlike the 0xAA bytes of the file's font, so the check at the end can tell whether
  // the old record was kept.
  memset(&font, 0x11, sizeof font);
  SaveWindowFont(nullptr, &font);
  const std::string bitmap24(48, '0');
  // Good and bad values are mixed on purpose. Where something is wrong with one value, such as the
  // digits "12x" or the size "x" of Button2, the values around it still have to be read. Button4
  // is left out to make a gap in the numbering.
  std::string body =
      "<General><MaxChannels type=\"int\">12x</MaxChannels></General>\r\n"
      "<DeskTop><UserButtons>\r\n"
      "<Button1 name=\"One\"><Command type=\"string\">C1;</Command><HotKey type=\"int\">65</HotKey>"
      "<BitMap type=\"hex\" size=\"24\">" + bitmap24 + "</BitMap>"
      "<Image type=\"hex\" size=\"2\">ABCD</Image></Button1>\r\n"
      "<Button2 name=\"Two\"><Command type=\"string\">C2;</Command>"
      "<BitMap type=\"hex\" size=\"x\">" + bitmap24 + "</BitMap></Button2>\r\n"
      "<Button3 name=\"Three\"><HotKey type=\"int\">7</HotKey></Button3>\r\n"
      "<Button5 name=\"Five\"><HotKey type=\"int\">7</HotKey></Button5>\r\n"
      "</UserButtons></DeskTop>\r\n"
      "<Color><Custom type=\"hex\" size=\"3\">00FF1A</Custom></Color>\r\n"
      "<Font><Fixed type=\"hex\" size=\"60\">" + std::string(128, 'A') + "</Fixed></Font>\r\n"
      "<Plugins type=\"Array\" arrayType=\"string\"><item name=\"P\" type=\"string\">p.dll</item></Plugins>\r\n"
      "<Launch type=\"array\" arrayType=\"string\"><item name=\"..\\..\\Evil\" type=\"string\">x</item>"
      "<item name=\"Ok\" type=\"string\">ok.exe</item><item name=\"Empty\" type=\"string\"/></Launch>\r\n";
  std::string path = Path("malformed.xml");
  ASSERT_TRUE(WriteBytes(path, SettingsFile("7.2.0", body)));
  // Bad values do not make the file bad: the result is still 1, and the checks below tell what was
  // taken.
  ASSERT_EQ(1, ReadSettingsXml(path.c_str()));

  EXPECT_EQ("<none>", Reg(HKEY_CURRENT_USER, std::string(QV_PRODUCT_KEY) + "\\MaxChannels")) << "not all digits";
  // Three buttons appended after the two there, with the next command numbers.
  const char* names[] = {"One", "Two", "Three"};
  for (unsigned i = 0; i < 3; ++i) {
    UserButton button;
    ASSERT_TRUE(LoadUserButton(button, 2 + i)) << names[i];
    EXPECT_STREQ(names[i], button.name);
  }
  UserButton none;
  EXPECT_FALSE(LoadUserButton(none, 5)) << "Button5 follows a missing Button4";
  char image[2];
  EXPECT_EQ(2u, LoadButtonBitmap(2, image, sizeof image));
  // The cast is needed where char is signed: the byte then reads as -85 and would never equal 171.
  EXPECT_EQ((char)0xAB, image[0]);
  // Each new button is put in bands 3 and 4, with the command 0x4000 plus its index: the first new
  // one, at index 2, gets 0x4002.
  std::vector<std::pair<int, int>> bands = {{3, 0x4002}, {4, 0x4002}, {3, 0x4003}, {4, 0x4003}, {3, 0x4004}, {4, 0x4004}};
  EXPECT_EQ(bands, bars.bandButtons);
  // The hot-key index is rebuilt from the buttons now stored: the new
  // buttons' keys, in button order.
  std::vector<std::pair<DWORD, int>> keys;
  for (const UserButtonHotKey& key : UserButtonIndex()) keys.push_back({key.code, key.button});
  // Button "Two" has no HotKey element and leaves no entry, so the list goes from button 2 with
  // key 65 straight to button 4 with key 7.
  EXPECT_EQ((std::vector<std::pair<DWORD, int>>{{65, 2}, {7, 4}}), keys);
  COLORREF colours[16];
  EXPECT_FALSE(GetCustomColors(colours)) << "3 bytes are no colour table";
  WindowFontRecord fontRead;
  ASSERT_TRUE(LoadWindowFont(nullptr, &fontRead));
  ExpectSameBytes(font, fontRead, "a font whose size is 60 is ignored");
  // This section's type is written "Array" with a capital letter and its entry is not taken, while
  // the Launch section with "array" is read.
  EXPECT_EQ("<none>", Reg(HKEY_CURRENT_USER, std::string(QV_PRODUCT_KEY) + "\\Plugins\\P"));
  EXPECT_EQ("ok.exe", Reg(HKEY_CURRENT_USER, std::string(QV_PRODUCT_KEY) + "\\Launch\\Ok"));
  char entry[128], command[128];
  int entries = 0;
  while (EnumLaunchEntries(entry, sizeof entry, command, sizeof command, entries)) ++entries;
  // Of the three items in the file "Ok" is the one left: the item without a value is not entered
  // either.
  EXPECT_EQ(1, entries) << "a name with backslashes stays out of the registry";
}

// The server from before is gone after the import. Server1 has an empty host and is passed over,
// and unlike a gap in the buttons this does not stop the reading: Server2 follows. The scope
// "global" and a missing scope both come back as 1.
TEST_F(SettingsXml, LdapSectionReplacesTheUsersServers) {
  NCAddLdapConfig(1, "old.example", "389", "o=old");
  std::string body =
      "<Ldap><Server0 scope=\"global\"><Host type=\"string\">a.example</Host><Port type=\"string\">1</Port>"
      "<SearchBase type=\"string\">o=a</SearchBase></Server0>\r\n"
      "<Server1 scope=\"local\"><Host type=\"string\"/><Port type=\"string\">2</Port></Server1>\r\n"
      "<Server2><Host type=\"string\">c.example</Host><Port type=\"string\">3</Port>"
      "<SearchBase type=\"string\">o=c</SearchBase></Server2></Ldap>\r\n";
  std::string path = Path("ldap.xml");
  ASSERT_TRUE(WriteBytes(path, SettingsFile("7.2.0", body)));
  TFreshLists lists;
  ASSERT_EQ(1, ReadSettingsXml(path.c_str()));
  std::vector<std::string> found;
  for (int i = 0; i < 10; ++i) {
    int scope = 0;
    char host[2048], port[2048], base[2048];
    // The size is passed by address, so it is set again in each round and does not depend on what
    // the last call left in it.
    unsigned size = sizeof host;
    if (!NCGetLdapConfig(&scope, host, port, base, &size, i)) break;
    found.push_back(std::string(host) + "|" + port + "|" + base + "|" + std::to_string(scope));
  }
  EXPECT_EQ((std::vector<std::string>{"a.example|1|o=a|1", "c.example|3|o=c|1"}), found);
}

TEST_F(SettingsXml, DamagedFileChangesNothingAndTellsTheUser) {
  std::string path = Path("Settings.xml");
  {
    TFreshLists lists;
    DesktopOptions desk;
    desk.Load();
    desk.NumCFWin = 5;
    desk.Save();
    WriteMaxChannels(30, 0);
    ASSERT_EQ(1, WriteSettingsXml(path.c_str()));
  }
  const std::string whole = ReadFileBytes(path);
  TFreshLists lists;
  DesktopOptions desk;
  desk.Load();
  // The current values, 2 and 40, differ from the 5 and 30 in the file, so anything taken from a
  // damaged file would show.
  desk.NumCFWin = 2;
  desk.Save();
  WriteMaxChannels(40, 0);
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"half-written", whole.substr(0, whole.size() / 2)},
               {"cut before the root's end", whole.substr(0, whole.size() - 12)},
               {"empty", ""},
               {"not XML", "tellarc\0\1\2"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    // The answerer has to exist before the import, which would otherwise wait for someone to close
    // its message. It is made anew in each round, so a count of 1 means one message for each file.
    DialogAnswerer answerer({}, IDOK, "Tellarc");
    EXPECT_EQ(0, ImportSettingsXml(nullptr, path.c_str()));
    ASSERT_EQ(1u, answerer.Used());
    EXPECT_EQ("Could not read settings file from disk", answerer.Texts()[0]);
    DesktopOptions after;
    after.Load();
    EXPECT_EQ(2, after.NumCFWin);
    EXPECT_EQ(40u, ReadMaxChannels());
  }
  // A missing file gives 0 as well, here from the reader itself and without the message that
  // ImportSettingsXml shows.
  EXPECT_EQ(0, ReadSettingsXml(Path("missing.xml").c_str()));
}

// ------------------------------------------------------- property list

std::string PropListFile(const std::string& properties) {
  // Builds a file in the older form: a Property element inside the root, tabs for indentation and
  // lines that end with LF alone.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Tellarc version=\"6.3.0\">\n\t<Property>\n" +
         properties + "\t</Property>\n</Tellarc>\n";
}

TEST_F(SettingsXml, PropertyListValues) {
  std::string path = Path("props.xml");
  // The values come in the forms that the reader has to accept: text with line breaks and tabs
  // around it, an int as an attribute or as content, and single bytes given as char and null
  // elements. The last line repeats PropDir to show that the first one wins.
  std::string file = PropListFile(
      "<PropDir><LogDir type=\"string\">\n\t\t\t\tC:\\logs\n</LogDir></PropDir>\n"
      "<PropDeskTop><AskQuit type=\"int\" value=\"1\"/><MsgWin type=\"int\">\n1\n</MsgWin>"
      "<bIndent type=\"int\" value=\"-5\"/></PropDeskTop>\n"
      "<PropPrinter><Printer type=\"string\">&lt;x&gt;&amp;</Printer>"
      "<PrnDev type=\"string\">a<char ascii=\"200\"/><null/>b</PrnDev>"
      "<PrnData type=\"hex\">ABCDE</PrnData></PropPrinter>\n"
      "<PropFilter><SettingFilter type=\"string\">x</SettingFilter></PropFilter>\n"
      "<PropDir><LogDir type=\"string\">second</LogDir></PropDir>\n");
  ASSERT_TRUE(WriteBytes(path, file));
  TPropertyList& list = TPropertyList::Instance();
  ASSERT_EQ(1, list.ReadXml(path.c_str()));
  EXPECT_EQ(4u, list.Count());
  char text[16];
  // A null buffer asks for the size. For the directories it counts the ending zero, so 7 + 1 = 8
  // here and 1 for the empty DfltDir; the printer texts further down give 4 for their four bytes.
  EXPECT_EQ(8, list.Get("PropDir.LogDir", nullptr, 0)) << "a text of 7 characters, a duplicate property ignored";
  // Four bytes of room take three characters and the ending zero; a text cut short still counts as
  // success.
  EXPECT_EQ(1, list.Get("PropDir.LogDir", text, 4));
  EXPECT_STREQ("C:\\", text);
  EXPECT_EQ(1, list.Get("PropDir.DfltDir", nullptr, 0)) << "a value the file does not give stays empty";
  LONG value = 0;
  // The last two rows differ in kind: ScdWin is a value the property has but the file does not
  // give, so the call succeeds with 0, while NumCFWin is not among its values and the call fails.
  struct {
    const char* key;
    int result;
    LONG value;
  } ints[] = {{"PropDeskTop.AskQuit", 1, 1}, {"PropDeskTop.MsgWin", 1, 1}, {"PropDeskTop.bIndent", 1, -5},
              {"PropDeskTop.ScdWin", 1, 0},  {"PropDeskTop.NumCFWin", 0, 0}};
  for (auto& c : ints) {
    // Set back in each round, so that a call that writes nothing cannot pass with the value of the
    // row before.
    value = 0;
    EXPECT_EQ(c.result, list.Get(c.key, &value, sizeof value)) << c.key;
    EXPECT_EQ(c.value, value) << c.key;
  }
  char printer[8] = {0};
  EXPECT_EQ(4, list.Get("PropPrinter.Printer", nullptr, 0)) << "entities other than &lt; and &gt; read as '?'";
  EXPECT_EQ(1, list.Get("PropPrinter.Printer", printer, sizeof printer));
  EXPECT_EQ(std::string("<x>?", 4), std::string(printer, 4));
  char device[8] = {0};
  EXPECT_EQ(4, list.Get("PropPrinter.PrnDev", nullptr, 0));
  list.Get("PropPrinter.PrnDev", device, sizeof device);
  // The char element with 200 becomes the byte 0xC8 and the null element a zero byte, so the
  // compare needs the length 4.
  EXPECT_EQ(std::string("a\xC8\0b", 4), std::string(device, 4));
  unsigned char data[4] = {0};
  EXPECT_EQ(2, list.Get("PropPrinter.PrnData", nullptr, 0)) << "5 digits give 2 bytes";
  list.Get("PropPrinter.PrnData", data, sizeof data);
  EXPECT_EQ(0xAB, data[0]);
  EXPECT_EQ(0xCD, data[1]);
  EXPECT_EQ(0, list.Get("PropFilter.SettingFilter", nullptr, 0)) << "no setting filter is carried";
  EXPECT_EQ(0, list.Get("PropNone.X", nullptr, 0));
  EXPECT_EQ(0, list.Set("PropNone.X", 5)) << "a name without class is entered without object";
  // The count goes from 4 to 5 although Set returned 0 and Find gives null for the name, so Count
  // can be higher than the number of objects that Find returns.
  EXPECT_EQ(5u, list.Count());
  EXPECT_EQ(nullptr, list.Find("PropNone"));
}

// Reading stops at the first bad place, and the properties met before it stay, including the one
// being read. In the first case PropColor and PropDeskTop count and PropFont is never reached, so
// 2. The result is 1 even then; 0 is for a file that cannot be opened.
TEST_F(SettingsXml, PropertyListReadingStopsAtBadInput) {
  struct {
    const char* what;
    std::string file;
    size_t count;  // properties in the list afterwards; -1: unchanged
  } cases[] = {
      {"int of 13 characters", PropListFile("<PropColor></PropColor><PropDeskTop><AskQuit type=\"int\" value=\"1234567890123\"/>"
                                            "</PropDeskTop><PropFont></PropFont>"), 2},
      {"unknown property", PropListFile("<PropColor></PropColor><PropOther></PropOther><PropFont></PropFont>"), 1},
      {"unknown type", PropListFile("<PropDir><LogDir type=\"blob\">x</LogDir></PropDir><PropFont></PropFont>"), 1},
      {"missing closing tag", PropListFile("<PropDir><LogDir type=\"string\">x"), 1},
      {"third tag missing", "<?xml version=\"1.0\"?>\n<Tellarc>\n", (size_t)-1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPropertyList& list = TPropertyList::Instance();
    list.Clear();
    // An entry from before the read shows whether the old list was replaced or left alone.
    list.Set("PropSupport.Email", "before", 7);
    std::string path = Path("bad.xml");
    ASSERT_TRUE(WriteBytes(path, c.file));
    EXPECT_EQ(1, list.ReadXml(path.c_str()));
    if (c.count == (size_t)-1) {
      EXPECT_EQ(1u, list.Count());
      // The count alone is not enough here, since some of the other cases also end with one
      // property; finding the old entry proves that the list was not touched.
      EXPECT_NE(nullptr, list.Find("PropSupport"));
    } else {
      EXPECT_EQ(c.count, list.Count());
    }
  }
  EXPECT_EQ(0, TPropertyList::Instance().ReadXml(Path("missing.xml").c_str()));
}

TEST_F(SettingsXml, PropertyListWrittenReadsBack) {
  TPropertyList& list = TPropertyList::Instance();
  // The 27 bytes hold zeros, a tab, a byte above 127 and the characters that XML reserves, which
  // plain element text could not carry as they are.
  const std::string filter("All & <every> file\0*.*\0\t\xFF\0\0", 27);
  list.Set("PropFilter.LogFilter", filter.data(), (int)filter.size());
  // The length of 16 is 15 characters and the ending zero.
  list.Set("PropDir.MacDir", "C:\\R&D <macros>", 16);
  unsigned char colours[64];
  for (int i = 0; i < 64; ++i) colours[i] = (unsigned char)(i * 4);
  list.Set("PropColor.CustColors", colours, sizeof colours);
  list.Set("PropDeskTop.ReopenWin", 1);
  list.Set("PropLdapServer3.Host", "h3", 3);
  list.Set("PropSupport.Email", "a@b", 4);
  std::string path = Path("written.xml");
  ASSERT_EQ(1, list.WriteXml(path.c_str()));
  std::string bytes = ReadFileBytes(path);
  // PropColor comes first although it was set third, so the file does not follow the order of the
  // Set calls. The digits 0004080C are the first four bytes of the table, i * 4 for 0 to 3.
  EXPECT_EQ(0u, bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Tellarc version=\"6.3.0\">\n"
                           "\t<Property>\n\t\t<PropColor>\n\t\t\t<CustColors type=\"hex\">\n\t\t\t\t0004080C"));
  EXPECT_NE(std::string::npos, bytes.find("\t\t\t<ReopenWin type=\"int\" value=\"1\"/>\n"));

  // The list is emptied, so the values checked below can come only from the file.
  list.Clear();
  ASSERT_EQ(1, list.ReadXml(path.c_str()));
  EXPECT_EQ(6u, list.Count());
  std::string back(filter.size(), '\0');
  ASSERT_EQ((int)filter.size(), list.Get("PropFilter.LogFilter", nullptr, 0));
  list.Get("PropFilter.LogFilter", &back[0], (int)back.size());
  EXPECT_EQ(filter, back);
  char dir[32];
  list.Get("PropDir.MacDir", dir, sizeof dir);
  // The reader turns the entity for "&" into '?', as PropertyListValues shows, so this text comes
  // back whole only because the writer puts the character in another way.
  EXPECT_STREQ("C:\\R&D <macros>", dir);
  unsigned char colourBack[64];
  list.Get("PropColor.CustColors", colourBack, sizeof colourBack);
  EXPECT_EQ(0, memcmp(colours, colourBack, 64));
  LONG value = 0;
  list.Get("PropDeskTop.ReopenWin", &value, sizeof value);
  EXPECT_EQ(1, value);
  char host[8];
  list.Get("PropLdapServer3.Host", host, sizeof host);
  EXPECT_STREQ("h3", host);
}

TEST_F(SettingsXml, OlderFileIsImportedIntoTheSettings) {
  // A sample of an older file with one value for several kinds of setting. The 128 digits make 64
  // bytes, which is 16 colours of four bytes. The second server has a host but no port.
  std::string properties =
      "<PropDir><LogDir type=\"string\">C:\\old logs</LogDir></PropDir>\n"
      "<PropFilter><TrsmFilter type=\"string\">Cmd<null/>*.cmd<null/><null/></TrsmFilter></PropFilter>\n"
      "<PropColor><CustColors type=\"hex\">" + std::string(128, '7') + "</CustColors></PropColor>\n"
      "<PropPrinter><Printer type=\"string\">Old printer</Printer></PropPrinter>\n"
      "<PropLdapServer1><Host type=\"string\">one</Host><Port type=\"string\">389</Port>"
      "<SearchBase type=\"string\">o=1</SearchBase></PropLdapServer1>\n"
      "<PropLdapServer2><Host type=\"string\">two</Host></PropLdapServer2>\n"
      "<PropSupport><Email type=\"string\">old@example.org</Email></PropSupport>\n";
  std::string path = Path("old.xml");
  // No version: an older settings file.
  ASSERT_TRUE(WriteBytes(path, "<?xml version=\"1.0\"?>\n<Tellarc>\n\t<Property>\n" + properties + "\t</Property>\n</Tellarc>\n"));
  TFreshLists lists;
  // Set beforehand to show the difference between the two kinds of import: directories are
  // replaced one by one, the servers as a whole.
  SetDirSetting("C:\\kept", 1);
  NCAddLdapConfig(1, "replaced.example", "1", "o=r");
  ASSERT_EQ(1, ReadSettingsXml(path.c_str()));
  char dir[MAX_PATH];
  GetDirSetting(dir, 3);
  EXPECT_STREQ("C:\\old logs", dir);
  GetDirSetting(dir, 1);
  EXPECT_STREQ("C:\\kept", dir) << "a directory the file does not give stays";
  std::string filter(GetFileFilter(nullptr, 3), '\0');
  GetFileFilter(&filter[0], 3);
  // Each null element became a zero byte: 3 + 1 for the name, 5 + 1 for the pattern and one to end
  // the list make 11.
  EXPECT_EQ(std::string("Cmd\0*.cmd\0\0", 11), filter);
  COLORREF colours[16];
  ASSERT_TRUE(GetCustomColors(colours));
  // The last entry is checked because it is right only if the whole table of 64 bytes was taken.
  EXPECT_EQ(0x77777777u, colours[15]);
  char printer[80];
  GetPrinterName(printer, sizeof printer);
  EXPECT_STREQ("Old printer", printer);
  EXPECT_EQ("old@example.org", Reg(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, "SupportEmail"));
  int scope = 0;
  char host[2048], port[2048], base[2048];
  unsigned size = sizeof host;
  ASSERT_TRUE(NCGetLdapConfig(&scope, host, port, base, &size, 0));
  EXPECT_STREQ("one", host) << "the file's servers replace the user's";
  size = sizeof host;
  EXPECT_FALSE(NCGetLdapConfig(&scope, host, port, base, &size, 1)) << "a server without port is not taken";
}

}  // namespace
