// A picture for scripts/ravixt-shots.sh (a disabled case, run under Xvfb):
// the file-analysis dialog with files offered and two chosen.
#include <gtest/gtest.h>
#include <windows.h>

#include "handlertest.h"
#include "lmfileadlg.h"
#include "shotsave.h"

namespace {

TEST(FileAnalysisPictures, DISABLED_Pictures) {
  char folder[MAX_PATH] = "";
  // The call returns 0 when the variable is unset, so a run without the script stops here, before
  // any window is made.
  ASSERT_TRUE(GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) << "run by scripts/ravixt-shots.sh";
  CWinApp app("RavixTool file analysis pictures");
  InitCommonControls();
  CSettingsSheet settings;
  TRecordingList list;
  CMeasurementHandler handler(nullptr, &list);
  int sequence = 1;
  std::vector<CFileTableEntry> entries;
  // Classes come in both cases, "CMP" and "cmp", and the names are not in alphabetical order, so
  // the offered list has something to sort.
  const char* files[][3] = {{"RESCP1", "SEQ", "VOL1"}, {"TRAFFIC", "CMP", "VOL1"}, {"ALARMLOG", "SEQ", "VOL2"},
                            {"CHARGING", "CMP", "VOL2"}, {"BACKUP7", "SEQ", "VOL1"}, {"STATS", "cmp", "VOL2"}};
  for (const auto& file : files) {
    CFileTableEntry entry;
    entry.m_file = file[0];
    entry.m_fileClass = file[1];
    entry.m_volume = file[2];
    entries.push_back(entry);
  }
  CFileADlg dialog(settings, handler, sequence);
  dialog.SetFileList(entries);
  ASSERT_TRUE(dialog.Create(IDD_FILE_ANALYSIS));
  // The first two offered (by name) chosen.
  for (int i = 0; i < 2; ++i) ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FA_ADD, BN_CLICKED), 0);
  // SendMessage returns only once the dialog has handled the click, so both choices are already
  // made when the window shows.
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ShotWindow(folder, dialog.m_hWnd, "ravixt-fileanalysis"));
  dialog.DestroyWindow();
  // A null entry deletes the whole section, so nothing stored under it carries over into a later
  // run.
  app.WriteProfileString("FileAnalysis", nullptr, nullptr);
}

}  // namespace
