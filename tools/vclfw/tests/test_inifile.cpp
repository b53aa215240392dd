// Ini-file reading and the hidden window's timer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "extctrls.h"
#include "inifiles.h"

namespace {

// CREATE_ALWAYS replaces a file left by an earlier run, so the content is exactly the text given.
std::string TempFile(const char* name, const std::string& text) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string path = std::string(folder) + name;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
  CloseHandle(file);
  return path;
}

TEST(IniFile, SectionsAndValuesWithoutCase) {
  // The text mixes both kinds of line end, blanks around a name and its value, a name given twice
  // and a section given twice in different case.
  TIniFile file(TempFile("vclfw_ini.ini",
                         "; comment\r\n[One]\r\n Key = value \r\nnumber=12\r\nkey=second\r\nno equals\r\n"
                         "[two]\nbad=1x\n[ONE]\nlater=3\n"));
  ASSERT_TRUE(file.Loaded());
  TStringList names;
  file.ReadSections(names);
  ASSERT_EQ(2, names.Count());
  EXPECT_EQ("One", names[0]);
  EXPECT_EQ("two", names[1]);
  EXPECT_EQ("value", file.ReadString("one", "KEY", "-"));  // the first entry of a name holds
  EXPECT_EQ(12, file.ReadInteger("One", "number", 0));
  // "1x" only begins with a digit, so it counts as no number and the default 5 comes back.
  EXPECT_EQ(5, file.ReadInteger("Two", "bad", 5));
  EXPECT_EQ(3, file.ReadInteger("one", "later", 0));  // a repeated section joins the first
  EXPECT_TRUE(file.ReadBool("one", "number", false));
  EXPECT_EQ("-", file.ReadString("Three", "x", "-"));
  TStringList values;
  file.ReadSectionValues("ONE", values);
  // Of the lines under both [One] headers, the second "key" and the line without "=" are not
  // counted.
  ASSERT_EQ(3, values.Count());
  EXPECT_EQ("Key=value", values[0]);
  EXPECT_TRUE(file.SectionExists("TWO"));
}

TEST(IniFile, MissingFileIsEmpty) {
  TIniFile file("C:\\no\\such\\file.ini");
  EXPECT_FALSE(file.Loaded());
  EXPECT_EQ(7, file.ReadInteger("a", "b", 7));
  TStringList names;
  file.ReadSections(names);
  EXPECT_EQ(0, names.Count());
}

// Window timers reach their handler only when the thread dispatches messages, so waiting has to
// pump; the time limit ends the wait if done never becomes true.
void PumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
  DWORD end = GetTickCount() + milliseconds;
  while (!done() && (int)(end - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
}

TEST(Timer, TicksOnTheThreadUntilDisabled) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  timer.SetInterval(20);
  EXPECT_EQ(nullptr, timer.Handle());
  timer.SetEnabled(true);
  ASSERT_NE(nullptr, timer.Handle());
  PumpUntil([&] { return ticks >= 2; }, 30000);
  EXPECT_GE(ticks, 2);
  timer.SetEnabled(false);
  // Taken before the queue is emptied, so a tick still queued when the timer was disabled must not
  // be counted either.
  int stopped = ticks;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // Three intervals of 20 ms, long enough for a timer still running to show itself.
  Sleep(60);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(stopped, ticks);
}

TEST(HiddenWindow, HandlerTakesItsMessagesAndPassesTheRest) {
  UINT seen = 0;
  THiddenWindow window([&](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    // Returning false hands the message on: WM_USER + 6 leaves seen alone and gets the default
    // answer 0.
    if (message != WM_USER + 5) return false;
    seen = (UINT)wParam;
    result = 42;
    return true;
  });
  EXPECT_EQ(42, SendMessageA(window.Handle(), WM_USER + 5, 9, 0));
  EXPECT_EQ(9u, seen);
  EXPECT_EQ(0, SendMessageA(window.Handle(), WM_USER + 6, 1, 0));
  EXPECT_FALSE(IsWindowVisible(window.Handle()));
}

}  // namespace
