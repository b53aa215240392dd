// Test helper: a dialog's checks as a table. Each case sets fields, makes
// choices and clicks, then OK: a refused value shows its one message box,
// and the dialog stays open with the focus on the field and its text
// selected; an accepted one closes the dialog with OK and no box.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pxtest_answer.h"
#include "winfw.h"
#include "xddlgsteps.h"

namespace xdtest {

// The dialog run modally with the steps inside it; each step must run.
inline INT_PTR RunDialog(CDialog& dlg, std::vector<TSteps::Step> steps) {
  TSteps driver([&] { return dlg.m_hWnd; }, std::move(steps));
  INT_PTR result = dlg.DoModal();
  EXPECT_EQ(driver.Count(), driver.Run()) << "every step ran";
  return result;
}

inline int FocusId(HWND dlg) { return GetParent(GetFocus()) == dlg ? GetDlgCtrlID(GetFocus()) : 0; }

// The whole text of the edit is selected.
inline bool AllSelected(HWND dlg, int id) {
  DWORD start = 0, end = 0;
  SendDlgItemMessageA(dlg, id, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  return start == 0 && end == (DWORD)GetWindowTextLengthA(GetDlgItem(dlg, id));
}

struct TRefusal {
  const char* name;
  std::vector<std::pair<int, std::string>> fields;
  std::vector<std::pair<int, int>> choices;  // list entries chosen (list, index)
  std::vector<int> clicks;                   // buttons clicked, as the mouse does
  const char* message;                       // null: accepted; "*": the name rule's text
  int focus;
};

// prepare (may be empty) runs in each new dialog before the case's values.
inline void CheckRefusals(const std::vector<TRefusal>& cases, const std::function<CDialog*()>& make,
                          const std::function<void(HWND)>& prepare = nullptr) {
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDialog> dlg(make());
    DialogAnswerer boxes({}, IDOK, "Xferdesk");
    bool stayed = false, selected = false;
    int focus = 0;
    std::vector<TSteps::Step> steps = {[&] {
      HWND d = dlg->m_hWnd;
      if (prepare) prepare(d);
      for (const auto& choice : c.choices) Choose(d, choice.first, choice.second);
      for (int id : c.clicks) SendDlgItemMessageA(d, id, BM_CLICK, 0, 0);
      for (const auto& field : c.fields) SetText(d, field.first, field.second);
      Click(d, IDOK);
      stayed = IsWindow(d) && IsWindowVisible(d);
      focus = FocusId(d);
      selected = focus && AllSelected(d, focus);
    }};
    if (c.message) steps.push_back([&] { Click(dlg->m_hWnd, IDCANCEL); });
    INT_PTR result = RunDialog(*dlg, steps);
    std::vector<std::string> texts = boxes.Texts();
    if (!c.message) {
      EXPECT_EQ(IDOK, result);
      EXPECT_TRUE(texts.empty()) << texts[0];
      continue;
    }
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(1u, texts.size());
    if (std::string(c.message) == "*")
      EXPECT_NE(std::string::npos, texts[0].find("The first character must not be a number.")) << texts[0];
    else
      EXPECT_EQ(c.message, texts[0]);
    EXPECT_EQ(c.focus, focus);
    EXPECT_TRUE(selected) << "the refused text is selected";
  }
}

}  // namespace xdtest
