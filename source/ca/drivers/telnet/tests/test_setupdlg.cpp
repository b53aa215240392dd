// The "Setup Connection" dialog as the telnet driver ships it: its nine
// fixed rows for the offered parameters, the rules between the CP name, the
// CP group and printout comparison, and what OK hands back.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "regutil.h"
#include "sessdlg.h"

namespace {

// The defaults describe a changeable parameter with no list and no bounds. The value member is
// left alone, because that is where the dialog hands back its result: a test can tell it from
// current, which only fills the row.
SessionParam Param(const char* name, int type, const char* current, const char* enumList = "", int minimum = 0,
                   int maximum = 0, int changeable = 1) {
  SessionParam param(name);
  param.type = type;
  param.current = current;
  param.enumList = enumList;
  param.minimum = minimum;
  param.maximum = maximum;
  param.changeable = (BYTE)changeable;
  return param;
}

std::string Text(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// CB_GETLBTEXT takes no buffer size, so an entry must stay below 300 characters with its
// terminator.
std::vector<std::string> Items(HWND dialog, int id) {
  std::vector<std::string> items;
  HWND combo = GetDlgItem(dialog, id);
  int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    char text[300] = "";
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
    items.push_back(text);
  }
  return items;
}

// Reads the control's own style bit. IsWindowVisible would also depend on whether the dialog
// around it is shown.
bool Visible(HWND dialog, int id) { return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// CheckDlgButton changes the mark without sending BN_CLICKED, so the dialog's rules would not run
// unless the message is sent by hand.
void Toggle(HWND dialog, int id) {
  CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) ? BST_UNCHECKED : BST_CHECKED);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// CB_SETCURSEL sends no CBN_SELCHANGE either, so it follows by hand. The search starts at the top
// with -1. A text that is not in the list gives CB_ERR, which clears the selection.
void Choose(HWND dialog, int id, const char* text) {
  HWND combo = GetDlgItem(dialog, id);
  LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  SendMessageA(combo, CB_SETCURSEL, at, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

// Runs the dialog of telnet.prt on this thread while another thread works
// it with the script, which ends it.
struct TSetupRun {
  // Runs on the second thread and must close the dialog itself, or Run stays inside the modal
  // call.
  std::function<void(HWND)> script;
  int result = -1;
  bool ran = false;

  int Run(TSessionParamList& list, int& remember, int& alarm) {
    HMODULE module = LoadLibraryA("telnet.prt");
    EXPECT_TRUE(module) << "telnet.prt beside the test";
    if (!module) return -1;
    // The thread has to exist before the dialog opens, because the next call returns only when the
    // dialog is closed.
    HANDLE thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
    result = RunMtspSetupDlg(module, list, remember, alarm);
    // The thread uses this object and the test's locals, so it is waited for before they can go.
    // The 120 seconds cover the 90 seconds it may spend looking for the window.
    WaitForSingleObject(thread, 120000);
    CloseHandle(thread);
    FreeLibrary(module);
    return result;
  }
  static DWORD WINAPI Main(void* arg) {
    TSetupRun* self = (TSetupRun*)arg;
    HWND dialog = nullptr;
    // Looks every 20 ms for up to 90 seconds. The unsigned difference of the ticks stays right
    // even if the counter wraps meanwhile.
    for (DWORD start = GetTickCount(); !dialog && GetTickCount() - start < 90000; Sleep(20)) {
      HWND found = FindWindowA(nullptr, "Setup Connection");
      // Shown only once its rows are filled.
      if (found && IsWindowVisible(found)) dialog = found;
    }
    if (!dialog) return 0;
    // Set only once a visible dialog was found. Tests assert it, since otherwise their checks
    // would look at values the script never filled in.
    self->ran = true;
    self->script(dialog);
    return 0;
  }
};

const int Row = 0;

TEST(SetupDialog, RowsShowEachParameterByItsType) {
  TSessionParamList list;
  list.PushBack(Param("OUTPUTDEV", SPT_STR, "PRT1", "", 0, 8));
  list.PushBack(Param("TIMEOUT", SPT_INT, "5", "", 1, 9, 0));
  list.PushBack(Param("ECHO", SPT_BOOL, "FALSE"));
  list.PushBack(Param("CPNAME", SPT_ENUM, "CP1", "CP1:CP2"));
  list.PushBack(Param("CPGROUP", SPT_ENUM, "", "G1:G2"));
  list.PushBack(Param("CMPPRT", SPT_BOOL, "TRUE"));
  list.PushBack(Param("ODD", SPT_UNKNOWN, "x"));
  // Equal bounds are not shown as a range: 4 and 4 give "Numeral", while the 1 and 9 of TIMEOUT
  // give "1-9". The maximum is also the edit's text limit in both rows.
  list.PushBack(Param("SPAN", SPT_INT, "3", "", 4, 4));

  struct Shown {
    std::string label, type, text;
    bool combo = false, editShown = false, readOnly = false;
    int limit = 0;
    std::vector<std::string> items;
  } shown[MTSP_ROWS];
  bool hidden[MTSP_ROWS] = {};
  // Starts as the opposite of what is expected, so the check cannot pass on a value that was never
  // read.
  bool alarmShown = true;
  TSetupRun run;
  run.script = [&](HWND dialog) {
    alarmShown = Visible(dialog, IDC_MTSP_ALARM);
    for (int i = 0; i < MTSP_ROWS; ++i) {
      Shown& s = shown[i];
      // A row counts as hidden only when its label, edit, list and type are all hidden.
      hidden[i] = !Visible(dialog, IDC_MTSP_LABEL + i) && !Visible(dialog, IDC_MTSP_EDIT + i) &&
                  !Visible(dialog, IDC_MTSP_COMBO + i) && !Visible(dialog, IDC_MTSP_TYPE + i);
      s.label = Text(dialog, IDC_MTSP_LABEL + i);
      s.type = Text(dialog, IDC_MTSP_TYPE + i);
      s.combo = Visible(dialog, IDC_MTSP_COMBO + i);
      s.editShown = Visible(dialog, IDC_MTSP_EDIT + i);
      s.text = Text(dialog, s.combo ? IDC_MTSP_COMBO + i : IDC_MTSP_EDIT + i);
      s.readOnly = (GetWindowLongA(GetDlgItem(dialog, IDC_MTSP_EDIT + i), GWL_STYLE) & ES_READONLY) != 0;
      s.limit = (int)SendMessageA(GetDlgItem(dialog, IDC_MTSP_EDIT + i), EM_GETLIMITTEXT, 0, 0);
      s.items = Items(dialog, IDC_MTSP_COMBO + i);
    }
    // Posted, not sent, so the script can finish without waiting for the dialog to handle its own
    // closing.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  int remember = 1, alarm = 0;
  EXPECT_EQ(0, run.Run(list, remember, alarm)) << "cancelled";
  ASSERT_TRUE(run.ran);
  EXPECT_FALSE(alarmShown) << "without TestIac";

  struct Case {
    const char* label;
    bool combo;
    const char* type;
    const char* text;
    bool readOnly;
    int limit;
    // Enum lists end with an added " " entry, which is how the user picks none. Boolean lists have
    // no such entry.
    std::vector<std::string> items;
  } cases[] = {
      {"OUTPUTDEV", false, "Max 8", "PRT1", false, 8, {}},
      {"TIMEOUT", false, "1-9", "5", true, 9, {}},
      {"ECHO", true, "Boolean", "FALSE", false, 0, {"TRUE", "FALSE"}},
      {"CPNAME", true, "Enum", "CP1", false, 0, {"CP1", "CP2", " "}},
      {"CPGROUP", true, "Enum", "", false, 0, {"G1", "G2", " "}},
      {"CMPPRT", true, "Boolean", "TRUE", false, 0, {"TRUE", "FALSE"}},
      {"ODD", false, "Unknown", "x", false, 256, {}},
      {"SPAN", false, "Numeral", "3", false, 4, {}},
  };
  for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); ++i) {
    const Case& c = cases[i];
    const Shown& s = shown[Row + i];
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(hidden[i]);
    EXPECT_EQ(c.label, s.label);
    EXPECT_EQ(c.combo, s.combo);
    EXPECT_EQ(!c.combo, s.editShown) << "the edit and the list share the place";
    EXPECT_EQ(c.type, s.type);
    EXPECT_EQ(c.text, s.text);
    // An edit has no items and a list has no text limit to compare, so the read-only flag and
    // limit given for list rows are placeholders that nothing checks.
    if (c.combo) {
      EXPECT_EQ(c.items, s.items);
    } else {
      EXPECT_EQ(c.readOnly, s.readOnly);
      EXPECT_EQ(c.limit, s.limit);
    }
  }
  // Eight parameters fill rows 0 to 7, which leaves the ninth empty.
  EXPECT_TRUE(hidden[8]) << "the unused row";
  EXPECT_EQ("", std::string(list[0].value.c_str())) << "cancel hands nothing back";
}

// A CP name and a CP group exclude each other; printouts are compared only
// within a group; the alarm channel box holds every row.
TEST(SetupDialog, ControlPointRulesAndWhatOkHandsBack) {
  // The null value name means the key's default value. An empty text here later stands for "there
  // was none".
  char version[64] = "";
  RegReadValue(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\CurrentVersion", nullptr, version, sizeof version);
  RegEnsureKey(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\CurrentVersion");
  RegEnsureKey(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\7.2");
  // The default value names the version, and TestIac is looked for in the key of that name, so
  // both have to be written before the dialog opens.
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\CurrentVersion", nullptr, "7.2", REG_SZ));
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\7.2", "TestIac", "1", REG_SZ));

  TSessionParamList list;
  list.PushBack(Param("CPNAME", SPT_ENUM, "CP1", "CP1:CP2"));
  list.PushBack(Param("CPGROUP", SPT_ENUM, "", "G1:G2"));
  list.PushBack(Param("COMPAREPRTS", SPT_BOOL, "TRUE"));
  list.PushBack(Param("OUTPUTDEV", SPT_STR, "PRT1", "", 0, 8));
  // Control ids follow the list order, one step per row, so these depend on the four PushBack
  // calls above.
  const int name = IDC_MTSP_COMBO + 0, group = IDC_MTSP_COMBO + 1, compare = IDC_MTSP_COMBO + 2,
            device = IDC_MTSP_EDIT + 3;

  struct Seen {
    bool alarmShown = false;
    std::string groupAfterName, compareAfterName, nameAfterGroup, compareAfterGroup;
    bool compareEnabledAfterName = true, compareEnabledAfterGroup = false;
    bool rowsEnabledWithAlarm = true, rowsEnabledAfterAlarm = false;
  } seen;
  TSetupRun run;
  run.script = [&](HWND dialog) {
    seen.alarmShown = Visible(dialog, IDC_MTSP_ALARM);
    // Choosing a name blanks the group and sets the comparison to FALSE and disabled. Choosing G1
    // next blanks the name and enables the comparison again, but it stays FALSE until it is
    // chosen.
    Choose(dialog, name, "CP2");
    seen.groupAfterName = Text(dialog, group);
    seen.compareAfterName = Text(dialog, compare);
    seen.compareEnabledAfterName = Enabled(dialog, compare);
    Choose(dialog, group, "G1");
    seen.nameAfterGroup = Text(dialog, name);
    seen.compareAfterGroup = Text(dialog, compare);
    seen.compareEnabledAfterGroup = Enabled(dialog, compare);
    Choose(dialog, compare, "TRUE");
    SetDlgItemTextA(dialog, device, "PRT9");

    Toggle(dialog, IDC_MTSP_ALARM);
    // Joined with "or" so that a single row left enabled shows up. The check after the second
    // toggle uses "and", so that a single row left disabled does.
    seen.rowsEnabledWithAlarm = Enabled(dialog, name) || Enabled(dialog, group) || Enabled(dialog, compare) ||
                                Enabled(dialog, device);
    Toggle(dialog, IDC_MTSP_ALARM);
    seen.rowsEnabledAfterAlarm = Enabled(dialog, name) && Enabled(dialog, group) && Enabled(dialog, compare) &&
                                 Enabled(dialog, device);
    // The third toggle leaves the alarm box on when OK comes, and the one after it turns remember
    // from 1 to 0.
    Toggle(dialog, IDC_MTSP_ALARM);
    Toggle(dialog, IDC_MTSP_REMEMBER);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
  int remember = 1, alarm = 0;
  int result = run.Run(list, remember, alarm);
  // The registry is put back before the first assertion, because a failing ASSERT leaves the test
  // at once.
  if (version[0])
    RegWriteValue(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\CurrentVersion", nullptr, version, REG_SZ);
  else
    RegDeleteKeyPath(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\CurrentVersion");
  RegDeleteValueAt(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\7.2", "TestIac");

  ASSERT_TRUE(run.ran);
  EXPECT_EQ(1, result);
  EXPECT_TRUE(seen.alarmShown) << "TestIac is 1";
  EXPECT_EQ(" ", seen.groupAfterName);
  EXPECT_EQ("FALSE", seen.compareAfterName);
  EXPECT_FALSE(seen.compareEnabledAfterName);
  EXPECT_EQ(" ", seen.nameAfterGroup);
  EXPECT_EQ("FALSE", seen.compareAfterGroup);
  EXPECT_TRUE(seen.compareEnabledAfterGroup);
  EXPECT_FALSE(seen.rowsEnabledWithAlarm);
  EXPECT_TRUE(seen.rowsEnabledAfterAlarm);

  EXPECT_STREQ("", list[0].value.c_str()) << "a blank CP name is none";
  // The rows were disabled by the alarm box when OK was pressed, yet their values are still handed
  // back.
  EXPECT_STREQ("G1", list[1].value.c_str());
  EXPECT_STREQ("TRUE", list[2].value.c_str());
  EXPECT_STREQ("PRT9", list[3].value.c_str());
  EXPECT_EQ(0, remember);
  EXPECT_EQ(1, alarm);
}

// The SSH driver runs the same dialog from its own module.
TEST(SetupDialog, BothDriversShipItsTemplate) {
  for (const char* file : {"telnet.prt", "ssh.prt"}) {
    // As a data file the module is mapped without running its code or loading what it imports,
    // which is enough to find a resource.
    HMODULE module = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module) << file;
    EXPECT_TRUE(FindResourceA(module, MAKEINTRESOURCEA(IDD_MTSP_SETUP), (LPCSTR)RT_DIALOG)) << file;
    FreeLibrary(module);
  }
}

TEST(TelnetTrace, HexBytes) {
  struct Case {
    BYTE value;
    const char* text;
  } cases[] = {{0, "00"}, {9, "09"}, {0x96, "96"}, {255, "FF"}};
  for (const Case& c : cases) {
    // The old text shows that the result replaces the string and is not added to it. The values
    // cover the leading zero, as in 9 giving "09", and capital letters, as in 255 giving "FF".
    std::string out = "old";
    FormatHexByte(out, c.value);
    EXPECT_EQ(c.text, out);
  }
}

}  // namespace
