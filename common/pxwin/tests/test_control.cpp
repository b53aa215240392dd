// Control objects and buttons: binding to dialog items, the data link of
// buttons and button groups through a dialog's control map, self-checking
// radio buttons, and the group box frame.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_hook.h"
#include "test_control_res.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pxctrl.h"
#include "pxdc.h"
#include "pxdlg.h"
#include "pxgdi.h"

namespace {

// Wraps a hidden dialog made from IDD_BUTTONS and reaches its buttons by id. Checked and Check go
// to the item's window handle, not through GetCheck or SetData of the control object, so a test
// can compare what an object claims with what the dialog shows. With a null map the tests build
// the control objects themselves; with a map the dialog makes them.
struct Dlg : HiddenDlg {
  explicit Dlg(TControlMap* map = nullptr) : HiddenDlg(IDD_BUTTONS, map) {}
  int Checked(int id) const { return ButtonState(Item(id)); }
  // BM_SETCHECK changes the state without telling the parent about a click, so this sets the scene
  // without starting any click handling. Click does the reverse: it reports a click and leaves the
  // button's state to whoever handles it.
  void Check(int id, int state) { SendMessageA(Item(id), BM_SETCHECK, state, 0); }
  // What a click on the button tells the dialog.
  void Click(int id) {
    // The id goes in the low word, the notification code in the high word and the button's window
    // in lParam, as a real button reports it. Sent, not posted, so the effect is there when Click
    // returns. The button itself gets no mouse input, so any change of its state comes from the
    // handling of the command.
    SendMessageA(H(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(id));
  }
  // Reads count buttons with consecutive ids, so it depends on the numbering in
  // test_control_res.h: States(IDC_WIDTH_S, 3) gives the states of 201, 202 and 203 in that order.
  std::vector<int> States(int first, int count) const {
    std::vector<int> s;
    for (int i = 0; i < count; i++)
      s.push_back(Checked(first + i));
    return s;
  }
};

// Records the commands that reach the button's object.
class TRecButton : public TButton {
public:
  // The tests bind this class to items that are already in the dialog, so no button style has to
  // be passed on for a new window.
  TRecButton(TWin* parent, int id) : TButton(parent, id, 0) {}
  // Keeps each command as "id,code". A WM_COMMAND with wParam 7 becomes "7,0": the low word is the
  // id, the high word the code.
  int Command(int id, unsigned code) override {
    commands.push_back(std::to_string(id) + "," + std::to_string(code));
    if (sink)
      sink->push_back(commands.back());
    return 1;
  }
  std::vector<std::string> commands;
  // Not owned, and may be null. When the button is deleted before the test looks, the list it
  // points to has to live longer than the button.
  std::vector<std::string>* sink = nullptr;
};

class ControlTest : public AppTest {};

// --- binding ---

TEST_F(ControlTest, BindsToTheItemWithItsIdAtConstruction) {
  Dlg d;
  ASSERT_TRUE(d.H());
  TButton button(&d.dlg, IDC_CHECK, 0);
  EXPECT_EQ(button.Handle(), d.Item(IDC_CHECK));
  // The binding is checked in both directions: the object knows the window, and looking up the
  // window finds this very object.
  EXPECT_EQ(TWin::GetWin(d.Item(IDC_CHECK)), &button);
  EXPECT_EQ(button.GetID(), IDC_CHECK);
  EXPECT_EQ(button.IsControl(), 1);
  // Bound: Create makes no second window.
  EXPECT_EQ(button.Create(), 1);
  EXPECT_EQ(button.Handle(), d.Item(IDC_CHECK));
}

TEST_F(ControlTest, WithoutItemCreateMakesTheChildWithIdAndStyle) {
  Dlg d;
  // No item has the id 990, so the constructor finds nothing to bind to and the handle stays null
  // until Create.
  TButton button(&d.dlg, 990, BS_AUTOCHECKBOX);
  EXPECT_EQ(button.Handle(), (HWND)0);
  ASSERT_EQ(button.Create(), 1);
  HWND wnd = button.Handle();
  ASSERT_TRUE(wnd);
  EXPECT_EQ(GetParent(wnd), d.H());
  EXPECT_EQ(GetDlgCtrlID(wnd), 990);
  LONG style = GetWindowLongA(wnd, GWL_STYLE);
  // Only BS_AUTOCHECKBOX was passed in, so the child and visible bits must have been added by the
  // library.
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
  // The low four bits of a button's style hold its type; the mask drops the other button and
  // window style bits.
  EXPECT_EQ(style & 15, BS_AUTOCHECKBOX);
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  // Window class names are not case-sensitive, so the comparison ignores case too.
  EXPECT_STRCASEEQ(cls, "Button");
  EXPECT_EQ(TWin::GetWin(wnd), &button);
}

TEST_F(ControlTest, CreateBindsToAnItemThatAppearedAfterConstruction) {
  Dlg d;
  TButton button(&d.dlg, 991, 0);
  ASSERT_EQ(button.Handle(), (HWND)0);
  // Made directly through the system, after the constructor has already looked for id 991 in vain.
  // Create has to look again and take this window instead of making another. For a child window
  // the menu argument is its id.
  HWND late = CreateWindowExA(0, "Button", "late", WS_CHILD | BS_CHECKBOX, 0, 0, 20, 10, d.H(),
                              (HMENU)991, GetModuleHandleA(0), 0);
  ASSERT_TRUE(late);
  EXPECT_EQ(button.Create(), 1);
  EXPECT_EQ(button.Handle(), late);
  // Counts the dialog's direct children with id 991. If Create had made its own window beside the
  // late one, the sum would be 2.
  int children = 0;
  for (HWND c = GetWindow(d.H(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    children += GetDlgCtrlID(c) == 991;
  EXPECT_EQ(children, 1);
}

TEST_F(ControlTest, ParentWithoutWindowLeavesTheControlUnbound) {
  // This parent is never created, so it has no window in which the id could be looked up. The
  // orphan below has no parent at all; both must end up without a handle and without a crash.
  TWin noWindow("PxNoWindow", nullptr, 0);
  TButton button(&noWindow, IDC_CHECK, 0);
  EXPECT_EQ(button.Handle(), (HWND)0);
  TButton orphan(nullptr, IDC_CHECK, 0);
  EXPECT_EQ(orphan.Handle(), (HWND)0);
  // Unbound controls answer nothing.
  EXPECT_EQ(orphan.GetCheck(), 0);
  EXPECT_EQ(orphan.GetState(), 0u);
}

TEST_F(ControlTest, AnItemWithAnObjectIsTakenOverWithoutChainingToItself) {
  Dlg d;
  TButton first(&d.dlg, IDC_CHECK, 0);
  // The item already belongs to first when second binds to it. The binding must move as a whole:
  // first ends with a null handle, the lookup finds second, and the check messages below must
  // still get through to the system's own button procedure.
  TRecButton second(&d.dlg, IDC_CHECK);
  EXPECT_EQ(second.Handle(), d.Item(IDC_CHECK));
  EXPECT_EQ(first.Handle(), (HWND)0);
  EXPECT_EQ(TWin::GetWin(d.Item(IDC_CHECK)), &second);
  // The button's own procedure still answers (no endless self-call).
  d.Check(IDC_CHECK, BST_CHECKED);
  EXPECT_EQ(second.GetCheck(), BST_CHECKED);
  // Sent to the button's own window, not to the dialog, so it has to arrive in the Command method
  // of the object now bound.
  SendMessageA(second.Handle(), WM_COMMAND, 5, 0);
  ASSERT_EQ(second.commands.size(), 1u);
}

TEST_F(ControlTest, CopyHoldsTheSameWindowButMessagesStayWithTheBoundObject) {
  Dlg d;
  TRecButton original(&d.dlg, IDC_CHECK);
  {
    // The copy takes over handle, id and auto-delete flag, but does not become the object that the
    // window's messages go to. Two objects then hold one handle, and just one of them is bound.
    TButton copy(original);
    EXPECT_EQ(copy.Handle(), original.Handle());
    EXPECT_EQ(copy.GetID(), IDC_CHECK);
    EXPECT_EQ(copy.IsAutoDelete(), original.IsAutoDelete());
    // Starts without a window, as the dialog has no item 992, so the handle and id checked below
    // can only come from the assignment.
    TButton assigned(&d.dlg, 992, 0);
    assigned = original;
    EXPECT_EQ(assigned.Handle(), original.Handle());
    EXPECT_EQ(assigned.GetID(), IDC_CHECK);
    EXPECT_EQ(TWin::GetWin(original.Handle()), &original);
  }
  // The copies are gone; the window is still bound to the original.
  EXPECT_EQ(TWin::GetWin(d.Item(IDC_CHECK)), &original);
  // If the destructor of a copy had undone the binding, this command would no longer reach
  // original.
  SendMessageA(d.Item(IDC_CHECK), WM_COMMAND, 7, 0);
  EXPECT_EQ(original.commands, std::vector<std::string>{"7,0"});
}

TEST_F(ControlTest, NotifyCloseSendsAnEmptyCommandToItsOwnWindow) {
  Dlg d;
  TRecButton button(&d.dlg, IDC_PLAIN);
  button.NotifyClose();
  // The entry is there as soon as NotifyClose returns, so the command was sent and did not wait in
  // the message queue.
  EXPECT_EQ(button.commands, std::vector<std::string>{"0,0"});
}

TEST_F(ControlTest, ClosingDialogNotifiesItsControls) {
  std::vector<std::string> seen;
  TScriptDlg dlg(IDD_BUTTONS, nullptr, [&](TScriptDlg& self) {
    // Made with new: deleted with its window, so it reports elsewhere.
    TRecButton* button = new TRecButton(&self, IDC_PLAIN);
    button->sink = &seen;
    // Posted, not sent: the command waits in the queue until this callback has returned, so the
    // dialog does not close while the callback still runs inside it.
    PostMessageA(self.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(20000);
  EXPECT_EQ(dlg.Run(), IDCANCEL);
  EXPECT_EQ(seen, std::vector<std::string>{"0,0"});
}

// --- buttons ---

TEST_F(ControlTest, CheckStateTransfer) {
  // The last two columns are what GetData returns and leaves in the variable. In {0, 2, 1, 2} the
  // variable is 0 and the button shows the third state 2, so GetData returns 1 and stores 2. In
  // {1, 1, 0, 1} both agree, so it returns 0 and the variable stays.
  struct Row {
    int variable, shown, expectChanged, expectVariable;
  } rows[] = {
      {0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 1, 2}, {1, 1, 0, 1}, {2, 0, 1, 0}, {2, 2, 0, 2},
  };
  Dlg d;
  TButton button(&d.dlg, IDC_CHECK, 0);
  for (const Row& r : rows) {
    SCOPED_TRACE("variable " + std::to_string(r.variable) + " shown " + std::to_string(r.shown));
    int variable = r.variable;
    // The link holds the address of a variable that lives for one pass of the loop, so it is
    // renewed in each pass before the button uses it.
    button.SetDataLink(&variable);
    d.Check(IDC_CHECK, r.shown);
    EXPECT_EQ(button.GetData(), r.expectChanged);
    EXPECT_EQ(variable, r.expectVariable);
    // GetData may have overwritten the variable. For {2, 0, 1, 0} it is now 0; put back to 2,
    // SetData must bring the button from 0 to 2.
    variable = r.variable;
    button.SetData();
    EXPECT_EQ(d.Checked(IDC_CHECK), r.variable);
  }
}

TEST_F(ControlTest, ButtonWithoutLinkTransfersNothing) {
  Dlg d;
  TButton button(&d.dlg, IDC_CHECK, 0);
  int variable = 1;
  button.SetDataLink(&variable, 1);
  // Takes the link away again. From here the variable holds 1 and the button shows 0, so a
  // transfer in either direction would be noticed.
  button.SetDataLink(nullptr, 0);
  d.Check(IDC_CHECK, 0);
  EXPECT_EQ(button.GetData(), 0);
  button.SetData();
  EXPECT_EQ(d.Checked(IDC_CHECK), 0);
  EXPECT_EQ(variable, 1);
}

TEST_F(ControlTest, ButtonFactoryBindsAnObjectDeletedWithItsWindow) {
  Dlg d;
  // The test does not delete the object: with IsAutoDelete at 1 it belongs to its window and goes
  // when the dialog is destroyed.
  TControl* made = TButton::New(&d.dlg, IDC_CHECK);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Handle(), d.Item(IDC_CHECK));
  EXPECT_EQ(made->IsAutoDelete(), 1);
  EXPECT_NE(dynamic_cast<TButton*>(made), nullptr);
}

TEST_F(ControlTest, GroupFactoriesCreateGroupBoxes) {
  Dlg d;
  // The factories take just a parent and an id, so the group box style read below must come from
  // them. No item has the id 993, so Create makes a new window whose type bits can be looked at.
  for (TControlFactory factory : {&TRBGroup::New, &TCBGroup::New}) {
    TControl* made = factory(&d.dlg, 993);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->IsAutoDelete(), 1);
    ASSERT_EQ(made->Create(), 1);
    EXPECT_EQ(GetWindowLongA(made->Handle(), GWL_STYLE) & 15, BS_GROUPBOX);
    DestroyWindow(made->Handle());  // deletes the object
  }
}

// --- radio groups ---

TEST_F(ControlTest, RadioGroupSelectionIsTheFirstCheckedButton) {
  // States given to the three buttons and the index GetSel must answer. With {1, 0, 1} two are
  // checked and the lower index 0 wins; with none checked the answer is -1. In {0, 2, 0} the value
  // 2 sent to the middle button still makes it the selected one.
  struct Row {
    int s, m, l, expect;
  } rows[] = {
      {0, 0, 0, -1}, {1, 0, 0, 0}, {0, 0, 1, 2}, {0, 1, 1, 1}, {1, 0, 1, 0}, {0, 2, 0, 1},
  };
  Dlg d;
  TRBGroup group(&d.dlg, IDC_WIDTH, BS_GROUPBOX);
  int index = 0;
  // The 3 is the number of buttons. The group finds them by the ids that follow its own: box 200,
  // buttons 201 to 203.
  group.SetDataLink(&index, 3);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.s) + std::to_string(r.m) + std::to_string(r.l));
    d.Check(IDC_WIDTH_S, r.s);
    d.Check(IDC_WIDTH_M, r.m);
    d.Check(IDC_WIDTH_L, r.l);
    EXPECT_EQ(group.GetSel(), r.expect);
  }
}

TEST_F(ControlTest, RadioGroupSetSelChecksOneAndOutOfRangeNone) {
  struct Row {
    int index;
    std::vector<int> states;
  } rows[] = {
      {0, {1, 0, 0}}, {2, {0, 0, 1}}, {-1, {0, 0, 0}}, {3, {0, 0, 0}}, {99, {0, 0, 0}},
  };
  Dlg d;
  TRBGroup group(&d.dlg, IDC_WIDTH, BS_GROUPBOX);
  // A null variable with a count of 3 gives the group its buttons but nothing to transfer, which
  // is enough for SetSel and GetSel. The cast picks the overload that takes an int pointer.
  group.SetDataLink((int*)nullptr, 3);
  for (const Row& r : rows) {
    SCOPED_TRACE("index " + std::to_string(r.index));
    // Starts with all three checked, which a user could not do, so that the rows expecting {0, 0,
    // 0} show that SetSel really clears the buttons.
    for (int id = IDC_WIDTH_S; id <= IDC_WIDTH_L; id++)
      d.Check(id, 1);
    group.SetSel(r.index);
    EXPECT_EQ(d.States(IDC_WIDTH_S, 3), r.states);
  }
  // The group's count limits it: the next group's buttons stay as they are.
  d.Check(IDC_COLOUR_R, 1);
  group.SetSel(-1);
  EXPECT_EQ(d.Checked(IDC_COLOUR_R), 1);
}

TEST_F(ControlTest, RadioGroupTransfersTheIndex) {
  Dlg d;
  TRBGroup group(&d.dlg, IDC_WIDTH, BS_GROUPBOX);
  int index = 1;
  group.SetDataLink(&index, 3);
  EXPECT_EQ(group.Owns(), 3);
  group.SetData();
  EXPECT_EQ(d.States(IDC_WIDTH_S, 3), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(group.GetData(), 0);
  EXPECT_EQ(index, 1);
  // BM_SETCHECK on one radio button does not clear the others, so the check is moved in two steps.
  // The index goes from 1 to 2, and after the next uncheck to -1. Each time it differs from the
  // variable, so GetData returns 1 and stores it.
  d.Check(IDC_WIDTH_M, 0);
  d.Check(IDC_WIDTH_L, 1);
  EXPECT_EQ(group.GetData(), 1);
  EXPECT_EQ(index, 2);
  d.Check(IDC_WIDTH_L, 0);
  EXPECT_EQ(group.GetData(), 1);
  EXPECT_EQ(index, -1);
  // With a count of 0 the group has no buttons to read, so GetData reports no change.
  group.SetDataLink((int*)nullptr, 0);
  EXPECT_EQ(group.Owns(), 0);
  EXPECT_EQ(group.GetData(), 0);
}

TEST_F(ControlTest, GroupGivesItsItemsButtonObjectsAndKeepsExistingOnes) {
  Dlg d;
  // Must be bound before the group learns its count, since the group gives objects to the buttons
  // that have none. This one lives on the stack, so the group must not replace it.
  TButton existing(&d.dlg, IDC_WIDTH_M, 0);
  TRBGroup group(&d.dlg, IDC_WIDTH, BS_GROUPBOX);
  group.SetDataLink((int*)nullptr, 3);
  EXPECT_EQ(TWin::GetWin(d.Item(IDC_WIDTH_M)), &existing);
  for (int id : {IDC_WIDTH_S, IDC_WIDTH_L}) {
    SCOPED_TRACE(id);
    TWin* win = TWin::GetWin(d.Item(id));
    ASSERT_NE(win, nullptr);
    EXPECT_NE(dynamic_cast<TButton*>(win), nullptr);
    EXPECT_EQ(win->IsAutoDelete(), 1);
  }
  // Made once: a second pass finds the same objects.
  TWin* small = TWin::GetWin(d.Item(IDC_WIDTH_S));
  group.GetSel();
  EXPECT_EQ(TWin::GetWin(d.Item(IDC_WIDTH_S)), small);
}

// --- check box groups ---

TEST_F(ControlTest, CheckGroupReadsAndSetsAllStates) {
  Dlg d;
  TCBGroup group(&d.dlg, IDC_OPTIONS, BS_GROUPBOX);
  group.SetDataLink((int*)nullptr, 3);
  EXPECT_EQ(group.Owns(), 3);
  int states[3] = {1, 0, 2};
  group.SetSel(states);
  EXPECT_EQ(d.States(IDC_OPT_A, 3), (std::vector<int>{1, 0, 1}));  // auto check boxes: 2 states
  // No button state is -5, so a value still there afterwards would show an element that GetSel did
  // not write.
  int read[3] = {-5, -5, -5};
  group.GetSel(read);
  EXPECT_EQ(std::vector<int>(read, read + 3), (std::vector<int>{1, 0, 1}));
  group.SetAll(0);
  EXPECT_EQ(d.States(IDC_OPT_A, 3), (std::vector<int>{0, 0, 0}));
  group.SetAll(1);
  EXPECT_EQ(d.States(IDC_OPT_A, 3), (std::vector<int>{1, 1, 1}));
  // Null arrays are ignored.
  group.GetSel(nullptr);
  group.SetSel(nullptr);
  EXPECT_EQ(d.States(IDC_OPT_A, 3), (std::vector<int>{1, 1, 1}));
}

TEST_F(ControlTest, CheckGroupReportsAChangeOfItsLastButtonOnly) {
  Dlg d;
  TCBGroup group(&d.dlg, IDC_OPTIONS, BS_GROUPBOX);
  int states[3] = {1, 0, 0};
  group.SetDataLink(states, 3);
  // Brings the dialog in line with the array, so the first GetData finds nothing changed and the
  // later one reports just the check set in between.
  group.SetData();
  EXPECT_EQ(d.States(IDC_OPT_A, 3), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(group.GetData(), 0);
  d.Check(IDC_OPT_C, 1);
  EXPECT_EQ(group.GetData(), 1);
  EXPECT_EQ(std::vector<int>(states, states + 3), (std::vector<int>{1, 0, 1}));
  // The call before has already stored the new state in the array, so the same buttons now count
  // as unchanged.
  EXPECT_EQ(group.GetData(), 0);
}

TEST_F(ControlTest, MissingItemReadsUncheckedAndIsSkipped) {
  Dlg d;
  TCBGroup checks(&d.dlg, IDC_GAPPED, BS_GROUPBOX);
  // The count of 3 covers ids 501 to 503, and 502 does not exist. Its element starts at 1, so
  // reading the missing item as unchecked is visible: {0, 1, 0} becomes {1, 0, 1}.
  int states[3] = {0, 1, 0};
  checks.SetDataLink(states, 3);
  checks.SetAll(1);
  EXPECT_EQ(d.Checked(IDC_GAPPED_1), 1);
  EXPECT_EQ(d.Checked(IDC_GAPPED_3), 1);
  EXPECT_EQ(checks.GetData(), 1);
  EXPECT_EQ(std::vector<int>(states, states + 3), (std::vector<int>{1, 0, 1}));

  TRBGroup radios(&d.dlg, IDC_GAPPED, BS_GROUPBOX);
  radios.SetDataLink((int*)nullptr, 3);
  // Both existing buttons are still checked from SetAll, so the first of them, index 0, is the
  // answer.
  EXPECT_EQ(radios.GetSel(), 0);
  radios.SetSel(1);  // the missing one: the others uncheck
  EXPECT_EQ(d.Checked(IDC_GAPPED_1), 0);
  EXPECT_EQ(d.Checked(IDC_GAPPED_3), 0);
  EXPECT_EQ(radios.GetSel(), -1);
}

// --- through a dialog's control map ---

TEST_F(ControlTest, ControlMapShowsVariablesAndReportsChanges) {
  int check = 2, plain = 1, size = 2, colour = 0;
  int options[3] = {0, 1, 0};
  // Each entry names an item, its variable, a count and the factory for its object; the dialog
  // fills the last field with the object it made. The entry with id 0 ends the list, and the loop
  // below relies on it. The count is the number of buttons for a group and 1 for a single button.
  TControlMap map[] = {
      {IDC_CHECK, &check, 1, &TButton::New, nullptr},
      {IDC_PLAIN, &plain, 0, &TButton::New, nullptr},  // size 0: no link
      {IDC_WIDTH, &size, 3, &TRBGroup::New, nullptr},
      {IDC_COLOUR, &colour, 2, &TRBGroup::New, nullptr},
      {IDC_OPTIONS, options, 3, &TCBGroup::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  Dlg d(map);
  ASSERT_TRUE(d.H());
  EXPECT_EQ(d.Checked(IDC_CHECK), 2);
  // The variable plain holds 1, but its entry has size 0 and so no link, and the button keeps its
  // own state.
  EXPECT_EQ(d.Checked(IDC_PLAIN), 0);
  EXPECT_EQ(d.States(IDC_WIDTH_S, 3), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(d.States(IDC_COLOUR_R, 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(d.States(IDC_OPT_A, 3), (std::vector<int>{0, 1, 0}));
  for (TControlMap* e = map; e->id; e++) {
    SCOPED_TRACE(e->id);
    ASSERT_NE(e->control, nullptr);
    EXPECT_EQ(e->control->Handle(), d.Item(e->id));
  }

  // Nothing changed: nothing reported.
  d.dlg.GetData();
  EXPECT_EQ(d.dlg.Modified(), 0);

  // The unlinked button's state is never read.
  d.Check(IDC_PLAIN, 1);
  d.dlg.GetData();
  EXPECT_EQ(d.dlg.Modified(), 0);
  EXPECT_EQ(plain, 1);

  // Only the last check box changes.
  d.Check(IDC_OPT_C, 1);
  d.dlg.GetData();
  EXPECT_EQ(d.dlg.Modified(), 1);
  EXPECT_EQ(std::vector<int>(options, options + 3), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(check, 2);
  EXPECT_EQ(size, 2);
}

TEST_F(ControlTest, ClickOnSelfCheckingRadioChecksItWithinItsGroupOnly) {
  int size = 0, colour = 1;
  TControlMap map[] = {
      {IDC_WIDTH, &size, 3, &TRBGroup::New, nullptr},
      {IDC_COLOUR, &colour, 2, &TRBGroup::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  Dlg d(map);
  // BS_RADIOBUTTON is the kind that the system does not check by itself on a click. The changes
  // seen below are therefore the library's work, and so is clearing the rest of the group.
  ASSERT_EQ((GetWindowLongA(d.Item(IDC_WIDTH_M), GWL_STYLE) & 15), BS_RADIOBUTTON);
  d.Click(IDC_WIDTH_M);
  EXPECT_EQ(d.States(IDC_WIDTH_S, 3), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(d.States(IDC_COLOUR_R, 2), (std::vector<int>{0, 1}));
  d.Click(IDC_COLOUR_R);
  EXPECT_EQ(d.States(IDC_COLOUR_R, 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(d.States(IDC_WIDTH_S, 3), (std::vector<int>{0, 1, 0}));
  // Turns the checked buttons back into indexes: the middle Width button gives 1, the first Colour
  // button 0.
  d.dlg.GetData();
  EXPECT_EQ(size, 1);
  EXPECT_EQ(colour, 0);
}

TEST_F(ControlTest, SelfCheckingRadioOutsideADialogIsNotHandled) {
  Dlg d;
  // A plain window holding a radio button of the same kind.
  TWin parent("PxRadioParent", nullptr, 0);
  ASSERT_EQ(parent.Create(), 1);
  Own(parent.Handle());
  HWND radio = CreateWindowExA(0, "Button", "r", WS_CHILD | BS_RADIOBUTTON, 0, 0, 20, 10,
                               parent.Handle(), (HMENU)7, GetModuleHandleA(0), 0);
  ASSERT_TRUE(radio);
  TButton button(&parent, 7, 0);
  ASSERT_EQ(button.Handle(), radio);
  // Called directly, with the same id and code that a click would bring. The answer 0 means not
  // handled, and the radio button must stay unchecked because its parent is no dialog.
  EXPECT_EQ(button.NotifyCtrl(7, BN_CLICKED), 0);
  EXPECT_EQ(SendMessageA(radio, BM_GETCHECK, 0, 0), 0);
  // In the dialog but not clicked, or not of that kind: not handled.
  TButton check(&d.dlg, IDC_CHECK, 0);
  EXPECT_EQ(check.NotifyCtrl(IDC_CHECK, BN_CLICKED), 0);
  TButton medium(&d.dlg, IDC_WIDTH_M, 0);
  // This is the right kind of button in a dialog, but it is getting the focus and not being
  // clicked.
  EXPECT_EQ(medium.NotifyCtrl(IDC_WIDTH_M, BN_SETFOCUS), 0);
}

TEST_F(ControlTest, ModalOkReadsTheControlsBeforeClosing) {
  int check = 0, size = 0;
  int options[3] = {1, 1, 1};
  TControlMap map[] = {
      {IDC_CHECK, &check, 1, &TButton::New, nullptr},
      {IDC_WIDTH, &size, 3, &TRBGroup::New, nullptr},
      {IDC_OPTIONS, options, 3, &TCBGroup::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  std::vector<int> shown;
  TScriptDlg dlg(IDD_BUTTONS, map, [&](TScriptDlg& self) {
    // Read before anything is changed, to prove that the variables were shown on opening: check 0,
    // size 0 as the first radio button checked, and the three options at 1.
    shown = {ButtonState(self.Item(IDC_CHECK)), ButtonState(self.Item(IDC_WIDTH_S)), ButtonState(self.Item(IDC_OPT_A)),
             ButtonState(self.Item(IDC_OPT_B)), ButtonState(self.Item(IDC_OPT_C))};
    SendMessageA(self.Item(IDC_CHECK), BM_SETCHECK, 1, 0);
    // Stands for a click on the third radio button. The library checks it and clears the first
    // one, so OK reads index 2.
    SendMessageA(self.Handle(), WM_COMMAND, MAKEWPARAM(IDC_WIDTH_L, BN_CLICKED),
                 (LPARAM)self.Item(IDC_WIDTH_L));
    SendMessageA(self.Item(IDC_OPT_B), BM_SETCHECK, 0, 0);
    PostMessageA(self.Handle(), WM_COMMAND, IDOK, 0);
  });
  LoopGuard guard(20000);
  EXPECT_EQ(dlg.Run(), IDOK);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 1, 1}));
  EXPECT_EQ(check, 1);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(std::vector<int>(options, options + 3), (std::vector<int>{1, 0, 1}));
  // The flag can still be read after the dialog has closed.
  EXPECT_EQ(dlg.Modified(), 1);
}

TEST_F(ControlTest, ModalOkWithoutChangesReportsNone) {
  int check = 1, size = 1;
  TControlMap map[] = {
      {IDC_CHECK, &check, 1, &TButton::New, nullptr},
      {IDC_WIDTH, &size, 3, &TRBGroup::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  TScriptDlg dlg(IDD_BUTTONS, map, [](TScriptDlg& self) { PostMessageA(self.Handle(), WM_COMMAND, IDOK, 0); });
  LoopGuard guard(20000);
  EXPECT_EQ(dlg.Run(), IDOK);
  // Nothing touches the controls, so the read on OK finds the values that were shown, check 1 and
  // index 1.
  EXPECT_EQ(dlg.Modified(), 0);
  EXPECT_EQ(check, 1);
  EXPECT_EQ(size, 1);
}

TEST_F(ControlTest, ModalCancelLeavesTheVariables) {
  int check = 0, size = 0;
  TControlMap map[] = {
      {IDC_CHECK, &check, 1, &TButton::New, nullptr},
      {IDC_WIDTH, &size, 3, &TRBGroup::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  TScriptDlg dlg(IDD_BUTTONS, map, [](TScriptDlg& self) {
    SendMessageA(self.Item(IDC_CHECK), BM_SETCHECK, 1, 0);
    SendMessageA(self.Handle(), WM_COMMAND, MAKEWPARAM(IDC_WIDTH_L, BN_CLICKED),
                 (LPARAM)self.Item(IDC_WIDTH_L));
    PostMessageA(self.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(20000);
  EXPECT_EQ(dlg.Run(), IDCANCEL);
  // The controls were changed just as in the OK test, so the old values here show that closing
  // with IDCANCEL does not copy them to the variables.
  EXPECT_EQ(check, 0);
  EXPECT_EQ(size, 0);
}

// --- group box frame ---

// Calls the library makes to draw lines and texts.
struct DrawLog {
  // The replacement functions are called as plain function pointers without an object, so they
  // need one list shared by every DrawLog.
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  static BOOL WINAPI MoveToEx_(HDC, int x, int y, LPPOINT old) {
    // MoveToEx accepts a null pointer here. A caller that passes one gets 0,0 and not the
    // context's real position, since nothing is drawn or moved.
    if (old)
      old->x = old->y = 0;
    Calls().push_back("M" + std::to_string(x) + "," + std::to_string(y));
    return TRUE;
  }
  static BOOL WINAPI LineTo_(HDC, int x, int y) {
    Calls().push_back("L" + std::to_string(x) + "," + std::to_string(y));
    return TRUE;
  }
  // An entry such as "T[ Options ]-1@5,1/0" holds the text, the count, left and top of the
  // rectangle and the format. The text is read up to its terminating zero whatever the count says.
  // The return value stands for the height of the text.
  static int WINAPI DrawTextA_(HDC, LPCSTR text, int count, LPRECT r, UINT format) {
    Calls().push_back("T[" + std::string(text) + "]" + std::to_string(count) + "@" +
                      std::to_string(r->left) + "," + std::to_string(r->top) + "/" +
                      std::to_string(format));
    return 10;
  }
  DrawLog()
      : moveTo("gdi32.dll", "MoveToEx", &MoveToEx_),
        lineTo("gdi32.dll", "LineTo", &LineTo_),
        drawText("user32.dll", "DrawTextA", &DrawTextA_) {
    // The list outlives each DrawLog, so calls from an earlier test would otherwise still be in
    // it.
    Calls().clear();
  }
  ImportHook<BOOL(WINAPI*)(HDC, int, int, LPPOINT)> moveTo;
  ImportHook<BOOL(WINAPI*)(HDC, int, int)> lineTo;
  ImportHook<int(WINAPI*)(HDC, LPCSTR, int, LPRECT, UINT)> drawText;
};

// The expected calls for a frame of two nested rectangles, each drawn from its bottom left corner
// up, right, down and back. For 60 by 40 with top 7 the outer one runs 0,39 to 0,7 to 59,7 to
// 59,39 to 0,39; the inner one, a pixel further in, runs 1,38 to 1,8 to 58,8 to 58,38 to 1,38.
std::vector<std::string> FramePath(int w, int h, int top) {
  auto p = [](char c, int x, int y) { return c + std::to_string(x) + "," + std::to_string(y); };
  int r = w - 1, b = h - 1;
  return {p('M', 0, b),         p('L', 0, top),       p('L', r, top),     p('L', r, b),
          p('L', 0, b),         p('M', 1, b - 1),     p('L', 1, top + 1), p('L', r - 1, top + 1),
          p('L', r - 1, b - 1), p('L', 1, b - 1)};
}

TEST_F(ControlTest, GroupBoxWithoutCaptionStillStartsSevenPixelsDown) {
  Dlg d;
  TBGroup blank(&d.dlg, IDC_BLANKBOX, 0);
  TRect client = blank.ClientRect();
  DrawLog log;
  // Without this, a hook that did not take hold would look like a group box that draws nothing.
  ASSERT_TRUE(log.moveTo.Installed() && log.lineTo.Installed() && log.drawText.Installed());
  EXPECT_EQ(blank.Paint(), 1);
  // The comparison covers the whole list, so it also shows that no text is drawn for an empty
  // caption.
  EXPECT_EQ(DrawLog::Calls(), FramePath(client.Width(), client.Height(), 7));
}

TEST_F(ControlTest, GroupBoxCaptionIsDrawnWithBlanksOverTheFrame) {
  Dlg d;
  TCBGroup options(&d.dlg, IDC_OPTIONS, BS_GROUPBOX);
  TRect client = options.ClientRect();
  DrawLog log;
  EXPECT_EQ(options.Paint(), 1);
  std::vector<std::string> expect = FramePath(client.Width(), client.Height(), 7);
  // Comes last because the caption has to be drawn after the frame to lie over its top line; the
  // blank on either side keeps the line off the letters.
  expect.push_back("T[ Options ]-1@5,1/0");
  EXPECT_EQ(DrawLog::Calls(), expect);
}

TEST_F(ControlTest, WithoutThe3DLookTheSystemPaintsGroupBoxes) {
  Dlg d;
  TBGroup box(&d.dlg, IDC_WIDTH, 0);
  app->Use3D(0);
  DrawLog log;
  EXPECT_EQ(box.Paint(), 0);
  EXPECT_TRUE(DrawLog::Calls().empty());
  // The setting belongs to the application object, not to the box, so it is put back. The checks
  // above do not end the test when they fail, so this line is still reached.
  app->Use3D(1);
}

// A 32-bit memory bitmap, so that colours read back exactly.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, with its first row at the top.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap.Init(CreateDIBSection(0, &bi, DIB_RGB_COLORS, &bits, 0, 0), 1);
    dc.Select(&bitmap);
    TRect all(0, 0, w, h);
    TBrush back(kBack);
    dc.Fill(all, back);
  }
  // An odd colour, so that a pixel the frame left alone can be told from one it drew.
  static constexpr COLORREF kBack = RGB(1, 2, 3);
  int width, height;
  // Declared before dc on purpose: members are destroyed in reverse order, so the context goes
  // first and the bitmap is no longer selected when it is deleted.
  TBitMap bitmap;
  TMemDC dc;
};

TEST(GroupFrame, DrawsAnEtchedFrameBelowTheCaptionLine) {
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // With a colour scheme where both are the same, the pixel checks could not tell the two lines
  // apart.
  ASSERT_NE(shadow, light);
  // A null text puts the frame at the very top, while an empty one still leaves the seven pixels
  // for a caption line.
  struct Row {
    const char* name;
    const char* text;
    int top;
  } rows[] = {{"no text", nullptr, 0}, {"empty text", "", 7}, {"caption", "Ab", 7}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Canvas c(60, 40);
    TRect rect(0, 0, 60, 40);
    DrawGroupFrame(rect, c.dc, r.text, (HFONT)GetStockObject(DEFAULT_GUI_FONT));
    // With top 0 the row above would lie outside the bitmap. Column 50 is far to the right of the
    // short caption, so it shows the bare frame in all three rows.
    if (r.top > 0) {
      EXPECT_EQ(c.dc.Pixel(50, r.top - 1), Canvas::kBack);
    }
    EXPECT_EQ(c.dc.Pixel(50, r.top), shadow);
    EXPECT_EQ(c.dc.Pixel(50, r.top + 1), light);
    // The outer rectangle is dark on the left and light on the right, the inner one the other way
    // round. So x 0 and 1 give shadow then light, and x 58 and 59 give shadow then light again,
    // which makes the line look engraved.
    EXPECT_EQ(c.dc.Pixel(0, 30), shadow);
    EXPECT_EQ(c.dc.Pixel(1, 30), light);
    EXPECT_EQ(c.dc.Pixel(59, 30), light);
    EXPECT_EQ(c.dc.Pixel(58, 30), shadow);
    EXPECT_EQ(c.dc.Pixel(30, 39), light);
    EXPECT_EQ(c.dc.Pixel(30, 38), shadow);
    EXPECT_EQ(c.dc.Pixel(30, 20), Canvas::kBack);  // inside stays
    if (r.text && *r.text) {
      // The caption covers the top line where it stands.
      EXPECT_NE(c.dc.Pixel(6, r.top), shadow);
    } else {
      EXPECT_EQ(c.dc.Pixel(6, r.top), shadow);
    }
  }
}

TEST_F(ControlTest, GroupFramesReleaseTheirGraphicsObjects) {
  Dlg d;
  TBGroup box(&d.dlg, IDC_WIDTH, 0);
  Canvas c(60, 40);
  // Font, canvas and box are made outside the function passed below, so that what is compared
  // there is just what the drawing itself creates and gives back.
  HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  ExpectGdiReleased([&] {
    TRect rect(0, 0, 60, 40);
    DrawGroupFrame(rect, c.dc, "Caption", font);
    box.Paint();
    return true;
  });
}

}  // namespace
