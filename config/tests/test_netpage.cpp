// The directory-server page: the merged list of the user and the machine,
// what a plain user may change, a server on port "com", a server without a
// search base, and where an apply puts the entries.
#include "cfgtest.h"

#include "cfgnet.h"
#include "cfgres.h"
#include "cfgvault.h"

using namespace cfgtest;

namespace {

// scope:server:port:base of the module's merged list.
std::vector<std::string> Stored() {
  // Asks for the indexes 0 to 63 in turn; the strings keep the order of the list, the user's
  // entries (scope 1) before the machine's (scope 2).
  std::vector<std::string> entries;
  for (int index = 0; index < 64; ++index) {
    int scope = 0;
    char server[2048] = "", port[2048] = "", base[2048] = "";
    // Set anew for each index, since the call gets its address and the value it leaves is read
    // after a failure.
    unsigned size = 2047;
    if (!NCGetLdapConfig(&scope, server, port, base, &size, index)) {
      // A failure that leaves size at zero is the end of the list; with another size only this
      // index is skipped.
      if (!size) break;
      continue;
    }
    entries.push_back(std::to_string(scope) + ":" + server + ":" + port + ":" + base);
  }
  return entries;
}

// Watches the server dialog from another thread while it runs.
struct TServerProbe {
  HANDLE done;
  std::string port;
  BOOL okBefore = FALSE, okAfter = FALSE;
};

// Needs its own thread, because the test's click does not return while the dialog is open. It
// fills in name and base one after the other, looks at OK after each, and cancels.
DWORD WINAPI ProbeServerDialog(void* arg) {
  TServerProbe* probe = (TServerProbe*)arg;
  HWND box = nullptr;
  // At most 6000 rounds of 10 ms, about a minute; then box stays null and nothing is probed.
  for (int i = 0; i < 6000 && !box; ++i) {
    // Visible once its initialisation is over.
    box = FindWindowA("#32770", "Directory server definition");
    if (box && !IsWindowVisible(box)) box = nullptr;
    if (!box) Sleep(10);
  }
  if (box) {
    probe->port = WindowText(GetDlgItem(box, IDC_SRV_PORT));
    // Setting the text waits for the dialog's thread to take it, so OK is looked at only after the
    // change has arrived.
    SetDlgItemTextA(box, IDC_SRV_NAME, "host");
    probe->okBefore = IsWindowEnabled(GetDlgItem(box, IDC_SRV_OK));
    SetDlgItemTextA(box, IDC_SRV_BASE, "o=b");
    probe->okAfter = IsWindowEnabled(GetDlgItem(box, IDC_SRV_OK));
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  }
  // Signalled also when no box was found; port then stays empty and the test's checks fail.
  SetEvent(probe->done);
  return 0;
}

// Fills both lists before the page opens. A test calls OpenPage first, since Rows, Find, Select
// and Enabled work on the page and list it stores.
class NetworkPage : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    // Scope 1 is the user's list, 2 the machine's. The entries cover the kinds: a path without
    // port (kind 1), port com (kind 2), numbered ports (kind 0), and nobase, which lacks its
    // search base.
    NCAddLdapConfig(1, "C:\\Central", "", "");
    NCAddLdapConfig(1, "Orvel.Manager", "com", "");
    NCAddLdapConfig(1, "ldap1", "389", "o=x");
    NCAddLdapConfig(2, "ldapm", "636", "o=m");
    NCAddLdapConfig(2, "nobase", "389", "");
  }
  HWND OpenPage(int administrator) {
    Open(administrator);
    page = Page("Network");
    list = GetDlgItem(page, IDC_NET_LIST);
    return page;
  }
  TNetworkDlg* Net() const { return dynamic_cast<TNetworkDlg*>(TWin::GetWin(page)); }
  // name|kind|port|base|scope of each row.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    TRepositoryList* view = Net()->List();
    for (int i = 0; i < view->Count(); ++i) {
      RepositoryItem* item = view->ItemAt(i);
      // Port and icon are read from the control, the rest from the item behind the row, so the two
      // must agree in their order.
      LVITEMA row = {};
      row.mask = LVIF_IMAGE;
      row.iItem = i;
      ListView_GetItem(list, &row);
      char port[64] = "";
      ListView_GetItemText(list, i, 1, port, sizeof port);
      rows.push_back(item->name + "|" + std::to_string(item->kind) + "|" + port + "|" + item->searchBase + "|" +
                     std::to_string(item->scope) + "|icon " + std::to_string(row.iImage));
    }
    return rows;
  }
  int Find(const char* name) const {
    TRepositoryList* view = Net()->List();
    for (int i = 0; i < view->Count(); ++i)
      if (view->ItemAt(i)->name == name) return i;
    return -1;
  }
  void Select(const char* name) {
    int index = Find(name);
    // Index -1 addresses all rows and clears the old selection. Name a listed entry only: Find
    // gives -1 for others, and the next call would then select every row.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }
  HWND page = nullptr;
  HWND list = nullptr;
};

TEST_F(NetworkPage, ListsBothListsAndReportsAServerWithoutSearchBaseOnce) {
  OpenPage(AsThePrefixRuns);
  EXPECT_EQ((std::vector<std::string>{"C:\\Central|1|||1|icon 1", "Orvel.Manager|2|COM||1|icon 2",
                                      "ldap1|0|389|o=x|1|icon 0", "ldapm|0|636|o=m|2|icon 0"}),
            Rows());
  EXPECT_EQ(std::vector<std::string>{"Network:  LDAP server definition is invalid because it lacks search base"},
            Messages());
  EXPECT_FALSE(Enabled(IDC_NET_MODIFY));
  EXPECT_FALSE(Enabled(IDC_NET_DELETE));
  // The column of names fits its longest name.
  EXPECT_GE(ListView_GetColumnWidth(list, 0), ListView_GetStringWidth(list, "Orvel.Manager") + 30);
}

// The plain user is the 0 given to OpenPage. The delete command goes straight to the page, because
// the disabled button would pass no click on.
TEST_F(NetworkPage, APlainUserCannotChangeMachineEntriesAndApplyLeavesThem) {
  OpenPage(0);
  Select("ldapm");
  EXPECT_FALSE(Enabled(IDC_NET_MODIFY));
  EXPECT_FALSE(Enabled(IDC_NET_DELETE));
  // The Delete key of the list does nothing to it either.
  SendMessageA(page, WM_COMMAND, IDC_NET_DELETE, 0);
  EXPECT_NE(-1, Find("ldapm"));
  Select("ldap1");
  EXPECT_TRUE(Enabled(IDC_NET_MODIFY));
  EXPECT_TRUE(Enabled(IDC_NET_DELETE));
  {
    DialogAnswerer answers({{IDYES, "", {}, {}}}, IDNO, "", {main, 0});
    Click(page, IDC_NET_DELETE);
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("Confirm channel delete", answers.SeenBoxes()[0].caption);
    EXPECT_EQ("Are you sure you want to delete the item 'ldap1:389:o=x'?", answers.Texts()[0]);
  }
  EXPECT_EQ(-1, Find("ldap1"));
  PressOk();
  ASSERT_TRUE(MainAlive()) << "the server without search base was reported";
  // ldap1 is gone from the user's entries, com is written back as COM, and nobase stays because a
  // plain apply leaves the machine's list alone.
  EXPECT_EQ((std::vector<std::string>{"1:C:\\Central::", "1:Orvel.Manager:COM:", "2:ldapm:636:o=m",
                                      "2:nobase:389:"}),
            Stored())
      << "the machine's list stays as it was";
}

TEST_F(NetworkPage, AnAdministratorMayChangeEveryEntry) {
  OpenPage(AsThePrefixRuns);
  Select("ldapm");
  EXPECT_TRUE(Enabled(IDC_NET_MODIFY));
  EXPECT_TRUE(Enabled(IDC_NET_DELETE));
}

TEST_F(NetworkPage, AServerOnPortComBecomesAResourceManager) {
  OpenPage(AsThePrefixRuns);
  {
    DialogAnswerer answers({{IDC_SRV_OK, "", {{IDC_SRV_NAME, "rmhost"}, {IDC_SRV_PORT, "com"}, {IDC_SRV_BASE, "o=a"}}, {}},
                            {IDOK, "", {}, {}}},
                           IDCANCEL, "", {main, 0});
    Click(page, IDC_NET_ADDLDAP);
    ASSERT_EQ(2u, answers.Used());
    EXPECT_EQ("Directory server definition", answers.SeenBoxes()[1].caption);
    EXPECT_EQ("The type of the new server is Resource Manager because the port is COM.", answers.Texts()[1]);
  }
  int index = Find("rmhost");
  ASSERT_NE(-1, index);
  // The base o=a is dropped with the change of kind. The new entry has scope 0 until the plain
  // apply below stores it under scope 1.
  EXPECT_EQ("rmhost|2|COM||0|icon 2", Rows()[index]);
  PressOk();
  std::vector<std::string> stored = Stored();
  EXPECT_NE(stored.end(), std::find(stored.begin(), stored.end(), "1:rmhost:COM:"));
}

TEST_F(NetworkPage, TheServerDialogStartsWithPort389AndNeedsAllThreeFields) {
  OpenPage(AsThePrefixRuns);
  TServerProbe probe;
  probe.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = probe.done;
  HANDLE thread = CreateThread(nullptr, 0, ProbeServerDialog, &probe, 0, nullptr);
  Click(page, IDC_NET_ADDLDAP);
  WaitForSingleObject(done, 60000);
  // The thread writes into probe on this stack, so it has to be over before the fields are read
  // and the test returns.
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  CloseHandle(done);
  EXPECT_EQ("389", probe.port);
  EXPECT_FALSE(probe.okBefore) << "no search base yet";
  EXPECT_TRUE(probe.okAfter);
  EXPECT_EQ(-1, Find("host")) << "Cancel adds nothing";
}

TEST_F(NetworkPage, ModifyKeepsTheKindOfAServerWhosePortBecomesCom) {
  OpenPage(AsThePrefixRuns);
  Select("ldap1");
  {
    DialogAnswerer answers({{IDC_SRV_OK, "", {{IDC_SRV_PORT, "COM"}}, {}}}, IDCANCEL, "", {main, 0});
    Click(page, IDC_NET_MODIFY);
    ASSERT_EQ(1u, answers.Used());
  }
  // Adding turns port COM into kind 2, but a modified entry keeps kind 0, its icon and its base
  // o=x, and no message comes up.
  EXPECT_EQ("ldap1|0|COM|o=x|1|icon 0", Rows()[Find("ldap1")]);
}

TEST_F(NetworkPage, ApplyForAllUsersMovesTheUsersEntriesToTheMachine) {
  OpenPage(AsThePrefixRuns);
  CheckDlgButton(main, IDC_CFG_ALLUSERS, BST_CHECKED);
  PressOk();
  EXPECT_EQ((std::vector<std::string>{"2:C:\\Central::", "2:Orvel.Manager:COM:", "2:ldap1:389:o=x",
                                      "2:ldapm:636:o=m"}),
            Stored())
      << "the user's list is empty, the server without search base gone";
}

TEST_F(NetworkPage, ThePlainApplyDropsTheServerWithoutSearchBaseOnlyFromTheUsersList) {
  // Takes the fixture's nobase out of the machine's list, so that userbad is the one entry without
  // a base.
  NCClearLdapConfig(2);
  NCAddLdapConfig(2, "ldapm", "636", "o=m");
  NCAddLdapConfig(1, "userbad", "389", "");
  OpenPage(AsThePrefixRuns);
  PressOk();
  EXPECT_EQ((std::vector<std::string>{"1:C:\\Central::", "1:Orvel.Manager:COM:", "1:ldap1:389:o=x",
                                      "2:ldapm:636:o=m"}),
            Stored());
}

TEST_F(NetworkPage, TheNameHeaderSortsAscendingThenDescending) {
  OpenPage(AsThePrefixRuns);
  NMLISTVIEW click = {};
  click.hdr.hwndFrom = list;
  click.hdr.idFrom = IDC_NET_LIST;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = 0;
  auto names = [&] {
    std::vector<std::string> out;
    for (const std::string& row : Rows()) out.push_back(row.substr(0, row.find('|')));
    return out;
  };
  SendMessageA(page, WM_NOTIFY, IDC_NET_LIST, (LPARAM)&click);
  // Capitals sort before small letters, so Orvel.Manager precedes ldap1; '1' sorts before 'm'.
  EXPECT_EQ((std::vector<std::string>{"C:\\Central", "Orvel.Manager", "ldap1", "ldapm"}), names())
      << "case-sensitive, ascending";
  SendMessageA(page, WM_NOTIFY, IDC_NET_LIST, (LPARAM)&click);
  EXPECT_EQ((std::vector<std::string>{"ldapm", "ldap1", "Orvel.Manager", "C:\\Central"}), names());
}

}  // namespace
