// The stop and parameter dialogs: the values the parameter dialogs show
// for each kind and start mode, and the answers of the three-button
// question.
#include <gtest/gtest.h>

#include "lmcpload.h"
#include "lmdialogs.h"
#include "measuretest.h"
#include "pxtest_answer.h"

namespace {

// Reads back what the control displays, so the tests compare the text an operator would see. The
// result is copied into a std::string before the local CString is destroyed.
std::string Field(CDialog& dialog, int id) {
  CString text;
  dialog.GetDlgItemText(id, text);
  return (const char*)text;
}

TEST(ParameterDialogs, ShowTheMeasurement) {
  CWinApp app("RavixTool dialog test");
  CCpLoadMeasurement atTime("CP Load 1", 7, 4, 15, 8, CTime(2002, 3, 5, 7, 5, 0), 3, 1, "rescp2");
  // No MP is passed here, and the dialog is expected to show 0 for it. The 5 is the RPL; with no
  // start time given, the start field shows a dash.
  CCpLoadMeasurement atOnce("CP Load 2", 2, 5, 12, 1, 0, "rescp3");
  // Restored from the exchange without a schedule.
  CCpLoadMeasurement restored("CP Load 3", 4, 3, 0, 0, CTime(2026, 12, 20, 9, 0, 0), 0, 0, "rescp4");
  struct Case {
    CCpLoadMeasurement* m;
    std::vector<std::pair<int, const char*>> fields;
  } cases[] = {
      {&atTime,
       {{IDC_PAR_NAME, "CP Load 1"}, {IDC_PAR_TYPE, "Off-line"}, {IDC_PAR_FILE, "RESCP2"}, {IDC_PAR_START, "07:05"},
        {IDC_PAR_RPL, "15"}, {IDC_PAR_NRP, "8"}, {IDC_PAR_DAYS, "3"}, {IDC_PAR_MP, "7"}}},
      {&atOnce, {{IDC_PAR_TYPE, "On-line"}, {IDC_PAR_START, "-"}, {IDC_PAR_RPL, "5"}, {IDC_PAR_MP, "0"}}},
      {&restored, {{IDC_PAR_START, "09:00"}, {IDC_PAR_RPL, "0"}, {IDC_PAR_NRP, "0"}, {IDC_PAR_DAYS, "0"}}},
  };
  // Only the listed fields are compared, so a case names just those that matter for its start
  // mode.
  for (const Case& c : cases) {
    SCOPED_TRACE((const char*)c.m->GetName());
    CCpParametersDlg dialog(c.m);
    ASSERT_TRUE(dialog.Create(IDD_CP_PARAMETERS));
    for (const auto& field : c.fields) EXPECT_EQ(field.second, Field(dialog, field.first)) << field.first;
    EXPECT_TRUE(GetWindowLongA(dialog.GetDlgItem(IDC_PAR_NAME)->m_hWnd, GWL_STYLE) & ES_READONLY);
    dialog.DestroyWindow();
  }
  TTestMeasurement sp("SP Load 1", MEASUREMENT_SP_LOAD, 0, "ressp1", 2);
  // The second number is the TRG, shown as 11; the SPG comes from the constructor's last argument,
  // 2.
  sp.SetNumbers(0, 11);
  sp.SetSchedule(15, 4, 1);
  CSpParametersDlg dialog(&sp);
  ASSERT_TRUE(dialog.Create(IDD_SP_PARAMETERS));
  EXPECT_EQ("11", Field(dialog, IDC_PAR_TRG));
  EXPECT_EQ("2", Field(dialog, IDC_PAR_SPG));
  EXPECT_EQ("4", Field(dialog, IDC_PAR_NRP));
  EXPECT_EQ("-", Field(dialog, IDC_PAR_START));
  CString caption;
  dialog.GetWindowText(caption);
  EXPECT_STREQ("RavixTool - SP load parameters", caption);
  dialog.DestroyWindow();
}

TEST(StopDialogs, Answers) {
  CWinApp app("RavixTool dialog test");
  struct Case {
    int press;
    int result;
  } cases[] = {{IDC_ASK_FIRST, IDC_ASK_FIRST}, {IDC_ASK_SECOND, IDC_ASK_SECOND}, {IDCANCEL, IDCANCEL}};
  for (const Case& c : cases) {
    // DoModal blocks until the dialog closes, so the answerer must exist beforehand. A new one per
    // case keeps Used() at 1.
    DialogAnswerer answers({{c.press}}, IDCANCEL, "RavixTool - Exit", {nullptr, 60000});
    CStopMeasurementsDlg dialog(nullptr, "RavixTool - Exit", "Save unsaved measurements?", "Yes", "No");
    EXPECT_EQ(c.result, dialog.DoModal());
    // Stops the test before Texts()[0] is read from an empty list.
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("Save unsaved measurements?", answers.Texts()[0]);
  }
  for (int press : {IDOK, IDCANCEL}) {
    DialogAnswerer answers({{press}}, IDCANCEL, "RavixTool - Stop  measurement(s)", {nullptr, 60000});
    EXPECT_EQ(press, CStopSelectedDlg().DoModal());
    ASSERT_EQ(1u, answers.Used());
    // find returning 0 means the text begins with the question; more text may follow it.
    EXPECT_EQ(0u, answers.Texts()[0].find("Stop selected measurement(s)?")) << answers.Texts()[0];
  }
}

}  // namespace
