#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms.h"

namespace {

struct Click {
  HWND form;
  HWND target;  // the window the command goes to: the form or a panel
  int id;
  HWND button;
};

DWORD WINAPI ClickWhenShown(LPVOID arg) {
  Click* c = (Click*)arg;
  DWORD until = GetTickCount() + 60000;
  while (!IsWindowVisible(c->form) && (int)(GetTickCount() - until) < 0) Sleep(10);
  if (c->id)
    PostMessageA(c->target, WM_COMMAND, MAKEWPARAM(c->id, BN_CLICKED), (LPARAM)c->button);
  else
    PostMessageA(c->form, WM_CLOSE, 0, 0);
  return 0;
}

int RunModal(TForm& form, HWND target, TButton* button) {
  Click click{form.Handle(), target, button ? button->Id() : 0, button ? button->Handle() : nullptr};
  HANDLE thread = CreateThread(nullptr, 0, ClickWhenShown, &click, 0, nullptr);
  int result = form.ShowModal();
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  return result;
}

TEST(Forms, ModalFormEndsWithItsButtonsResultOrCancelWhenClosed) {
  TForm form;
  TPanel panel(&form);
  TButton ok(&form, panel.Handle());
  TButton other(&form);
  ok.ModalResult = mrOk;
  int clicks = 0;
  ok.OnClick = [&] { ++clicks; };
  // The button lies on a panel: its command reaches the form through it.
  EXPECT_EQ(RunModal(form, panel.Handle(), &ok), mrOk);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(RunModal(form, form.Handle(), nullptr), mrCancel);
  EXPECT_NE(ok.Id(), other.Id());
}

TEST(Forms, MemoLinesAndTheControlAgree) {
  TForm form;
  TMemo memo(&form);
  for (const char* line : {"first", "second", "third", "fourth"}) memo.Append(line);
  memo.DeleteLine(1);
  memo.DeleteLine(7);  // none such
  ASSERT_EQ(memo.LineCount(), 3);
  EXPECT_EQ(memo.Line(0), "first");
  EXPECT_EQ(memo.Line(1), "third");
  EXPECT_EQ(memo.Text(), "first\r\nthird\r\nfourth\r\n");
  EXPECT_EQ(memo.Caption(), memo.Text());
}

TEST(Forms, CheckBoxProgressBarAndStatusBar) {
  TForm form;
  TCheckBox box(&form);
  TProgressBar bar(&form);
  TStatusBar status(&form);
  EXPECT_FALSE(box.Checked());
  box.SetChecked(true);
  EXPECT_TRUE(box.Checked());
  bar.SetRange(0, 100);
  bar.SetPosition(40);
  EXPECT_EQ(bar.Position(), 40);
  status.SetSimpleText("Log to file: x");
  EXPECT_EQ(status.SimpleText(), "Log to file: x");
}

std::vector<int> g_order;
bool First() {
  g_order.push_back(1);
  return true;
}
bool Refuses() {
  g_order.push_back(2);
  return false;
}
bool Never() {
  g_order.push_back(3);
  return true;
}

TEST(Forms, TerminateProceduresRunInOrderUntilOneRefuses) {
  AddTerminateProc(First);
  AddTerminateProc(Refuses);
  AddTerminateProc(Never);
  EXPECT_FALSE(CallTerminateProcs());
  EXPECT_EQ(g_order, (std::vector<int>{1, 2}));
}

}  // namespace
