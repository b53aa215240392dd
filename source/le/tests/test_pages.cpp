// The login engine's pages of the channel property sheet: the tree of
// pages, the settings pages and the script pages with their files.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "letest.h"
#include "ncsheet_run.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"

namespace {

// The page shows this same string for every hidden response here, whether "s3cret" or "pw", so the
// expected rows do not depend on the length of the secret.
const char kStars[] = "*****************";

// Reads one login settings record of the channel. The record is zeroed first, so fields that the
// call does not fill read as 0. Pass size to tell an absent or short property from a record whose
// fields really are 0.
LoginSettings Stored(HCHANNEL channel, unsigned index, unsigned* size = 0) {
  LoginSettings record;
  memset(&record, 0, sizeof record);
  unsigned got = NCGetProp(channel, &GUID_LE_LOGIN_SETTINGS, index, &record, sizeof record);
  if (size) *size = got;
  return record;
}

// The buffer starts empty, so a missing control gives "" just as an empty one does. Text beyond
// 511 characters is cut.
std::string Text(HWND page, int id) {
  char text[512] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Clicks a check box as the user would: its state flips and the page hears of it.
void Click(HWND page, int id) {
  // CheckDlgButton changes the state but sends no notification, so the WM_COMMAND has to follow by
  // hand. The state changes first, so that a handler reading the box sees the new value. Neither
  // call cares whether the box is enabled, which lets a test force a click on a disabled one.
  CheckDlgButton(page, id, Checked(page, id) ? BST_UNCHECKED : BST_CHECKED);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
}

// SendMessage returns only when the page has handled the click, including any modal dialog opened
// on the way. A DialogAnswerer for such a dialog must therefore exist before this call.
void Press(HWND page, int id) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id)); }

// Reads the script list as displayed: column 0 is the prompt, column 1 the response. Hidden
// responses come back as asterisks, so their real text has to be checked through the stored
// property or the file.
std::vector<std::pair<std::string, std::string>> Rows(HWND page) {
  HWND list = GetDlgItem(page, 1029);
  std::vector<std::pair<std::string, std::string>> rows;
  int count = ListView_GetItemCount(list);
  for (int row = 0; row < count; ++row) {
    char prompt[300] = "", response[300] = "";
    ListView_GetItemText(list, row, 0, prompt, sizeof prompt);
    ListView_GetItemText(list, row, 1, response, sizeof response);
    rows.emplace_back(prompt, response);
  }
  return rows;
}

void SelectRow(HWND page, int row) {
  HWND list = GetDlgItem(page, 1029);
  // The flags serve both as new state and as mask, so only selection and focus of this row change.
  // Rows count from 0 here, while the dialogs number lines from 1.
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Adds a row through the row editor, answered from another thread.
void AddRow(HWND page, const std::string& prompt, const std::string& response, bool hide) {
  DialogAnswerer editor({{IDOK, "", {{1031, prompt}, {1033, response}}, {{1035, hide}}}}, IDCANCEL,
                        "Script editing - Add");
  Press(page, 1058);
  // Exactly one use shows that the editor really opened; otherwise a missing row would be the only
  // hint.
  EXPECT_EQ(1u, editor.Used());
}

// Binary mode keeps each \r\n as it is on disk, which the comparisons with script texts rely on.
// The "<missing>" result keeps an absent file distinct from an empty one.
std::string FileContents(const std::string& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return "<missing>";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  fclose(file);
  return text;
}

void WriteFile(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with the file
  // unwritten.
  ASSERT_TRUE(file != 0) << path;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

// Asks for the size with a null buffer first, then reads that many bytes. The result keeps any
// NULs that are stored, so a comparison also notices a terminator that should not be there.
std::string TextOf(HCHANNEL channel, const GUID& guid, unsigned index) {
  unsigned size = NCGetProp(channel, &guid, index, 0, 0);
  std::string text(size, '\0');
  if (size) NCGetProp(channel, &guid, index, &text[0], size);
  return text;
}

// Each test starts the library, opens a channel with the properties it needs, drives a page in Run
// and then inspects what was stored. Open must come before Channel or Run, because both use the
// channel without a null check.
class LoginPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, CAInitialisation(0, "Pages test", 0)); }
  void TearDown() override {
    // The fixture's members are destroyed only after TearDown, so without this reset the channel
    // would outlive the CAFinale below.
    channel.reset();
    CAFinale(0);
  }
  void Open(const std::vector<TProp>& props, const char* name = "lepages") {
    // The new channel is constructed before reset deletes the old one, so both exist for a moment
    // when a test opens twice. Such tests give the second channel a different name.
    channel.reset(new TLeChannel("telnet.prt", props, name));
    ASSERT_TRUE(channel->Handle() != 0);
  }
  HCHANNEL Channel() const { return channel->Handle(); }
  // Runs the sheet with the script on the page of that entry (a path of
  // titles below each other: {"Login/logout", "Node login/logout", "Login"}).
  void Run(const std::vector<std::string>& path, std::function<void(HWND sheet, HWND page)> script) {
    // Set through ncsheet::Run. Without the check at the end, a sheet that failed to appear would
    // skip every expectation in the script and the test would still pass.
    bool ran = false;
    ncsheet::Run(NCShowProperties, Channel(), 0, 0, [&](HWND sheet) {
      HWND tree = ncsheet::Tree(sheet);
      HTREEITEM entry = TreeView_GetRoot(tree);
      // Searches the siblings of one level for the title, then goes down to the first child,
      // except after the last title. For {"Login/logout", "Login"} it finds the top entry, steps
      // to its children and stops at "Login".
      for (size_t level = 0; level < path.size(); ++level) {
        while (entry && ncsheet::EntryText(tree, entry) != path[level]) entry = TreeView_GetNextSibling(tree, entry);
        // This leaves only the lambda: the script is not run, but the test continues after Run.
        ASSERT_TRUE(entry != 0) << path[level];
        if (level + 1 < path.size()) entry = TreeView_GetChild(tree, entry);
      }
      // The selection has to come before CurrentPage, which is asked for the page of the entry
      // just chosen.
      TreeView_SelectItem(tree, entry);
      HWND page = ncsheet::CurrentPage(sheet);
      ASSERT_TRUE(page != 0);
      // Lets messages queued by the page change be handled before the script looks at the
      // controls.
      PumpPending();
      script(sheet, page);
    }, 0, &ran);
    EXPECT_TRUE(ran) << "the sheet did not come up";
  }
  std::unique_ptr<TLeChannel> channel;
};

// Full paths are needed because "Login" and "Logout" each occur twice, once below the host entry
// and once below the node entry.
const std::vector<std::string> kHostSettings = {"Login/logout"};
const std::vector<std::string> kNodeSettings = {"Login/logout", "Node login/logout"};
const std::vector<std::string> kHostLogin = {"Login/logout", "Login"};
const std::vector<std::string> kHostLogout = {"Login/logout", "Logout"};

}  // namespace

TEST_F(LoginPages, TreeOfPagesAndNoAccessShowsOnlyTheSettings) {
  Open({});
  Run(kHostSettings, [&](HWND sheet, HWND) {
    std::vector<std::string> entries = ncsheet::Entries(sheet);
    std::vector<std::string> login;
    // Entries are indented by two spaces per level. The flag goes up at "Login/logout", stays up
    // for indented entries and drops at the next top-level one, so pages of other components do
    // not disturb the comparison.
    bool inside = false;
    for (const std::string& entry : entries) {
      if (entry == "Login/logout") inside = true;
      else if (entry.compare(0, 2, "  ") != 0) inside = false;
      if (inside) login.push_back(entry);
    }
    EXPECT_EQ((std::vector<std::string>{"Login/logout", "  Login", "  Logout", "  Node login/logout", "    Login",
                                        "    Logout"}),
              login);
  });

  // Login and logout are both enabled in this record, so that the ticked box checked below can
  // only come from the record and not from a default.
  LoginSettings none = Settings(true, true);
  none.access = LE_ACCESS_NONE;
  Open({SettingsProperty(none)}, "noaccess");
  Run(kHostSettings, [&](HWND sheet, HWND page) {
    EXPECT_FALSE(ncsheet::Find(sheet, "Node login/logout"));
    HTREEITEM main = ncsheet::Find(sheet, "Login/logout");
    ASSERT_TRUE(main != 0);
    EXPECT_FALSE(TreeView_GetChild(ncsheet::Tree(sheet), main)) << "no script pages below it";
    EXPECT_EQ("No access", Text(page, 1053));
    EXPECT_TRUE(Enabled(page, 1053));
    for (int id : {1014, 1016, 1018, 1020, 1022, 1024}) EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_TRUE(Checked(page, 1014)) << "the record is shown even when it cannot be changed";
  });
}

TEST_F(LoginPages, SettingsWithoutARecordStoreAWholeOneAndReachTheRunningChannel) {
  Open({});
  TEventLog events;
  // The channel has to be running before the sheet opens, since the last check is about settings
  // reaching a live channel.
  ASSERT_TRUE(CAStartUp(Channel(), 0, events));
  CommInfoRecord info;
  memset(&info, 0, sizeof info);
  info.size = sizeof info;
  CAInfo(Channel(), &info);
  EXPECT_EQ(0u, info.loginFlags);
  Run(kHostSettings, [&](HWND sheet, HWND page) {
    EXPECT_EQ("Read and write", Text(page, 1053));
    EXPECT_FALSE(Checked(page, 1014));
    for (int id : {1018, 1020, 1022, 1024}) EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_EQ("Data is not available", Text(page, 1049));
    Click(page, 1014);
    EXPECT_TRUE(Enabled(page, 1018));
    EXPECT_TRUE(Enabled(page, 1020));
    EXPECT_FALSE(Enabled(page, 1022));
    // Only 1014 and 1018 are clicked, and they come back below as loginEnabled and
    // loginShowProgress; the other switches must stay 0.
    Click(page, 1018);
    ncsheet::Press(sheet, ncsheet::OK);
  });
  unsigned size = 0;
  LoginSettings record = Stored(Channel(), LE_INDEX_HOST, &size);
  // The whole 32-byte record is written although just two boxes were changed, and its own size
  // field agrees with the property's size.
  EXPECT_EQ(32u, size);
  EXPECT_EQ(32u, record.size);
  EXPECT_EQ(LE_ACCESS_ALL, record.access);
  EXPECT_EQ(1u, record.loginEnabled);
  EXPECT_EQ(1u, record.loginShowProgress);
  EXPECT_EQ(0u, record.loginEcho);
  EXPECT_EQ(0u, record.logoutEnabled);
  // Cleared again so that the flag below cannot be left over from the first query.
  memset(&info, 0, sizeof info);
  info.size = sizeof info;
  CAInfo(Channel(), &info);
  EXPECT_EQ((DWORD)LE_INFO_LOGIN, info.loginFlags) << "the running channel took the new settings";
}

// The record starts with login on and logout off. Finding both unchanged shows that OK neither
// applied the forced click nor cleared the record.
TEST_F(LoginPages, ReadOnlySettingsAreNeitherChangeableNorStored) {
  LoginSettings readOnly = Settings(true, false);
  readOnly.access = LE_ACCESS_READ;
  Open({SettingsProperty(readOnly)});
  Run(kHostSettings, [&](HWND sheet, HWND page) {
    EXPECT_EQ("Read only", Text(page, 1053));
    EXPECT_FALSE(Enabled(page, 1014));
    // Forced past the disabled box: still nothing is stored.
    Click(page, 1016);
    ncsheet::Press(sheet, ncsheet::OK);
  });
  LoginSettings record = Stored(Channel(), LE_INDEX_HOST);
  EXPECT_EQ(0u, record.logoutEnabled);
  EXPECT_EQ(1u, record.loginEnabled);
}

TEST_F(LoginPages, TheNodePageUsesIndexOneOnly) {
  // The settings belong to the host and the logout script to the node. A page that mixed up the
  // indexes would show a ticked box or the wrong availability text.
  Open({SettingsProperty(Settings(true, true, true, true, true)),
        TextProperty(GUID_LE_LOGOUT_SCRIPT, LE_INDEX_NODE, ScriptText({{"$", "logout"}}))});
  Run(kNodeSettings, [&](HWND sheet, HWND page) {
    EXPECT_FALSE(Checked(page, 1014)) << "index 1 has no record";
    EXPECT_EQ("Data is not available", Text(page, 1049));
    EXPECT_EQ("Data is available", Text(page, 1051));
    Click(page, 1016);
    ncsheet::Press(sheet, ncsheet::OK);
  });
  // Both records are read back: the node gets a new one with only logout enabled, and the host's
  // keeps its values.
  LoginSettings node = Stored(Channel(), LE_INDEX_NODE), host = Stored(Channel(), LE_INDEX_HOST);
  EXPECT_EQ(1u, node.logoutEnabled);
  EXPECT_EQ(0u, node.loginEnabled);
  EXPECT_EQ(1u, host.loginEnabled);
  EXPECT_EQ(1u, host.loginEcho);
}

// Covers the whole path of a script: rows typed in the editor, saved to a file, stored by name
// only, and read from that file when the sheet opens again.
TEST_F(LoginPages, AScriptEditedSavedToAFileAndLoadedAgainIsTheSame) {
  Open({});
  std::string file = channel->Folder() + "\\edited.les";
  Run(kHostLogin, [&](HWND sheet, HWND page) {
    EXPECT_TRUE(Rows(page).empty());
    EXPECT_FALSE(Enabled(page, 5)) << "nothing to save yet";
    AddRow(page, "login:", "admin", false);
    AddRow(page, "Password:", "s3cret", true);
    AddRow(page, "$", "", false);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"login:", "admin"}, {"Password:", kStars}, {"$", ""}}),
              Rows(page));
    EXPECT_TRUE(Enabled(page, 5));
    // With a name already in the field, the save button writes straight to it, so no file chooser
    // has to be answered.
    SetDlgItemTextA(page, 1064, file.c_str());
    Press(page, 5);
    EXPECT_FALSE(Enabled(page, 5));
    // With 1047 ticked, OK stores the file name in place of the script text.
    Click(page, 1047);
    ncsheet::Press(sheet, ncsheet::OK);
  });
  // The second argument lists hidden rows counted from 0, so {1} is the "Password:" row.
  EXPECT_EQ(ScriptText({{"login:", "admin"}, {"Password:", "s3cret"}, {"$", ""}}, {1}), FileContents(file));
  // The property is a fixed 260 bytes, longer than the name, so c_str() cuts the value at its
  // first NUL before comparing.
  EXPECT_EQ(file, std::string(TextOf(Channel(), GUID_LE_LOGIN_SCRIPT_FILE, 0).c_str()));
  EXPECT_EQ(260u, NCGetProp(Channel(), &GUID_LE_LOGIN_SCRIPT_FILE, 0, 0, 0));
  EXPECT_EQ(0u, NCGetProp(Channel(), &GUID_LE_LOGIN_SCRIPT, 0, 0, 0));

  // No script text is stored in the channel, so these rows can only have been read from the file.
  Run(kHostLogin, [&](HWND, HWND page) {
    EXPECT_TRUE(Checked(page, 1047));
    EXPECT_EQ(file, Text(page, 1064));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"login:", "admin"}, {"Password:", kStars}, {"$", ""}}),
              Rows(page));
  });
}

TEST_F(LoginPages, ScriptTextRoundTripsThroughTheProperties) {
  std::string stored = ScriptText({{"User:", "oper"}, {"Pass:", "pw"}}, {1});
  Open({TextProperty(GUID_LE_LOGOUT_SCRIPT, 0, stored)});
  Run(kHostLogout, [&](HWND sheet, HWND page) {
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"User:", "oper"}, {"Pass:", kStars}}), Rows(page));
    SelectRow(page, 0);
    DialogAnswerer remove({{IDOK, ""}}, IDCANCEL, "Script editing - Delete");
    Press(page, 1059);
    ASSERT_EQ(1u, remove.Used());
    EXPECT_EQ("Delete line 1?", remove.Texts()[0]);
    ncsheet::Press(sheet, ncsheet::OK);
  });
  // Stored without its NUL, the hidden response complemented.
  EXPECT_EQ(ScriptText({{"Pass:", "pw"}}, {0}), TextOf(Channel(), GUID_LE_LOGOUT_SCRIPT, 0));
  EXPECT_EQ(0u, NCGetProp(Channel(), &GUID_LE_LOGOUT_SCRIPT_FILE, 0, 0, 0));
}

TEST_F(LoginPages, AFileWithoutResponsesIsRefusedAndTheListKeepsItsRows) {
  Open({TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"login:", "admin"}}))});
  std::string broken = channel->Folder() + "\\broken.les";
  // There is a prompt section but no "Response:" line, which the parser rejects.
  WriteFile(broken, "Prompt:\r\nlogin:\r\n");
  Run(kHostLogin, [&](HWND, HWND page) {
    // The file chooser and the error message both open during the one press below, so both
    // answerers have to be in place first.
    DialogAnswerer chooser({{IDOK, broken}}, IDCANCEL, "Open login script");
    DialogAnswerer refused({{IDOK, ""}}, IDOK, "Login Engine");
    Press(page, 1056);
    EXPECT_EQ(1u, chooser.Used());
    ASSERT_EQ(1u, refused.Used());
    EXPECT_EQ("The file has wrong format", refused.Texts()[0]);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"login:", "admin"}}), Rows(page));
    EXPECT_EQ("", Text(page, 1064)) << "the previous name is back";
  });
  // A stored file name of a damaged file: the page says so when it opens.
  Open({TextProperty(GUID_LE_LOGIN_SCRIPT_FILE, 0, broken)}, "damaged");
  // Here the message appears while the page is opening, before the script runs, so the answerer
  // must exist before Run.
  DialogAnswerer refused({{IDOK, ""}}, IDOK, "Login Engine");
  Run(kHostLogin, [&](HWND, HWND page) { EXPECT_TRUE(Rows(page).empty()); });
  EXPECT_EQ((std::vector<std::string>{"The file has wrong format"}), refused.Texts());
}

TEST_F(LoginPages, SaveAsAppendsTheExtensionAndAFailedSaveKeepsTheOldFile) {
  Open({TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"login:", "admin"}}))});
  // The name has no extension on purpose; ".les" must appear both in the field and on disk.
  std::string chosen = channel->Folder() + "\\noext";
  Run(kHostLogin, [&](HWND, HWND page) {
    DialogAnswerer chooser({{IDOK, chosen}}, IDCANCEL, "Save Login Script As...");
    Press(page, 3);
    EXPECT_EQ(1u, chooser.Used());
    EXPECT_EQ(chosen + ".les", Text(page, 1064));
  });
  EXPECT_EQ(ScriptText({{"login:", "admin"}}), FileContents(chosen + ".les"));

  // A disk with no room: the message, and the old file stays.
  TFullDisk disk("lepages");
  ASSERT_FALSE(disk.Folder().empty()) << "no small disk mounted";
  std::string kept = disk.Path("kept.les");
  // The old file is written while there is still room, and only then is the disk filled.
  WriteFile(kept, "old");
  ASSERT_TRUE(disk.Fill());
  Run(kHostLogin, [&](HWND, HWND page) {
    // The list has to be changed first, because the save button is enabled only for unsaved
    // changes.
    AddRow(page, "more:", "x", false);
    SetDlgItemTextA(page, 1064, kept.c_str());
    DialogAnswerer denied({{IDOK, ""}}, IDOK, "Login Engine");
    Press(page, 5);
    EXPECT_EQ((std::vector<std::string>{"Cannot save file. Permission denied."}), denied.Texts());
    // A failed save must not count as saved, or the button would go grey with the change still
    // unwritten.
    EXPECT_TRUE(Enabled(page, 5)) << "still modified";
  });
  disk.Free();
  // The old contents prove that the failed attempt did not truncate the existing file.
  EXPECT_EQ("old", FileContents(kept));
}

TEST_F(LoginPages, ModifyingAHiddenRowWithItsAsterisksAsksAndNoKeepsThem) {
  Open({TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"login:", "admin"}, {"Password:", "pw"}}, {1}))});
  Run(kHostLogin, [&](HWND sheet, HWND page) {
    SelectRow(page, 1);
    // The editor and the question share the title.
    DialogAnswerer modify({{IDOK, "", {{1031, "Pass:"}}, {}}, {IDNO, ""}}, IDCANCEL, "Script editing - Modify line 2");
    Press(page, 7);
    ASSERT_EQ(2u, modify.Used());
    EXPECT_NE(std::string::npos, modify.Texts()[1].find("The hidden text will be lost!"));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"login:", "admin"}, {"Pass:", kStars}}), Rows(page));
    ncsheet::Press(sheet, ncsheet::OK);
  });
  // The asterisks have now become the real response, stored complemented like any hidden one, and
  // "pw" is gone.
  EXPECT_EQ(ScriptText({{"login:", "admin"}, {"Pass:", kStars}}, {1}), TextOf(Channel(), GUID_LE_LOGIN_SCRIPT, 0));
}

// The page must not reveal the stored script, so it opens empty but still lets rows be added. What
// is stored afterwards is the new list alone, with "old:" replaced and not kept in front of it.
TEST_F(LoginPages, WriteOnlyAccessOpensEmptyAndReplacesTheScript) {
  LoginSettings writeOnly = Settings(true, false);
  writeOnly.access = LE_ACCESS_WRITE;
  Open({SettingsProperty(writeOnly), TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"old:", "old"}}))});
  Run(kHostLogin, [&](HWND sheet, HWND page) {
    EXPECT_TRUE(Rows(page).empty());
    EXPECT_TRUE(Enabled(page, 1058));
    AddRow(page, "new:", "new", false);
    // Checked without a file name: the list's text is stored, after the
    // question whether to save the changed list to a file.
    Click(page, 1047);
    DialogAnswerer ask({{IDNO, ""}}, IDNO, "Login script");
    ncsheet::Press(sheet, ncsheet::OK);
    EXPECT_EQ(1u, ask.Used());
  });
  EXPECT_EQ(ScriptText({{"new:", "new"}}), TextOf(Channel(), GUID_LE_LOGIN_SCRIPT, 0));
}

// The drag is played with messages, without a real mouse: the list's begin-drag notification for
// row 0, then a button release over row 2. Row "a" must end up directly before "c", at index 1,
// because taking it out moves "b" up.
TEST_F(LoginPages, ARowDraggedDownLandsBeforeTheRowItIsDroppedOn) {
  Open({TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}))});
  Run(kHostLogin, [&](HWND sheet, HWND page) {
    HWND list = GetDlgItem(page, 1029);
    RECT third;
    ASSERT_TRUE(ListView_GetItemRect(list, 2, &third, LVIR_BOUNDS));
    NMLISTVIEW drag;
    memset(&drag, 0, sizeof drag);
    drag.hdr.hwndFrom = list;
    drag.hdr.idFrom = 1029;
    drag.hdr.code = LVN_BEGINDRAG;
    drag.iItem = 0;
    drag.ptAction.x = 5;
    drag.ptAction.y = 5;
    SendMessageA(page, WM_NOTIFY, 1029, (LPARAM)&drag);
    POINT drop = {third.left + 5, (third.top + third.bottom) / 2};
    // The item rectangle is in the list's coordinates, but the release is sent to the page, so the
    // point has to be converted. Otherwise the drop would be off by the list's position on the
    // page.
    MapWindowPoints(list, page, &drop, 1);
    SendMessageA(page, WM_LBUTTONUP, 0, MAKELPARAM(drop.x, drop.y));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"a", "1"}, {"c", "3"}, {"d", "4"}}),
              Rows(page));
    ncsheet::Press(sheet, ncsheet::OK);
  });
  EXPECT_EQ(ScriptText({{"b", "2"}, {"a", "1"}, {"c", "3"}, {"d", "4"}}), TextOf(Channel(), GUID_LE_LOGIN_SCRIPT, 0));
}
