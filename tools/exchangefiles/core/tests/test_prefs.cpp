// The preferences: the settings from an empty or damaged profile, the
// dialog opened on each page with its tree item and header, the Send To
// examples, OK storing and Cancel leaving the settings, the settings
// written when the dialog goes, each page's help; the window placement
// pulled back onto the screen and not saved while minimised; the registry
// writer; the folder chooser.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pxhelp.h"
#include <commctrl.h>
#include <shlobj.h>

#include "pxtest_answer.h"
#include "xddlgsteps.h"
#include "xdprefs.h"

using xdtest::Click;
using xdtest::SetText;
using xdtest::Text;

namespace {

typedef CPreferencesDlg D;

const char kAppName[] = "Xferdesk prefs test";
// The system's folder browser.
const char kBrowserCaption[] = "Browse for Folder";

// A folder of the prefix's temporary folder (on C:, which the browser's
// tree opens on).
std::string TestFolder(const char* name) {
  char path[MAX_PATH] = "";
  // GetTempPathA ends the path with a backslash, so the name can be appended as it is.
  GetTempPathA(sizeof path, path);
  std::string folder = std::string(path) + name;
  // The result is ignored: a folder left by an earlier run makes the call fail, and that folder
  // serves just as well.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The test's profile: its one section, then the key of the program.
void ClearProfile(CWinApp& app) {
  // RegDeleteKeyA does not delete a key that still has subkeys, so the section goes before the
  // program's key. A key that is not there only gives an error code, which is ignored.
  RegDeleteKeyA(HKEY_CURRENT_USER, app.GetProfileKey("Preferences"));
  RegDeleteKeyA(HKEY_CURRENT_USER, app.GetProfileKey());
}

// A string value: its text and its size in bytes; false when missing.
bool ReadString(const char* key, const char* name, std::string& text, DWORD& size) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return false;
  char buffer[256] = "";
  DWORD type = 0;
  // The size goes in as the buffer's capacity and comes back as the bytes stored, the terminating
  // NUL included when it was stored.
  size = sizeof buffer;
  LONG read = RegQueryValueExA(open, name, nullptr, &type, (BYTE*)buffer, &size);
  RegCloseKey(open);
  text = buffer;
  return read == ERROR_SUCCESS && type == REG_SZ;
}

// The folder browser answered from another thread: OK waits until its tree
// shows the folder selected (the browser opens on it); a browser that never
// shows it is still answered.
class TBrowserAnswer {
 public:
  TBrowserAnswer(const std::string& path, int command) : m_path(path), m_command(command) {
    // The tree shows folder names, not paths, so only the last part is kept: a path ending in
    // \xdprefs-folder gives "xdprefs-folder". A path with a closing backslash would give an empty
    // name, so callers pass it without one.
    m_name = path.substr(path.rfind('\\') + 1);
    // The thread reads the members through this pointer, so it is started last, when the name is
    // set.
    m_thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
  }
  // The thread works on this object, so the destructor waits for it before the members go. The 30
  // seconds are the 20 of the search for the browser plus the 10 of the wait for its selection.
  // The stop flag ends only the search; a selection wait already begun runs to its own limit.
  ~TBrowserAnswer() {
    m_stop = true;
    WaitForSingleObject(m_thread, 30000);
    CloseHandle(m_thread);
  }
  int Answered() const { return m_answered; }
  std::string Title() const { return m_title; }

 private:
  static DWORD WINAPI Main(LPVOID self) {
    TBrowserAnswer* a = (TBrowserAnswer*)self;
    DWORD start = GetTickCount();
    // The unsigned difference of two tick counts stays right even when the counter wraps to zero
    // in between.
    while (!a->m_stop && GetTickCount() - start < 20000) {
      HWND browser = FindWindowA("#32770", kBrowserCaption);
      // A dialog window exists before it is shown, so one that is found but not yet visible is
      // tried again 50 ms later.
      if (browser && IsWindowVisible(browser)) {
        a->m_title = xdtest::Text(browser, 0x3742);
        if (a->m_command == IDOK) {
          DWORD shown = GetTickCount();
          while (!a->Selected(browser) && GetTickCount() - shown < 10000) Sleep(50);
        }
        // The count and the title are set before the command is posted. When the browser closes on
        // that command and the test continues, both are already there to read.
        a->m_answered++;
        // The command carries the button's id, as a click on it would. It is posted, not sent, so
        // this thread does not wait for the browser to act on it.
        PostMessageA(browser, WM_COMMAND, a->m_command, 0);
        return 0;
      }
      Sleep(50);
    }
    return 0;
  }
  // True when the tree's selected item has the wanted folder's name, upper and lower case taken as
  // equal. No tree yet, or no selection yet, gives false, and the caller asks again. The tree
  // belongs to this process, so it can fill the local text buffer directly.
  bool Selected(HWND browser) {
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    char text[MAX_PATH] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = tree ? TreeView_GetSelection(tree) : nullptr;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    return item.hItem && TreeView_GetItem(tree, &item) && lstrcmpiA(m_name.c_str(), text) == 0;
  }
  std::string m_path, m_name;
  int m_command;
  volatile bool m_stop = false;
  volatile int m_answered = 0;
  std::string m_title;
  HANDLE m_thread;
};

// Building a dialog reads the profile into the global settings and destroying it writes them back,
// so the tests share state through the registry and through globals. The profile is therefore
// cleared on both sides of a test, and the settings are put back before it.
class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProfile(app);
    g_xdSettings = XdSettings();
  }
  void TearDown() override { ClearProfile(app); }
  // DoModal returns only when the dialog is closed, so the steps are handed over beforehand and
  // one of them has to click OK or Cancel. The result is that button's id.
  INT_PTR Run(D& dlg, int page, std::vector<xdtest::TSteps::Step> steps) {
    // The window handle is fetched through a function because the window does not exist until
    // DoModal creates it.
    xdtest::TSteps driver([&] { return dlg.m_hWnd; }, std::move(steps));
    INT_PTR result = dlg.DoModal(page);
    EXPECT_EQ(driver.Count(), driver.Run()) << "every step ran";
    return result;
  }
  HWND Page(D& dlg, int index) { return dlg.GetPage(index)->m_hWnd; }
  // The page chosen in the tree as the operator chooses it.
  void ChooseInTree(D& dlg, int index) {
    HWND tree = GetDlgItem(dlg.m_hWnd, D::kTree);
    HTREEITEM item = TreeView_GetRoot(tree);
    // The pages are top-level items in the order of their indexes: index 0 takes the root item,
    // index 2 moves two siblings on.
    for (int i = 0; i < index; ++i) item = TreeView_GetNextSibling(tree, item);
    // Selecting an item from code notifies the dialog just as a mouse click does, and the dialog
    // turns the page on that notification.
    TreeView_SelectItem(tree, item);
  }
  std::string SelectedTreeText(D& dlg) {
    HWND tree = GetDlgItem(dlg.m_hWnd, D::kTree);
    char text[64] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetSelection(tree);
    item.pszText = text;
    item.cchTextMax = sizeof text;
    TreeView_GetItem(tree, &item);
    return text;
  }
  // As a member, the application object is built before SetUp and outlives TearDown, and both need
  // it for the profile's key names.
  CWinApp app{kAppName};
};

TEST_F(Preferences, EmptyProfileGivesTheDefaultsAndTheSendToExamples) {
  D dlg;
  // Checked before DoModal, so showing the dialog has no part in these values.
  EXPECT_EQ(1, g_xdSettings.autoUpdate);
  EXPECT_EQ(0, g_xdSettings.copyMethod);
  EXPECT_STREQ("rex", g_xdSettings.pcExtension);
  INT_PTR result = Run(dlg, D::kSendTo, {[&] {
                         HWND d = dlg.m_hWnd;
                         char caption[64] = "";
                         GetWindowTextA(d, caption, sizeof caption);
                         EXPECT_STREQ("Xferdesk - General preferences", caption);
                         EXPECT_EQ(D::kSendTo, dlg.GetCurrentPage());
                         EXPECT_EQ("Send To", SelectedTreeText(dlg)) << "its tree item selected";
                         EXPECT_STREQ("Send To", dlg.GetHeaderTitle());
                         EXPECT_STREQ("Copying files from remote exchange to local client",
                                      dlg.GetHeaderDescription());
                         EXPECT_TRUE(IsWindowVisible(Page(dlg, D::kSendTo)));
                         EXPECT_FALSE(IsWindowVisible(Page(dlg, D::kGeneral)));
                         EXPECT_FALSE(IsWindowVisible(Page(dlg, D::kFileCopy)));
                         HWND p = Page(dlg, D::kSendTo);
                         // The five folder edits have consecutive ids counted from the first.
                         for (int i = 0; i < 5; ++i) EXPECT_EQ("", Text(p, CSendToPage::kFirstFolder + i)) << i;
                         EXPECT_EQ("rex", Text(p, CSendToPage::kExtension));
                         EXPECT_EQ("EXCHFILE", Text(p, CSendToPage::kRemoteExample));
                         EXPECT_EQ("EXCHFILE.rex", Text(p, CSendToPage::kLocalExample));
                         EXPECT_EQ("Paths defined here will show up in the 'File | Send to' menu",
                                   Text(p, CSendToPage::kNote));
                         EXPECT_EQ("Remote exchange file name:", Text(p, CSendToPage::kRemoteLabel));
                         EXPECT_EQ("Local client file name:", Text(p, CSendToPage::kLocalLabel));
                         // The example follows the edit at once, without OK. The last text typed
                         // is "log", so the "rex" found after Cancel shows that the edit was
                         // dropped.
                         SetText(p, CSendToPage::kExtension, "");
                         EXPECT_EQ("EXCHFILE", Text(p, CSendToPage::kLocalExample)) << "no extension, no dot";
                         SetText(p, CSendToPage::kExtension, "log");
                         EXPECT_EQ("EXCHFILE.log", Text(p, CSendToPage::kLocalExample));
                         Click(d, IDCANCEL);
                       }});
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_STREQ("rex", g_xdSettings.pcExtension) << "a cancelled page stores nothing";
}

TEST_F(Preferences, ValuesOutOfRangeOrNotNumbersGiveTheDefaults) {
  // A bad value falls back to its own default and does not spoil its neighbours: 7 and "physical"
  // are replaced, while the folder beside them is still read.
  app.WriteProfileInt("Preferences", "AU", 7);
  app.WriteProfileString("Preferences", "IFC", "physical");
  app.WriteProfileString("Preferences", "STo3", "C:\\exchange\\out");
  { D dlg; }
  EXPECT_EQ(1, g_xdSettings.autoUpdate);
  EXPECT_EQ(0, g_xdSettings.copyMethod);
  EXPECT_STREQ("C:\\exchange\\out", g_xdSettings.sendTo[3]);
  // Both values are valid and the opposite of the defaults 1 and 0, so finding them in the
  // settings proves that they were read.
  app.WriteProfileInt("Preferences", "AU", 0);
  app.WriteProfileInt("Preferences", "IFC", 1);
  { D dlg; }
  EXPECT_EQ(0, g_xdSettings.autoUpdate);
  EXPECT_EQ(1, g_xdSettings.copyMethod);
  EXPECT_EQ(1, CSettingsCopyPreference().CopyMethod());
}

TEST_F(Preferences, OkStoresEveryPageAndTheDialogWritesTheProfileWhenItGoes) {
  std::string chosen = TestFolder("xdprefs-folder");
  {
    // The inner scope destroys the dialog before the profile is checked, as the destructor does
    // the writing.
    D dlg;
    int browsed = 0;
    INT_PTR result = Run(dlg, D::kGeneral,
                         {[&] {
                            EXPECT_EQ(D::kGeneral, dlg.GetCurrentPage());
                            EXPECT_STREQ("General", dlg.GetHeaderTitle());
                            EXPECT_STREQ("", dlg.GetHeaderDescription());
                            HWND general = Page(dlg, D::kGeneral);
                            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(general, CGeneralPage::kAutoUpdate));
                            // This page is left right after the change, so the value stored at the
                            // end shows that OK collects pages that are no longer in front.
                            CheckDlgButton(general, CGeneralPage::kAutoUpdate, BST_UNCHECKED);
                            ChooseInTree(dlg, D::kFileCopy);
                            EXPECT_EQ(D::kFileCopy, dlg.GetCurrentPage());
                            EXPECT_STREQ("Settings for file copy", dlg.GetHeaderDescription());
                            HWND copy = Page(dlg, D::kFileCopy);
                            EXPECT_TRUE(IsWindowVisible(copy));
                            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(copy, CFileCopyPage::kLogical));
                            // The call clears the buttons from the first id to the last and checks
                            // the one named, which needs the two ids in this order.
                            CheckRadioButton(copy, CFileCopyPage::kLogical, CFileCopyPage::kPhysical,
                                             CFileCopyPage::kPhysical);
                            ChooseInTree(dlg, D::kSendTo);
                            HWND sendTo = Page(dlg, D::kSendTo);
                            // The browser opens on the edit's folder and gives it back
                            // in its own form, without the closing backslash.
                            SetText(sendTo, CSendToPage::kFirstFolder + 1, chosen + "\\");
                            SetText(sendTo, CSendToPage::kExtension, "txt");
                          },
                          // A cancelled browser leaves the edit as it was.
                          [&] {
                            // The answering thread has to run before the click, because the click
                            // does not return until the browser is closed.
                            TBrowserAnswer browser(chosen, IDCANCEL);
                            Click(Page(dlg, D::kSendTo), CSendToPage::kFirstBrowse + 1);
                            browsed += browser.Answered();
                            EXPECT_EQ(chosen + "\\", Text(Page(dlg, D::kSendTo), CSendToPage::kFirstFolder + 1));
                          },
                          // It opens on the folder in the edit; OK gives it back.
                          [&] {
                            TBrowserAnswer browser(chosen, IDOK);
                            Click(Page(dlg, D::kSendTo), CSendToPage::kFirstBrowse + 1);
                            browsed += browser.Answered();
                          },
                          [&] {
                            HWND sendTo = Page(dlg, D::kSendTo);
                            EXPECT_EQ(chosen, Text(sendTo, CSendToPage::kFirstFolder + 1));
                            Click(dlg.m_hWnd, IDOK);
                          }});
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(0, g_xdSettings.autoUpdate);
    EXPECT_EQ(1, g_xdSettings.copyMethod);
    EXPECT_STREQ(chosen.c_str(), g_xdSettings.sendTo[1]);
    EXPECT_STREQ("txt", g_xdSettings.pcExtension);
    EXPECT_EQ(2, browsed) << "the folder browser came up for each click";
    // GetProfileInt gives back its default, -1, for a missing value: OK has changed the settings
    // in memory and nothing in the profile yet.
    EXPECT_EQ(-1, (int)app.GetProfileInt("Preferences", "AU", -1)) << "written when the dialog goes";

    // A second run begins from the stored values and Cancel keeps them.
    result = Run(dlg, D::kFileCopy, {[&] {
                   HWND copy = Page(dlg, D::kFileCopy);
                   EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(copy, CFileCopyPage::kPhysical));
                   // The Send To page can be read while File Copy is in front, since the pages
                   // keep their windows when hidden.
                   EXPECT_EQ("txt", Text(Page(dlg, D::kSendTo), CSendToPage::kExtension));
                   CheckRadioButton(copy, CFileCopyPage::kLogical, CFileCopyPage::kPhysical, CFileCopyPage::kLogical);
                   Click(dlg.m_hWnd, IDCANCEL);
                 }});
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(1, g_xdSettings.copyMethod);
    // Set after the last run and while the dialog still exists, so the 512 read from the profile
    // below can only come from the destructor.
    g_fileTemplateDefaults.recordLength = 512;
  }
  EXPECT_EQ(0, (int)app.GetProfileInt("Preferences", "AU", -1));
  EXPECT_EQ(1, (int)app.GetProfileInt("Preferences", "IFC", -1));
  EXPECT_STREQ(chosen.c_str(), app.GetProfileString("Preferences", "STo1", "?"));
  // The default "?" tells a value stored as empty text from one that is missing.
  EXPECT_STREQ("", app.GetProfileString("Preferences", "STo0", "?"));
  EXPECT_STREQ("txt", app.GetProfileString("Preferences", "PCExt", "?"));
  EXPECT_EQ(512, (int)app.GetProfileInt("Preferences", "PRF_FC_RLENGTH", -1));
  EXPECT_EQ(1, (int)app.GetProfileInt("Preferences", "PRF_FC_EXP", -1));
  EXPECT_EQ(1, (int)app.GetProfileInt("Preferences", "PRF_FC_SIZE", -1));
  EXPECT_EQ(0, (int)app.GetProfileInt("Preferences", "PRF_FC_BLK", -1));
  // SetUp does not reset this global, so the 512 would otherwise reach later tests.
  g_fileTemplateDefaults = FileTemplateDefaults();
}

TEST_F(Preferences, HelpOpensTheTopicOfTheCurrentPage) {
  D dlg;
  std::vector<ULONG_PTR> topics;
  Run(dlg, D::kGeneral, {[&] {
        for (int page = 0; page < D::kPageCount; ++page) {
          ChooseInTree(dlg, page);
          Click(dlg.m_hWnd, D::kHelp);
          TPxHelpRequest last = {};
          PxLastHelp(&last);
          topics.push_back(last.data);
        }
        Click(dlg.m_hWnd, IDCANCEL);
      }});
  // One topic for each page in page order; comparing whole vectors also fails when a page is
  // missing or added.
  EXPECT_EQ((std::vector<ULONG_PTR>{1016, 1017, 1018}), topics);
}

// An edge that is off the screen or on the wrong side of its opposite goes to 10 pixels from the
// border. On 1024 by 768, a right edge of 5000 becomes 1014, a bottom of 9000 becomes 758, and a
// left of -5, or of 700 with the right at 600, becomes 10. Edges in range stay as they are.
TEST(WindowPlacement, EdgesArePulledBackOntoTheScreen) {
  struct {
    RECT remembered, restored;
  } cases[] = {
      {{20, 20, 600, 460}, {20, 20, 600, 460}},
      {{100, 50, 5000, 400}, {100, 50, 1014, 400}},  // right past a 1,024-pixel screen
      {{-5, 20, 600, 460}, {10, 20, 600, 460}},
      {{700, 20, 600, 460}, {10, 20, 600, 460}},     // left beyond right
      {{20, 30, 600, 9000}, {20, 30, 600, 758}},
      {{20, 500, 600, 460}, {20, 10, 600, 460}},     // top beyond bottom
  };
  for (const auto& c : cases) {
    RECT got = CWindowPlacement::Corrected(c.remembered, 1024, 768);
    EXPECT_TRUE(EqualRect(&got, &c.restored))
        << c.remembered.left << "," << c.remembered.top << "," << c.remembered.right << "," << c.remembered.bottom
        << " -> " << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

TEST(WindowPlacement, RestoreSaveAndAMinimisedWindowLeavesTheValues) {
  CWinApp app(kAppName);
  // This test does not use the fixture, so it clears the profile itself, here and at its end.
  ClearProfile(app);
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "placed", WS_OVERLAPPEDWINDOW, RECT{0, 0, 50, 50}, nullptr,
                              0));
  CWindowPlacement placement("Preferences", "TestWnd", &window);
  placement.Restore();
  RECT rect;
  window.GetWindowRect(&rect);
  const RECT defaults = {20, 20, 600, 460};
  EXPECT_TRUE(EqualRect(&rect, &defaults)) << "the defaults";
  // Only left and right are written; top and bottom are still missing and keep their defaults. The
  // left edge comes back as 10 and the right as the screen's width less 10.
  app.WriteProfileInt("Preferences", "TestWnd_l", -5);
  app.WriteProfileInt("Preferences", "TestWnd_r", 5000);
  placement.Restore();
  window.GetWindowRect(&rect);
  EXPECT_EQ(10, rect.left);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN) - 10, rect.right);
  // MoveWindow takes a width and a height, while the profile holds edges: 30 + 300 gives the right
  // edge 330 and 40 + 200 the bottom edge 240.
  window.MoveWindow(30, 40, 300, 200);
  placement.Save();
  EXPECT_EQ(30, (int)app.GetProfileInt("Preferences", "TestWnd_l", 0));
  EXPECT_EQ(40, (int)app.GetProfileInt("Preferences", "TestWnd_t", 0));
  EXPECT_EQ(330, (int)app.GetProfileInt("Preferences", "TestWnd_r", 0));
  EXPECT_EQ(240, (int)app.GetProfileInt("Preferences", "TestWnd_b", 0));
  // Neither state may overwrite the normal placement, so 30 and 330 must survive both saves.
  // Restoring the window after each check lets the next state start from the normal one.
  for (int show : {SW_MINIMIZE, SW_MAXIMIZE}) {
    window.ShowWindow(show);
    placement.Save();
    EXPECT_EQ(30, (int)app.GetProfileInt("Preferences", "TestWnd_l", 0)) << show;
    EXPECT_EQ(330, (int)app.GetProfileInt("Preferences", "TestWnd_r", 0)) << show;
    window.ShowWindow(SW_RESTORE);
  }
  window.DestroyWindow();
  ClearProfile(app);
}

TEST(RegWriter, WritesNamedAndDefaultValuesAndFailsOnABadKey) {
  const char key[] = "Software\\Norvalis\\XdRegWriterTest";
  // A key left by an earlier run is removed, so the writer has to create it.
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
  CRegWriter writer(HKEY_CURRENT_USER);
  EXPECT_TRUE(writer.WriteString(key, "Path", "C:\\Program Files\\xferdesk.exe"));
  // An empty name writes the key's default value, which is read back below with a null name.
  EXPECT_TRUE(writer.WriteString(key, "", "default text"));
  std::string text;
  DWORD size = 0;
  ASSERT_TRUE(ReadString(key, "Path", text, size));
  EXPECT_EQ("C:\\Program Files\\xferdesk.exe", text);
  EXPECT_EQ(text.size() + 1, size) << "the terminating NUL counted";
  ASSERT_TRUE(ReadString(key, nullptr, text, size));
  EXPECT_EQ("default text", text);
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
  // The number is no open key's handle, so the write must report false.
  EXPECT_FALSE(CRegWriter((HKEY)(ULONG_PTR)0x7654).WriteString(key, "Path", "x"));
}

TEST(ChooseFolder, CancelGivesFalseAndOkTheFolder) {
  CWinApp app(kAppName);
  std::string folder = TestFolder("xdprefs-choose");
  // The buffer works both ways: it gives the folder to open on and receives the one chosen. Cancel
  // must leave its text alone.
  char buffer[MAX_PATH] = "";
  lstrcpyA(buffer, folder.c_str());
  {
    // The scope ends this answering thread before the next one starts, so two never look for the
    // same browser.
    TBrowserAnswer answer(folder, IDCANCEL);
    EXPECT_FALSE(ChooseFolder(buffer, "Select a folder", nullptr));
    EXPECT_EQ(1, answer.Answered());
  }
  EXPECT_EQ(folder, buffer);
  buffer[0] = 0;
  lstrcpyA(buffer, folder.c_str());
  {
    TBrowserAnswer answer(folder, IDOK);
    EXPECT_TRUE(ChooseFolder(buffer, "Select a folder", nullptr));
    EXPECT_EQ(1, answer.Answered());
    EXPECT_EQ("Select a folder", answer.Title());
  }
  EXPECT_EQ(folder, buffer);
}

}  // namespace
