// Pictures for scripts/ravixt-shots.sh (a disabled case, run under Xvfb):
// the MML console with a printout from the emulator, the command shell,
// the registry entries dialog and the alarm log; the splash, the about box
// and the main frame with its tool bar; the settings sheet at each of its
// six pages, the error dialog, the information dialog and the progress
// window.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "frametest.h"
#include "linktest.h"
#include "lmalarm.h"
#include "lmconsole.h"
#include "lmshell.h"
#include "shotsave.h"

namespace {

// Each disabled case reads its target folder from QV_SHOT_FOLDER, builds live windows one after
// another, brings each into a state worth showing and has ShotWindow save it under a fixed name.
// Profile and registry data are seeded before the window that reads them is created and deleted at
// the end, so a run leaves no sample settings behind. WriteEntry supplies the registry samples: it
// creates the key with its missing parents and stores both texts with their terminating zero, and
// it returns without writing if the key cannot be created.
void WriteEntry(const std::string& key, const char* localName, const char* ravix) {
  HKEY handle;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr)) return;
  RegSetValueExA(handle, "LocalName", 0, REG_SZ, (const BYTE*)localName, strlen(localName) + 1);
  RegSetValueExA(handle, "Ravix", 0, REG_SZ, (const BYTE*)ravix, strlen(ravix) + 1);
  RegCloseKey(handle);
}

TEST(RavixtPictures, DISABLED_Pictures) {
  char folder[MAX_PATH] = "";
  // GetEnvironmentVariableA returns 0 for a variable that is not set, so a run outside the script
  // ends here before any window or emulator exists.
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/ravixt-shots.sh";
  CWinApp app("RavixTool pictures");
  TMmlEmulator emulator(IoGroupOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TFakeHost host;
  CMMLWnd console;
  // Link and console refer to each other. The link takes the console's address when it is built,
  // and SetLink closes the circle afterwards, so the console has to be declared first; it is then
  // also destroyed after the link.
  CExchangeLink link(host, &console);
  console.SetLink(&link);
  ASSERT_TRUE(link.Create(&host.frame));
  ASSERT_TRUE(OpenIoGroupLink(link, port, "pictures"));
  ASSERT_EQ(1, console.CreateConsole(nullptr));
  console.MoveWindow(16, 16, 640, 400);
  CPrintoutTextReader reply;
  // The printouts are fetched for what they leave in the console. The reply object is only a
  // receiver, and the results are not checked.
  link.SendCommandAndRead("IMHWP", &reply, 0, 0);
  link.SendCommandAndRead("PLSMP", &reply, 0, 0);
  EXPECT_TRUE(ShotWindow(folder, console, "ravixt-console"));

  CCommandShellDlg shell(&link);
  ASSERT_TRUE(shell.Create());
  for (const char* command : {"IMHWP;", "PLSMP;", "ILRGP:TRG=ALL;"}) shell.m_commands.AddString(command);
  shell.m_commands.SetWindowText("ILRGP:TRG=ALL;");
  EXPECT_TRUE(ShotWindow(folder, shell, "ravixt-commandshell"));
  shell.DestroyWindow();

  const std::string root = "Software\\Norvalis\\RavixTool pictures";
  const std::string channel = root + "\\Files\\EXCH01";
  WriteEntry(channel + "\\CP\\1", "CP Load 1", "RESCP1");
  WriteEntry(channel + "\\CP\\2", "CP Load 2", "RESCP2");
  WriteEntry(channel + "\\SP\\0\\3", "SP Load 1", "RESSP1");
  CRegistryEntriesDlg entries(HKEY_CURRENT_USER, channel.c_str());
  ASSERT_TRUE(entries.Create(IDD_REGISTRY_ENTRIES));
  HWND list = GetDlgItem(entries, IDC_REG_IDS);
  // LB_SETCURSEL selects the row without sending LBN_SELCHANGE to the parent, so the notification
  // is sent by hand on the next line. Without it the dialog would not learn of the selection
  // before its picture is taken.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  entries.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REG_IDS, LBN_SELCHANGE), (LPARAM)list);
  EXPECT_TRUE(ShotWindow(folder, entries, "ravixt-registry"));
  entries.DestroyWindow();
  // Deleting from root takes the three entries and the keys made above them in one call, since
  // SHDeleteKeyA removes a whole subtree.
  SHDeleteKeyA(HKEY_CURRENT_USER, root.c_str());

  CAlarmLogDlg alarms;
  ASSERT_TRUE(alarms.Create());
  alarms.AddAlarm("CP Load 1", "87", "2026-12-20", "09:15", 1);
  alarms.AddAlarm("SP Load 1", "91", "2026-12-20", "09:30", 0);
  // The message a press of the stop button would send goes straight to the dialog, after both
  // alarms are in, so the picture shows the log in the state that follows.
  alarms.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ALARM_STOP, BN_CLICKED), 0);
  EXPECT_TRUE(ShotWindow(folder, alarms, "ravixt-alarmlog"));
  alarms.DestroyWindow();

  // The channel is closed while the emulator still runs, so the link does not lose its peer in the
  // middle of a session.
  link.CloseChannel();
  emulator.Stop();
  console.DestroyWindow();
  // A null entry name deletes the whole section, not one value.
  app.WriteProfileString("Appearance", nullptr, nullptr);
}

}  // namespace

namespace {

TEST(RavixtPictures, DISABLED_FramePictures) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/ravixt-shots.sh";
  CRavixtApp app;
  ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
  HWND splash = FindSplash();
  ASSERT_TRUE(splash);
  EXPECT_TRUE(ShotWindow(folder, splash, "ravixt-splash"));
  app.m_frame.ShowWindow(SW_SHOWNORMAL);
  // MFC sends this message from its idle processing. No application message loop runs here, so it
  // is sent by hand to bring the tool bar's buttons up to date before the picture.
  app.m_frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  // Once the splash has gone.
  DWORD began = GetTickCount();
  while (IsWindow(splash) && GetTickCount() - began < 60000) ShotSettle(1);
  // The wait above gives up after 60000 ms and does not fail the test, so the frame is pictured
  // even if the splash is still up.
  EXPECT_TRUE(ShotWindow(folder, app.m_frame.m_hWnd, "ravixt-frame"));
  CAboutDlg about;
  ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
  about.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, about.m_hWnd, "ravixt-about"));
  about.DestroyWindow();
  app.m_frame.DestroyWindow();
}

}  // namespace

namespace {

TEST(RavixtPictures, DISABLED_DialogPictures) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/ravixt-shots.sh";
  CWinApp app("RavixTool pictures");
  // The section is emptied first so that values left by an earlier run cannot show up on the
  // pages; only the volume written next is set. VOL2 is also in the list handed to the
  // measurements page below.
  app.WriteProfileString("PR", nullptr, nullptr);
  app.WriteProfileString("PR", "MeasuremVolume", "VOL2");
  {
    CSettingsSheet settings;
    settings.MeasurementsPage().SetVolumeList({"VOL1", "VOL2", "OMFZLIBORD"});
    ASSERT_TRUE(settings.Create(IDD_SETTINGS));
    settings.ShowWindow(SW_SHOW);
    HWND tree = GetDlgItem(settings.m_hWnd, IDC_SET_TREE);
    const char* names[] = {"ravixt-set-general", "ravixt-set-measurements", "ravixt-set-spload",
                           "ravixt-set-cpload", "ravixt-set-fileanalysis", "ravixt-set-appearance"};
    // The tree's items in their order of display are the pages in order.
    HTREEITEM item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    for (const char* name : names) {
      // Selecting an item makes the tree notify the sheet, as a click would. TVGN_NEXTVISIBLE then
      // steps to the next displayed line, child or sibling, so six names need six items reachable
      // without expanding anything.
      SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
      EXPECT_TRUE(ShotWindow(folder, settings.m_hWnd, name));
      item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)item);
    }
    settings.DestroyWindow();
  }
  app.WriteProfileString("PR", nullptr, nullptr);

  CErrorDlg error(CErrorInfo("Could not retrieve information about the filestructure.",
                             "The command INVOP; was not accepted by the exchange.\nCheck the I/O group's state."),
                  "Cancel");
  ASSERT_TRUE(error.Create(IDD_ERROR));
  error.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, error.m_hWnd, "ravixt-error"));
  error.DestroyWindow();

  CInformationDlg information(nullptr, "RavixTool - Information",
                              "Defined measurements that were not started\nwill be deleted.", "OK");
  ASSERT_TRUE(information.Create(IDD_INFORMATION));
  information.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, information.m_hWnd, "ravixt-information"));
  information.DestroyWindow();

  CProgressDlg progress("RavixTool - Working", "Reading directory structure...", "Cleaning up. Please wait...", FALSE,
                        FALSE);
  ASSERT_TRUE(progress.Show(nullptr));
  progress.Step();
  EXPECT_TRUE(ShotWindow(folder, progress.m_hWnd, "ravixt-progress"));
  progress.DestroyWindow();
}

}  // namespace
