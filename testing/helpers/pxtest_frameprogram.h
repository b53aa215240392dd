// Test helpers: tellarc.exe started beside the test and seen from outside
// as the operator sees it: its shown windows, its frame's children and its
// channel's input pane, into which lines are typed.
#pragma once

#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "pxtest_answer.h"
#include "pxtest_program.h"

class TFrameProgram : public TProgramProcess {
 public:
  // The input pane's commands.
  enum { kSendCaretLine = 240, kClearLine = 411 };

  // frameClass: the class of the program's main frame, kept, not copied.
  TFrameProgram(const std::string& arguments, const char* frameClass, DWORD deadline = 600000)
      : TProgramProcess("tellarc.exe", arguments, deadline), frameClass(frameClass), limit(deadline) {}

  HWND Frame() { return TopWindow(frameClass); }
  // A shown top-level window of the program of the class whose title holds
  // the text (any title when empty).
  HWND Shown(const char* windowClass, const std::string& title = std::string()) {
    Search search = {this, windowClass, title, 0, true, nullptr};
    EnumWindows(Visit, (LPARAM)&search);
    return search.found;
  }
  // A top-level window of the program of the class, shown or not yet, that
  // holds a control of the id.
  HWND Holding(const char* windowClass, int control) {
    Search search = {this, windowClass, std::string(), control, false, nullptr};
    EnumWindows(Visit, (LPARAM)&search);
    return search.found;
  }
  // The channel's input pane, a view of the frame found by its window name.
  HWND InputPane() {
    HWND frame = Frame();
    HWND found = nullptr;
    if (frame) EnumChildWindows(frame, FindInput, (LPARAM)&found);
    return found;
  }
  // Types the line into the input pane's caret line, emptied first (the
  // pane keeps a held line, and shows the history); then the command
  // follows (by default the send, as Enter does).
  void Type(const std::string& line, int command = kSendCaretLine) {
    HWND input = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (input = InputPane()) != nullptr || !Running(); }, 120000)) << Children();
    PostMessageA(input, WM_COMMAND, kClearLine, 0);
    for (char c : line) PostMessageA(input, WM_CHAR, (WPARAM)(unsigned char)c, 1);
    PostMessageA(input, WM_COMMAND, command, 0);
  }
  // The frame's child windows, for a failure's message.
  std::string Children() {
    std::string text;
    if (HWND frame = Frame()) EnumChildWindows(frame, Describe, (LPARAM)&text);
    return text;
  }
  // The captions and texts of the program's shown windows, for a failure's
  // message.
  std::string Windows() {
    Listing listing = {this, std::string()};
    EnumWindows(List, (LPARAM)&listing);
    return listing.text;
  }

 private:
  struct Search {
    TFrameProgram* program;
    const char* windowClass;
    std::string title;
    int control;
    bool shown;
    HWND found;
  };
  struct Listing {
    TFrameProgram* program;
    std::string text;
  };
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    Search* search = (Search*)arg;
    char name[64] = "";
    GetClassNameA(wnd, name, sizeof name);
    if (!search->program->Owns(wnd) || strcmp(name, search->windowClass)) return TRUE;
    if (search->shown && !IsWindowVisible(wnd)) return TRUE;
    if (!search->title.empty() && StoredWindowText(wnd).find(search->title) == std::string::npos) return TRUE;
    if (search->control && !FindDescendant(wnd, search->control)) return TRUE;
    search->found = wnd;
    return FALSE;
  }
  static BOOL CALLBACK Describe(HWND wnd, LPARAM arg) {
    char name[64] = "";
    GetClassNameA(wnd, name, sizeof name);
    *(std::string*)arg += std::string(" [") + name + " '" + StoredWindowText(wnd) + "']";
    return TRUE;
  }
  static BOOL CALLBACK List(HWND wnd, LPARAM arg) {
    Listing* listing = (Listing*)arg;
    if (!listing->program->Owns(wnd) || !IsWindowVisible(wnd)) return TRUE;
    listing->text += "[" + StoredWindowText(wnd) + "]";
    EnumChildWindows(wnd, Texts, (LPARAM)&listing->text);
    return TRUE;
  }
  static BOOL CALLBACK Texts(HWND wnd, LPARAM arg) {
    std::string t = StoredWindowText(wnd);
    if (!t.empty() && IsWindowVisible(wnd)) *(std::string*)arg += " '" + t + "'";
    return TRUE;
  }
  static BOOL CALLBACK FindInput(HWND wnd, LPARAM arg) {
    char name[64] = "";
    GetClassNameA(wnd, name, sizeof name);
    if (strncmp(name, "QvView", 6) || StoredWindowText(wnd) != "Input window") return TRUE;
    *(HWND*)arg = wnd;
    return FALSE;
  }

  const char* frameClass;
  DWORD limit;
};
