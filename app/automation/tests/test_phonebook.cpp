// The phone book in a hidden frame with a channel window to the exchange
// emulator: the sheet sends a command of its list, its number list is
// edited with the area code, and a separate phone-book file is written
// back at exit only with "/E". A number dialled from the sheet reaches
// the modem driver on the emulated modem line.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include "cmdargs.h"
#include "framephonebook.h"
#include "roadlink.h"
#include "macrodlgs.h"
#include "pxtest_peer.h"
#include "sheetdriver.h"
#include "shotcase.h"
#include "tracetest.h"

namespace {

class PhoneBook : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("EXA", {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }

  // parts.phoneBook is set before StartBench gets the parts, and the callback binds the book to
  // the window made. The link is connected after that, because it needs the channel window.
  void SetUp() override {
    parts = TestParts().Parts();
    parts.phoneBook = &book;
    StartBench("pbkchn", "pbkrun", "pbk", &parts, [this](TQuiskWin* made) { book.Bind(made); });
    Connect(link);
    // The channel counts as connected with its interface open.
    win->Comm().SetCommState(TChannelComm::CommOpen);
  }
  void TearDown() override {
    book.Bind(nullptr);
    StopBench();
  }
  // Clicks a control of the page that holds it, from the driver's thread.
  static void Click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }
  // LB_GETTEXT is not told the size of the buffer, so the entries of a test must stay below 300
  // characters. A wrong index leaves the text empty.
  static std::string ListText(HWND list, int index) {
    char text[300] = "";
    SendMessageA(list, LB_GETTEXT, (WPARAM)index, (LPARAM)text);
    return text;
  }

  TFramePhoneBook book;
  TFrameParts parts;
  TSocketLink link;
};

TEST_F(PhoneBook, TheSheetSendsTheSelectedCommand) {
  TPhoneEntry command;
  command.text = "EXA;";
  TPhoneEntry separator;
  separator.separator = 1;
  // The separator takes index 0 of the list, so the command is at index 1, which the driver reads
  // and selects.
  ASSERT_EQ(1, WritePhoneList(PhoneBookProps(), PhoneCommands, {separator, command}));
  THangGuard guard;
  std::string title, shown;
  // -1 means that the driver did not get that far, which keeps a missing page apart from a
  // disabled button.
  int sendBefore = -1, sendAfter = -1;
  // The driver must exist before Show, since Show does not return until the sheet is closed and
  // the driver works it from another thread. It is given the title without the channel's number.
  TSheetDriver driver(
      [&](HWND sheet) {
        title = StoredWindowText(sheet);
        HWND page = TSheetDriver::Page(sheet, {1308, 1309});
        HWND list = page ? GetDlgItem(page, 1308) : nullptr;
        // Without this cancel the sheet would stay open and Show would not return.
        if (!list) {
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
          return;
        }
        shown = ListText(list, 1);
        sendBefore = IsWindowEnabled(GetDlgItem(page, 1309));
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        // A list box does not send LBN_SELCHANGE for a selection made with LB_SETCURSEL, so the
        // page is told by hand; it enables the button on this notice.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(1308, LBN_SELCHANGE), (LPARAM)list);
        sendAfter = IsWindowEnabled(GetDlgItem(page, 1309));
        // No cancel is posted after this click: sending the command also closes the sheet.
        Click(page, 1309);
      },
      "Tellarc - Phone book");
  ASSERT_EQ(1, book.Show(4));
  EXPECT_EQ("Tellarc - Phone book #" + std::to_string(win->Number()), title);
  EXPECT_EQ("EXA;", shown) << "an entry without a name shows its command";
  EXPECT_EQ(0, sendBefore) << "nothing selected";
  EXPECT_EQ(1, sendAfter);
  // The command is still on its way when Show returns, so its arrival is awaited before the
  // comparison.
  ASSERT_TRUE(ReadUntil([&] { return Commands(LastClient()).size() == 1; }));
  EXPECT_EQ((std::vector<std::string>{"EXA;"}), Commands(LastClient()));
}

TEST_F(PhoneBook, TheNumberListIsEditedWithItsAreaCode) {
  ASSERT_TRUE(TPropPlace::Channel(win->NcChannel()).SetText(GUID_QV_DIAL_INFO, 0, "5555"));
  char stored[65] = "";
  // The length counts the ending zero: four digits make 5.
  EXPECT_EQ(5u, TPropPlace::Channel(win->NcChannel()).GetText(GUID_QV_DIAL_INFO, 0, stored, sizeof stored));
  THangGuard guard;
  // Filled in the driver's thread and compared after Show has returned, when the driver has
  // finished with the sheet.
  std::string area, number;
  TSheetDriver driver(
      [&](HWND sheet) {
        HWND page = TSheetDriver::Page(sheet, {1301, 1303});
        area = page ? StoredWindowText(GetDlgItem(page, 1302)) : "";
        char field[32] = "";
        if (page) GetWindowTextA(GetDlgItem(page, 1301), field, sizeof field);
        number = field;
        // The editing dialog runs in the sheet's thread: ask for it, then
        // work it from here.
        PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(TPhBkDlg::IdModify, BN_CLICKED), 0);
        HWND edit = TSheetDriver::WaitForBox("Tellarc - Modify number list", sheet);
        if (edit) {
          Click(edit, 1313);
          // The letter is there to be dropped: "12a34" is stored as "1234".
          SetDlgItemTextA(edit, 1316, "12a34");
          SetDlgItemTextA(edit, 1317, "Exchange one");
          SetDlgItemTextA(edit, 1318, "08");
          Click(edit, IDOK);
        }
        // The sheet itself is cancelled, yet the list is expected to hold the new entry: the OK of
        // the editing dialog has already stored it.
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
      },
      "Tellarc - Phone book");
  ASSERT_EQ(1, book.Show(1));
  EXPECT_EQ("Area code: -", area);
  EXPECT_EQ("5555", number) << "the channel's dial information starts the field";
  std::vector<TPhoneEntry> numbers = ReadPhoneList(PhoneBookProps(), PhoneNumbers);
  ASSERT_EQ(1u, numbers.size());
  EXPECT_EQ("1234", numbers[0].text) << "only the characters of a number";
  EXPECT_EQ("Exchange one", numbers[0].name);
  // The area code "08" typed in the dialog is put before the stored number, which itself stays
  // "1234".
  EXPECT_EQ("081234", PhoneDialString(PhoneBookProps(), numbers[0].text.c_str()));
}

// The control that has the focus in the dialog's thread.
HWND FocusOf(HWND dialog) {
  // GetFocus would answer for the calling thread, but the dialog belongs to another one, so that
  // thread's own state is asked for. The size must be filled in before the call.
  GUITHREADINFO info = {sizeof info};
  return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) ? info.hwndFocus : nullptr;
}

// Waits, from the driver's thread, until the dialog's focus is on a control.
bool FocusReaches(HWND dialog, int id) {
  // The elapsed time is an unsigned difference, which stays right when the tick count wraps
  // around. The wait gives up after 30 seconds.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(10))
    if (FocusOf(dialog) == GetDlgItem(dialog, id)) return true;
  return false;
}

TEST_F(PhoneBook, EnterMovesFromTheFirstFieldToTheSecondAndOnToTheNextEntry) {
  // which is the stored list and page the number given to Show; list, text and name are the
  // control ids in that list's editing dialog.
  struct Case {
    int which, page;
    const char* title;
    int list, text, name;
  } cases[] = {
      {PhoneNumbers, 1, "Tellarc - Modify number list", 1312, 1316, 1317},
      {PhoneMacrosA, 2, "Tellarc - Modify macro list", 1320, 1325, 1324},
      {PhoneCommands, 4, "Tellarc - Modify command list", 1328, 1333, 1332},
  };
  for (const Case& c : cases) {
    TPhoneEntry first, second;
    first.text = c.which == PhoneCommands ? "EXA;" : "111";
    first.name = "First";
    second.text = c.which == PhoneCommands ? "EXB;" : "222";
    second.name = "Second";
    // Two entries give the dialog three lines: 0 and 1 for the entries and 2 for the empty line
    // after them.
    ASSERT_EQ(1, WritePhoneList(PhoneBookProps(), c.which, {first, second})) << c.title;
    THangGuard guard;
    // Made anew for each case, with start values that fail the checks if the editing dialog does
    // not come up.
    struct {
      bool toName = false, toNextEntry = false, toList = false, stillOpen = false;
      int selected = -1, last = -1;
      std::string shown;
    } seen;
    TSheetDriver driver(
        [&](HWND sheet) {
          PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(TPhBkDlg::IdModify, BN_CLICKED), 0);
          HWND edit = TSheetDriver::WaitForBox(c.title, sheet);
          if (edit) {
            HWND list = GetDlgItem(edit, c.list);
            // Posted rather than sent, so that the key passes through the dialog's message loop as
            // one from the keyboard does; a sent message would go straight to the field.
            PostMessageA(GetDlgItem(edit, c.text), WM_KEYDOWN, VK_RETURN, 1);
            // Waiting for the focus also makes sure that the first Enter has been handled before
            // the next one is posted.
            seen.toName = FocusReaches(edit, c.name);
            PostMessageA(GetDlgItem(edit, c.name), WM_KEYDOWN, VK_RETURN, 1);
            seen.toNextEntry = FocusReaches(edit, c.text);
            // The dialog starts at entry 0, so one pass through both fields leads to entry 1,
            // whose text the field must now show.
            seen.selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            char field[300] = "";
            GetWindowTextA(GetDlgItem(edit, c.text), field, sizeof field);
            seen.shown = field;
            // From the last entry on to the empty line, where nothing is
            // edited: the list takes the focus.
            PostMessageA(GetDlgItem(edit, c.name), WM_KEYDOWN, VK_RETURN, 1);
            seen.toList = FocusReaches(edit, c.list);
            seen.last = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            // Read before the cancel below, as an Enter taken for OK would have closed the dialog
            // by now.
            seen.stillOpen = IsWindowVisible(edit) != 0;
            PostMessageA(edit, WM_COMMAND, IDCANCEL, 0);
          }
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        },
        "Tellarc - Phone book");
    ASSERT_EQ(1, book.Show(c.page)) << c.title;
    EXPECT_TRUE(seen.toName) << c.title;
    EXPECT_TRUE(seen.toNextEntry) << c.title;
    EXPECT_EQ(1, seen.selected) << c.title;
    EXPECT_EQ(second.text, seen.shown) << c.title;
    EXPECT_TRUE(seen.toList) << c.title;
    EXPECT_EQ(2, seen.last) << c.title << ": the empty line";
    EXPECT_TRUE(seen.stillOpen) << c.title << ": Enter is not OK";
    // Stepping onto the empty line and cancelling must not add an entry.
    EXPECT_EQ(2u, ReadPhoneList(PhoneBookProps(), c.which).size()) << c.title;
  }
}

TEST(PhoneBookFile, WrittenBackAtExitOnlyWithE) {
  std::string folder = NewTestFolder("phbfile");
  // The mode is what SelectPhonebookFile returns and what StartUp and Close are given: 2 with "/E"
  // and 1 without.
  struct Case {
    const char* flags;
    int mode;
    bool written;
  } cases[] = {{" /E", 2, true}, {"", 1, false}};
  for (const Case& c : cases) {
    // The mode in the name gives each case a file of its own, so the file written by the first
    // cannot be found by the second.
    std::string path = folder + "\\book" + std::to_string(c.mode) + ".phb";
    ASSERT_EQ(c.mode, SelectPhonebookFile(("tellarc.exe /P=" + path + c.flags).c_str()));
    ASSERT_TRUE(PhoneBookList);
    EXPECT_EQ(PhoneBookList, PhoneBookProps());
    EXPECT_TRUE(ReadPhoneList(PhoneBookProps(), PhoneNumbers).empty()) << "a missing file starts empty";
    TPhoneEntry number;
    number.text = "1234";
    number.name = "Exchange";
    ASSERT_EQ(1, WritePhoneList(PhoneBookProps(), PhoneNumbers, {number}));
    TFramePhoneBook book;
    book.StartUp(c.mode);
    book.Close(c.mode);
    EXPECT_EQ(nullptr, PhoneBookList) << "the separate list goes at exit";
    ASSERT_EQ(c.written, GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) << c.flags;
    if (!c.written) continue;
    // A fresh list is read from the disk, because the one written to is gone after Close; the
    // entry can come from nowhere but the file.
    TPropList back("PHB", 0x720);
    ASSERT_TRUE(back.Read(path.c_str(), 912));
    std::vector<TPhoneEntry> read = ReadPhoneList(&back, PhoneNumbers);
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ("1234", read[0].text);
    EXPECT_EQ("Exchange", read[0].name);
  }
}

// Run by AMissingFileIsTraced in a process of its own, with the trace on.
TEST(PhoneBookFileTraced, DISABLED_MissingFile) {
  std::string path = NewTestFolder("phbmissing") + "\\absent.phb";
  // Mode 1 is returned although the file does not exist: a missing file does not stop the start.
  ASSERT_EQ(1, SelectPhonebookFile(("tellarc.exe /P=" + path).c_str()));
  EXPECT_TRUE(ReadPhoneList(PhoneBookProps(), PhoneNumbers).empty()) << "the book starts empty";
}

TEST(PhoneBookFile, AMissingFileIsTraced) {
  DWORD code = 0;
  // The DISABLED_ prefix keeps that test out of an ordinary run. Its process ends with code 0 if
  // its own checks pass.
  std::string text = RunTraced("PhoneBookFileTraced.DISABLED_MissingFile", &code);
  EXPECT_EQ(0u, code);
  size_t at = text.find("Could not read phonebook file ");
  ASSERT_NE(std::string::npos, at) << text;
  // Cuts out the one line, up to its line break, so that a path elsewhere in the trace does not
  // satisfy the check below.
  std::string line = text.substr(at, text.find_first_of("\r\n", at) - at);
  EXPECT_NE(std::string::npos, line.find("\\absent.phb")) << "the line names the file: " << line;
  // The order is checked as well. If the first text is missing, find gives npos, which is not
  // below at, and the check fails.
  EXPECT_LT(text.find("Preparing use of separate phonebook file "), at) << text;
}

// {DAC01890-4E2E-11D2-8336-0008C7826433}: the modem driver's settings.
const GUID kModemSettings = {0xDAC01890, 0x4E2E, 0x11D2, {0x83, 0x36, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
const char kModemKey[] = "Software\\Norvalis\\Orvel Kit\\Modems";

#pragma pack(push, 4)
// The driver's settings are stored as raw bytes, so the layout must not shift: two DWORDs, 32
// characters and eight DWORDs make 8 + 32 + 32 = 72.
struct TModemSettings {
  DWORD device, address;
  char number[32];
  DWORD showDialog, noDialOnOpen, dialMode, responseTimeout, callbackTimeout, waitAfterRead, cr, reserved;
};
#pragma pack(pop)
static_assert(sizeof(TModemSettings) == 72, "72-byte record");

// A channel of modemline.prt on the test command's modem line (COM port
// TELLARC_TEST_MODEM_PORT, the modem emulator at its far end, which logs
// what it is sent to TELLARC_TEST_MODEM_LOG).
class PhoneBookModem : public ::testing::Test {
 protected:
  static int ModemPort() {
    const char* port = getenv("TELLARC_TEST_MODEM_PORT");
    // Without the variable, or with text that is not a number, the port is 0, which SetUp takes as
    // no modem line.
    return port ? atoi(port) : 0;
  }
  // The emulator's log as this process sees it: the Unix path on drive Z:.
  static std::string ModemLog() {
    const char* log = getenv("TELLARC_TEST_MODEM_LOG");
    std::string path = log ? log : "";
    // A path that does not start with a slash is left as it is; "/tmp/m.log" becomes
    // "Z:\tmp\m.log".
    if (path.empty() || path[0] != '/') return path;
    for (char& c : path)
      if (c == '/') c = '\\';
    return "Z:" + path;
  }
  void SetUp() override {
    if (!ModemPort() || ModemLog().empty())
      PX_SKIP_WITHOUT_PEER("no modem line (TELLARC_TEST_MODEM_PORT, TELLARC_TEST_MODEM_LOG)");
    ASSERT_TRUE(Nc.Load());
    bench = new TFrameBench("pbkmdmchn", "pbkmdmrun", nullptr, [this](TQuiskWin* made) { book.Bind(made); });
    ASSERT_EQ(1, bench->started);
    // The modem is entered in the registry before the channel file is opened, so that the driver
    // can find it there.
    InstallModem();
    TTestChannelFile setup;
    setup.name = "pbkmodem";
    setup.protocol = "modemline.prt";
    setup.extra = [](TPropList& list) {
      // The record is zeroed first, so the fields not named here are 0.
      TModemSettings s = {};
      s.cr = 1;  // no dialog of the driver's own, dial at once
      list.Set(&kModemSettings, 0, &s, sizeof s);
    };
    std::string path = WriteTestChannelFile(bench->folder, "pbkmodem.chn", 0, setup);
    // OpenNoConnect keeps the channel from dialling when it is opened; the first call is the one
    // made from the sheet.
    ASSERT_TRUE(bench->frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
    win = bench->frame->GetChannel(0);
    ASSERT_TRUE(win);
  }
  // This runs even if SetUp stopped early. bench is then null and its delete does nothing. The
  // registry key goes with its subkeys after the bench is gone.
  void TearDown() override {
    book.Bind(nullptr);
    delete bench;
    SHDeleteKeyA(HKEY_CURRENT_USER, kModemKey);
  }
  static void InstallModem() {
    HKEY key;
    std::string sub = std::string(kModemKey) + "\\0";
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, 0, 0, KEY_WRITE, 0, &key, 0));
    std::string port = "COM" + std::to_string(ModemPort());
    // The sizes include the ending zero, as REG_SZ asks for: "Emulated Modem" has 14 characters
    // and is stored as 15 bytes.
    RegSetValueExA(key, "Name", 0, REG_SZ, (const BYTE*)"Emulated Modem", 15);
    RegSetValueExA(key, "Port", 0, REG_SZ, (const BYTE*)port.c_str(), (DWORD)port.size() + 1);
    RegCloseKey(key);
  }

  TFramePhoneBook book;
  TFrameBench* bench = nullptr;
  TIOWin* win = nullptr;
};

// The area code goes before the chosen number: the modem is sent ATD081234
// (the emulator finds no such port and answers NO CARRIER).
TEST_F(PhoneBookModem, TheSheetDialsTheNumberWithItsAreaCode) {
  ASSERT_TRUE(win->CanDial()) << "modemline.prt dials";
  SavePhoneAreaCode(PhoneBookProps(), "08");
  TPhoneEntry number;
  number.text = "1234";
  number.name = "Exchange";
  ASSERT_EQ(1, WritePhoneList(PhoneBookProps(), PhoneNumbers, {number}));
  // The log may hold earlier calls, so its length is kept and the search below starts after it.
  const size_t logged = ReadFileBytes(ModemLog()).size();

  THangGuard guard;
  int dialEnabled = -1;
  std::string field;
  TSheetDriver driver(
      [&](HWND sheet) {
        HWND page = TSheetDriver::Page(sheet, {1301, 1303});
        HWND list = page ? GetDlgItem(page, 1303) : nullptr;
        if (!list) {
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
          return;
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        // Setting the selection sends no notice by itself; the page fills the number field when it
        // gets this one.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(1303, LBN_SELCHANGE), (LPARAM)list);
        char text[32] = "";
        GetWindowTextA(GetDlgItem(page, 1301), text, sizeof text);
        field = text;
        HWND dial = GetDlgItem(page, TPhBkDlg::IdDial);
        // A missing button counts as 0, the same as a disabled one; -1 remains if the page was not
        // found.
        dialEnabled = dial && IsWindowEnabled(dial);
        if (dialEnabled == 1)
          SendMessageA(dial, BM_CLICK, 0, 0);
        else
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
      },
      "Tellarc - Phone book");
  ASSERT_EQ(1, book.Show(1));
  EXPECT_EQ("1234", field) << "the selected entry fills the number field";
  // An ASSERT, because without the click nothing is dialled and the loop below would run its full
  // minute for nothing.
  ASSERT_EQ(1, dialEnabled);

  std::string sent;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000) {
    std::string log = ReadFileBytes(ModemLog());
    // The length is compared first, since substr throws when its start lies beyond the end of the
    // text.
    sent = log.size() > logged ? log.substr(logged) : "";
    if (sent.find("NO CARRIER") != std::string::npos) break;
    Sleep(20);
    // The frame lives in this thread, so its messages must be handled during the wait.
    PumpPending();
  }
  // The line break is part of the text looked for, so a number with further digits after 081234
  // would not match.
  EXPECT_NE(std::string::npos, sent.find("<- ATD081234\n")) << sent;
  EXPECT_NE(std::string::npos, sent.find("-> NO CARRIER")) << sent;
  EXPECT_FALSE(win->IsConnected()) << "the call failed";
}


// The pictures of the phone-book script: the sheet's four pages, the three
// editing dialogs and the Run macro dialog (run by scripts/phonebook-shots.sh).
class PhoneBookPictures : public TShotCase, public PhoneBook {
 protected:
  // From the driver's thread: the window in view, painted, then saved.
  void Take(HWND window, const std::string& name) {
    // The window is painted and given 300 ms to settle before the picture is saved.
    Paint(window);
    Sleep(300);
    Shot(window, name);
  }
};

TEST_F(PhoneBookPictures, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "pictures only for the picture script";
  SavePhoneAreaCode(PhoneBookProps(), "08");
  auto entry = [](const char* text, const char* name, int separator = 0) {
    TPhoneEntry e;
    e.text = text;
    e.name = name;
    e.separator = separator;
    return e;
  };
  WritePhoneList(PhoneBookProps(), PhoneNumbers,
                 {entry("1234", "Exchange north"), entry("5678", "Exchange south"), entry("", "", 1),
                  entry("4321", "Test bench")});
  WritePhoneList(PhoneBookProps(), PhoneMacrosA, {entry("C:\\macros\\login.qvm", "Log in")});
  WritePhoneList(PhoneBookProps(), PhoneMacrosB, {entry("C:\\macros\\night.qvm", "Night check")});
  WritePhoneList(PhoneBookProps(), PhoneCommands, {entry("DISP ALARMS;", "Alarms"), entry("DISP TIME;", "")});
  THangGuard guard;
  // The three arrays share the index page, 0 to 3, while Show counts from 1. The null entry stands
  // for the second macro page, for which no editing dialog is opened.
  const char* pages[4] = {"phonebook-number", "phonebook-macro-a", "phonebook-macro-b", "phonebook-command"};
  const char* edits[4] = {"Tellarc - Modify number list", "Tellarc - Modify macro list", nullptr,
                          "Tellarc - Modify command list"};
  const char* editShots[4] = {"phonebook-edit-numbers", "phonebook-edit-macros", nullptr, "phonebook-edit-commands"};
  for (int page = 0; page < 4; ++page) {
    // The driver lives for one round of the loop, so it is gone before the next sheet opens.
    TSheetDriver driver(
        [&](HWND sheet) {
          Take(sheet, pages[page]);
          if (edits[page]) {
            PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(TPhBkDlg::IdModify, BN_CLICKED), 0);
            if (HWND edit = TSheetDriver::WaitForBox(edits[page], sheet)) {
              Take(edit, editShots[page]);
              // The editing dialog is closed before the sheet that opened it; both are cancelled,
              // so the lists stay as written above.
              PostMessageA(edit, WM_COMMAND, IDCANCEL, 0);
            }
          }
          PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        },
        "Tellarc - Phone book");
    ASSERT_EQ(1, book.Show(page + 1));
  }
  TSheetDriver driver(
      [&](HWND dialog) {
        Take(dialog, "phonebook-run-macro");
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      },
      "Tellarc - Run macro");
  char path[MAX_PATH] = "";
  ShowRunMacroDlg(frame, path, "Tellarc - Run macro", "&Run", 4019, folder.c_str());
  // Four pages, three editing dialogs and the Run macro dialog make 8.
  EXPECT_EQ(8u, taken.size());
}

}  // namespace
