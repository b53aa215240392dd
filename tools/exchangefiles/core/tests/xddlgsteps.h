// Test helper: steps run inside a modal dialog's own loop, one at a time
// from a thread timer of the test's thread, once the dialog is up and no
// box stands over it. Message boxes a step raises are answered by a
// DialogAnswerer of another thread; a box nobody answers is closed after
// 30 seconds and fails the test.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace xdtest {

class TSteps {
 public:
  typedef std::function<void()> Step;
  TSteps(std::function<HWND()> dialog, std::vector<Step> steps) : m_dialog(dialog), m_steps(std::move(steps)) {
    s_current = this;
    m_timer = SetTimer(nullptr, 0, 30, Tick);
  }
  ~TSteps() {
    if (m_timer) KillTimer(nullptr, m_timer);
    s_current = nullptr;
  }
  size_t Run() const { return m_next; }
  size_t Count() const { return m_steps.size(); }

 private:
  static VOID CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    TSteps* s = s_current;
    if (!s || id != s->m_timer) return;
    HWND dlg = s->m_dialog();
    if (dlg && IsWindowVisible(dlg) && !IsWindowEnabled(dlg)) {
      if (!s->m_blocked) s->m_blocked = GetTickCount();
      HWND box = GetWindow(dlg, GW_ENABLEDPOPUP);
      if (box && GetTickCount() - s->m_blocked > 30000) {
        char text[256] = "";
        GetWindowTextA(box, text, sizeof text);
        ADD_FAILURE() << "a box no step expected: " << text;
        PostMessageA(box, WM_CLOSE, 0, 0);
        s->m_blocked = 0;
      }
      return;
    }
    s->m_blocked = 0;
    if (!dlg || !IsWindowVisible(dlg)) return;
    if (s->m_next >= s->m_steps.size()) {
      // A dialog still up after the last step is cancelled.
      if (GetTickCount() - s->m_last > 20000) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    KillTimer(nullptr, s->m_timer);
    s->m_timer = 0;
    Step step = s->m_steps[s->m_next++];
    step();
    s->m_last = GetTickCount();
    if (s_current == s) s->m_timer = SetTimer(nullptr, 0, 30, Tick);
  }
  static TSteps* s_current;
  std::function<HWND()> m_dialog;
  std::vector<Step> m_steps;
  size_t m_next = 0;
  DWORD m_last = 0;
  DWORD m_blocked = 0;  // since when a box stands over the dialog
  UINT_PTR m_timer = 0;
};
inline TSteps* TSteps::s_current = nullptr;

// The dialog run modally with the steps; each step must have run.
template <class D>
INT_PTR RunModal(D& dlg, std::vector<TSteps::Step> steps) {
  TSteps driver([&] { return dlg.m_hWnd; }, std::move(steps));
  INT_PTR result = dlg.DoModal();
  EXPECT_EQ(driver.Count(), driver.Run()) << "every step ran";
  return result;
}

inline std::string Text(HWND dlg, int id) {
  char text[512] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

inline void SetText(HWND dlg, int id, const std::string& text) { SetDlgItemTextA(dlg, id, text.c_str()); }

inline int Selected(HWND dlg, int id) { return (int)SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0); }

// The entry chosen as the operator chooses it: the dialog hears of it.
inline void Choose(HWND dlg, int id, int index) {
  HWND combo = GetDlgItem(dlg, id);
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

inline void Click(HWND dlg, int id) {
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
}

}  // namespace xdtest
