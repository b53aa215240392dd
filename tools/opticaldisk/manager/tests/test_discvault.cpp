// discvault.exe started as the image tool starts it, on an image path: it
// lists the volume's files, opens one in the block viewer on Enter,
// deletes by a pattern typed in its name dialog when the operator presses
// Del, and ends on Close. Started on a file that
// is no image, or on a path that does not open (drive mode, no OD drive
// here), it says so in its error box and shows no tab.
#include <gtest/gtest.h>

#include <stdio.h>

#include "pxtest_odimage.h"
#include "pxtest_answer.h"
#include "pxtest_program.h"

namespace {

const DWORD kLimit = 120000;

HWND ProgramWindow(TProgramProcess& program, const char* windowClass, const char* caption) {
  HWND wnd = nullptr;
  while ((wnd = FindWindowExA(nullptr, wnd, windowClass, nullptr)) != nullptr)
    if (program.Owns(wnd) && IsWindowVisible(wnd) && StoredWindowText(wnd) == caption) return wnd;
  return nullptr;
}

// The first child of the class (and text, when given).
HWND Child(HWND parent, const char* windowClass, const char* text = nullptr) {
  return FindWindowExA(parent, nullptr, windowClass, text);
}

// The text of the program's message box and the box, once it shows.
struct TBox {
  HWND box = nullptr;
  std::string caption, text;
};
bool WaitForBox(TProgramProcess& program, TBox& found) {
  return PollUntil(
      [&] {
        HWND wnd = nullptr;
        while ((wnd = FindWindowExA(nullptr, wnd, "#32770", nullptr)) != nullptr) {
          if (!program.Owns(wnd) || !IsWindowVisible(wnd)) continue;
          found.box = wnd;
          found.caption = StoredWindowText(wnd);
          for (HWND c = GetWindow(wnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[32] = "";
            GetClassNameA(c, cls, sizeof cls);
            if (!lstrcmpiA(cls, "Static")) found.text += StoredWindowText(c);
          }
          return true;
        }
        return false;
      },
      kLimit);
}

class DiscvaultProgram : public OdImageTest {
 protected:
  void SetUp() override {
    OdImageTest::SetUp();
    MakeFile("A.DAT", 1, 2048);
    MakeFile("B.DAT", 2, 2048);
    MakeFile("PROG.BIN", 3, 2048);
    // The program opens the image itself.
    CloseOdUnits();
  }
  int Entries(TProgramProcess&, HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }
};

TEST_F(DiscvaultProgram, ListsTheImageDeletesByPatternAndEnds) {
  TProgramProcess program("discvault.exe", "\"" + image_ + "\"", kLimit);
  ASSERT_TRUE(program.started);
  HWND main = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (main = ProgramWindow(program, "TVclfwForm", "Discvault")) != nullptr; }, kLimit));
  HWND list = Child(main, "ListBox");
  ASSERT_TRUE(list);
  // The volume's three files.
  ASSERT_TRUE(PollUntil([&] { return Entries(program, list) == 3; }, kLimit)) << Entries(program, list);
  // Enter opens the selected file in the block viewer, captioned with its
  // name; closing the viewer comes back to the list.
  SendMessageA(list, LB_SETCURSEL, 2, 0);
  PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
  HWND viewer = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (viewer = ProgramWindow(program, "TVclfwForm", "PROG.BIN")) != nullptr; }, kLimit));
  EXPECT_FALSE(IsWindowEnabled(main)) << "the viewer is modal";
  PostMessageA(viewer, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PollUntil([&] { return !IsWindowVisible(viewer) && IsWindowEnabled(main); }, kLimit));
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  PostMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (dialog = ProgramWindow(program, "TVclfwForm", "Delete")) != nullptr; }, kLimit));
  HWND name = Child(dialog, "Edit");
  ASSERT_TRUE(name);
  std::string pattern = d_ + "*.DAT";
  SendMessageA(name, WM_SETTEXT, 0, (LPARAM)pattern.c_str());
  PostMessageA(Child(dialog, "Button", "OK"), BM_CLICK, 0, 0);
  EXPECT_TRUE(PollUntil([&] { return Entries(program, list) == 1; }, kLimit)) << Entries(program, list);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, program.Wait());
  // What is left on the image, seen by this process.
  ASSERT_TRUE(ProbeImageFile(image_));
  ASSERT_TRUE(OpenOdUnit(image_, true));
  EXPECT_EQ(kNoOdFile, OdFileOpen(d_ + "A.DAT"));
  EXPECT_EQ(kNoOdFile, OdFileOpen(d_ + "B.DAT"));
  OdFileHandle prog = OdFileOpen(d_ + "PROG.BIN");
  EXPECT_NE(kNoOdFile, prog);
  OdFileClose(prog);
}

TEST_F(DiscvaultProgram, NoImageAndNoDriveAreReportedAtStart) {
  std::string other = folder_ + "\\not.img";
  FILE* f = fopen(other.c_str(), "wb");
  ASSERT_TRUE(f);
  fputs("no image label here", f);
  fclose(f);
  for (const std::string& parameter : {other, folder_ + "\\missing.img"}) {
    TProgramProcess program("discvault.exe", "\"" + parameter + "\"", kLimit);
    ASSERT_TRUE(program.started);
    TBox box;
    ASSERT_TRUE(WaitForBox(program, box)) << parameter;
    EXPECT_EQ("Discvault", box.caption);
    EXPECT_NE(std::string::npos, box.text.find("Cannot open file SCSI OD Drive")) << box.text;
    PostMessageA(box.box, WM_COMMAND, IDOK, 0);
    HWND main = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (main = ProgramWindow(program, "TVclfwForm", "Discvault")) != nullptr; }, kLimit));
    EXPECT_EQ(0, SendMessageA(Child(main, "ListBox"), LB_GETCOUNT, 0, 0));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.Wait()) << parameter;
  }
}

}  // namespace
