// The "Dangerous cmds." page in the program: riskguard.dll loaded by the
// frame from the Plugins key, a channel whose properties name a system and
// a public list file, and the page of its property sheet worked by
// messages from a thread of the test. What the sheet applies is in the
// files, the channel's properties and the check at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "msgitems.h"
#include "pluginbench.h"
#include "pxtest_dir.h"
#include "sheetdriver.h"
#include "shotcase.h"

namespace {

const GUID kListsGuid = {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const int kList = 512, kSystem = 514, kPublic = 515, kAdd = 516, kDelete = 517, kModify = 518, kFile = 519,
          kClear = 522, kCommand = 528, kWarning = 529, kStatus = 530;
const int kSheetOk = 294, kSheetCancel = 295;

std::string Entry(const std::string& command, const std::string& warning) {
  return "\r\nEntryBegin\r\nCommand = \"" + command + "\"\r\nWarningText =\r\n\"" + warning + "\"\r\nEntryEnd\r\n";
}

std::string TextOf(HWND wnd, int id) {
  char text[1024] = "";
  GetDlgItemTextA(wnd, id, text, sizeof text);
  return text;
}

void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

void WaitGone(HWND wnd) {
  for (DWORD start = GetTickCount(); IsWindow(wnd) && GetTickCount() - start < 60000;) Sleep(20);
}

// The commands the list view shows, in its order.
std::vector<std::string> Shown(HWND page) {
  HWND list = GetDlgItem(page, kList);
  std::vector<std::string> items;
  int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int n = 0; n < count; ++n) {
    char text[256] = "";
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, n, (LPARAM)&item);
    items.push_back(text);
  }
  return items;
}

// Selects the row whose command is the text, as a click does.
void Select(HWND page, const std::string& command) {
  std::vector<std::string> items = Shown(page);
  for (size_t n = 0; n < items.size(); ++n)
    if (items[n] == command) {
      LVITEMA item = {};
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      item.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(GetDlgItem(page, kList), LVM_SETITEMSTATE, n, (LPARAM)&item);
    }
}

void View(HWND page, int id) {
  CheckRadioButton(page, kSystem, kPublic, id);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
}

bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }

class RiskPage : public TPluginChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* command : {"EXEX", "ABC", "PUBONLY", "RLCMP"}) Emulator->AddCommand(command, {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }

  void Start() {
    StartWithPlugins("riskpage", {{"Dangerous commands", "riskguard.dll"}}, [&](TPropList& list) {
      systemPath = WriteBenchFile(folder, "system.txt", Entry("RLCMP", "Removes routes") + Entry("BOTH", "System"));
      publicPath = WriteBenchFile(folder, "public.txt", Entry("BOTH", "Public") + Entry("PUBONLY", "Only public"));
      PutText(list, kListsGuid, 0, systemPath);
      PutText(list, kListsGuid, 1, publicPath);
    });
  }
  // Opens the sheet, runs the script on the page and ends the sheet.
  void OnPage(const std::function<void(HWND sheet, HWND page)>& script, int end = kSheetOk) {
    THangGuard guard;
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TSheetDriver::Page(sheet, {kList, kSystem, kPublic, kClear});
      EXPECT_TRUE(page) << "the page in the sheet";
      if (page) script(sheet, page);
      PostMessageA(sheet, WM_COMMAND, end, 0);
    });
    win->ShowChannelProperties(0);
  }
  // The add or modify dialog with these texts, ended with OK.
  static std::string Edit(HWND page, int button, const char* title, const char* command, const char* warning) {
    Click(page, button);
    HWND dialog = TSheetDriver::WaitForBox(title);
    if (!dialog) return "no dialog";
    // The command last: its box is the one that tells of each change.
    SetDlgItemTextA(dialog, kWarning, warning);
    SetDlgItemTextA(dialog, kCommand, command);
    std::string status = TextOf(dialog, kStatus);
    Click(dialog, IDOK);
    WaitGone(dialog);
    return status;
  }
  // Whether the check holds the line back now: without the application
  // object the held line is told in the message window, with no dialog.
  bool Held(const char* line) {
    frame->OpenMessageWindow(0, nullptr);
    size_t before = MessageItemsStarting("Message").size();
    TApp* app = TApp::TheApp;
    TApp::TheApp = nullptr;
    int sent = win->Engine().send.SendCommand(line, 4, 1, 0);
    TApp::TheApp = app;
    bool told = MessageItemsStarting("Message").size() > before;
    if (sent == 1) ReadUntil([&] { return win->promptState == 2; });
    return sent == 2 && told;
  }
  std::string File(const std::string& path) {
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? "(none)" : ReadFileBytes(path);
  }

  std::string systemPath, publicPath;
};

TEST_F(RiskPage, TheSystemViewIsReadOnlyAndThePublicOneEditable) {
  Start();
  struct {
    std::vector<std::string> system, pub;
    bool add = true, modify = true, del = true, pubAdd = false, pubModify = false;
  } seen;
  OnPage(
      [&](HWND, HWND page) {
        View(page, kSystem);
        Select(page, "RLCMP");
        seen.system = Shown(page);
        seen.add = Enabled(page, kAdd);
        seen.modify = Enabled(page, kModify);
        seen.del = Enabled(page, kDelete);
        View(page, kPublic);
        Select(page, "PUBONLY");
        seen.pub = Shown(page);
        seen.pubAdd = Enabled(page, kAdd);
        seen.pubModify = Enabled(page, kModify);
      },
      kSheetCancel);
  std::sort(seen.system.begin(), seen.system.end());
  std::sort(seen.pub.begin(), seen.pub.end());
  EXPECT_EQ((std::vector<std::string>{"BOTH", "RLCMP"}), seen.system);
  EXPECT_FALSE(seen.add);
  EXPECT_FALSE(seen.modify);
  EXPECT_FALSE(seen.del);
  EXPECT_EQ((std::vector<std::string>{"BOTH", "PUBONLY"}), seen.pub);
  EXPECT_TRUE(seen.pubAdd);
  EXPECT_TRUE(seen.pubModify);
}

// Modify and delete, then cancel: the old entries stay, in the file and
// in the check.
TEST_F(RiskPage, CancelKeepsTheOldEntries) {
  Start();
  std::string before = File(publicPath);
  OnPage(
      [&](HWND, HWND page) {
        View(page, kPublic);
        Select(page, "PUBONLY");
        Edit(page, kModify, "Tellarc - Modify dangerous command", "NEWONE", "Changed");
        Select(page, "BOTH");
        Click(page, kDelete);
      },
      kSheetCancel);
  EXPECT_EQ(before, File(publicPath));
  EXPECT_TRUE(Held("PUBONLY;"));
  EXPECT_FALSE(Held("NEWONE;"));
}

TEST_F(RiskPage, ApplyWritesTheListAndTheCheckSeesItAtOnce) {
  Start();
  std::string status;
  OnPage([&](HWND, HWND page) {
    View(page, kPublic);
    Select(page, "PUBONLY");
    Click(page, kDelete);
    status = Edit(page, kAdd, "Tellarc - Add dangerous command", "abc:123", "Added");
  });
  EXPECT_EQ("", status);
  EXPECT_EQ(std::string::npos, File(publicPath).find("PUBONLY"));
  EXPECT_NE(std::string::npos, File(publicPath).find(Entry("ABC", "Added"))) << File(publicPath);
  EXPECT_TRUE(Held("abc;"));
  EXPECT_FALSE(Held("PUBONLY;"));
}

TEST_F(RiskPage, TheDialogTellsOfTheOtherListAndRefusesADuplicate) {
  Start();
  struct {
    std::string other, same;
    int okOnSame = -1;
  } seen;
  OnPage(
      [&](HWND, HWND page) {
        View(page, kPublic);
        Click(page, kAdd);
        HWND dialog = TSheetDriver::WaitForBox("Tellarc - Add dangerous command");
        ASSERT_TRUE(dialog);
        SetDlgItemTextA(dialog, kWarning, "w");
        SetDlgItemTextA(dialog, kCommand, "rlcmp");
        seen.other = TextOf(dialog, kStatus);
        SetDlgItemTextA(dialog, kCommand, "PUBONLY");
        seen.same = TextOf(dialog, kStatus);
        seen.okOnSame = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        Click(dialog, IDCANCEL);
        WaitGone(dialog);
      },
      kSheetCancel);
  EXPECT_EQ("Command exists also in system list.", seen.other);
  EXPECT_EQ("Command already exists.", seen.same);
  EXPECT_EQ(0, seen.okOnSame);
}

// A public file that does not exist yet takes the current entries; Clear
// then leaves the channel without a public list once applied.
TEST_F(RiskPage, ANewPublicFileTakesTheEntriesAndClearStoresNoPath) {
  Start();
  std::string fresh = folder + "\\fresh.txt";
  OnPage([&](HWND, HWND page) {
    View(page, kPublic);
    Click(page, kFile);
    HWND dialog = TSheetDriver::WaitForBox("Define dangerous command file");
    ASSERT_TRUE(dialog);
    for (int id : {0x47c, 0x480})
      if (HWND box = GetDlgItem(dialog, id)) SetWindowTextA(box, fresh.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    WaitGone(dialog);
  });
  EXPECT_NE(std::string::npos, File(fresh).find(Entry("PUBONLY", "Only public"))) << File(fresh);
  EXPECT_EQ(fresh + std::string(1, '\0'), Property(win->Number(), kListsGuid, 1));

  std::vector<std::string> afterClear;
  OnPage([&](HWND, HWND page) {
    View(page, kPublic);
    Click(page, kClear);
    // The click is taken on the sheet's thread; the list is empty after it.
    for (DWORD start = GetTickCount(); !Shown(page).empty() && GetTickCount() - start < 60000;) Sleep(20);
    afterClear = Shown(page);
  });
  EXPECT_TRUE(afterClear.empty());
  EXPECT_EQ("", Property(win->Number(), kListsGuid, 1));
  EXPECT_FALSE(Held("PUBONLY;"));
  EXPECT_TRUE(Held("RLCMP;"));
}

// A list file another program holds cannot take the changes: OK on the
// page says so and keeps the sheet open; once the file is free, OK writes
// it.
TEST_F(RiskPage, AListFileThatCannotBeWrittenKeepsTheSheetOpen) {
  Start();
  std::string told;
  bool stillOpen = false;
  std::string whileOpen;
  OnPage([&](HWND sheet, HWND page) {
    EXPECT_TRUE(ShowSheetPage(sheet, "Dangerous cmds."));
    View(page, kPublic);
    Select(page, "PUBONLY");
    Click(page, kDelete);
    HANDLE held = CreateFileA(publicPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    HWND box = TSheetDriver::WaitForBox("Dangerous commands", sheet);
    if (box) {
      told = TextOf(box, 0xFFFF);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      WaitGone(box);
    }
    stillOpen = IsWindowVisible(sheet) != 0;
    CloseHandle(held);
    whileOpen = File(publicPath);
  });
  EXPECT_EQ("The dangerous command list could not be written to\n'" + publicPath + "'", told);
  EXPECT_TRUE(stillOpen);
  EXPECT_NE(std::string::npos, whileOpen.find("PUBONLY")) << "nothing written while the sheet stays";
  EXPECT_EQ(std::string::npos, File(publicPath).find("PUBONLY")) << File(publicPath);
  EXPECT_FALSE(Held("PUBONLY;"));
}

// Not a test: the picture that scripts/plugin-shots.sh takes under Xvfb of
// the page, as QV_SHOT_FOLDER\plugins-dangerous.bmp.
class RiskPagePictures : public TShotCase, public RiskPage {};

TEST_F(RiskPagePictures, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  Start();
  bool shot = false;
  OnPage(
      [&](HWND sheet, HWND page) {
        View(page, kPublic);
        Select(page, "BOTH");
        ShowWindow(page, SW_SHOW);
        Paint(sheet);
        shot = Shot(sheet, "plugins-dangerous");
      },
      kSheetCancel);
  EXPECT_TRUE(shot);
}

}  // namespace
