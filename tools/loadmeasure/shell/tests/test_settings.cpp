// The settings sheet on the test prefix's registry: the values of "PR" read
// at construction and written at destruction, and the sheet as an operator
// uses it from another thread (its tree, pages, checks and buttons); boxes
// are answered by the answerer.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <commctrl.h>
#include <shlwapi.h>

#include "lmshell.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "soundout.h"

namespace {

const char kKey[] = "Software\\Norvalis\\RavixToolTest";
const char kCaption[] = "RavixTool - General preferences";

// The profile of a test application, emptied before and after.
struct TestProfile {
  TestProfile() { SHDeleteKeyA(HKEY_CURRENT_USER, kKey); }
  ~TestProfile() { SHDeleteKeyA(HKEY_CURRENT_USER, kKey); }
  CWinApp app{"RavixToolTest"};
};

// The volume listing, recorded.
class TVolumeQuery : public IVolumeQuery {
 public:
  int HasSource() override { return source; }
  int Query(std::vector<CString>& volumes) override {
    ++queries;
    if (!succeed) return 0;
    volumes = answer;
    return 1;
  }
  CString GetErrorText() override { return "no volumes"; }
  void ExitSubMode() override { ++exits; }
  std::vector<CString> answer{"VOL7", "VOL8"};
  int source = 1, succeed = 1, queries = 0, exits = 0;
};

template <class F>
bool WaitUntil(F condition, DWORD ms = 20000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > ms) return false;
    Sleep(20);
  }
  return true;
}

HWND FindSheet() {
  HWND wnd = FindWindowA("#32770", kCaption);
  return wnd && IsWindowVisible(wnd) ? wnd : nullptr;
}

struct TVisiblePage {
  HWND found = nullptr;
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    char cls[16] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (!strcmp(cls, "#32770") && IsWindowVisible(wnd)) {
      ((TVisiblePage*)arg)->found = wnd;
      return FALSE;
    }
    return TRUE;
  }
};
HWND VisiblePage(HWND sheet) {
  TVisiblePage search;
  EnumChildWindows(sheet, TVisiblePage::Visit, (LPARAM)&search);
  return search.found;
}

std::string ItemText(HWND dialog, int id) {
  char text[512] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// The tree item of the page's name.
HTREEITEM TreeItem(HWND sheet, const char* name) {
  HWND tree = GetDlgItem(sheet, IDC_SET_TREE);
  std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM item) -> HTREEITEM {
    for (; item; item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)) {
      char text[64] = "";
      TVITEMA tv = {};
      tv.mask = TVIF_TEXT;
      tv.hItem = item;
      tv.pszText = text;
      tv.cchTextMax = sizeof text;
      SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
      if (!strcmp(text, name)) return item;
      if (HTREEITEM child = find((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item)))
        return child;
    }
    return nullptr;
  };
  return find((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

// Asks the tree to move to the page; posted, since a refusal shows a box
// on the sheet's thread.
void PostSelect(HWND sheet, const char* name) {
  PostMessageA(GetDlgItem(sheet, IDC_SET_TREE), TVM_SELECTITEM, TVGN_CARET, (LPARAM)TreeItem(sheet, name));
}

void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// Runs the sheet at the page on this thread while the operator acts on it
// from another; the operator gets the sheet's window.
INT_PTR RunSheet(CSettingsSheet& settings, int page, const std::function<void(HWND)>& act) {
  std::atomic<bool> done{false};
  std::thread operatorThread([&] {
    HWND sheet = nullptr;
    if (WaitUntil([&] { return (sheet = FindSheet()) != nullptr && VisiblePage(sheet); })) act(sheet);
    done = true;
  });
  INT_PTR answer = page < 0 ? settings.DoModal() : settings.DoModalAtPage(page);
  operatorThread.join();
  EXPECT_TRUE(done);
  return answer;
}

TEST(SettingsSheet, FirstStartDefaultsAreReadAndEveryValueIsWrittenAtDestruction) {
  TestProfile profile;
  {
    CSettingsSheet settings;
    EXPECT_EQ(5, settings.GetBrpl());
    EXPECT_EQ(120, settings.GetTimeout());
    EXPECT_EQ(70, settings.GetSpThreshold());
    EXPECT_EQ(70, settings.GetCpThreshold());
    EXPECT_EQ(0, settings.GetSpThresholdBeep() + settings.GetCpThresholdBeep() + settings.GetSpPlaySound() +
                     settings.GetCpPlaySound());
    EXPECT_STREQ("", settings.GetSpSoundPath());
    EXPECT_STREQ("", settings.GetCpSoundPath());
    EXPECT_STREQ("160", settings.GetMeasurementRecordLength());
    EXPECT_STREQ("700", settings.GetMeasurementSize());
    EXPECT_STREQ("100", settings.GetMeasurementExpansion());
    EXPECT_STREQ("1440", settings.GetMeasurementMaxTime());
    EXPECT_STREQ("18000", settings.GetRemoveTime());
    EXPECT_STREQ("", settings.GetMeasurementVolume());
    EXPECT_EQ(5, settings.GetTransferTimeLimit());
    EXPECT_EQ(10, settings.GetThresholdA());
    EXPECT_EQ(5, settings.GetThresholdB());
    EXPECT_EQ(1, settings.GetAutoTransferTime());
    struct Switch {
      int (CSettingsSheet::*get)() const;
      int first;
    } switches[] = {
        {&CSettingsSheet::GetShowSubFiles, 1}, {&CSettingsSheet::GetShowExpand, 1},
        {&CSettingsSheet::GetShowFClass, 1},   {&CSettingsSheet::GetShowVolumes, 1},
        {&CSettingsSheet::GetShowNode, 0},     {&CSettingsSheet::GetShowIo, 0},
        {&CSettingsSheet::GetShowRlength, 0},  {&CSettingsSheet::GetShowBlock, 0},
        {&CSettingsSheet::GetShowSize, 1},     {&CSettingsSheet::GetShowExp, 1},
        {&CSettingsSheet::GetShowActiveSub, 0}, {&CSettingsSheet::GetShowNextSub, 0},
        {&CSettingsSheet::GetShowMaxSize, 0},  {&CSettingsSheet::GetShowMaxTime, 0},
        {&CSettingsSheet::GetShowRemove, 0},   {&CSettingsSheet::GetShowStartTime, 0},
        {&CSettingsSheet::GetShowStopTime, 0}, {&CSettingsSheet::GetShowFailTime, 0},
        {&CSettingsSheet::GetShowDest, 1},     {&CSettingsSheet::GetDialogToolTips, 1},
        {&CSettingsSheet::GetToolbarToolTips, 1},
    };
    for (size_t i = 0; i < sizeof switches / sizeof switches[0]; ++i)
      EXPECT_EQ(switches[i].first, (settings.*switches[i].get)()) << i;
    // Nothing is written while the sheet lives.
    EXPECT_EQ(-1, (int)profile.app.GetProfileInt("PR", "BRPL", -1));
  }
  struct Stored {
    const char* name;
    int number;
    const char* text;
  } stored[] = {
      {"BRPL", 5, nullptr},          {"Timeout", 120, nullptr},        {"SPTreshold", 70, nullptr},
      {"CPTreshold", 70, nullptr},   {"SPTresholdBeep", 0, nullptr},   {"CPPlayW", 0, nullptr},
      {"TransfTime", 5, nullptr},    {"ThresholdA", 10, nullptr},      {"ThresholdB", 5, nullptr},
      {"AutoTransfTime", 1, nullptr}, {"SubFiles", 1, nullptr},        {"Release", 0, nullptr},
      {"FARemove", 0, nullptr},      {"Dest", 1, nullptr},             {"DialTT", 1, nullptr},
      {"ToolbTT", 1, nullptr},       {"MeasuremRlength", 0, "160"},    {"MeasuremSize", 0, "700"},
      {"MeasuremExp", 0, "100"},     {"MeasuremMaxTime", 0, "1440"},   {"Remove", 0, "18000"},
      {"MeasuremVolume", 0, ""},     {"SPSoundPath", 0, ""},           {"CPSoundPath", 0, ""},
  };
  for (const Stored& s : stored) {
    if (s.text)
      EXPECT_STREQ(s.text, profile.app.GetProfileString("PR", s.name, "missing")) << s.name;
    else
      EXPECT_EQ(s.number, (int)profile.app.GetProfileInt("PR", s.name, -1)) << s.name;
  }
  // Every value of the table is there: 42 of them.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (CString(kKey) + "\\PR"), 0, KEY_READ, &key));
  DWORD values = 0;
  RegQueryInfoKeyA(key, 0, 0, 0, 0, 0, 0, &values, 0, 0, 0, 0);
  RegCloseKey(key);
  EXPECT_EQ(42u, values);
}

// "&Default" on General puts 10 and 120 into its controls; OK makes them the
// getters' values at once and leaves the other pages' values; the profile
// gets them only when the sheet goes.
TEST(SettingsSheet, DefaultActsOnTheCurrentPageAndOkPutsTheValuesInEffect) {
  TestProfile profile;
  profile.app.WriteProfileInt("PR", "BRPL", 7);
  profile.app.WriteProfileInt("PR", "Timeout", 300);
  profile.app.WriteProfileInt("PR", "SPTreshold", 55);
  profile.app.WriteProfileString("PR", "MeasuremSize", "40");
  {
    CSettingsSheet settings;
    EXPECT_EQ(7, settings.GetBrpl());
    std::vector<std::string> seen;
    EXPECT_EQ(IDOK, RunSheet(settings, CSettingsSheet::kGeneralPage, [&](HWND sheet) {
                HWND page = VisiblePage(sheet);
                seen.push_back(ItemText(page, IDC_SET_BRPL));
                seen.push_back(ItemText(page, IDC_SET_TIMEOUT));
                Click(sheet, IDC_SET_DEFAULT);
                WaitUntil([&] { return ItemText(page, IDC_SET_BRPL) == "10"; });
                seen.push_back(ItemText(page, IDC_SET_BRPL));
                seen.push_back(ItemText(page, IDC_SET_TIMEOUT));
                seen.push_back(std::to_string(SendDlgItemMessageA(page, IDC_SET_BRPL_SPIN, UDM_GETPOS32, 0, 0)));
                Click(sheet, IDOK);
              }));
    EXPECT_EQ((std::vector<std::string>{"7", "300", "10", "120", "10"}), seen);
    EXPECT_EQ(10, settings.GetBrpl());
    EXPECT_EQ(120, settings.GetTimeout());
    EXPECT_EQ(55, settings.GetSpThreshold());
    EXPECT_STREQ("40", settings.GetMeasurementSize());
    EXPECT_EQ(7, (int)profile.app.GetProfileInt("PR", "BRPL", -1));
  }
  EXPECT_EQ(10, (int)profile.app.GetProfileInt("PR", "BRPL", -1));
  EXPECT_EQ(120, (int)profile.app.GetProfileInt("PR", "Timeout", -1));
}

// A threshold outside 1 to 100 keeps the user on the page, both when the
// tree is asked for another page and on OK; nothing is taken.
TEST(SettingsSheet, AThresholdOutsideItsRangeIsRefusedOnLeavingAndOnOk) {
  TestProfile profile;
  for (const char* value : {"0", "101"}) {
    CSettingsSheet settings;
    DialogAnswerer answerer({}, IDOK, "RavixToolTest");
    std::vector<std::string> seen;
    EXPECT_EQ(IDCANCEL, RunSheet(settings, CSettingsSheet::kSpLoadPage, [&](HWND sheet) {
                HWND page = VisiblePage(sheet);
                SetDlgItemTextA(page, IDC_SET_THRESHOLD, value);
                PostSelect(sheet, "General");
                WaitUntil([&] { return answerer.Used() == 1; });
                WaitUntil([&] { return FindSheet() && IsWindowEnabled(sheet); });
                // Answered only once the sheet's thread is back in its loop.
                SendMessageA(sheet, WM_NULL, 0, 0);
                seen.push_back(VisiblePage(sheet) == page ? "stayed" : "left");
                Click(sheet, IDOK);
                WaitUntil([&] { return answerer.Used() == 2; });
                WaitUntil([&] { return IsWindowEnabled(sheet); });
                seen.push_back(FindSheet() ? "open" : "closed");
                Click(sheet, IDCANCEL);
              }));
    EXPECT_EQ((std::vector<std::string>{"stayed", "open"}), seen) << value;
    ASSERT_EQ(2u, answerer.Used()) << value;
    EXPECT_NE(std::string::npos, answerer.Texts()[0].find("between 1 and 100")) << answerer.Texts()[0];
    EXPECT_EQ(CSettingsSheet::kSpLoadPage, settings.CurrentPage());
    EXPECT_EQ(70, settings.GetSpThreshold());
  }
}

// With "&Play this sound file:" checked the file must be there: a missing
// one is named in string 34056 and keeps the sheet open; an existing one is
// taken.
TEST(SettingsSheet, AMissingSoundFileIsRefusedWithItsPath) {
  TestProfile profile;
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string wav = std::string(folder) + "lmsettings_alarm.wav";
  HANDLE file = CreateFileA(wav.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  std::string missing = std::string(folder) + "lmsettings_none\\alarm.wav";
  CSettingsSheet settings;
  DialogAnswerer answerer({}, IDOK, "RavixTool");
  std::vector<std::string> seen;
  EXPECT_EQ(IDOK, RunSheet(settings, CSettingsSheet::kCpLoadPage, [&](HWND sheet) {
              HWND page = VisiblePage(sheet);
              CheckDlgButton(page, IDC_SET_PLAY, BST_CHECKED);
              SetDlgItemTextA(page, IDC_SET_SOUND, missing.c_str());
              Click(sheet, IDOK);
              WaitUntil([&] { return answerer.Used() == 1; });
              WaitUntil([&] { return IsWindowEnabled(sheet); });
              seen.push_back(FindSheet() ? "open" : "closed");
              SetDlgItemTextA(page, IDC_SET_SOUND, wav.c_str());
              Click(sheet, IDOK);
            }));
  EXPECT_EQ((std::vector<std::string>{"open"}), seen);
  ASSERT_EQ(1u, answerer.Used());
  EXPECT_EQ("The file\n" + missing +
                "\ndoes not exist. Please check the path and filename.\nIf you don't want any sound, just uncheck the "
                "'play this file' checkbox.",
            answerer.Texts()[0]);
  EXPECT_EQ(1, settings.GetCpPlaySound());
  EXPECT_STREQ(wav.c_str(), settings.GetCpSoundPath());
  EXPECT_EQ(0, settings.GetSpPlaySound());
  DeleteFileA(wav.c_str());
}

// The sheet reopens at the page last shown, also after Cancel, and Cancel
// takes nothing; the pages keep what they last took.
TEST(SettingsSheet, ReopensAtTheLastPageAndCancelTakesNothing) {
  TestProfile profile;
  CSettingsSheet settings;
  std::vector<std::string> seen;
  EXPECT_EQ(IDCANCEL, RunSheet(settings, CSettingsSheet::kMeasurementsPage, [&](HWND sheet) {
              seen.push_back(GetDlgItem(VisiblePage(sheet), IDC_SET_RECORDLENGTH) ? "measurements" : "other");
              SetDlgItemTextA(VisiblePage(sheet), IDC_SET_RECORDLENGTH, "320");
              PostSelect(sheet, "File analysis");
              WaitUntil([&] { return GetDlgItem(VisiblePage(sheet), IDC_COL_SUBFILES) != nullptr; });
              Click(sheet, IDCANCEL);
            }));
  EXPECT_EQ(CSettingsSheet::kFileAnalysisPage, settings.CurrentPage());
  EXPECT_STREQ("160", settings.GetMeasurementRecordLength());
  EXPECT_EQ(IDCANCEL, RunSheet(settings, -1, [&](HWND sheet) {
              HWND page = VisiblePage(sheet);
              seen.push_back(GetDlgItem(page, IDC_COL_SUBFILES) ? "file analysis" : "other");
              HWND tree = GetDlgItem(sheet, IDC_SET_TREE);
              seen.push_back((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) ==
                                     TreeItem(sheet, "File analysis")
                                 ? "selected"
                                 : "not selected");
              PostSelect(sheet, "Measurements");
              WaitUntil([&] { return GetDlgItem(VisiblePage(sheet), IDC_SET_RECORDLENGTH) != nullptr; });
              seen.push_back(ItemText(VisiblePage(sheet), IDC_SET_RECORDLENGTH));
              Click(sheet, IDCANCEL);
            }));
  EXPECT_EQ((std::vector<std::string>{"measurements", "file analysis", "selected", "320"}), seen);
  EXPECT_STREQ("160", settings.GetMeasurementRecordLength());
}

std::string SelectedText(HWND page, int id) {
  int selected = (int)SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
  if (selected < 0) return "(none)";
  char text[64] = "";
  SendDlgItemMessageA(page, id, CB_GETLBTEXT, selected, (LPARAM)text);
  return text;
}

// The stored volume selects the first name that begins with it; "&Update"
// lists the I/O group's volumes through the query; with no name selected
// the stored volume stays. A failed listing leaves the sub-mode and says
// why; without an open channel the list and "&Update" are disabled.
TEST(SettingsSheet, TheMeasurementsPageListsTheVolumes) {
  TestProfile profile;
  profile.app.WriteProfileString("PR", "MeasuremVolume", "V1");
  CSettingsSheet settings;
  TVolumeQuery query;
  settings.SetVolumeQuery(&query);
  settings.MeasurementsPage().SetVolumeList({"V10", "V2"});
  std::vector<std::string> seen;
  EXPECT_EQ(IDOK, RunSheet(settings, CSettingsSheet::kMeasurementsPage, [&](HWND sheet) {
              HWND page = VisiblePage(sheet);
              seen.push_back(SelectedText(page, IDC_SET_VOLUME));
              Click(page, IDC_SET_UPDATE);
              WaitUntil([&] { return SendDlgItemMessageA(page, IDC_SET_VOLUME, CB_GETCOUNT, 0, 0) == 2 &&
                                     query.queries == 1; });
              // The update that filled the list has ended once this is answered.
              SendMessageA(page, WM_NULL, 0, 0);
              seen.push_back(SelectedText(page, IDC_SET_VOLUME));
              Click(sheet, IDOK);
            }));
  EXPECT_EQ((std::vector<std::string>{"V10", "(none)"}), seen);
  EXPECT_EQ((std::vector<CString>{"VOL7", "VOL8"}), settings.MeasurementsPage().VolumeList());
  EXPECT_STREQ("V1", settings.GetMeasurementVolume());
  EXPECT_EQ(0, query.exits);

  // A name selected is taken.
  EXPECT_EQ(IDOK, RunSheet(settings, -1, [&](HWND sheet) {
              HWND page = VisiblePage(sheet);
              SendDlgItemMessageA(page, IDC_SET_VOLUME, CB_SETCURSEL, 1, 0);
              Click(sheet, IDOK);
            }));
  EXPECT_STREQ("VOL8", settings.GetMeasurementVolume());

  query.succeed = 0;
  DialogAnswerer answerer({}, IDOK, "RavixTool - Information");
  EXPECT_EQ(IDCANCEL, RunSheet(settings, -1, [&](HWND sheet) {
              Click(VisiblePage(sheet), IDC_SET_UPDATE);
              WaitUntil([&] { return answerer.Used() == 1; });
              Click(sheet, IDCANCEL);
            }));
  ASSERT_EQ(1u, answerer.Used());
  EXPECT_NE(std::string::npos, answerer.Texts()[0].find("Could not retrieve information about the filestructure."));
  EXPECT_NE(std::string::npos, answerer.Texts()[0].find("no volumes"));
  EXPECT_EQ(1, query.exits);

  query.source = 0;
  EXPECT_EQ(IDCANCEL, RunSheet(settings, -1, [&](HWND sheet) {
              HWND page = VisiblePage(sheet);
              seen.push_back(IsWindowEnabled(GetDlgItem(page, IDC_SET_VOLUME)) ? "list on" : "list off");
              seen.push_back(IsWindowEnabled(GetDlgItem(page, IDC_SET_UPDATE)) ? "update on" : "update off");
              Click(sheet, IDCANCEL);
            }));
  EXPECT_EQ("list off", seen[2]);
  EXPECT_EQ("update off", seen[3]);
}

// The tips of the sheet's thread: the sum of every tip window's tools.
struct TTipCount {
  int tools = 0;
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    char cls[32] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (!lstrcmpiA(cls, TOOLTIPS_CLASSA)) ((TTipCount*)arg)->tools += (int)SendMessageA(wnd, TTM_GETTOOLCOUNT, 0, 0);
    return TRUE;
  }
};
int TipsOfThread(DWORD thread) {
  TTipCount count;
  EnumThreadWindows(thread, TTipCount::Visit, (LPARAM)&count);
  return count.tools;
}

// The sheet's four buttons and every page's controls get their tips when
// dialog tips are on, none when off; the tips follow the stored switch at
// the opening, not the page's unsaved check.
TEST(SettingsSheet, DialogTipsFollowTheSwitch) {
  TestProfile profile;
  struct Case {
    int dialogTips;
    int tools;
  } cases[] = {{1, 4 + 2 + 7 + 2 + 2 + 24 + 2}, {0, 0}};
  for (const Case& c : cases) {
    profile.app.WriteProfileInt("PR", "DialTT", c.dialogTips);
    CSettingsSheet settings;
    int tools = -1;
    RunSheet(settings, CSettingsSheet::kAppearancePage, [&](HWND sheet) {
      tools = TipsOfThread(GetWindowThreadProcessId(sheet, nullptr));
      Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(c.tools, tools) << c.dialogTips;
  }
}

// "&Help" asks the help for context 1011; "T" plays the file named through
// the program's sound output, and says so when it cannot.
class TRecordingSound : public ISoundOutput {
 public:
  void Beep(UINT) override {}
  int PlayFile(const char* path, bool interrupt) override {
    played.push_back(std::string(path) + (interrupt ? " interrupting" : ""));
    return std::string(path).find("bad") == std::string::npos;
  }
  void StopSound() override {}
  std::vector<std::string> played;
};

TEST(SettingsSheet, HelpAndTheSoundTest) {
  TestProfile profile;
  CSettingsSheet settings;
  TRecordingSound sound;
  UseSoundOutput(&sound);
  TPxHelpRequest before = {};
  PxLastHelp(&before);
  DialogAnswerer answerer({}, IDOK, "RavixTool");
  RunSheet(settings, CSettingsSheet::kSpLoadPage, [&](HWND sheet) {
    HWND page = VisiblePage(sheet);
    Click(sheet, IDC_SET_HELP);
    SetDlgItemTextA(page, IDC_SET_SOUND, "C:\\alarm.wav");
    Click(page, IDC_SET_TEST);
    WaitUntil([&] { return sound.played.size() == 1; });
    SetDlgItemTextA(page, IDC_SET_SOUND, "C:\\bad.wav");
    Click(page, IDC_SET_TEST);
    WaitUntil([&] { return answerer.Used() == 1; });
    WaitUntil([&] { return IsWindowEnabled(sheet); });
    Click(sheet, IDCANCEL);
  });
  UseSoundOutput(nullptr);
  TPxHelpRequest after = {};
  ASSERT_TRUE(PxLastHelp(&after));
  EXPECT_EQ(before.count + 1, after.count);
  EXPECT_EQ((UINT)HELP_CONTEXT, after.command);
  EXPECT_EQ(1011u, after.data);
  EXPECT_EQ((std::vector<std::string>{"C:\\alarm.wav", "C:\\bad.wav"}), sound.played);
  ASSERT_EQ(1u, answerer.Used());
  EXPECT_EQ("Cannot play sound.", answerer.Texts()[0]);
}

}  // namespace
