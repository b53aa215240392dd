// Dragging from the main window's file list, driven by posted mouse
// messages on a shown window: a drag that ends on a control taking it
// reads the list again, one that ends on nothing, or a press beside the
// entries, does not.
#include <gtest/gtest.h>

#include "fmfiles.h"

namespace {

class FileDragTest : public FMFilesTest {
 protected:
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
};

TEST_F(FileDragTest, ADragEndedOverATargetReadsTheListAgain) {
  TFMForm form(image_);
  ASSERT_NO_THROW(form.FormCreate());
  form.TopMost = true;
  form.Show();
  // The list at the left, a control that takes drops beside it.
  form.nfilelist->SetBounds(0, 0, 240, 200);
  TPanel* target = new TPanel(&form);
  target->SetBounds(300, 20, 150, 100);
  int drops = 0;
  target->OnDragOver = [](TControl*, int, int, TDragState, bool& accept) { accept = true; };
  target->OnDragDrop = [&](TControl* source, int, int) {
    EXPECT_EQ(form.nfilelist, source);
    ++drops;
  };
  Pump();
  HWND list = form.nfilelist->Handle();
  // Points of the form, in the list's coordinates.
  auto fromForm = [&](POINT p) {
    ClientToScreen(form.Handle(), &p);
    ScreenToClient(list, &p);
    return p;
  };
  POINT overTarget = fromForm(POINT{375, 70}), overNothing = fromForm(POINT{375, 170});
  struct Row {
    const char* name;
    bool onEntry;
    bool overTheTarget;
    bool readAgain;
  } rows[] = {
      {"from an entry over nothing", true, false, false},
      {"from an entry over the target", true, true, true},
      {"from beside the entries over the target", false, true, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    std::string added = "NEW" + std::to_string(++n) + ".DAT";
    MakeFile(added, 1, 512);
    ASSERT_EQ(-1, IndexOf(form, added.c_str())) << row.name;
    int entry = IndexOf(form, "SMALL.DAT");
    ASSERT_GE(entry, 0) << row.name;
    RECT r = form.nfilelist->ItemRect(entry);
    POINT press = row.onEntry ? POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}
                              : POINT{20, form.nfilelist->Count() * form.nfilelist->ItemHeight() + 30};
    POINT end = row.overTheTarget ? overTarget : overNothing;
    form.nfilelist->SetItemIndex(-1);
    int dropsBefore = drops;
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    PostMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((short)end.x, (short)end.y));
    PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM((short)end.x, (short)end.y));
    Pump();
    EXPECT_EQ(row.readAgain, IndexOf(form, added.c_str()) >= 0) << row.name;
    EXPECT_EQ(row.readAgain ? 1 : 0, drops - dropsBefore) << row.name;
    if (!row.readAgain && row.onEntry) EXPECT_EQ(entry, form.nfilelist->ItemIndex()) << row.name << ": the press selects";
    EXPECT_EQ(nullptr, GetCapture()) << row.name;
  }
}

}  // namespace
