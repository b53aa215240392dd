// The real program driven from outside as an operator drives it: its
// frame and channel windows found by class, lines typed into a channel's
// input pane, its message boxes answered, its end waited for.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "pxtest_answer.h"
#include "pxtest_program.h"
#include "startup.h"

class TOperatorProgram : public TProgramProcess {
 public:
  // Wine may run emulated, many times slower.
  enum : DWORD { Deadline = 600000 };
  explicit TOperatorProgram(const std::string& arguments) : TProgramProcess("tellarc.exe", arguments, Deadline) {}

  HWND Frame() { return TopWindow(QV_FRAME_CLASS); }
  // The channel window whose title begins so ("#1 Login").
  HWND ChannelWindow(const std::string& title) {
    HWND frame = Frame();
    if (!frame) return nullptr;
    TFind find = {title, "QvChannel", nullptr};
    EnumChildWindows(frame, FindProc, (LPARAM)&find);
    return find.found;
  }
  HWND WaitForChannel(const std::string& title) {
    HWND win = nullptr;
    PollUntil([&] { return (win = ChannelWindow(title)) != nullptr || !Running(); }, Deadline);
    return win;
  }
  // The channel's input pane (its identifier 4065).
  static HWND InputPane(HWND channel) { return FindDescendant(channel, 4065); }
  // A line typed into the pane and sent with Enter.
  static void TypeLine(HWND pane, const std::string& line) {
    for (char c : line) PostMessageA(pane, WM_CHAR, (WPARAM)(unsigned char)c, 1);
    PostMessageA(pane, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(pane, WM_KEYUP, VK_RETURN, 1 | (3u << 30));
  }
  // A shown dialog of the program whose caption begins so.
  HWND Box(const std::string& caption) {
    TFind find = {caption, "#32770", nullptr, this};
    EnumWindows(FindTopProc, (LPARAM)&find);
    return find.found;
  }
  // Closes the frame, answering its questions with Yes (or OK); the exit code.
  DWORD Close() {
    if (HWND frame = Frame()) PostMessageA(frame, WM_CLOSE, 0, 0);
    PollUntil([&] {
      if (!Running()) return true;
      if (HWND box = Box("")) {
        const int button = GetDlgItem(box, IDYES) ? IDYES : IDOK;
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(box, button));
      }
      return false;
    }, Deadline);
    return Wait();
  }

 private:
  struct TFind {
    std::string text;
    const char* windowClass;
    HWND found;
    TOperatorProgram* owner = nullptr;
  };
  static bool Matches(HWND wnd, const TFind& find) {
    char name[64] = "";
    GetClassNameA(wnd, name, sizeof name);
    if (find.windowClass && strcmp(name, find.windowClass) != 0) return false;
    return StoredWindowText(wnd).rfind(find.text, 0) == 0;
  }
  static BOOL CALLBACK FindProc(HWND wnd, LPARAM arg) {
    TFind& find = *(TFind*)arg;
    if (!Matches(wnd, find)) return TRUE;
    find.found = wnd;
    return FALSE;
  }
  static BOOL CALLBACK FindTopProc(HWND wnd, LPARAM arg) {
    TFind& find = *(TFind*)arg;
    if (!find.owner->Owns(wnd) || !IsWindowVisible(wnd) || !Matches(wnd, find)) return TRUE;
    find.found = wnd;
    return FALSE;
  }
};
