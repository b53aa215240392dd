// Test helper: steps run inside a modal dialog's own loop, one at a time
// from a thread timer of the test's thread, as an operator would act;
// keys posted into the queue pass the dialog's key handling as typed keys
// do. Message boxes a step raises are answered by a DialogAnswerer of
// another thread; the timer stays off while a step runs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ivmodelfixture.h"
#include "pxhelp.h"
#include "pxtest_wait.h"
#include "winfw.h"

namespace ivdlg {

class TStepDriver {
 public:
  typedef std::function<void()> Step;
  // ready: whether the dialog is up for the next step; giveUp ends it when
  // it is still up 20 seconds after the last step (a step that failed).
  TStepDriver(std::function<bool()> ready, std::vector<Step> steps, Step giveUp)
      : m_ready(ready), m_steps(std::move(steps)), m_giveUp(giveUp) {
    s_current = this;
    m_timer = SetTimer(nullptr, 0, 30, Tick);
  }
  ~TStepDriver() {
    if (m_timer) KillTimer(nullptr, m_timer);
    s_current = nullptr;
  }
  size_t StepsRun() const { return m_next; }
  size_t Steps() const { return m_steps.size(); }

 private:
  static VOID CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    TStepDriver* d = s_current;
    if (!d || id != d->m_timer) return;
    if (d->m_next >= d->m_steps.size()) {
      if (!d->m_ready() || GetTickCount() - d->m_lastStep < 20000) return;
      d->m_lastStep = GetTickCount();
      d->m_giveUp();
      return;
    }
    if (!d->m_ready()) return;
    KillTimer(nullptr, d->m_timer);
    d->m_timer = 0;
    Step step = d->m_steps[d->m_next++];
    step();
    d->m_lastStep = GetTickCount();
    if (s_current == d) d->m_timer = SetTimer(nullptr, 0, 30, Tick);
  }
  static TStepDriver* s_current;
  std::function<bool()> m_ready;
  std::vector<Step> m_steps;
  Step m_giveUp;
  size_t m_next = 0;
  DWORD m_lastStep = 0;
  UINT_PTR m_timer = 0;
};
inline TStepDriver* TStepDriver::s_current = nullptr;

// Shift held down for GetKeyState, as while Shift+Tab is typed.
inline void HoldShift(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// A key typed into the focused window: its key-down (and the character
// TranslateMessage makes of it) go through the loop that runs.
inline void PostKey(UINT key) { PostMessageA(GetFocus(), WM_KEYDOWN, key, 1); }

inline std::string Text(HWND wnd) {
  char text[1024] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

inline std::string ClassOf(HWND wnd) {
  char name[64] = "";
  if (wnd) GetClassNameA(wnd, name, sizeof name);
  return name;
}

// The combo's selected text.
inline std::string ComboText(HWND dlg, int id) {
  HWND combo = GetDlgItem(dlg, id);
  int at = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char text[256] = "";
  if (at >= 0) SendMessageA(combo, CB_GETLBTEXT, at, (LPARAM)text);
  return text;
}

// Selects the combo's entry of the text as the operator would: the
// dialog hears of the change. False when there is no such entry.
inline bool Choose(HWND dlg, int id, const char* text) {
  HWND combo = GetDlgItem(dlg, id);
  int at = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  if (at < 0) return false;
  SendMessageA(combo, CB_SETCURSEL, at, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
  return true;
}

// Runs the modal dialog with the steps, each once it shows and no box
// stands over it; a dialog still up after the last step is cancelled.
template <class D>
INT_PTR RunModal(D& dlg, std::vector<TStepDriver::Step> steps) {
  TStepDriver driver([&] { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd) && IsWindowEnabled(dlg.m_hWnd); },
                     std::move(steps), [&] { PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0); });
  INT_PTR result = dlg.DoModal();
  EXPECT_EQ(driver.Steps(), driver.StepsRun()) << "every step ran";
  return result;
}

// The help button (1001), WM_HELP and F1 in the control each ask the
// application's help for the context.
inline void ExpectHelpContext(CDialog& dlg, int control, ULONG_PTR context) {
  MSG f1 = {GetDlgItem(dlg.m_hWnd, control), WM_KEYDOWN, VK_F1, 1};
  std::vector<std::function<void()>> asks = {
      [&] { dlg.SendMessage(WM_COMMAND, 1001); },
      [&] {
        HELPINFO info = {sizeof info};
        dlg.SendMessage(WM_HELP, 0, (LPARAM)&info);
      },
      [&] { EXPECT_TRUE(dlg.PreTranslateMessage(&f1)); },
  };
  for (size_t i = 0; i < asks.size(); ++i) {
    TPxHelpRequest before = {}, after = {};
    PxLastHelp(&before);
    asks[i]();
    ASSERT_TRUE(PxLastHelp(&after)) << context << " " << i;
    EXPECT_EQ(before.count + 1, after.count) << context << " " << i;
    EXPECT_EQ((UINT)HELP_CONTEXT, after.command);
    EXPECT_EQ(context, after.data) << context << " " << i;
  }
}

// The dialogs' cases: the model fixture's meta data loaded, an application
// whose help they ask, and the help notice gone at the end.
class DialogDbTest : public ivmodelfix::ModelDbTest {
 protected:
  explicit DialogDbTest(const char* app) : m_app(app) {}
  void SetUp() override {
    InitCommonControls();
    ivmodelfix::ModelDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(0, Load()) << PendingMessage();
  }
  void TearDown() override {
    if (HWND notice = FindOwnWindow(PX_HELPNOTICE_CLASS, nullptr)) DestroyWindow(notice);
    ivmodelfix::ModelDbTest::TearDown();
  }
  CWinApp m_app;
};

}  // namespace ivdlg
