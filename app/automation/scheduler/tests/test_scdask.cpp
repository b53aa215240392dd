// The two questions as the operator meets them: the preset answer is
// checked, a click on another answer and on "Do not ask in future" comes
// back after OK, and closing otherwise counts as no answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pxtest_app.h"
#include "scdask.h"

namespace {

std::function<void(HWND)> Driver;
const char* Title = "";

// Runs once the dialog is up, from a timer of the dialog's own loop.
void CALLBACK Drive(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindWindowA(nullptr, Title);
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, id);
  Driver(dialog);
}

int RunDriven(const char* title, int (*run)(TWin*, int, int*), int preset, int* dontAsk, std::function<void(HWND)> driver) {
  Title = title;
  Driver = driver;
  SetTimer(nullptr, 0, 50, Drive);
  return run(nullptr, preset, dontAsk);
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

struct AskCase {
  const char* title;
  int (*run)(TWin*, int, int*);
  int preset, presetButton;
  int click;      // another answer (0: none)
  int noMore;     // "Do not ask in future" (0: left)
  int ok;         // 1 OK, 0 Escape
  int answer, dontAsk;
};

TEST(ScdAsk, TheQuestionsReturnTheCheckedAnswer) {
  TTestApp app;
  const AskCase cases[] = {
      {"Tellarc - Missed items", RunAskMissedDialog, 2, 1514, 0, 0, 1, 2, 0},
      {"Tellarc - Missed items", RunAskMissedDialog, 2, 1514, 1513, 1515, 1, 1, 1},
      {"Tellarc - Missed items", RunAskMissedDialog, 0, 1512, 1514, 1515, 0, -1, 0},
      {"Tellarc - Clock adjusted", RunAskClockDialog, 1, 1518, 1517, 0, 1, 0, 0},
      {"Tellarc - Clock adjusted", RunAskClockDialog, 1, 1518, 0, 1519, 1, 1, 1},
      {"Tellarc - Clock adjusted", RunAskClockDialog, 0, 1517, 1518, 1519, 0, -1, 0},
  };
  for (const AskCase& c : cases) {
    int presetChecked = -1, dontAsk = -1;
    int answer = RunDriven(c.title, c.run, c.preset, &dontAsk, [&](HWND dialog) {
      presetChecked = IsDlgButtonChecked(dialog, c.presetButton);
      if (c.click) Click(dialog, c.click);
      if (c.noMore) Click(dialog, c.noMore);
      if (c.ok) Click(dialog, IDOK);
      else SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    std::string what = std::string(c.title) + " preset " + std::to_string(c.preset);
    EXPECT_EQ(BST_CHECKED, presetChecked) << what;
    EXPECT_EQ(c.answer, answer) << what;
    EXPECT_EQ(c.dontAsk, dontAsk) << what;
  }
}

}  // namespace
