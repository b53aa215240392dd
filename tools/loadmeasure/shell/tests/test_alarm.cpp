// The alarm log, its timer driven through its handler with the process-wide
// counter set, into a recording sound output; the registry entries dialog
// over a key of its own.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "lmalarm.h"
#include "lmconsole.h"
#include "lmshell.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "soundout.h"

namespace {

// What the dialog signalled, each with the tick it came at.
class TRecordingSound : public ISoundOutput {
 public:
  // A type other than MB_ICONEXCLAMATION adds a "?", so one comparison of the event lists checks
  // the tick and the kind of beep together.
  void Beep(UINT type) override { events.push_back("beep " + std::to_string(AlarmTicks()) + (type == MB_ICONEXCLAMATION ? "" : "?")); }
  int PlayFile(const char* path, bool interrupt) override {
    // The expected lists carry no " interrupting", so a sound played with that flag set fails the
    // comparison as well.
    events.push_back(std::string("play ") + path + " " + std::to_string(AlarmTicks()) + (interrupt ? " interrupting" : ""));
    return 1;
  }
  void StopSound() override { events.push_back("stop"); }
  std::vector<std::string> events;
};

class AlarmLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both beeps and both sounds are switched on before the dialog exists, so each test starts
    // with every signal possible and only SettingsOffKeepItSilent turns them off.
    for (const char* entry : {"CPTresholdBeep", "SPTresholdBeep", "CPPlayW", "SPPlayW"})
      app.WriteProfileInt(CSettingsSheet::kSection, entry, 1);
    app.WriteProfileString(CSettingsSheet::kSection, "CPSoundPath", "C:\\cp.wav");
    app.WriteProfileString(CSettingsSheet::kSection, "SPSoundPath", "C:\\sp.wav");
    UseSoundOutput(&sound);
    ASSERT_TRUE(dialog.Create());
  }
  void TearDown() override {
    UseSoundOutput(nullptr);
    dialog.DestroyWindow();
    // The null entry stands for the whole section, so the settings of one test do not reach the
    // next.
    app.WriteProfileString(CSettingsSheet::kSection, nullptr, nullptr);
  }
  // Ticks from..to inclusive, the counter set to from first.
  void Ticks(int from, int to) {
    // The counter is process-wide and keeps its value between tests, so it is set here once. The
    // handler itself moves it on: n only counts the calls and is never written back.
    AlarmTicks() = from;
    for (int n = from; n <= to; ++n) dialog.OnTimer(CAlarmLogDlg::kTimer);
  }
  void Click(int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, id)); }

  CWinApp app{"RavixTool alarm test"};
  TRecordingSound sound;
  CAlarmLogDlg dialog;
};

// Both kinds repeat every 12 ticks, a beep and then the sound 3 ticks later, with SP half a round
// behind CP: CP beeps at 0, 12 and 24, SP at 6 and 18. The name is "SP Load 1" in both cases, so
// it is the kind argument that picks the rhythm, the sound file and the second tab before the
// time.
TEST_F(AlarmLogTest, AnAlarmOfOneKindSignalsOnItsOwnTicks) {
  struct Case {
    int kind;
    std::vector<std::string> events;
    const char* line;
  } cases[] = {
      {0, {"beep 6", "play C:\\sp.wav 9", "beep 18", "play C:\\sp.wav 21"}, "SP Load 1\t91%\t2026-12-20\t09:15\r\n"},
      {1, {"beep 0", "play C:\\cp.wav 3", "beep 12", "play C:\\cp.wav 15", "beep 24"},
       "SP Load 1\t91%\t2026-12-20\t\t09:15\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    sound.events.clear();
    dialog.AddAlarm("SP Load 1", "91", "2026-12-20", "09:15", c.kind);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_STREQ(c.line, dialog.LogText());
    Ticks(0, 24);
    EXPECT_EQ(c.events, sound.events);
    // OK hides the dialog and drops both alarm flags. Without that the first case's SP alarm would
    // still signal among the CP events of the second.
    Click(IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ(0, dialog.HasCpAlarm() + dialog.HasSpAlarm());
    // The log is emptied so that the next case can compare the whole text with its single line.
    Click(IDC_ALARM_CLEAR);
  }
}

// The counter belongs to the process, not to the alarm, and goes back to
// 0 past 10000.
TEST_F(AlarmLogTest, TheCounterPacesFromWhereItStands) {
  dialog.AddAlarm("CP Load 2", "88", "2026-12-20", "10:00", 1);
  // 9996 is 12 times 833, so it beeps as tick 0 does, and 9999 plays as tick 3 does. The fifth
  // call handles 10000, which signals nothing, and leaves the counter at 0.
  Ticks(9996, 10000);
  EXPECT_EQ(0, AlarmTicks());
  EXPECT_EQ((std::vector<std::string>{"beep 9996", "play C:\\cp.wav 9999"}), sound.events);
  // This call handles tick 0 and beeps, only five calls after the beep at 9996: the wrap shortens
  // the round because 10001 is not a multiple of 12.
  dialog.OnTimer(CAlarmLogDlg::kTimer);
  EXPECT_EQ(1, AlarmTicks());
  EXPECT_EQ((std::vector<std::string>{"beep 9996", "play C:\\cp.wav 9999", "beep 0"}), sound.events);
}

// Stopped, a new alarm adds its line but stays silent; after Close the
// next one signals again.
TEST_F(AlarmLogTest, StopSignalingLastsUntilTheDialogIsClosed) {
  dialog.AddAlarm("SP Load 1", "91", "2026-12-20", "09:15", 0);
  Click(IDC_ALARM_STOP);
  EXPECT_EQ(std::vector<std::string>{"stop"}, sound.events);
  EXPECT_EQ(0, dialog.IsSignaling());
  // The second alarm is of the other kind, which shows that the stop holds for the dialog as a
  // whole and not just for the kind that was sounding.
  dialog.AddAlarm("CP Load 1", "95", "2026-12-20", "09:30", 1);
  EXPECT_STREQ("SP Load 1\t91%\t2026-12-20\t09:15\r\nCP Load 1\t95%\t2026-12-20\t\t09:30\r\n", dialog.LogText());
  Ticks(0, 24);
  EXPECT_EQ(std::vector<std::string>{"stop"}, sound.events);
  // IDCANCEL hides the window and turns signalling on again, though no alarm is added until later.
  dialog.SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_EQ(1, dialog.IsSignaling());
  // The recorded "stop" is dropped here so that the last comparison sees only what the new alarm
  // causes.
  sound.events.clear();
  dialog.AddAlarm("CP Load 1", "96", "2026-12-20", "09:45", 1);
  Ticks(0, 3);
  EXPECT_EQ((std::vector<std::string>{"beep 0", "play C:\\cp.wav 3"}), sound.events);
}

TEST_F(AlarmLogTest, SettingsOffKeepItSilent) {
  // SetUp has already created the dialog with the settings on, so silence here needs them to be
  // read after creation. Ticks 0 to 24 span two full rounds for both kinds.
  for (const char* entry : {"CPTresholdBeep", "SPTresholdBeep", "CPPlayW", "SPPlayW"})
    app.WriteProfileInt(CSettingsSheet::kSection, entry, 0);
  dialog.AddAlarm("SP Load 1", "91", "2026-12-20", "09:15", 0);
  dialog.AddAlarm("CP Load 1", "95", "2026-12-20", "09:30", 1);
  Ticks(0, 24);
  EXPECT_EQ(std::vector<std::string>{}, sound.events);
}

// A log is saved under a new name as well as over an old file, and says
// where it went.
TEST_F(AlarmLogTest, SaveLogWritesANewFileAndNotesIt) {
  std::string folder = NewTestFolder("alarmlog");
  std::string path = folder + "\\alarms.txt";
  dialog.AddAlarm("SP Load 1", "91", "2026-12-20", "09:15", 0);
  // Saving adds a note to the log, so the text is copied first: the file must equal this copy,
  // without the note.
  CString before = dialog.LogText();
  {
    // The answerer has to be in place before the click, since the click does not return until the
    // modal "Save As" dialog is closed. The block ends it before the file is looked at.
    DialogAnswerer answers({{IDOK, path}}, IDCANCEL, "Save As", {nullptr, 60000});
    Click(IDC_ALARM_SAVE);
    EXPECT_EQ(1u, answers.Used());
  }
  // Binary mode keeps the "\r\n" line ends; text mode would turn them into "\n" and the comparison
  // with the log would fail.
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_TRUE(f) << path;
  char text[512] = "";
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  EXPECT_EQ(std::string(before), std::string(text, n));
  EXPECT_EQ(std::string(before) + "Log saved as: " + path, std::string(dialog.LogText()));
  Click(IDC_ALARM_CLEAR);
  EXPECT_STREQ("", dialog.LogText());
}

// Help on the console and on the alarm log opens the program's help at
// their topics.
TEST_F(AlarmLogTest, HelpOpensTheTopicsOfConsoleAndLog) {
  CMMLWnd console;
  ASSERT_EQ(1, console.CreateConsole(nullptr));
  struct Case {
    HWND window;
    UINT command;
    ULONG_PTR topic;
  } cases[] = {{console.m_hWnd, ID_CONSOLE_HELP, 1051}, {dialog.m_hWnd, IDC_ALARM_HELP, 1003}};
  for (const Case& c : cases) {
    TPxHelpRequest before = {}, last = {};
    // The count is taken before each command, so that exactly one new request is proved and an
    // earlier one cannot pass for it.
    PxLastHelp(&before);
    SendMessageA(c.window, WM_COMMAND, MAKEWPARAM(c.command, BN_CLICKED), 0);
    ASSERT_TRUE(PxLastHelp(&last));
    EXPECT_EQ(before.count + 1, last.count) << c.topic;
    EXPECT_EQ((UINT)HELP_CONTEXT, last.command);
    EXPECT_EQ(c.topic, last.data);
  }
  console.DestroyWindow();
}

// ------------------------------------------------------------ registry entries

class RegistryEntriesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    dialog.DestroyWindow();
    // SHDeleteKeyA removes the key with everything below it, which RegDeleteKey would refuse while
    // subkeys exist.
    SHDeleteKeyA(HKEY_CURRENT_USER, kRoot);
  }
  // The key is given with its leading backslash and is appended to kChannel. A null name leaves
  // that value out, which is how an entry with only one of its two names is made.
  static void Write(const char* key, const char* localName, const char* ravix) {
    HKEY handle;
    // RegCreateKeyExA also makes the missing levels in between, so "\\SP\\2\\3" needs no separate
    // call for "\\SP\\2".
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kChannel) + key).c_str(), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &handle, nullptr));
    // The size of a REG_SZ value includes the terminating null, hence the + 1.
    if (localName) RegSetValueExA(handle, "LocalName", 0, REG_SZ, (const BYTE*)localName, strlen(localName) + 1);
    if (ravix) RegSetValueExA(handle, "Ravix", 0, REG_SZ, (const BYTE*)ravix, strlen(ravix) + 1);
    RegCloseKey(handle);
  }
  std::string Text(int id) {
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    HWND list = GetDlgItem(dialog, IDC_REG_IDS);
    for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = "";
      SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
      ids.push_back(text);
    }
    return ids;
  }
  void Click(int id) {
    // The WM_COMMAND below does not change the radio buttons as a real click would, so the check
    // is set first. Update is no radio button: for it the one already checked is checked again,
    // and the list shown stays CP or SP.
    CheckRadioButton(dialog, IDC_REG_CP, IDC_REG_SP, id == IDC_REG_UPDATE ? (IsDlgButtonChecked(dialog, IDC_REG_SP) ? IDC_REG_SP : IDC_REG_CP) : id);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
  }
  void Select(const char* id) {
    HWND list = GetDlgItem(dialog, IDC_REG_IDS);
    // LB_SELECTSTRING matches by prefix from the top and sends no LBN_SELCHANGE, so the
    // notification follows by hand. An id that begins another one, such as "1" and "10", would
    // select whichever comes first.
    SendMessageA(list, LB_SELECTSTRING, -1, (LPARAM)id);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REG_IDS, LBN_SELCHANGE), (LPARAM)list);
  }

  static constexpr const char* kRoot = "Software\\Norvalis\\RavixTool registry test";
  // This path must stay below kRoot, because TearDown deletes only that tree.
  static constexpr const char* kChannel = "Software\\Norvalis\\RavixTool registry test\\Files\\EXCH01";
  CRegistryEntriesDlg dialog{HKEY_CURRENT_USER, kChannel};
};

TEST_F(RegistryEntriesTest, EmptyListsStillShowTheKey) {
  ASSERT_TRUE(dialog.Create(IDD_REGISTRY_ENTRIES));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_REG_CP));
  // Nothing has been written yet, so the key shown is the path the dialog was given plus the kind,
  // not one found in the registry.
  EXPECT_EQ(std::string(kChannel) + "\\CP", Text(IDC_REG_BASE));
  EXPECT_EQ("MP:", Text(IDC_REG_LABEL));
  EXPECT_EQ(std::vector<std::string>{}, Ids());
  Click(IDC_REG_SP);
  EXPECT_EQ(std::string(kChannel) + "\\SP", Text(IDC_REG_BASE));
  EXPECT_EQ("TRG:", Text(IDC_REG_LABEL));
  EXPECT_EQ(std::vector<std::string>{}, Ids());
}

TEST_F(RegistryEntriesTest, AnEntryShowsItsTwoNames) {
  // The entries are written before Create, which fills the list for CP.
  Write("\\CP\\1", "CP Load 1", "RESCP1");
  Write("\\CP\\7", "CP Load 7", nullptr);
  Write("\\SP\\2\\3", "SP Load 1", "RESSP1");
  ASSERT_TRUE(dialog.Create(IDD_REGISTRY_ENTRIES));
  EXPECT_EQ((std::vector<std::string>{"1", "7"}), Ids());
  Select("1");
  EXPECT_EQ("CP Load 1", Text(IDC_REG_LOCALNAME));
  EXPECT_EQ("RESCP1", Text(IDC_REG_RAVIXNAME));
  // Without its file name neither name is shown.
  Select("7");
  EXPECT_EQ("", Text(IDC_REG_LOCALNAME));
  EXPECT_EQ("", Text(IDC_REG_RAVIXNAME));
  // SP entries lie below their SPG: listed as SPG\TRG.
  Click(IDC_REG_SP);
  EXPECT_EQ(std::vector<std::string>{"2\\3"}, Ids());
  EXPECT_EQ("", Text(IDC_REG_LOCALNAME));
  Select("2\\3");
  EXPECT_EQ("SP Load 1", Text(IDC_REG_LOCALNAME));
  EXPECT_EQ("RESSP1", Text(IDC_REG_RAVIXNAME));
  // Update lists again what is there now.
  Write("\\SP\\1\\4", "SP Load 2", "RESSP2");
  Click(IDC_REG_UPDATE);
  // The entry written last comes first: the list follows the key names, not the time they were
  // added.
  EXPECT_EQ((std::vector<std::string>{"1\\4", "2\\3"}), Ids());
}

}  // namespace
