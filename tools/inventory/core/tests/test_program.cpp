// invtrak.exe started as the operator starts it: its splash comes and goes
// by itself, its main window "Obrelta" stays until closing it is confirmed
// in the exit question, the data source names the database beside the
// program, and a start for
// automation, which the program does not serve, ends at once.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "pxtest_program.h"

namespace {

const char kSource[] = "Software\\ODBC\\ODBC.INI\\Access HVX";

std::string Caption(HWND wnd) {
  char text[256] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

// The program's visible top-level window with the caption, a dialog or not.
HWND ProgramWindow(TProgramProcess& program, const char* caption, bool dialog) {
  for (HWND wnd = GetTopWindow(nullptr); wnd; wnd = GetWindow(wnd, GW_HWNDNEXT)) {
    char cls[64] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (program.Owns(wnd) && IsWindowVisible(wnd) && Caption(wnd) == caption &&
        (strcmp(cls, "#32770") == 0) == dialog)
      return wnd;
  }
  return nullptr;
}

std::string DatabasePath() {
  char data[MAX_PATH] = "";
  DWORD size = sizeof data;
  if (SHGetValueA(HKEY_LOCAL_MACHINE, kSource, "DBQ", nullptr, data, &size) != ERROR_SUCCESS) return "";
  return data;
}

TEST(InvtrakProgram, StartsWithItsSplashAndEndsWhenClosed) {
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kSource);
  TProgramProcess program("invtrak.exe", "", 120000);
  ASSERT_TRUE(program.started);
  HWND frame = nullptr, splash = nullptr;
  EXPECT_TRUE(PollUntil(
      [&] {
        if (!splash) splash = ProgramWindow(program, "Obrelta", true);
        frame = ProgramWindow(program, "Obrelta", false);
        return frame && !DatabasePath().empty();
      },
      120000));
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(BesideTest("acchvx.mdb"), DatabasePath());
  // The splash may have come and gone before it was seen where the
  // program runs slowly; once seen it goes by itself.
  if (splash) EXPECT_TRUE(PollUntil([&] { return !IsWindow(splash); }, 120000));
  EXPECT_TRUE(program.Running());
  // Closing asks first: Cancel keeps the window, Exit ends the program.
  for (int answer : {IDCANCEL, IDOK}) {
    PostMessageA(frame, WM_CLOSE, 0, 0);
    HWND question = nullptr;
    EXPECT_TRUE(PollUntil([&] { return (question = ProgramWindow(program, "IVK - Information", true)) != nullptr; },
                          120000));
    ASSERT_NE(nullptr, question);
    char text[256] = "", button[64] = "";
    GetDlgItemTextA(question, 1032, text, sizeof text);
    GetDlgItemTextA(question, IDOK, button, sizeof button);
    EXPECT_STREQ("Exit Obrelta?", text);
    EXPECT_STREQ("Exit", button);
    PostMessageA(question, WM_COMMAND, answer, 0);
    if (answer == IDCANCEL) {
      EXPECT_TRUE(PollUntil([&] { return !IsWindow(question); }, 120000));
      EXPECT_TRUE(program.Running());
      EXPECT_TRUE(IsWindow(frame));
    }
  }
  EXPECT_EQ(0u, program.Wait());
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kSource);
  SHDeleteValueA(HKEY_LOCAL_MACHINE, "Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "Access HVX");
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\Obrelta");
}

TEST(InvtrakProgram, AStartForAutomationEndsAtOnce) {
  TProgramProcess program("invtrak.exe", "/Embedding", 120000);
  ASSERT_TRUE(program.started);
  EXPECT_EQ(0u, program.Wait());
}

}  // namespace
