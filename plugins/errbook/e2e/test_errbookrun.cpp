// The error log in the program: errbook.dll loaded by the frame from the
// Plugins key, command files transmitted on a channel to the exchange
// emulator, whose faulty replies the program reports to the plug-in, and
// the "Error log" page of the channel property sheet.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "errlog.h"
#include "msgitems.h"
#include "pluginbench.h"
#include "pxtest_dir.h"
#include "sheetdriver.h"
#include "shotcase.h"

namespace {

const int kEnable = 257, kPath = 264, kChoose = 265, kCommands = 260, kCommented = 263, kFileName = 266,
          kStatistics = 258;

// The stamps of a log, which name the time of the run, as "<stamp>"
// without the blanks that pad them.
std::string WithoutStamps(const std::string& log) {
  return std::regex_replace(log, std::regex("Timestamp: [0-9]{8}, [0-9]+:[0-9]{2}:[0-9]{2} +"), "Timestamp: <stamp> ");
}

class ErrbookRun : public TPluginChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddRawCommand("GOOD", "\r\nEXECUTED\r\n");
    Emulator->AddConfirmCommand("RLCMP", "ORDERED? (Y/N)", "Y", {"NOT ACCEPTED", "FAULT CODE 9"});
  }
  static void TearDownTestSuite() { StopEmulator(); }

  // targetType: 3 for a channel to a Kestrax exchange, whose target
  // driver records that type.
  void Start(int method, bool fileName, bool statistics, int targetType = 0, const char* file = "errors.log") {
    target = targetType == EB_KESTRAX_TYPE ? "tgtkestrax.trg" : "tgtravix.trg";
    StartWithPlugins("errbook", {{"Error log", "errbook.dll"}}, [&](TPropList& list) {
      ErrbookSettings s = {};
      s.size = sizeof s;
      s.enabled = 1;
      s.method = (DWORD)method;
      s.addFileName = fileName;
      s.addStatistics = statistics;
      lstrcpynA(s.path, (folder + "\\" + file).c_str(), sizeof s.path);
      list.Set(&GUID_ERRBOOK_SETTINGS, 0, &s, sizeof s);
    });
    if (targetType) {
      DWORD record[11] = {};
      ASSERT_EQ(44, PLGetProp(win->Number(), &GUID_ERRBOOK_TARGET, 0, record, sizeof record));
      ASSERT_EQ((DWORD)targetType, record[1]);
    }
  }
  void Transmit(const char* name, const std::string& lines) {
    std::string path = WriteBenchFile(folder, name, lines);
    ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
    ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }, 600000));
  }
  std::string Log(const char* file = "errors.log") { return ReadFileBytes(folder + "\\" + file); }
};

TEST_F(ErrbookRun, EachMethodLogsTheFaultyCommandsOfATransmission) {
  struct Case {
    int method, targetType;
    const char* log;
  } cases[] = {
      {EB_COMMANDS, 0, "BADX;\r\n"},
      {EB_PRINTOUTS, 0, "NOT ACCEPTED\r\nFAULT CODE 1\r\nCOMMAND UNKNOWN\r\n\r\n"},
      {EB_BOTH, 0, "BADX;\r\nNOT ACCEPTED\r\nFAULT CODE 1\r\nCOMMAND UNKNOWN\r\n\r\n"},
      {EB_COMMENTED, 0, "BADX;\r\n!NOT ACCEPTED;\r\n!FAULT CODE 1;\r\n!COMMAND UNKNOWN;\r\n\r\n"},
      {EB_COMMENTED, EB_KESTRAX_TYPE,
       "BADX;\r\n/* NOT ACCEPTED */\r\n/* FAULT CODE 1 */\r\n/* COMMAND UNKNOWN */\r\n\r\n"},
  };
  for (const Case& c : cases) {
    Start(c.method, false, false, c.targetType);
    Transmit("bad.cmd", "GOOD;\r\nBADX;\r\nGOOD;\r\n");
    EXPECT_EQ(c.log, Log()) << c.method << "/" << c.targetType;
    // A faulty reply to a line the operator types is not logged.
    SendAndWait("BADY;");
    EXPECT_EQ(c.log, Log()) << c.method << "/" << c.targetType;
    StopBench();
  }
}

TEST_F(ErrbookRun, HeaderAndStatisticsWithoutFaults) {
  Start(EB_BOTH, true, true);
  Transmit("good.cmd", "GOOD;\r\nGOOD;\r\n");
  // The folder's name is longer than the stamp.
  std::string file = " Transmitting file: " + folder + "\\good.cmd ";
  std::string stars(file.size(), '*');
  EXPECT_EQ("!" + stars + ";\r\n!" + file + ";\r\n! Timestamp: <stamp> ;\r\n!" + stars + ";\r\n\r\n" +
                "!**************************************;\r\n"
                "! Total number of commands sent:     2 ;\r\n"
                "! Number of faulty commands:         0 ;\r\n"
                "! Timestamp: <stamp> ;\r\n"
                "!**************************************;\r\n\r\n",
            WithoutStamps(Log()));
}

TEST_F(ErrbookRun, AnAnswerIsLoggedAfterItsCommand) {
  Start(EB_COMMANDS, false, true);
  Transmit("answer.cmd", "RLCMP:1;\r\n  y;\r\n");
  EXPECT_EQ("RLCMP:1;\r\n  y;\r\n"
            "!**************************************;\r\n"
            "! Total number of commands sent:     1 ;\r\n"
            "! Number of faulty commands:         1 ;\r\n"
            "! Timestamp: <stamp> ;\r\n"
            "!**************************************;\r\n\r\n",
            WithoutStamps(Log()));
}

TEST_F(ErrbookRun, ALogThatCannotBeOpenedIsToldInTheMessageWindow) {
  Start(EB_COMMANDS, false, false, 0, "nofolder\\errors.log");
  Transmit("bad.cmd", "BADX;\r\n");
  std::vector<std::string> told = MessageItemsStarting("Message");
  ASSERT_EQ(1u, told.size());
  EXPECT_NE(std::string::npos, told[0].find("Error log: Cannot open log file '" + folder + "\\nofolder\\errors.log'"))
      << told[0];
}

// The file dialog's "errors" becomes errors.log, and OK stores the page.
TEST_F(ErrbookRun, ThePageStoresItsSettingsWithTheChosenFile) {
  Start(EB_BOTH, false, false);
  std::string shown;
  {
    THangGuard guard;
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TSheetDriver::Page(sheet, {kEnable, kPath, kChoose, kCommented});
      EXPECT_TRUE(page);
      if (page) {
        PostMessageA(GetDlgItem(page, kCommented), BM_CLICK, 0, 0);
        PostMessageA(GetDlgItem(page, kFileName), BM_CLICK, 0, 0);
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(kChoose, BN_CLICKED), (LPARAM)GetDlgItem(page, kChoose));
        HWND dialog = TSheetDriver::WaitForBox("Tellarc - Select error log");
        EXPECT_TRUE(dialog);
        if (dialog) {
          std::string name = folder + "\\errors";
          // The name box of the explorer dialog, or of the older one.
          for (int id : {0x47c, 0x480})
            if (HWND box = GetDlgItem(dialog, id)) SetWindowTextA(box, name.c_str());
          PostMessageA(dialog, WM_COMMAND, IDOK, 0);
          for (DWORD start = GetTickCount(); IsWindow(dialog) && GetTickCount() - start < 60000;) Sleep(20);
        }
        char text[MAX_PATH] = "";
        GetDlgItemTextA(page, kPath, text, sizeof text);
        shown = text;
      }
      PostMessageA(sheet, WM_COMMAND, 294, 0);
    });
    win->ShowChannelProperties(0);
  }
  EXPECT_EQ(folder + "\\errors.log", shown);
  std::string stored = Property(win->Number(), GUID_ERRBOOK_SETTINGS);
  ASSERT_EQ(280u, stored.size());
  ErrbookSettings s = SettingsFrom(stored.data(), (int)stored.size());
  EXPECT_EQ(1u, s.enabled);
  EXPECT_EQ((DWORD)EB_COMMENTED, s.method);
  EXPECT_EQ(1u, s.addFileName);
  EXPECT_EQ(0u, s.addStatistics);
  EXPECT_EQ(folder + "\\errors.log", s.path);
  // The channel's record logs by the new settings at once.
  Transmit("bad.cmd", "BADX;\r\n");
  EXPECT_NE(std::string::npos, Log().find("BADX;\r\n!NOT ACCEPTED;\r\n")) << Log();
}

// Not a test: the picture that scripts/plugin-shots.sh takes under Xvfb of
// the page, as QV_SHOT_FOLDER\plugins-errorlog.bmp.
class ErrbookPictures : public TShotCase, public ErrbookRun {};

TEST_F(ErrbookPictures, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  Start(EB_COMMENTED, true, true);
  bool shot = false;
  THangGuard guard;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TSheetDriver::Page(sheet, {kEnable, kPath, kChoose, kCommands, kStatistics});
      if (page) {
        ShowWindow(page, SW_SHOW);
        Paint(sheet);
        shot = Shot(sheet, "plugins-errorlog");
      }
      PostMessageA(sheet, WM_COMMAND, 295, 0);
    });
    win->ShowChannelProperties(0);
  }
  EXPECT_TRUE(shot);
}

}  // namespace
