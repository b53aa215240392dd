// Test helper: steps run inside a modal dialog's own loop, one at a time
// from a thread timer of the test's thread, once the dialog is up and no
// box stands over it. Message boxes a step raises are answered by a
// DialogAnswerer of another thread. And OK pressed on a dialog, with what
// its checks then did.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pxtest_answer.h"
#include "winfw.h"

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
    if (!dlg || !IsWindowVisible(dlg) || !IsWindowEnabled(dlg)) return;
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
  UINT_PTR m_timer = 0;
};
inline TSteps* TSteps::s_current = nullptr;

// The visible top-level window of this process with the caption, or null.
inline HWND ProcessWindow(const char* caption) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char text[128] = "";
    GetWindowTextA(w, text, sizeof text);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w) && std::string(text) == caption) return w;
  }
  return nullptr;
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

namespace xdtest {

// OK pressed once the fill has run: whether the dialog stayed up, the
// control then focused and the boxes it showed (titled "Xferdesk",
// answered with OK). A dialog that stayed is cancelled.
struct TOkPressed {
  INT_PTR result = 0;
  bool stayed = false;
  int focus = 0;
  std::vector<std::string> boxes;
};
inline TOkPressed PressOk(CDialog& dlg, const std::function<void(HWND)>& fill) {
  DialogAnswerer answerer({}, IDOK, "Xferdesk");
  TOkPressed pressed;
  TSteps driver([&] { return dlg.m_hWnd; }, {[&] {
                                                HWND d = dlg.m_hWnd;
                                                fill(d);
                                                Click(d, IDOK);
                                                pressed.stayed = IsWindow(d) && IsWindowVisible(d);
                                                HWND focus = GetFocus();
                                                pressed.focus = GetParent(focus) == d ? GetDlgCtrlID(focus) : 0;
                                              },
                                              [&] { Click(dlg.m_hWnd, IDCANCEL); }});
  pressed.result = dlg.DoModal();
  pressed.boxes = answerer.Texts();
  return pressed;
}

// Accepted (message null): closed with OK and no box. Refused: kept open
// with the one message box and the focus on the field. A message that
// begins with '*' need only be found in the box's text.
inline void ExpectOk(const TOkPressed& pressed, const char* message, int focus) {
  if (!message) {
    EXPECT_EQ(IDOK, pressed.result);
    EXPECT_TRUE(pressed.boxes.empty()) << pressed.boxes[0];
    return;
  }
  EXPECT_EQ(IDCANCEL, pressed.result);
  EXPECT_TRUE(pressed.stayed);
  ASSERT_EQ(1u, pressed.boxes.size());
  if (*message == '*')
    EXPECT_NE(std::string::npos, pressed.boxes[0].find(message + 1)) << pressed.boxes[0];
  else
    EXPECT_EQ(message, pressed.boxes[0]);
  EXPECT_EQ(focus, pressed.focus);
}

}  // namespace xdtest
