/*
 * Drives forms and their controls through window messages and checks that each control's own state
 * agrees with what the class reports. The modal test needs a second thread, because ShowModal does
 * not return until the form has ended: RunModal starts ClickWhenShown, which waits for the form to
 * appear and then posts a button click or a close. The last test registers plain functions that
 * leave their numbers in g_order, so the calling order can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comctrls.h"
#include "forms.h"

namespace {

struct Click {
  HWND form;
  HWND target;  // the window the command goes to: the form or a panel
  HWND button;  // none: the form is closed
};

DWORD WINAPI ClickWhenShown(LPVOID arg) {
  Click* c = (Click*)arg;
  // The signed difference keeps the deadline right when the tick count wraps: with until at 0x10
  // and the count at 0xFFFFFFF0 it is -32, so the wait goes on.
  DWORD until = GetTickCount() + 60000;
  while (!IsWindowVisible(c->form) && (int)(GetTickCount() - until) < 0) Sleep(10);
  if (c->button)
    PostMessageA(c->target, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), (LPARAM)c->button);
  else
    PostMessageA(c->form, WM_CLOSE, 0, 0);
  return 0;
}

// The thread reads click from this stack frame, so it is waited for before the function returns.
int RunModal(TForm& form, HWND target, TButton* button) {
  Click click{form.Handle(), target, button ? button->Handle() : nullptr};
  HANDLE thread = CreateThread(nullptr, 0, ClickWhenShown, &click, 0, nullptr);
  int result = form.ShowModal();
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  return result;
}

TEST(Forms, ModalFormEndsWithItsButtonsResultOrCancelWhenClosed) {
  TForm form;
  TPanel* panel = new TPanel(&form);
  TButton* ok = new TButton(panel);
  ok->ModalResult = mrOk;
  int clicks = 0;
  ok->OnClick = [&] { ++clicks; };
  // The button lies on a panel of the form.
  EXPECT_EQ(RunModal(form, panel->Handle(), ok), mrOk);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
  EXPECT_EQ(RunModal(form, form.Handle(), nullptr), mrCancel);
}

TEST(Forms, MemoDeletesLinesAndTheControlAgrees) {
  TForm form;
  TMemo* memo = new TMemo(&form);
  for (const char* line : {"first", "second", "third", "fourth"}) memo->Add(line);
  memo->Delete(1);
  // Three lines remain here, so index 7 must change nothing.
  memo->Delete(7);  // none such
  ASSERT_EQ(memo->LineCount(), 3);
  EXPECT_EQ(memo->Lines()[1], "third");
  EXPECT_EQ(memo->Text(), "first\r\nthird\r\nfourth\r\n");
  EXPECT_EQ(memo->ControlText(), "first\r\nthird\r\nfourth");
  // Removing the last line must also take the line break before it, or the control would show an
  // empty line.
  memo->Delete(2);  // the last
  EXPECT_EQ(memo->ControlText(), "first\r\nthird");
  memo->Delete(0);
  memo->Delete(0);
  EXPECT_EQ(memo->ControlText(), "");
  int clicks = 0;
  memo->OnDblClick = [&] { ++clicks; };
  SendMessageA(memo->Handle(), WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST(Forms, CheckBoxProgressBarAndStatusBar) {
  TForm form;
  TCheckBox* box = new TCheckBox(&form);
  TProgressBar* bar = new TProgressBar(&form);
  TStatusBar* status = new TStatusBar(&form);
  EXPECT_FALSE(box->Checked());
  box->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  box->SetCaption("BootMsg");
  EXPECT_EQ(box->Caption(), "BootMsg");
  bar->SetRange(0, 100);
  bar->SetPosition(40);
  EXPECT_EQ(bar->Position(), 40);
  status->SetSimpleText("Log to file: x");
  EXPECT_EQ(status->SimpleText(), "Log to file: x");
  EXPECT_EQ(form.ControlCount(), 3);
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
  // It would add 3 to g_order, so the list {1, 2} shows that the calls stopped at the refusal.
  AddTerminateProc(Never);
  EXPECT_FALSE(CallTerminateProcs());
  EXPECT_EQ(g_order, (std::vector<int>{1, 2}));
}

}  // namespace
