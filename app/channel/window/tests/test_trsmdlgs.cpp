// The run-time script form, the queue dialog and the transmit dialog of a
// channel window against the exchange emulator. The modal dialogs are
// answered on the test's own thread by a thread timer, which their modal
// loops dispatch. The transmission control dialog is tested here without
// a window, a channel or a frame.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "channel/engine/tests/enginebench.h"
#include "filetypes.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "sabdlg.h"
#include "scriptform.h"
#include "shotcase.h"
#include "trsmdlgs.h"

namespace {

// ------------------------------------------------------------ answering

// Runs the step on every tick of a thread timer with the visible dialog of
// this thread whose caption starts with the text, until the step says it
// is done. A dialog that is not answered within the deadline is cancelled,
// so a lost answer fails instead of hanging.
class TDialogStep {
 public:
  // The timer has no window, so its procedure gets no object to work on; Current is how Tick and
  // Find reach this step. That allows one live step per process at a time: a second one would take
  // over Current, and its destructor would leave the pointer null. A test therefore declares the
  // step right before the modal call it answers.
  TDialogStep(const std::string& caption, std::function<bool(HWND)> step) : prefix(caption), action(step) {
    Current = this;
    start = GetTickCount();
    timer = SetTimer(nullptr, 0, 50, Tick);
  }
  ~TDialogStep() {
    // The timer is stopped before Current is cleared. Tick also checks Current, since a WM_TIMER
    // that is already queued can still be dispatched after KillTimer.
    KillTimer(nullptr, timer);
    Current = nullptr;
  }
  bool done = false;
  bool timedOut = false;

 private:
  // Enumeration callback: TRUE goes on to the next window, FALSE stops at the first match and
  // leaves its handle in out. The class name #32770 is the one Windows gives its standard dialogs,
  // so frames and tool windows are passed over.
  static BOOL CALLBACK Find(HWND wnd, LPARAM out) {
    char cls[32] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (strcmp(cls, "#32770") || !IsWindowVisible(wnd)) return TRUE;
    // compare gives zero on a match, so a nonzero result skips the window. Only the caption's
    // beginning counts: "Tellarc - Queue" finds "Tellarc - Queue #1", and a caption shorter than
    // the prefix never matches.
    if (WindowText(wnd).compare(0, Current->prefix.size(), Current->prefix)) return TRUE;
    *(HWND*)out = wnd;
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TDialogStep* self = Current;
    // The action sends messages and may let a nested loop dispatch the timer again. The busy flag
    // keeps that inner tick from running the action a second time while the first is still in it,
    // which would advance a stage counter twice.
    if (!self || self->done || self->busy) return;
    self->busy = true;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), Find, (LPARAM)&dialog);
    if (dialog) {
      // An action that returns false is called again on the next tick, about 50 ms later, with the
      // dialog looked up afresh. Actions with a stage counter rely on this to let the dialog
      // handle one press before they look at the result.
      self->done = self->action(dialog);
    } else if (GetTickCount() - self->start > 120000) {
      self->timedOut = self->done = true;
    }
    // The deadline counts from the construction of the step, not from the dialog's appearance.
    // Here the dialog is up but its action has gone on returning false for more than 120000 ms;
    // the posted IDCANCEL lets the modal call return, and timedOut makes the test's ASSERT fail.
    // The unsigned subtraction stays right when the tick count wraps.
    if (dialog && !self->done && GetTickCount() - self->start > 120000) {
      self->timedOut = self->done = true;
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    self->busy = false;
  }
  static inline TDialogStep* Current = nullptr;
  std::string prefix;
  std::function<bool(HWND)> action;
  DWORD start;
  UINT_PTR timer;
  bool busy = false;
};

// Posted rather than sent, so the dialog handles the press from its own modal loop after the timer
// callback has returned. A sent press could close the dialog while the action is still reading its
// controls.
void Press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class TrsmDlgsTest : public TEmulatorChannelTest {
 protected:
  // One emulator serves the whole suite, while SetUp and TearDown give each test a bench of its
  // own. The command EXA, which the tests queue and transmit, is made known here once.
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("EXA", {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("trsmchn", "trsmdlgs", "trsm"); }
  void TearDown() override { StopBench(); }

  // Writes the text byte for byte: binary mode keeps each "\r\n" as given instead of doubling the
  // carriage return. The name may hold a subfolder, but that folder must already be there, which
  // is why the log test creates my.dir before it calls this. Returns the full path.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }

  // The event codes that the transmission of the fixture's first window has recorded, in order and
  // without their values or texts. The list grows until it is cleared, so a test that runs several
  // forms clears it between them.
  std::vector<int> Events() {
    std::vector<int> out;
    for (const auto& e : win->Engine().transmit.Dialog().TransmitDlgEvents()) out.push_back(e.event);
    return out;
  }

  // A second channel of another name; it becomes the current one.
  TIOWin* OpenSecond() {
    // The fixture's channelName is changed just for the Open call and then put back, so the rest
    // of the test and the bench go on with the first channel's name.
    std::string name = channelName;
    channelName = "second";
    TIOWin* second = Open("second.chn");
    channelName = name;
    return second;
  }

  // A form's caption is its title followed by the channel number, as in "Form #1". This fits forms
  // created with the title "Form" on the first window; a form of another title or channel needs
  // its caption spelled out.
  std::string FormCaption() { return "Form #" + std::to_string(win->Number()); }

  TSocketLink link;
};

// Builds the descriptor that the form's Add methods take. The meaning of a1 to a3 depends on the
// kind of element; for a text field a3 is the character limit. For fields with a value, data
// points at the caller's variable, which OK writes to, so that variable must outlive
// RunScriptForm.
TFormElement Element(long column, long row, long width, long height, void* data, long a1 = 0, long a2 = 0,
                     long a3 = 0, const char* text = nullptr) {
  return {column, row, width, height, data, a1, a2, a3, text};
}

// ------------------------------------------------------------ script form

TEST_F(TrsmDlgsTest, FormWithOnlyATextIsAtLeast113UnitsWideAndPausesTheTransmission) {
  TFormElement none = Element(1, 1, 5, 2, (void*)"gone");
  // No step is answering dialogs yet, so both calls have to come back at once with 0 instead of
  // opening anything.
  EXPECT_EQ(0, win->ScriptUi().AddFormText(&none)) << "no form yet";
  EXPECT_EQ(0, win->ScriptUi().RunScriptForm());
  ASSERT_EQ(1, win->ScriptUi().CreateScriptForm("First"));
  ASSERT_EQ(1, win->ScriptUi().AddFormText(&none));
  // A second form discards the first with its element.
  ASSERT_EQ(1, win->ScriptUi().CreateScriptForm("Form"));
  // The text "gone" was accepted by the first form; a count of 0 shows it did not carry over into
  // the second.
  EXPECT_EQ(0, win->ScriptUi().ScriptForm()->ItemCount());
  TFormElement text = Element(1, 1, 5, 2, (void*)"Hello");
  ASSERT_EQ(1, win->ScriptUi().AddFormText(&text));
  EXPECT_EQ(1, win->ScriptUi().ScriptForm()->ItemCount());

  int shownWidth = 0, minimum = 0, items = 0;
  unsigned flagsWhileOpen = 0;
  std::string okText, cancelText, textShown;
  TDialogStep step(FormCaption(), [&](HWND dialog) {
    RECT client, units = {0, 0, 113, 0};
    GetClientRect(dialog, &client);
    // MapDialogRect turns the 113 dialog units into pixels with this dialog's own font, so the
    // result can be compared with the client width whatever the font or screen. The text is just 5
    // columns wide, so it does not account for the width itself.
    MapDialogRect(dialog, &units);
    shownWidth = client.right;
    minimum = units.right;
    okText = WindowText(GetDlgItem(dialog, IDOK));
    cancelText = WindowText(GetDlgItem(dialog, IDCANCEL));
    // Counts the direct children: the text and the two buttons make the 3 expected below. The form
    // adds OK and Cancel itself; ItemCount above was 1 with the text alone.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++items;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[32] = "";
      GetClassNameA(c, cls, sizeof cls);
      if (!lstrcmpiA(cls, "Static")) textShown = WindowText(c);
    }
    // Sampled inside the modal loop, because the flag is cleared again by the time RunScriptForm
    // returns.
    flagsWhileOpen = win->fTrm;
    Press(dialog, IDOK);
    return true;
  });
  // Blocks until the step's press is handled, so the captured variables are filled in when it
  // returns. They mean something only if the step really ran, hence the ASSERT on done before they
  // are compared.
  EXPECT_EQ(1, win->ScriptUi().RunScriptForm());
  ASSERT_TRUE(step.done && !step.timedOut);
  EXPECT_GE(shownWidth, minimum);
  EXPECT_GT(minimum, 0);
  EXPECT_EQ("OK", okText);
  EXPECT_EQ("Cancel", cancelText);
  EXPECT_EQ("Hello", textShown);
  EXPECT_EQ(3, items);
  EXPECT_TRUE(flagsWhileOpen & TrmModalQuestion) << "reading pauses while the form is open";
  EXPECT_FALSE(win->fTrm & TrmModalQuestion);
  EXPECT_EQ(nullptr, win->ScriptUi().ScriptForm());
  // Opening the form records 8 and OK records 18. In the control dialog's tests further down, 8
  // pauses that dialog and 18 resumes it, so the pair means the transmission waited for the form
  // and then went on.
  EXPECT_EQ(std::vector<int>({8, 18}), Events());
}

// The operator types into every element, then leaves with OK or Cancel.
TEST_F(TrsmDlgsTest, OkTransfersTheValuesAndCancelChangesNothing) {
  // Each row gives the button pressed and what the variables hold afterwards. The operator's input
  // is the same in both: "typed", 9 and an unchecked box. Cancel keeps "before", 5 and 1, and its
  // closing event is 6, a pausing event, instead of the resuming 18.
  struct Case {
    int button;
    const char* text;
    long spin;
    int check;
    int event;
  } cases[] = {{IDOK, "typed", 9, 0, 18}, {IDCANCEL, "before", 5, 1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button == IDOK ? "OK" : "Cancel");
    // Both rows run on the same window. Without this the second would see the events 8, 18, 8, 6
    // instead of its own 8, 6.
    win->Engine().transmit.Dialog().ClearTransmitDlgEvents();
    char buffer[16] = "before";
    long spin = 5, channel = 3;
    int check = 1;
    ASSERT_EQ(1, win->ScriptUi().CreateScriptForm("Form"));
    TFormElement edit = Element(1, 1, 20, 0, buffer, 0, 0, sizeof buffer - 1);
    TFormElement number = Element(1, 5, 20, 0, &spin, 1, 10, 1);
    TFormElement box = Element(1, 9, 20, 0, &check, 0, 0, 0, "Check");
    TFormElement list = Element(1, 13, 20, 0, &channel);
    ASSERT_EQ(1, win->ScriptUi().AddFormEdit(&edit));
    ASSERT_EQ(1, win->ScriptUi().AddFormSpin(&number));
    ASSERT_EQ(1, win->ScriptUi().AddFormCheckBox(&box));
    ASSERT_EQ(1, win->ScriptUi().AddFormChannelList(&list));
    // Controls are numbered in the order the elements were added, and the number field takes two
    // ids: first is the text field, first + 1 the number's edit box, first + 2 its spin button,
    // first + 3 the check box and first + 4 the channel list.
    const int first = TScriptForm::FirstControlId;
    std::string shownText, shownSpin;
    bool listEnabled = true, spinButton = false;
    TDialogStep step(FormCaption(), [&](HWND dialog) {
      shownText = WindowText(GetDlgItem(dialog, first));
      shownSpin = WindowText(GetDlgItem(dialog, first + 1));
      spinButton = GetDlgItem(dialog, first + 2) != nullptr;
      listEnabled = IsWindowEnabled(GetDlgItem(dialog, first + 4)) != 0;
      // The new values go into the controls only. They reach buffer, spin and check when OK is
      // handled, which is what the two rows tell apart.
      SetDlgItemTextA(dialog, first, "typed");
      SetDlgItemTextA(dialog, first + 1, "9");
      CheckDlgButton(dialog, first + 3, BST_UNCHECKED);
      Press(dialog, c.button);
      return true;
    });
    // The result is 1 for Cancel as well as for OK: it says that the form was run, not how it was
    // left. The button shows in the events and in the variables.
    EXPECT_EQ(1, win->ScriptUi().RunScriptForm());
    ASSERT_TRUE(step.done && !step.timedOut);
    EXPECT_EQ("before", shownText);
    EXPECT_EQ("5", shownSpin);
    EXPECT_TRUE(spinButton);
    EXPECT_FALSE(listEnabled) << "no other channel to list";
    EXPECT_STREQ(c.text, buffer);
    EXPECT_EQ(c.spin, spin);
    EXPECT_EQ(c.check, check);
    // The only channel's list yields 0 after OK.
    EXPECT_EQ(c.button == IDOK ? 0 : 3, channel);
    EXPECT_EQ(std::vector<int>({8, c.event}), Events());
  }
}

// The text field's last word is the most characters it takes: all of them
// reach the buffer, which has room for one more, the zero.
TEST_F(TrsmDlgsTest, TextFieldTakesAsManyCharactersAsItsLimit) {
  char buffer[8] = "";
  ASSERT_EQ(1, win->ScriptUi().CreateScriptForm("Form"));
  // The limit is 7 for a buffer of 8, so the terminating zero keeps its place.
  TFormElement edit = Element(1, 1, 20, 0, buffer, 0, 0, sizeof buffer - 1);
  ASSERT_EQ(1, win->ScriptUi().AddFormEdit(&edit));
  TDialogStep step(FormCaption(), [&](HWND dialog) {
    // Setting the text from the program is not held to an edit control's typing limit, so ten
    // characters are offered to a field of seven. "abcdefg" in the buffer shows that the transfer
    // itself respects the limit.
    SetDlgItemTextA(dialog, TScriptForm::FirstControlId, "abcdefghij");
    Press(dialog, IDOK);
    return true;
  });
  EXPECT_EQ(1, win->ScriptUi().RunScriptForm());
  ASSERT_TRUE(step.done && !step.timedOut);
  EXPECT_STREQ("abcdefg", buffer);
}

TEST_F(TrsmDlgsTest, ChannelListNamesTheOtherChannels) {
  TIOWin* first = win;
  TIOWin* second = OpenSecond();
  ASSERT_TRUE(second);
  ASSERT_NE(first, second);
  long channel = 0;
  ASSERT_EQ(1, second->ScriptUi().CreateScriptForm("Form"));
  TFormElement list = Element(1, 1, 30, 0, &channel);
  ASSERT_EQ(1, second->ScriptUi().AddFormChannelList(&list));
  std::vector<std::string> lines;
  // The caption is built from the second window's number because FormCaption names the first
  // window, whose form is not the one open here.
  TDialogStep step("Form #" + std::to_string(second->Number()), [&](HWND dialog) {
    HWND box = GetDlgItem(dialog, TScriptForm::FirstControlId);
    int n = (int)SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      char line[256] = "";
      SendMessageA(box, CB_GETLBTEXT, i, (LPARAM)line);
      lines.push_back(line);
    }
    // Selecting by message stands for the operator's choice; the form reads the selection when OK
    // is handled.
    SendMessageA(box, CB_SETCURSEL, 0, 0);
    Press(dialog, IDOK);
    return true;
  });
  EXPECT_EQ(1, second->ScriptUi().RunScriptForm());
  ASSERT_TRUE(step.done && !step.timedOut);
  // Two channels are open but the list has one line: the form's own channel is left out. That also
  // explains why the list is disabled when no second channel exists.
  ASSERT_EQ(1u, lines.size());
  // Three characters cover a number sign, a one-digit channel number and a blank, such as "#1 ".
  // The comparison relies on the first channel's number being below 10.
  EXPECT_EQ("#" + std::to_string(first->Number()) + " ", lines[0].substr(0, 3));
  // The variable gets the channel's number, not its index in the list, which would be 0 here.
  EXPECT_EQ(first->Number(), channel);
}

TEST_F(TrsmDlgsTest, ElementsPastTheLimitsAreRefused) {
  ASSERT_EQ(1, win->ScriptUi().CreateScriptForm("Form"));
  // Each box has a target of its own, including the 51st, so that its refusal can be put down to
  // the count and not to a missing pointer.
  int checks[51] = {};
  for (int i = 0; i < 50; ++i) {
    TFormElement box = Element(1, i, 10, 0, &checks[i], 0, 0, 0, "x");
    ASSERT_EQ(1, win->ScriptUi().AddFormCheckBox(&box)) << "element " << i + 1;
  }
  TFormElement last = Element(1, 50, 10, 0, &checks[50], 0, 0, 0, "x");
  EXPECT_EQ(0, win->ScriptUi().AddFormCheckBox(&last)) << "the 51st transferred element";
  char buffer[8];
  long value = 0;
  TFormElement edit = Element(1, 1, 10, 0, buffer, 0, 0, sizeof buffer - 1);
  TFormElement spin = Element(1, 1, 10, 0, &value, 0, 9, 1);
  // The limit of 50 is shared by the kinds of element that transfer a value: a text field and a
  // number are refused too, although the form holds none of either.
  EXPECT_EQ(0, win->ScriptUi().AddFormEdit(&edit));
  EXPECT_EQ(0, win->ScriptUi().AddFormSpin(&spin));
  // Refused elements leave the count alone; otherwise it would stand at 53 after the three
  // attempts.
  EXPECT_EQ(50, win->ScriptUi().ScriptForm()->TransferCount());

  // A new form starts counting at zero. The 17th list is then far below the 50 transferred
  // elements, so its refusal comes from a separate limit of 16 channel lists.
  ASSERT_EQ(1, win->ScriptUi().CreateScriptForm("Form"));
  long channels[17] = {};
  for (int i = 0; i < 16; ++i) {
    TFormElement list = Element(1, i, 10, 0, &channels[i]);
    ASSERT_EQ(1, win->ScriptUi().AddFormChannelList(&list)) << "list " << i + 1;
  }
  TFormElement list = Element(1, 16, 10, 0, &channels[16]);
  EXPECT_EQ(0, win->ScriptUi().AddFormChannelList(&list)) << "the 17th channel list";
  // An element without data, like no element at all, is turned down with 0 before anything is
  // added to the form.
  TFormElement missing = Element(1, 1, 10, 0, nullptr);
  EXPECT_EQ(0, win->ScriptUi().AddFormText(&missing));
  EXPECT_EQ(0, win->ScriptUi().AddFormText(nullptr));
}

TEST_F(TrsmDlgsTest, AnElementThatWouldRunPastTheTemplateIsRefused) {
  ASSERT_EQ(1, win->ScriptUi().CreateScriptForm("Form"));
  // Alone larger than the whole template.
  std::string huge(6000, 'h');
  // Dialog template strings take two bytes a character, so 6000 characters need 12000 bytes, more
  // than the 8999-byte bound by themselves.
  TFormElement hugeText = Element(1, 1, 20, 2, (void*)huge.c_str());
  EXPECT_EQ(0, win->ScriptUi().AddFormText(&hugeText));
  // Under the 8999-byte bound before it is added, past the buffer after.
  std::string big(4000, 'b'), more(900, 'm');
  // The 4000 characters take about 8000 bytes, which fits. The next 900 need about 1800 more and
  // would bring the total to some 9800, past the end.
  TFormElement bigText = Element(1, 1, 20, 2, (void*)big.c_str());
  TFormElement moreText = Element(1, 4, 20, 2, (void*)more.c_str());
  ASSERT_EQ(1, win->ScriptUi().AddFormText(&bigText));
  // Shows that the bound has not been reached yet, so the refusal that follows has to come from
  // measuring the new element before it is written, not from the form already being full.
  ASSERT_LT(win->ScriptUi().ScriptForm()->BytesUsed(), TScriptForm::TemplateLimit);
  EXPECT_EQ(0, win->ScriptUi().AddFormText(&moreText));
  EXPECT_LE(win->ScriptUi().ScriptForm()->BytesUsed(), (int)TScriptForm::TemplateSize);
  // The form stays usable with what it took.
  TFormElement small = Element(1, 8, 20, 2, (void*)"small");
  // Added after two refusals: a refused element must leave no half-written bytes behind, or this
  // one would land in the wrong place and the template would not open as a dialog below.
  EXPECT_EQ(1, win->ScriptUi().AddFormText(&small));
  std::string shown;
  TDialogStep step(FormCaption(), [&](HWND dialog) {
    shown = WindowText(GetDlgItem(dialog, IDCANCEL));
    Press(dialog, IDCANCEL);
    return true;
  });
  EXPECT_EQ(1, win->ScriptUi().RunScriptForm());
  ASSERT_TRUE(step.done && !step.timedOut);
  EXPECT_EQ("Cancel", shown);
}

// ------------------------------------------------------------ queue dialog

TEST_F(TrsmDlgsTest, DeletingTwoOfFiveQueuedCommandsKeepsThreeInOrder) {
  // Both rows do the same two deletions. With OK the queue loses commands 2 and 4; with Cancel it
  // still has all five, so the deletions take effect on the queue only when the dialog is left
  // with OK.
  struct Case {
    const char* name;
    int finish;  // the button that ends the dialog
    std::vector<std::string> left;
    std::vector<unsigned> flags;
  } cases[] = {
      {"OK", IDOK, {"EXA:N=1;", "EXA:N=3;", "EXA:N=5;"}, {1, 3, 5}},
      {"Cancel", IDCANCEL, {"EXA:N=1;", "EXA:N=2;", "EXA:N=3;", "EXA:N=4;", "EXA:N=5;"}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The OK row leaves three commands behind; the Cancel row needs to start from exactly five
    // again.
    win->Engine().send.ClearQueue(0);
    for (unsigned i = 1; i <= 5; ++i)
      ASSERT_EQ(1, win->Engine().send.QueueCommand(("EXA:N=" + std::to_string(i) + ";").c_str(), i));
    std::vector<std::string> counts;
    unsigned held = 0;
    int stage = 0;
    TDialogStep step("Tellarc - Queue #" + std::to_string(win->Number()), [&](HWND dialog) {
      HWND list = GetDlgItem(dialog, IDC_QUEUE_LIST);
      // One step a tick: each delete is handled before the next looks.
      switch (stage++) {
        // Reads the state before any change: the count shows "5" and the hold flag is set. Index 1
        // is the second line, "EXA:N=2;".
        case 0:
          held = win->fTrm & TrmHoldQueue;
          counts.push_back(WindowText(GetDlgItem(dialog, IDC_QUEUE_COUNT)));
          SendMessageA(list, LB_SETCURSEL, 1, 0);
          Press(dialog, IDC_QUEUE_DELETE);
          return false;
        case 1:
          // After the deletion no line is selected, so the Delete button is expected to be
          // disabled; it is recorded as "0" among the counts.
          counts.push_back(std::to_string(IsWindowEnabled(GetDlgItem(dialog, IDC_QUEUE_DELETE))));
          // The list now holds 1, 3, 4 and 5, so index 2 is "EXA:N=4;". The index is the current
          // position, not the command's original number.
          SendMessageA(list, LB_SETCURSEL, 2, 0);
          // LB_SETCURSEL does not send the selection notification that a click would, so the test
          // sends LBN_SELCHANGE itself. The dialog thereby learns of the selection and can enable
          // Delete again.
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_QUEUE_LIST, LBN_SELCHANGE), (LPARAM)list);
          Press(dialog, IDC_QUEUE_DELETE);
          return false;
        default:
          counts.push_back(WindowText(GetDlgItem(dialog, IDC_QUEUE_COUNT)));
          Press(dialog, c.finish);
          return true;
      }
    });
    // The dialog returns 1 for OK and something else for Cancel, unlike the script form, which
    // returns 1 for both.
    EXPECT_EQ(c.finish == IDOK, win->ScriptUi().RunQueueDlg() == 1);
    ASSERT_TRUE(step.done && !step.timedOut);
    EXPECT_TRUE(held) << "the queue is held while the dialog is open";
    EXPECT_FALSE(win->fTrm & TrmHoldQueue);
    EXPECT_EQ(std::vector<std::string>({"5", "0", "3"}), counts);
    // An ASSERT, because the loop below indexes left and flags by the queue's count and would run
    // past their ends if the queue were longer.
    ASSERT_EQ((int)c.left.size(), win->Engine().send.QueuedCount());
    for (int i = 0; i < win->Engine().send.QueuedCount(); ++i) {
      EXPECT_EQ(c.left[i], win->Engine().send.Queue().Text(i)) << "entry " << i;
      // Each command was queued with its own number as flags, so a deletion that moved the texts
      // but not the flags would show up here.
      EXPECT_EQ(c.flags[i], win->Engine().send.Queue().Flags(i)) << "entry " << i;
    }
  }
}

TEST_F(TrsmDlgsTest, DeleteAllEmptiesTheQueue) {
  for (int i = 1; i <= 3; ++i) win->Engine().send.QueueCommand(("EXA:N=" + std::to_string(i) + ";").c_str(), 0);
  TDialogStep step("Tellarc - Queue", [&](HWND dialog) {
    // The single press both empties the queue and ends the dialog with result 1; no OK follows it.
    Press(dialog, IDC_QUEUE_DELETEALL);
    return true;
  });
  EXPECT_EQ(1, win->ScriptUi().RunQueueDlg());
  ASSERT_TRUE(step.done && !step.timedOut);
  EXPECT_EQ(0, win->Engine().send.QueuedCount());
}

// ------------------------------------------------------------ transmit

TEST(TransmitLog, TheNameTakesOnlyTheFileNamesExtension) {
  // The extension is looked for after the last backslash and starts at the last dot there:
  // "a.b.txt" becomes "a.b.log", while "C:\my.dir\name" gets ".log" appended. A search over the
  // whole path would cut the latter down to "C:\my.log".
  struct Row {
    const char* file;
    const char* log;
  } rows[] = {
      {"C:\\work\\name", "C:\\work\\name.log"},
      {"C:\\work\\name.cmd", "C:\\work\\name.log"},
      {"C:\\work\\a.b.txt", "C:\\work\\a.b.log"},
      {"C:\\my.dir\\name", "C:\\my.dir\\name.log"},
      {"C:\\my.dir\\name.txt", "C:\\my.dir\\name.log"},
      {"name", "name.log"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.log, TransmitLogName(r.file)) << r.file;
}

TEST_F(TrsmDlgsTest, TransmitWithLogWritesBesideTheFile) {
  TEmulatorChannelTest::Connect(link);
  // Has to come before the rows, whose initialisers already write a file into this folder.
  CreateDirectoryA((folder + "\\my.dir").c_str(), nullptr);
  struct Row {
    std::string file, log;
  } rows[] = {
      {Write("plain", "EXA:N=1;\r\n"), folder + "\\plain.log"},
      {Write("my.dir\\cmds", "EXA:N=2;\r\n"), folder + "\\my.dir\\cmds.log"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    ASSERT_EQ(1, win->ScriptUi().TransmitFileWithLog(r.file.c_str(), 1, 1));
    // Checked directly after the call, with no waiting: the log is open as soon as the
    // transmission has been started.
    EXPECT_TRUE(win->Logs().IsOutput(r.log.c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(r.log.c_str()));
    // Waits for the transmission to end and the prompt state to return to 2 before the next row,
    // so that the second file is not started while the first is still being sent on the same
    // channel.
    ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));
  }
}

TEST_F(TrsmDlgsTest, TheTransmitDialogStartsTheFileOnTheChannel) {
  TEmulatorChannelTest::Connect(link);
  // Remembers which emulator connection belongs to this channel, so that the commands read at the
  // end are those of this connection.
  int client = LastClient();
  std::string path = Write("three.txt", "EXA:N=1;\r\nEXA:N=2;\r\nEXA:N=3;\r\n");
  std::string okText;
  bool greyedWhenScheduled = false;
  TDialogStep step("Tellarc - Transmit file #" + std::to_string(win->Number()), [&](HWND dialog) {
    HWND start = FindDescendant(dialog, IDC_TRSM_START), schedule = FindDescendant(dialog, IDC_TRSM_SCHEDULE);
    // The caption can be up before the inner controls exist. Returning false simply tries again on
    // the next tick. FindDescendant is used because GetDlgItem looks at direct children only.
    if (!start || !schedule) return false;
    okText = WindowText(GetDlgItem(dialog, IDOK));
    // Scheduling greys the start line; the test goes back to transmitting.
    SendMessageA(schedule, BM_CLICK, 0, 0);
    greyedWhenScheduled = !IsWindowEnabled(start) && !IsWindowEnabled(FindDescendant(dialog, IDC_TRSM_AUTOLOG));
    // The second click undoes the first, which enables the start line again. Both are sent, not
    // posted, so the grey state can be read between them without waiting for a tick.
    SendMessageA(schedule, BM_CLICK, 0, 0);
    SetWindowTextA(start, "2");
    SetWindowTextA(NameBox(dialog), path.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  // A null path makes the frame ask with the dialog; the next test passes a path and gets no
  // dialog.
  EXPECT_EQ(1, frame->CmdTransmitFile(nullptr));
  ASSERT_TRUE(step.done && !step.timedOut);
  EXPECT_EQ("OK", okText);
  EXPECT_TRUE(greyedWhenScheduled);
  // The count alone could be met while the file is still being sent. Waiting for the idle state as
  // well means a surplus third command would be caught by the comparison below.
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() >= 2 && win->TransmissionState() == 0; }));
  EXPECT_EQ(std::vector<std::string>({"EXA:N=2;", "EXA:N=3;"}), Commands(client));
}

TEST_F(TrsmDlgsTest, AFileInUseOrMissingIsNotTransmitted) {
  TIOWin* first = win;
  std::string path = Write("logged.txt", "EXA:N=1;\r\n");
  // The first channel now has this file open as its output log, which is what puts it in use.
  ASSERT_EQ(1, first->Logs().OpenOutput(path.c_str()));
  TIOWin* second = OpenSecond();
  ASSERT_TRUE(second);
  // The command works on the current channel, so this precondition has to hold for the refusals
  // below to concern the second channel.
  ASSERT_EQ(second, frame->GetChannel(0));
  EXPECT_EQ(1, frame->RefuseActiveLogFile(path.c_str(), second->Number()));
  // The channel number passed in is exempt: the same file is refused for the second channel but
  // not for the first, which holds the log itself.
  EXPECT_EQ(0, frame->RefuseActiveLogFile(path.c_str(), first->Number()));
  EXPECT_EQ(0, frame->CmdTransmitFile(path.c_str()));
  EXPECT_EQ(nullptr, second->Engine().transmit.Transmission());
  EXPECT_EQ(0, frame->CmdTransmitFile((folder + "\\missing.txt").c_str()));
  EXPECT_EQ(nullptr, second->Engine().transmit.Transmission());
}

// ------------------------------------------------------------ window list

TEST_F(TrsmDlgsTest, TheWindowListClosesAndActivatesCommandFileWindows) {
  // Two unnamed command-file windows. Their captions contain "noname", which tells them apart from
  // the channel window in the same MDI client.
  ASSERT_TRUE(frame->NewWindow(nullptr, nullptr, 0));
  ASSERT_TRUE(frame->NewWindow(nullptr, nullptr, 0));
  std::vector<std::string> before, after;
  HWND closed = nullptr, kept = nullptr;
  int stage = 0;
  TDialogStep step("Tellarc - Windows", [&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_MORE_LIST);
    // The first tick fills before with the lines as opened; the tick after the Close press fills
    // after. Both come from the same list control, so the difference is what Close did.
    std::vector<std::string>& lines = stage == 0 ? before : after;
    int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      char line[MAX_PATH + 32] = "";
      SendMessageA(list, LB_GETTEXT, i, (LPARAM)line);
      lines.push_back(line);
    }
    if (stage++ == 0) {
      // The first line is the top window of the MDI client.
      closed = GetWindow(frame->ClientHandle(), GW_CHILD);
      while (closed && !strstr(WindowText(closed).c_str(), "noname")) closed = GetWindow(closed, GW_HWNDNEXT);
      // Nothing is selected by the test, so the press works on the line the dialog has selected
      // itself, the first. Returning false leaves the dialog time to close the window and fill its
      // list again.
      Press(dialog, IDC_MORE_CLOSE);
      return false;
    }
    // Looked up anew, since the window found on the first tick has been destroyed by now.
    kept = GetWindow(frame->ClientHandle(), GW_CHILD);
    while (kept && !strstr(WindowText(kept).c_str(), "noname")) kept = GetWindow(kept, GW_HWNDNEXT);
    Press(dialog, IDC_MORE_ACTIVATE);
    return true;
  });
  EXPECT_EQ(1, frame->RunMoreWindowsDlg());
  ASSERT_TRUE(step.done && !step.timedOut);
  // The channel window is open too but is not listed: just the two command-file windows make up
  // the lines.
  ASSERT_EQ(2u, before.size());
  for (const std::string& line : before) EXPECT_NE(std::string::npos, line.find("noname")) << line;
  ASSERT_EQ(1u, after.size());
  EXPECT_FALSE(IsWindow(closed));
  ASSERT_TRUE(kept);
  // The MDI client itself is asked for its active child, so this checks the real activation and
  // not the order of the list.
  EXPECT_EQ(kept, (HWND)SendMessageA(frame->ClientHandle(), WM_MDIGETACTIVE, 0, 0));
}

// ------------------------------------------- transmission control dialog

class TransmitControlDlg : public ::testing::Test {
 protected:
  // A result for StateNow that stands for a dialog no longer there; its State cannot be asked once
  // the object has been freed.
  enum { Closed = -1 };

  void SetUp() override {
    // The option commands write to this global, so it is saved here and restored in TearDown.
    // Otherwise one test's choice would become the next one's starting point.
    defaults = TransmitDefaults;
    dlg = new TSABDlg(nullptr, &owner, 3, 0, 0, 0);
  }
  void TearDown() override {
    // A test may have closed the dialog with its own buttons, which frees it. Closing is therefore
    // conditional, and must come before owner is destroyed, since the dialog reports its closing
    // to it.
    if (IsOpen()) dlg->CloseDlg(1);
    TransmitDefaults = defaults;
  }

  // The newest dialog heads the program's list; a closed one has left it
  // (and is freed).
  bool IsOpen() const { return dlg && TSABDlg::First() == dlg; }
  // Safe to call after a button press that may have closed the dialog: IsOpen compares pointers
  // only and does not look into the object.
  int StateNow() const { return IsOpen() ? dlg->State() : (int)Closed; }

  // Drives the dialog to the state as the transmission does, then forgets
  // what that reported.
  void Reach(int state) {
    // Event 1 starts the transmission, from which the other states are reached: 7 pauses, 9
    // finishes, and 22 hands over to the channel in its value, here 4.
    dlg->Notify(1, 0, nullptr);
    if (state == TSABDlg::Paused) dlg->Notify(7, 0, nullptr);
    if (state == TSABDlg::Ready) dlg->Notify(9, 0, nullptr);
    if (state == TSABDlg::TakenOver) dlg->Notify(22, 4, nullptr);
    ASSERT_EQ(state, dlg->State());
    // Drops the codes recorded on the way, such as those of the pause, so that a test sees only
    // what its own step caused.
    owner.Forget();
  }

  // Takes the channel's place: it records the codes, passed commands, posted commands and prompts,
  // and supplies the replies to the resume question from answers. A used reply leaves that list,
  // so a list that is empty at the end proves the question was asked.
  TRecordingDlgOwner owner;
  TSABDlg* dlg = nullptr;
  TTransmitDefaults defaults;
};

// What each button, Esc and menu item does to the transmission, by state.
TEST_F(TransmitControlDlg, ButtonsTellTheTransmission) {
  // A row reads as: starting in from, the command id with its notification and the given replies
  // should produce these codes, this state and these passed-on commands. For example, a resume
  // from Paused with reply 7 reports 3 and continues, reply 6 reports 4 and sends the previous
  // line again, and reply 2 reports nothing and stays paused.
  struct Case {
    const char* name;
    int from;
    int id;
    unsigned notify;
    std::vector<int> answers;
    std::vector<int> codes;
    int state;
    std::vector<int> passed;
    int linesShown;
  };
  const int T = TSABDlg::Transmitting, P = TSABDlg::Paused, R = TSABDlg::Ready, X = TSABDlg::TakenOver;
  const Case cases[] = {
      {"pause button while transmitting", T, IDC_SAB_PAUSE, BN_CLICKED, {}, {5}, P, {}, 1},
      {"Esc while transmitting pauses", T, IDCANCEL, 0, {}, {5}, P, {}, 1},
      {"menu pause", T, CM_SAB_MENU_PAUSE, 0, {}, {5}, P, {}, 1},
      {"menu pause while paused", P, CM_SAB_MENU_PAUSE, 0, {}, {}, P, {}, 0},
      {"Esc while paused releases the channel", P, IDCANCEL, 0, {}, {}, P, {CM_SAB_RELEASE}, 0},
      {"Esc when ready releases the channel", R, IDCANCEL, 0, {}, {}, R, {CM_SAB_RELEASE}, 0},
      {"Esc when taken over releases the channel", X, IDCANCEL, 0, {}, {}, X, {CM_SAB_RELEASE}, 0},
      {"resume with the next line", P, IDC_SAB_PAUSE, BN_CLICKED, {7}, {3}, T, {}, 0},
      {"resume re-sending the previous line", P, CM_SAB_MENU_RESUME, 0, {6}, {4}, T, {}, 0},
      {"resume question cancelled", P, IDC_SAB_PAUSE, BN_CLICKED, {2}, {}, P, {}, 0},
      {"menu resume while transmitting asks nothing", T, CM_SAB_MENU_RESUME, 0, {}, {}, T, {}, 0},
      {"resume when ready asks nothing", R, CM_SAB_MENU_RESUME, 0, {}, {}, R, {}, 0},
      {"stop while transmitting shows the line", T, IDC_SAB_STOP, BN_CLICKED, {}, {10, 0}, Closed, {}, 1},
      {"menu stop while paused", P, CM_SAB_MENU_STOP, 0, {}, {10, 0}, Closed, {}, 0},
      {"OK when ready", R, IDC_SAB_STOP, BN_CLICKED, {}, {10, 0}, Closed, {}, 0},
      {"a button's focus is no press", T, IDC_SAB_PAUSE, BN_SETFOCUS, {}, {}, T, {}, 0},
      {"a button's lost focus is no press", T, IDC_SAB_STOP, BN_KILLFOCUS, {}, {}, T, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before has closed its dialog, so a fresh one is needed; the first row uses the one
    // from SetUp.
    if (!IsOpen()) dlg = new TSABDlg(nullptr, &owner, 3, 0, 0, 0);
    Reach(c.from);
    owner.answers = c.answers;
    // The result is 1 even where the command has no effect, as for a resume while transmitting.
    // Whether it did something has to be read from the owner's records.
    EXPECT_EQ(1, dlg->Command(c.id, c.notify));
    EXPECT_EQ(c.codes, owner.codes);
    // StateNow, not State, because the stop rows have freed the dialog at this point.
    EXPECT_EQ(c.state, StateNow());
    EXPECT_EQ(c.passed, owner.passed);
    EXPECT_EQ(c.linesShown, owner.linesShown);
    EXPECT_TRUE(owner.answers.empty()) << "the resume question was not asked";
    // Closing clears the status prompt; a pause or resume leaves it.
    EXPECT_EQ(c.state == Closed ? std::vector<std::string>{""} : std::vector<std::string>{}, owner.prompts);
    if (IsOpen()) dlg->CloseDlg(1);
  }
}

// The transmission's events and what they report back.
TEST_F(TransmitControlDlg, EventsReportOnceAndOnlyFromTheirState) {
  // A null text leaves the wording to the dialog, such as "Paused" for a pause; a given text
  // replaces it, as "Paused (error detected)" does.
  struct Event {
    int event, value;
    const char* text;
  };
  // The codes are what the dialog reports back, which need not equal the events it was given: 8
  // comes back as the pause code 6, and 18 as the resume code 3. A second 9 adds no code and its
  // text "Once more" is ignored.
  struct Case {
    const char* name;
    int from;
    std::vector<Event> events;
    std::vector<int> answers;
    std::vector<int> codes;
    int state;
    const char* status;
    int linesShown;
  };
  const int T = TSABDlg::Transmitting, P = TSABDlg::Paused, R = TSABDlg::Ready, X = TSABDlg::TakenOver;
  const Case cases[] = {
      {"finished twice reports once", T, {{9, 0, nullptr}, {9, 0, "Once more"}}, {}, {9}, R, "Ready", 0},
      {"a pause while paused keeps its text", P, {{7, 0, "Another reason"}}, {}, {}, P, "Paused", 0},
      {"an error pause shows the line", T, {{6, 0, "Paused (error detected)"}}, {}, {6}, P,
       "Paused (error detected)", 1},
      {"a pause for a question does not", T, {{8, 0, nullptr}}, {}, {6}, P, "Paused", 0},
      {"taken over", T, {{22, 4, nullptr}}, {}, {22}, X, "Taken over by channel 4", 0},
      {"a finished dialog is not taken over", R, {{22, 4, nullptr}}, {}, {}, R, "Ready", 0},
      {"the last line shown, then finished", T, {{11, 0, nullptr}}, {}, {9}, R, "Transmitting", 1},
      {"resumed by the transmission", P, {{18, 0, nullptr}}, {}, {3}, T, "Transmitting", 0},
      {"resume question with a text", P, {{3, 0, "Resumed at line 4"}}, {7}, {3}, T, "Resumed at line 4", 0},
      {"resume question while transmitting", T, {{3, 0, nullptr}}, {}, {}, T, "Transmitting", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reach(c.from);
    owner.answers = c.answers;
    for (const Event& e : c.events) dlg->Notify(e.event, e.value, e.text);
    EXPECT_EQ(c.codes, owner.codes);
    EXPECT_EQ(c.state, dlg->State());
    EXPECT_STREQ(c.status, dlg->StatusText());
    EXPECT_EQ(c.linesShown, owner.linesShown);
    EXPECT_TRUE(owner.answers.empty()) << "the resume question was not asked";
    dlg->CloseDlg(1);
    // Each row gets a new dialog, so no status text or state is carried over. The one made after
    // the last row is closed by TearDown.
    dlg = new TSABDlg(nullptr, &owner, 3, 0, 0, 0);
  }
}

// Connect, Release and Break reach a locked channel from nowhere; the panes
// always.
TEST_F(TransmitControlDlg, ALockedChannelGetsNoConnectReleaseOrBreak) {
  const int ids[] = {CM_SAB_CONNECT, CM_SAB_RELEASE, CM_SAB_BREAK, CM_SAB_INPUT, CM_SAB_OUTPUT};
  // Reached once for all combinations, as the commands tried here do not change the state; the
  // last check in the loop confirms that each time.
  Reach(TSABDlg::Transmitting);
  for (int locked = 0; locked <= 1; ++locked) {
    for (int id : ids) {
      SCOPED_TRACE("command " + std::to_string(id) + (locked ? " locked" : " free"));
      owner.Forget();
      owner.locked = locked;
      EXPECT_EQ(1, dlg->Command(id, 0));
      // Of the ten combinations seven are passed on: all five commands on a free channel, and the
      // input and output panes on a locked one.
      const bool reaches = !locked || id == CM_SAB_INPUT || id == CM_SAB_OUTPUT;
      EXPECT_EQ(reaches ? std::vector<int>{id} : std::vector<int>{}, owner.passed);
      EXPECT_TRUE(owner.codes.empty());
      EXPECT_EQ(TSABDlg::Transmitting, dlg->State());
    }
  }
}

// The options are the channel's; the other size replaces the dialog only
// after its own command, so it is posted, not sent.
TEST_F(TransmitControlDlg, OptionsAreTheChannelsAndBecomeDefaults) {
  // Starts from fresh defaults instead of what an earlier test or the program left, so the mask
  // and values below come from these commands alone.
  TransmitDefaults = TTransmitDefaults();
  dlg->Command(CM_SAB_ONTOP, 0);
  EXPECT_EQ(1, owner.options.onTop);
  // The mask tells which options have been chosen and values what they were set to. Switching the
  // option on gives 1 and 1; switching it off again gives 1 and 0, so "chosen as off" differs from
  // "never chosen".
  EXPECT_EQ(1u, TransmitDefaults.mask);
  EXPECT_EQ(1u, TransmitDefaults.values);
  dlg->Command(CM_SAB_ONTOP, 0);
  EXPECT_EQ(0, owner.options.onTop);
  EXPECT_EQ(1u, TransmitDefaults.mask);
  EXPECT_EQ(0u, TransmitDefaults.values);

  dlg->Command(CM_SAB_SMALL, 0);
  EXPECT_EQ(1, owner.options.smallDlg);
  // The command goes through posted and not through passed, and the dialog is still open
  // afterwards: it must survive until this call has returned.
  EXPECT_EQ(std::vector<int>{CM_SAB_SMALL}, owner.posted);
  EXPECT_TRUE(owner.passed.empty());
  EXPECT_TRUE(owner.codes.empty());
  EXPECT_TRUE(IsOpen());
  // The channel records the small dialog's default when it replaces it.
  EXPECT_EQ(1u, TransmitDefaults.mask);
}

// The focus of a button tells the frame, once per focus.
TEST_F(TransmitControlDlg, AButtonsFocusMakesTheDialogActive) {
  dlg->Command(IDC_SAB_PAUSE, BN_SETFOCUS);
  dlg->Command(IDC_SAB_PAUSE, BN_KILLFOCUS);
  dlg->Command(IDC_SAB_STOP, BN_SETFOCUS);
  // Two focus gains, one for each button; the lost focus between them is not counted.
  EXPECT_EQ(2, owner.activated);
  EXPECT_TRUE(owner.codes.empty());
}

// Once its channel window has gone, the dialog reports to it no more,
// not even its own closing.
TEST_F(TransmitControlDlg, ADetachedDialogReportsNothing) {
  // Paused is the state in which Esc would pass on a release and a resume would ask its question,
  // so silence after Detach is a real difference here.
  Reach(TSABDlg::Paused);
  dlg->Detach();
  dlg->Command(IDCANCEL, 0);
  dlg->Notify(3, 0, nullptr);
  dlg->Command(CM_SAB_CONNECT, 0);
  // Stop still closes the detached dialog. From here on the object is freed, and IsOpen is the
  // only thing that may be asked about it.
  dlg->Command(IDC_SAB_STOP, BN_CLICKED);
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(owner.codes.empty());
  EXPECT_TRUE(owner.passed.empty());
  EXPECT_TRUE(owner.prompts.empty());
}

// ------------------------------------------------------------ pictures

// The pictures' dialogs are shown on a real display, as the program's are.
class DialogPictures : public TShotCase, public TrsmDlgsTest {
 protected:
  // Runs the dialog; once it is up, brings it into view and fills it, and
  // on later ticks (the display has the painted dialog by then) saves it as
  // QV_SHOT_FOLDER\dialogs-<name>.bmp and closes it with the button.
  void Take(const std::string& caption, const char* name, std::function<void(HWND)> fill, int close,
            std::function<int()> run) {
    int stage = 0;
    TDialogStep step(caption, [&](HWND dialog) {
      switch (stage++) {
        case 0:
          // The script form passes no fill function, as its contents come from the elements added
          // beforehand.
          if (fill) fill(dialog);
          Paint(dialog);
          return false;
        case 1:
          Paint(dialog);
          return false;
        default:
          Shot(dialog, std::string("dialogs-") + name);
          Press(dialog, close);
          return true;
      }
    });
    // Blocks until the last stage has closed the dialog. The result is dropped because the
    // pictures are mostly left by a cancelling button.
    run();
    // An EXPECT, so one dialog that did not appear does not keep the remaining pictures from being
    // taken.
    EXPECT_TRUE(step.done && !step.timedOut) << name;
  }
};

// Not a test: the pictures that scripts/dialog-shots.sh takes under Xvfb of
// the run-time script form, the transmit dialog, the queue dialog and the
// window list, as QV_SHOT_FOLDER\dialogs-<name>.bmp.
TEST_F(DialogPictures, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  TIOWin* first = win;
  TIOWin* second = OpenSecond();
  ASSERT_TRUE(second);

  // A form of each kind of element; the list names the first channel.
  char operatorName[16] = "OPER1";
  // Preset to the first channel's number, the entry that the second channel's list can offer.
  long repeat = 3, channel = first->Number();
  int stop = 1;
  ASSERT_EQ(1, second->ScriptUi().CreateScriptForm("Daily commands"));
  // The labels stand in column 2 and share rows 1, 5 and 9 with the fields in column 13, so each
  // label lines up with its field.
  TFormElement texts[] = {Element(2, 1, 10, 2, (void*)"Channel:"), Element(2, 5, 10, 2, (void*)"Operator:"),
                          Element(2, 9, 10, 2, (void*)"Repeat:")};
  for (TFormElement& text : texts) ASSERT_EQ(1, second->ScriptUi().AddFormText(&text));
  TFormElement list = Element(13, 1, 26, 0, &channel);
  TFormElement edit = Element(13, 5, 26, 0, operatorName, 0, 0, sizeof operatorName - 1);
  TFormElement spin = Element(13, 9, 12, 0, &repeat, 1, 9, 1);
  TFormElement box = Element(2, 13, 37, 0, &stop, 0, 0, 0, "Stop at the first fault");
  ASSERT_EQ(1, second->ScriptUi().AddFormChannelList(&list));
  ASSERT_EQ(1, second->ScriptUi().AddFormEdit(&edit));
  ASSERT_EQ(1, second->ScriptUi().AddFormSpin(&spin));
  ASSERT_EQ(1, second->ScriptUi().AddFormCheckBox(&box));
  Take("Daily commands #" + std::to_string(second->Number()), "form", nullptr, IDCANCEL,
        [&] { return second->ScriptUi().RunScriptForm(); });

  // The transmit dialog over the bench's folder with a command file chosen.
  std::string path = Write("daily.txt", "EXA:N=1;\r\nEXA:N=2;\r\nEXA:N=3;\r\n");
  Write("weekly.txt", "EXA:N=4;\r\n");
  // Points the transmit dialog at the bench's folder, so the bare name "daily.txt" put in the name
  // box below belongs to a file that is there.
  frame->SetDirectoryFromPath(QV_FT_TRANSMIT, path.c_str());
  Take("Tellarc - Transmit file #" + std::to_string(second->Number()), "transmit",
        [&](HWND dialog) { SetWindowTextA(NameBox(dialog), "daily.txt"); }, IDCANCEL,
        [&] { return frame->CmdTransmitFile(nullptr); });

  // Five queued commands, the second selected.
  for (unsigned i = 1; i <= 5; ++i)
    ASSERT_EQ(1, second->Engine().send.QueueCommand(("EXA:N=" + std::to_string(i) + ",TYPE=DAILY;").c_str(), i));
  Take("Tellarc - Queue #" + std::to_string(second->Number()), "queue",
        [&](HWND dialog) {
          HWND lines = GetDlgItem(dialog, IDC_QUEUE_LIST);
          SendMessageA(lines, LB_SETCURSEL, 1, 0);
          // Sent by hand for the same reason as in the queue test: selecting by message notifies
          // nobody, and the picture should show the buttons as they are after a click.
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_QUEUE_LIST, LBN_SELCHANGE), (LPARAM)lines);
        },
        IDCANCEL, [&] { return second->ScriptUi().RunQueueDlg(); });
  // The dialog was cancelled and the five commands are still queued; they are removed before the
  // last picture.
  second->Engine().send.ClearQueue(0);

  // Three command-file windows, the first selected.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame->NewWindow(nullptr, nullptr, 0));
  Take("Tellarc - Windows", "more",
        [&](HWND dialog) {
          HWND lines = GetDlgItem(dialog, IDC_MORE_LIST);
          SendMessageA(lines, LB_SETCURSEL, 0, 0);
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_MORE_LIST, LBN_SELCHANGE), (LPARAM)lines);
        },
        IDC_MORE_CANCEL, [&] { return frame->RunMoreWindowsDlg(); });

  // One picture each for the form, the transmit dialog, the queue and the window list.
  EXPECT_EQ(4u, taken.size());
}

}  // namespace
