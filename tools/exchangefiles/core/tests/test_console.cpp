// The MML console and the message windows: line feeds made CR LF and the
// oldest lines dropped past 10,000 characters; the console's title, menu
// and commands; Save As writing a new file that replaces the old one, a
// folder without write access and a file that cannot be replaced giving
// "Unable to write to the file" with the old file and the text kept; its
// placement remembered but not while maximised; the details and input
// dialogs.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pxhelp.h"
#include "pxtest_answer.h"
#include "xdconsole.h"
#include "xddlgsteps.h"
#include "xdmsgdlgs.h"
#include "xdprefs.h"
#include "xdres.h"

using xdtest::Click;
using xdtest::SetText;
using xdtest::Text;

namespace {

// Drives real windows with messages and reads the outcome back from the controls, the clipboard,
// the registry, the disk and the last help request. The console tests share a fixture that owns
// the application object and one console, and it empties the profile before and after each test
// because a destroyed console stores its placement there. Message boxes and the Save As dialog are
// answered by DialogAnswerer objects, which have to exist before the call that raises the box. The
// dialog tests hand RunModal a step that works on the open dialog and finishes with the click that
// closes it, so results are checked only after it returns.
const char kAppName[] = "Xferdesk console test";

// Keeps the executable's folder up to and including its last backslash. With no backslash, rfind
// gives npos, npos + 1 wraps to 0, and the bare name is returned.
std::string BesideTest(const char* name) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path);
  return folder.substr(0, folder.rfind('\\') + 1) + name;
}

// Binary mode keeps CR LF as two bytes, so a test can compare line ends exactly. A file that
// cannot be opened reads as an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string EditText(HWND edit) {
  int length = GetWindowTextLengthA(edit);
  // One character more than the text, because GetWindowTextA also writes a terminating null; the
  // resize below cuts it off again.
  std::string text(length + 1, '\0');
  GetWindowTextA(edit, &text[0], length + 1);
  text.resize(length);
  return text;
}

// Gives the data of the latest request only, so read it straight after the click or command under
// test.
ULONG_PTR LastHelp() {
  TPxHelpRequest last = {};
  PxLastHelp(&last);
  return last.data;
}

TEST(AppendToEdit, LineFeedsAndTheOldestLinesDropped) {
  HWND edit = CreateWindowA("EDIT", "", WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
  // A limit of 0 means the control's maximum, so the edit control's own default limit does not
  // interfere with the long texts below.
  SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
  AppendToEdit(edit, "first\nsecond");
  EXPECT_EQ("first\r\nsecond", EditText(edit)) << "a single line feed becomes CR LF";
  // Mixes both line ends in one call: the leading CR LF must not gain a second CR, while the lone
  // line feed at the end must get one.
  AppendToEdit(edit, "\r\nthird\n");
  EXPECT_EQ("first\r\nsecond\r\nthird\r\n", EditText(edit)) << "CR LF stays as it is";
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "LINE " + std::to_string(100 + i) + "\r\n";
  struct {
    size_t length;
    bool dropped;
  } cases[] = {{10000, false}, {10001, true}};
  for (const auto& c : cases) {
    // The filler, 9700 or 9701 characters, has no line break, so the numbered lines at the top are
    // the ones that show what was dropped.
    std::string text = lines + std::string(c.length - lines.size(), 'x');
    SetWindowTextA(edit, text.c_str());
    AppendToEdit(edit, "NEXT\n");
    std::string now = EditText(edit);
    EXPECT_EQ(c.dropped ? "LINE 120\r\n" : "LINE 100\r\n", now.substr(0, 10)) << c.length;
    // "NEXT" and CR LF are 6 characters, so finding them at size - 6 proves the new text is the
    // very end.
    EXPECT_EQ(now.size() - 6, now.rfind("NEXT\r\n")) << c.length;
  }
  DestroyWindow(edit);
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override { ClearProfile(); }
  void TearDown() override {
    // The console goes before the profile is cleared: destroying it writes its placement, which
    // would otherwise be left for the next test.
    if (console.m_hWnd) console.DestroyWindow();
    ClearProfile();
  }
  void ClearProfile() {
    // The subkey is deleted first, since RegDeleteKeyA refuses a key that still has subkeys.
    RegDeleteKeyA(HKEY_CURRENT_USER, app.GetProfileKey("Preferences"));
    RegDeleteKeyA(HKEY_CURRENT_USER, app.GetProfileKey());
  }
  void Command(UINT id) { console.SendMessage(WM_COMMAND, id); }
  // Save As answered with the path; the boxes it raised.
  std::vector<DialogAnswerer::Seen> SaveAs(const std::string& path) {
    // Watches for the failure box during the whole save, so it is made before the inner answerer
    // for the file dialog and read after that one is gone. An empty result means that no such box
    // came up.
    DialogAnswerer boxes({}, IDOK, CMMLConsoleWnd::kWriteFailedCaption);
    {
      DialogAnswerer files({{IDOK, path}}, IDCANCEL, "Save As");
      Command(ID_CONSOLE_SAVEAS);
    }
    return boxes.SeenBoxes();
  }
  // Declared before the console, so it is constructed first and destroyed last.
  CWinApp app{kAppName};
  CMMLConsoleWnd console;
};

TEST_F(Console, TitleMenuAndCommands) {
  ASSERT_TRUE(console.CreateConsole(nullptr));
  char title[64] = "";
  GetWindowTextA(console.m_hWnd, title, sizeof title);
  EXPECT_STREQ("Xferdesk MML Console", title);
  EXPECT_FALSE(GetWindowLongA(console.m_hWnd, GWL_STYLE) & WS_SYSMENU) << "no close box";
  HMENU menu = GetMenu(console.m_hWnd);
  ASSERT_NE(nullptr, menu);
  struct {
    UINT id;
    const char* text;
  } items[] = {{ID_CONSOLE_SAVEAS, "&Save As..."},
               {ID_CONSOLE_COPY, "&Copy\tCtrl+C"},
               {ID_CONSOLE_SELECTALL, "Select &all\tCtrl+A"},
               {ID_CONSOLE_CLEAR, "C&lear Contents"},
               {ID_CONSOLE_HELP, "&Help on MML Console\tF1"}};
  for (const auto& item : items) {
    char text[64] = "";
    GetMenuStringA(menu, item.id, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(item.text, text) << item.id;
  }
  HACCEL keys = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MMLCONSOLE));
  // Room for more than the three expected keys, so an extra accelerator shows up as a mismatch. If
  // the table fails to load, the count is 0 and the comparison fails without using a null handle.
  ACCEL table[8] = {};
  int count = keys ? CopyAcceleratorTableA(keys, table, 8) : 0;
  std::vector<std::pair<WORD, WORD>> pairs;
  for (int i = 0; i < count; ++i) pairs.push_back({table[i].key, table[i].cmd});
  EXPECT_EQ((std::vector<std::pair<WORD, WORD>>{
                {'A', ID_CONSOLE_SELECTALL}, {'C', ID_CONSOLE_COPY}, {VK_F1, ID_CONSOLE_HELP}}),
            pairs);

  console.AppendText("<INFIP;\nEND\n");
  Command(ID_CONSOLE_SELECTALL);
  DWORD from = 0, to = 0;
  SendMessageA(console.GetEdit(), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
  EXPECT_EQ(0u, from);
  // The selection's end equals the text length with CR LF counted as two, here 14.
  EXPECT_EQ(strlen(console.GetText()), to);
  Command(ID_CONSOLE_COPY);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle belongs to the clipboard, so it is unlocked after reading but never freed.
  HANDLE data = GetClipboardData(CF_TEXT);
  EXPECT_STREQ("<INFIP;\r\nEND\r\n", data ? (const char*)GlobalLock(data) : "");
  if (data) GlobalUnlock(data);
  CloseClipboard();
  Command(ID_CONSOLE_HELP);
  EXPECT_EQ((ULONG_PTR)1004, LastHelp());
  // Shown first, so that the hidden state after WM_CLOSE is really the work of the close. The
  // window itself survives, as the next lines show it again.
  console.ShowWindow(SW_SHOW);
  console.SendMessage(WM_CLOSE);
  EXPECT_FALSE(console.IsWindowVisible()) << "a close hides it";
  console.ShowWindow(SW_SHOW);
  EXPECT_STREQ("<INFIP;\r\nEND\r\n", console.GetText()) << "shown again with the same text";
  Command(ID_CONSOLE_CLEAR);
  EXPECT_STREQ("", console.GetText());
}

TEST_F(Console, SaveAsWritesTheTextAndReplacesAnOldFile) {
  ASSERT_TRUE(console.CreateConsole(nullptr));
  console.AppendText("<INFIP;\nEND\n");
  std::string path = BesideTest("xdconsole-log.txt");
  // The old content is longer than the 14 bytes saved over it, so a tail left behind would break
  // the comparison. The temporary stream closes the file at the end of this statement, before the
  // save starts.
  std::ofstream(path, std::ios::binary) << "an older and longer log than the console's text";
  EXPECT_TRUE(SaveAs(path).empty());
  EXPECT_EQ("<INFIP;\r\nEND\r\n", FileText(path));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".new").c_str())) << "no new file left";
  DeleteFileA(path.c_str());
}

TEST_F(Console, SaveIntoAFolderWithoutWriteAccessShowsTheError) {
  ASSERT_TRUE(console.CreateConsole(nullptr));
  console.AppendText("<INFIP;\nEND\n");
  // A folder nobody may write in, not even root: one of the kernel's.
  // (The save-file dialog is left out: it would list the kernel's folders.)
  std::vector<DialogAnswerer::Seen> seen;
  {
    DialogAnswerer boxes({}, IDOK, CMMLConsoleWnd::kWriteFailedCaption);
    EXPECT_FALSE(console.SaveTo("Z:\\proc\\sys\\fs\\mml_log.txt"));
    // Copied out while the answerer still exists, because it ends with this block.
    seen = boxes.SeenBoxes();
  }
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Error saving MML window", seen[0].caption);
  EXPECT_NE(std::string::npos, seen[0].text.find("Unable to write to the file")) << seen[0].text;
  EXPECT_STREQ("<INFIP;\r\nEND\r\n", console.GetText()) << "the console keeps its text";
}

TEST_F(Console, FailedReplaceKeepsTheOldFile) {
  ASSERT_TRUE(console.CreateConsole(nullptr));
  console.AppendText("<INFIP;\nEND\n");
  std::vector<DialogAnswerer::Seen> seen;
  // A file held open by another cannot be replaced: it keeps its bytes.
  std::string path = BesideTest("xdconsole-held.txt");
  std::ofstream(path, std::ios::binary) << "the saved log";
  // Sharing for reading only denies others write and delete access while the handle is open, which
  // is what makes the replacement fail.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  seen = SaveAs(path);
  // Closed before the checks, so a failed assertion cannot leave the file held, and the deletion
  // at the end can succeed.
  CloseHandle(held);
  ASSERT_EQ(1u, seen.size());
  EXPECT_NE(std::string::npos, seen[0].text.find("Unable to write to the file"));
  EXPECT_EQ("the saved log", FileText(path));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".new").c_str())) << "no new file left";
  EXPECT_STREQ("<INFIP;\r\nEND\r\n", console.GetText()) << "the console keeps its text";
  DeleteFileA(path.c_str());
}

TEST_F(Console, PlacementIsRestoredAndSavedButNotWhenMaximised) {
  ASSERT_TRUE(console.CreateConsole(nullptr));
  RECT rect;
  console.GetWindowRect(&rect);
  const RECT defaults = {20, 20, 600, 460};
  EXPECT_TRUE(EqualRect(&rect, &defaults)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  // MoveWindow takes a width and height but the profile holds edges: 40 + 400 gives right 440, and
  // 50 + 300 gives bottom 350.
  console.MoveWindow(40, 50, 400, 300);
  console.DestroyWindow();
  // The default of 0 differs from the expected number, so a value that was never written fails the
  // check.
  EXPECT_EQ(40, (int)app.GetProfileInt("Preferences", "MMLWnd_l", 0));
  EXPECT_EQ(50, (int)app.GetProfileInt("Preferences", "MMLWnd_t", 0));
  EXPECT_EQ(440, (int)app.GetProfileInt("Preferences", "MMLWnd_r", 0));
  EXPECT_EQ(350, (int)app.GetProfileInt("Preferences", "MMLWnd_b", 0));
  // A second console is needed because the stored placement is applied on creation.
  CMMLConsoleWnd again;
  ASSERT_TRUE(again.CreateConsole(nullptr));
  again.GetWindowRect(&rect);
  EXPECT_EQ(40, rect.left);
  EXPECT_EQ(440, rect.right);
  again.ShowWindow(SW_MAXIMIZE);
  again.DestroyWindow();
  // These are still the values stored by the first console; saving the maximised one would have
  // replaced them.
  EXPECT_EQ(40, (int)app.GetProfileInt("Preferences", "MMLWnd_l", 0)) << "a maximised console is not saved";
  EXPECT_EQ(440, (int)app.GetProfileInt("Preferences", "MMLWnd_r", 0));
}

TEST(DetailsDialog, ButtonsFollowTheContextAndTheExtraText) {
  CWinApp app(kAppName);
  {
    // A help number of 0 and an empty extra text each hide their button, leaving only Close.
    CDetailsDlg dlg("Xferdesk - Details", "line one\nline two", 0, "");
    INT_PTR result = xdtest::RunModal(dlg, {[&] {
                           HWND d = dlg.m_hWnd;
                           char caption[64] = "";
                           GetWindowTextA(d, caption, sizeof caption);
                           EXPECT_STREQ("Xferdesk - Details", caption);
                           EXPECT_EQ("line one\r\nline two", EditText(GetDlgItem(d, CDetailsDlg::kText)));
                           EXPECT_EQ("&Close", Text(d, IDOK));
                           EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDOK)));
                           EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, CDetailsDlg::kHelp)));
                           EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, CDetailsDlg::kExtra)));
                           Click(d, IDOK);
                         }});
    EXPECT_EQ(1, result);
  }
  CDetailsDlg dlg("Xferdesk", "text", 1234, "&Retry");
  INT_PTR result = xdtest::RunModal(dlg, {[&] {
                         HWND d = dlg.m_hWnd;
                         EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, CDetailsDlg::kHelp)));
                         EXPECT_EQ("&Help", Text(d, CDetailsDlg::kHelp));
                         EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, CDetailsDlg::kExtra)));
                         EXPECT_EQ("&Retry", Text(d, CDetailsDlg::kExtra));
                         // Help leaves the dialog open, so the extra button can still be clicked
                         // after it.
                         Click(d, CDetailsDlg::kHelp);
                         EXPECT_EQ((ULONG_PTR)1234, LastHelp());
                         Click(d, CDetailsDlg::kExtra);
                       }});
  // The extra button returns its own control id, which lets a caller tell it from Close, whose
  // result is 1.
  EXPECT_EQ(CDetailsDlg::kExtra, result);
}

TEST(InputDialog, PromptLimitValueAndHelp) {
  CWinApp app(kAppName);
  {
    CInputDlg dlg("Xferdesk - Rename", "New name:", 12, 0);
    INT_PTR result = xdtest::RunModal(dlg, {[&] {
                           HWND d = dlg.m_hWnd;
                           char caption[64] = "";
                           GetWindowTextA(d, caption, sizeof caption);
                           EXPECT_STREQ("Xferdesk - Rename", caption);
                           EXPECT_EQ("New name:", Text(d, CInputDlg::kPrompt));
                           // The third constructor argument becomes the edit control's own limit,
                           // so typing stops at 12 characters.
                           EXPECT_EQ(12, (int)SendDlgItemMessageA(d, CInputDlg::kValue, EM_GETLIMITTEXT, 0, 0));
                           EXPECT_EQ("", Text(d, CInputDlg::kValue));
                           EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, CInputDlg::kHelp)));
                           SetText(d, CInputDlg::kValue, "NEWFILE");
                           Click(d, IDOK);
                         }});
    EXPECT_EQ(IDOK, result);
    EXPECT_STREQ("NEWFILE", dlg.m_value);
  }
  CInputDlg dlg("Xferdesk", "Value:", 8, 77);
  INT_PTR result = xdtest::RunModal(dlg, {[&] {
                         HWND d = dlg.m_hWnd;
                         EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, CInputDlg::kHelp)));
                         Click(d, CInputDlg::kHelp);
                         EXPECT_EQ((ULONG_PTR)77, LastHelp());
                         // Text is entered before Cancel to show that it is discarded and m_value
                         // stays empty, unlike the OK case above.
                         SetText(d, CInputDlg::kValue, "KEPT");
                         Click(d, IDCANCEL);
                       }});
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_STREQ("", dlg.m_value) << "Cancel keeps no value";
}

}  // namespace
