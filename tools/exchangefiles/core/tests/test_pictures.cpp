// Pictures for scripts/xferdesk-shots.sh (a disabled case, run under
// Xvfb): the about box as the About command shows it, the MML console with
// a few lines, the Working dialog during a copy and the channel sheet's two
// pages of the file tool, the create-file dialog and the error dialog, the
// operation dialogs, the command window, the three file field dialogs and
// the preferences dialog on each of its three pages, the properties dialog
// and the multiple selection window, the search dialog and the start's
// message on missing model files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "mmlchannel.h"
#include "ncsheet_run.h"
#include "pxtest_dir.h"
#include "shotsave.h"
#include "xdpages.h"
#include "xdapp.h"
#include "xdcmdwnd.h"
#include "xdcreatedlg.h"
#include "xdopdlgs.h"
#include "xderrordlg.h"
#include "xdfielddlg.h"
#include "xdfsfile.h"
#include "xdframe.h"
#include "xdmodels.h"
#include "xdmsgdlgs.h"
#include "xdsearch.h"
#include "xdprefs.h"
#include "xdprops.h"
#include "xdpropsdlg.h"
#include "xdres.h"

namespace {

TEST(XferdeskPictures, DISABLED_Pictures) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/xferdesk-shots.sh";
  CWinApp app("Xferdesk pictures");
  CMainFrame::s_showSplash = FALSE;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  CAboutDlg about;
  ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
  about.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, about.m_hWnd, "xferdesk-about"));
  about.DestroyWindow();
  CMMLConsoleWnd& console = frame.GetConsole();
  console.MoveWindow(16, 16, 560, 320);
  console.AppendText("<INFIP:FILE=F1;\nFILE ATTRIBUTES\n\nFILE  RLENGTH  SIZE\nF1    64       128\n\nEND\n");
  EXPECT_TRUE(ShotWindow(folder, console.m_hWnd, "xferdesk-console"));

  CMMLChannelSession& session = dynamic_cast<CMMLChannelSession&>(frame.GetSession());
  CWorkingDlg& working = session.GetWorkingDlg();
  session.ShowProgress("Copying 'RESCP1' to the PC ...");
  working.SetSubText("Transferring...");
  working.SetProgressRange(1, 500);
  for (int i = 0; i < 180; ++i) working.StepProgress();
  working.ShowMessage("Unable to interrupt ongoing file copy.", 0);
  EXPECT_TRUE(ShotWindow(folder, working.m_hWnd, "xferdesk-working"));
  session.HideProgress();

  // The pages on a channel with settings of both kinds.
  NCHANNEL channel = SelectMmlChannel(NewTestFolder("xdshots"), "EXCH1", 23);
  ASSERT_TRUE(channel != nullptr);
  ChannelSettingsRecord settings = {2, 800, ""};
  NCSetProp(channel, &GUID_XD_CHANNEL_SETTINGS, 0, &settings, sizeof settings);
  FileCopySettingsRecord copy = {1, "mediator.example", "ftpuser", "secret", "io1"};
  NCSetProp(channel, &GUID_XD_FILE_COPY_SETTINGS, 0, &copy, sizeof copy);
  ncsheet::Run(NCShowProperties, channel, 0, "EXCH1", [&](HWND sheet) {
    EXPECT_TRUE(ncsheet::Choose(sheet, "Xferdesk"));
    EXPECT_TRUE(ShotWindow(folder, sheet, "xferdesk-settings"));
    EXPECT_TRUE(ncsheet::Choose(sheet, "File Copy"));
    EXPECT_TRUE(ShotWindow(folder, sheet, "xferdesk-filecopy"));
  });
  NCDeselectChannel(channel);

  CCreateFileDlg create(nullptr, &frame);
  ASSERT_TRUE(create.Create(CCreateFileDlg::IDD, &frame));
  create.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, create.m_hWnd, "xferdesk-createfile"));
  create.DestroyWindow();
  CErrorDlg error("An error has occurred while creating the file 'RES9'.",
                  "The command was not accepted:\nNOT ACCEPTED\nFAULT CODE 10\nFILE ALREADY EXISTS", &frame);
  ASSERT_TRUE(error.Create(CErrorDlg::IDD, &frame));
  error.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, error.m_hWnd, "xferdesk-error"));
  error.DestroyWindow();
  // The refresh's report, with its Retry.
  CErrorDlg update("Could not update 'VOL1'",
                   "The command was not accepted:\nNOT ACCEPTED\nFAULT CODE 10\nVOLUME NOT AVAILABLE", "Retry", &frame);
  ASSERT_TRUE(update.Create(CErrorDlg::IDD, &frame));
  update.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, update.m_hWnd, "xferdesk-updateerror"));
  update.DestroyWindow();

  // The operation dialogs as their commands show them, and the command
  // window with two commands listed.
  CCreateExternalFileDlg external(&frame);
  external.m_media = "FD-1 (A)";
  external.m_file = "LOG1";
  external.m_generation = "G12";
  CFormatMediaDlg format(&frame);
  format.m_format = 1;
  format.m_volume = "BACKUP";
  CDefineFpuDlg fpu(nullptr, &frame);
  fpu.m_destination = "CPSTAT";
  CManualTransferDlg transfer(&frame);
  // The field dialogs for a composite file, the add-fields one with its
  // second row in use.
  CExchangeObject exchange("Ravix");
  CCompositeFile* keyed = new CCompositeFile(&exchange, "KEYF");
  exchange.AddChildAtTail(keyed);
  CAddFieldsDlg add(keyed, &frame);
  add.m_use[1] = TRUE;
  CChangeFieldDlg field(keyed, &frame);
  CChangeSizeDlg size(keyed, &frame);
  struct {
    CDialog* dialog;
    UINT id;
    const char* name;
  } dialogs[] = {{&external, CCreateExternalFileDlg::IDD, "xferdesk-externalfile"},
                 {&format, CFormatMediaDlg::IDD, "xferdesk-format"},
                 {&fpu, CDefineFpuDlg::IDD, "xferdesk-definefpu"},
                 {&transfer, CManualTransferDlg::IDD, "xferdesk-transfer"},
                 {&add, CAddFieldsDlg::IDD, "xferdesk-addfields"},
                 {&field, CChangeFieldDlg::IDD, "xferdesk-changefield"},
                 {&size, CChangeSizeDlg::IDD, "xferdesk-changesize"}};
  for (const auto& d : dialogs) {
    ASSERT_TRUE(d.dialog->Create(d.id, &frame));
    d.dialog->ShowWindow(SW_SHOW);
    EXPECT_TRUE(ShotWindow(folder, d.dialog->m_hWnd, d.name));
    d.dialog->DestroyWindow();
  }
  CCommandWnd light(nullptr);
  ASSERT_TRUE(light.Create(&frame));
  HWND list = ::GetDlgItem(light.m_hWnd, CCommandWnd::kCommand);
  ::SendMessageA(list, CB_ADDSTRING, 0, (LPARAM) "INMCT:SPG=0;");
  ::SendMessageA(list, CB_ADDSTRING, 0, (LPARAM) "INFIP:FILE=F1;");
  ::SetWindowTextA(list, "INFIP:FILE=F1;");
  EXPECT_TRUE(ShotWindow(folder, light.m_hWnd, "xferdesk-commandwnd"));
  light.DestroyWindow();
  // The search over a small tree, sorted by name, and the start's message
  // with two model files missing.
  {
    CExchangeObject root("Ravix");
    CFsObject* ravix = root.AddChildAtTail(new CFsObject("RAVIX", kFsRavixNode, &root));
    CFsObject* hd = ravix->AddChildAtTail(new CFsObject("HD-1", kFsHardDrive, ravix));
    CFsObject* volume = hd->AddChildAtTail(new CFsObject("VOL1", kFsVolume, hd));
    for (const char* name : {"RESCP1", "CHARGE", "ALARMLOG"})
      volume->AddChildAtTail(new CFsObject(name, kFsSimpleFile, volume));
    volume->AddChildAtTail(new CFsObject("TRAFFIC", kFsCompositeFile, volume));
    CSearchDlg search(&root, "\\RAVIX", &frame);
    ASSERT_TRUE(search.Create(CSearchDlg::IDD, &frame));
    search.ShowWindow(SW_SHOW);
    search.Search();
    search.GetList().SortByColumn(0, 1, 0, -1);
    EXPECT_TRUE(ShotWindow(folder, search.m_hWnd, "xferdesk-search"));
    search.DestroyWindow();
    std::string models = NewTestFolder("xdshots-models") + "\\";
    for (int i = 2; i < kPrintoutModelCount; ++i) CloseHandle(CreateFileA((models + kPrintoutModels[i].file).c_str(),
        GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    CDetailsDlg missing("Xferdesk", CMainFrame::ModelFilesMessage(models.c_str()), 1008, nullptr, &frame);
    ASSERT_TRUE(missing.Create(CDetailsDlg::IDD, &frame));
    missing.ShowWindow(SW_SHOW);
    EXPECT_TRUE(ShotWindow(folder, missing.m_hWnd, "xferdesk-models"));
    missing.DestroyWindow();
  }
  // The dialog reads the settings when it is made; the pictures show two folders.
  CPreferencesDlg preferences(&frame);
  g_xdSettings.sendTo[0] = "C:\\Exchange\\Logs";
  g_xdSettings.sendTo[1] = "C:\\Exchange\\Charging";
  ASSERT_TRUE(preferences.Create(CPreferencesDlg::IDD, &frame));
  preferences.ShowWindow(SW_SHOW);
  HWND tree = GetDlgItem(preferences.m_hWnd, CPreferencesDlg::kTree);
  const char* names[] = {"xferdesk-prefs-general", "xferdesk-prefs-filecopy", "xferdesk-prefs-sendto"};
  HTREEITEM item = TreeView_GetRoot(tree);
  for (const char* name : names) {
    TreeView_SelectItem(tree, item);
    UpdateWindow(preferences.m_hWnd);
    EXPECT_TRUE(ShotWindow(folder, preferences.m_hWnd, name));
    item = TreeView_GetNextSibling(tree, item);
  }
  preferences.DestroyWindow();

  // The properties of a composite file on a volume, and two files side by
  // side in the multiple selection window.
  CFsObject* volume = exchange.AddChildAtTail(new CFsObject("VOL1", kFsVolume, &exchange));
  CCompositeFile* file = new CCompositeFile(volume, "RESCP1");
  volume->AddChildAtTail(file);
  CPropertySet* general = new CPropertySet(*file);
  const char* rows[][2] = {{"Size", "120"}, {"RLength", "512"}, {"Blk", "8"},   {"Exp", "20"},     {"File type", "KEY"},
                           {"NFields", "2"}, {"NUsers", "0"},    {"NKeys", "1"}, {"FClass", "CMP"}};
  general->SetPageName(0, "General");
  for (const auto& row : rows) general->AddEntry(0, row[0], row[1]);
  CPropertiesDlg properties(*general, &frame);
  ASSERT_TRUE(properties.Create(CPropertiesDlg::IDD, &frame));
  properties.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, properties.m_hWnd, "xferdesk-properties"));
  properties.DestroyWindow();
  CObjList sets;
  sets.AddTail(general);
  CPropertySet* keyedSet = new CPropertySet(*keyed);
  sets.AddTail(keyedSet);
  keyedSet->SetPageName(0, "General");
  keyedSet->AddEntry(0, "Size", "40");
  keyedSet->AddEntry(0, "NKeys", "2");
  CMultiPropertiesWnd* multiple = CMultiPropertiesWnd::Open(sets, &frame);
  ASSERT_NE(nullptr, multiple);
  multiple->MoveWindow(16, 16, 640, 180);
  UpdateWindow(multiple->m_hWnd);
  EXPECT_TRUE(ShotWindow(folder, multiple->m_hWnd, "xferdesk-multiprops"));
  multiple->DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
