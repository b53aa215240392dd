// The attribute dialog on the model fixture's meta data (SQLite data
// source), run modal and driven by messages: the field list and start
// values of each mode, in-place editing row by row with Tab, Shift+Tab,
// Enter, Esc, Up and Down, the checks of OK with the offending row in
// editing, the record buffer it builds, show mode that edits nothing, the
// refusal of a view that reads no single rows, and help by mode.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ivattrdlg.h"
#include "ivdlgdriver.h"
#include "ivdlgres.h"
#include "ivmodelfixture.h"
#include "pxhelp.h"
#include "pxtest_answer.h"

using ivdlg::HoldShift;
using ivdlg::PostKey;
using ivdlg::TStepDriver;

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

const char kTitle[] = "IVK model test";

// The helpers turn text into typed record values and back through the model's attribute types, so
// the tests can state a record and its expected content as plain strings. Steps given to Run hold
// references to the test's locals, which therefore have to outlive the modal run.
class AttribsTest : public ivdlg::DialogDbTest {
 protected:
  AttribsTest() : DialogDbTest("IvkAttribsTest") {}
  void TearDown() override {
    // A test that fails an ASSERT between pressing and releasing Shift would leave the key held
    // for the tests after it, so it is released here before the base class cleans up.
    HoldShift(false);
    DialogDbTest::TearDown();
  }
  // A record of the view with values given as text.
  void Make(TRecord* record, uint16_t view, std::vector<std::pair<uint16_t, const char*>> values) {
    // Freeing first lets a record be filled again. The header with the kind and the view has to
    // come before the values, since the dialog takes the view from it when it edits, changes or
    // shows a record.
    record->Free();
    record->AppendHeader(kKindRow, view);
    for (const auto& v : values) {
      uint8_t value[256];
      // The length that comes back is the number of bytes appended, and zero or less counts as a
      // failed conversion. The ASSERT leaves only Make, so after a failure the calling test goes
      // on with a partly filled record.
      long n = ConvertText(v.second, value, sizeof value, model.GetAttributeType(v.first));
      ASSERT_GT(n, 0) << v.first;
      record->Append(v.first, value, (size_t)n);
    }
  }
  // The value of the record's attribute as text, "(none)" without one.
  std::string Value(const TFieldList* record, uint16_t attribute) {
    // A missing attribute gives "(none)" and not an empty text, so a test can tell a value that
    // was left out from one that is there but empty.
    const TFieldEntry* e = FindValue(record, attribute);
    if (!e) return "(none)";
    char text[300] = "";
    ConvertToText(e->Value(), e->length, model.GetAttributeType(attribute), text, sizeof text);
    return text;
  }
  static std::vector<std::string> Column(CListCtrl& list, int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < list.GetItemCount(); ++row) cells.push_back((const char*)list.GetItemText(row, column));
    return cells;
  }
  INT_PTR Run(CEditAttribsDlg& dlg, std::vector<TStepDriver::Step> steps) {
    return ivdlg::RunModal(dlg, std::move(steps));
  }
  // Waits in the dialog's loop until the list edits the row.
  static bool Editing(CEditAttribsDlg& dlg, int row) {
    // Keys are posted, so their effect comes only once the message loop has run. Waiting for the
    // row and for the focus together makes sure that the next key reaches this editor and not the
    // one being closed.
    return PumpUntil([&] {
      CInPlaceEdit* e = dlg.EditList().Editor();
      return e && e->Row() == row && GetFocus() == e->m_hWnd;
    }, 20000);
  }
};

// Every step ends with at most one key or message, and the next step first waits for its effect.
// The parent fills rows 0 and 1, which leaves row 2 as the first empty one and the start of the
// walk.
TEST_F(AttribsTest, AddCopiesTheParentsValuesAndWalksTheRowsByKey) {
  // A magazine of a node: the boards' conditions name the node and the
  // magazine.
  TRecord parent;
  Make(&parent, 2, {{100, "NODE1"}, {101, "1"}});
  // When adding, the record is the parent's, of view 2, and the new item's view 3 is given
  // separately. The other modes can pass 0 there because the record itself names the view.
  CEditAttribsDlg dlg(parent.Data(), &model, kAttrModeAdd, 3, nullptr);
  CEditListCtrl& list = dlg.EditList();
  // The handle lives outside the steps because the first one fetches it and the last one compares
  // the focus with it.
  HWND ok = nullptr;
  INT_PTR result = Run(dlg, {
      [&] {
        ok = ::GetDlgItem(dlg.m_hWnd, IDOK);
        EXPECT_EQ("IVK - Boards - Add", ivdlg::Text(dlg.m_hWnd));
        EXPECT_EQ("All primary attributes, marked with an asterisk (*), must be given a value.",
                  ivdlg::Text(::GetDlgItem(dlg.m_hWnd, IDC_ATTRIB_INSTRUCTION)));
        EXPECT_EQ((std::vector<std::string>{"Node*", "Magazine*", "Board position*", "Board type", "Ports in use",
                                            "Installed"}),
                  Column(list, 0));
        EXPECT_EQ((std::vector<std::string>{"NODE1", "1", "", "", "", ""}), Column(list, 1));
        EXPECT_EQ(171, list.GetColumnWidth(0));
        EXPECT_EQ(171, list.GetColumnWidth(1));
        // Editing starts at the first empty row.
        ASSERT_TRUE(Editing(dlg, 2));
        EXPECT_EQ(2, list.GetSelectedRow());
        dlg.EditList().Editor()->SetWindowText("7");
        PostKey(VK_TAB);
      },
      [&] {
        ASSERT_TRUE(Editing(dlg, 3));
        // The text was typed into the editor and not into the cell, so finding "7" here shows that
        // leaving a row with Tab stores what was typed.
        EXPECT_EQ("7", std::string(list.GetItemText(2, 1)));
        list.Editor()->SetWindowText("LIC");
        PostKey(VK_TAB);
      },
      [&] {
        // Shift+Tab goes back a row, the cell's text in the box.
        ASSERT_TRUE(Editing(dlg, 4));
        // Shift stays held until the next step, because the posted Tab is handled only after this
        // one returns. Released at once, it could arrive as a plain Tab and move forward to row 5.
        HoldShift(true);
        PostKey(VK_TAB);
      },
      [&] {
        HoldShift(false);
        ASSERT_TRUE(Editing(dlg, 3));
        EXPECT_EQ("LIC", ivdlg::Text(list.Editor()->m_hWnd));
        // Esc gives the cell its text back and goes on.
        list.Editor()->SetWindowText("XXX");
        PostKey(VK_ESCAPE);
      },
      [&] {
        ASSERT_TRUE(Editing(dlg, 4));
        // "XXX" was typed over "LIC" in row 3. Esc drops it, yet moves on to row 4 just as Tab
        // would.
        EXPECT_EQ("LIC", std::string(list.GetItemText(3, 1)));
        PostKey(VK_DOWN);
      },
      [&] {
        ASSERT_TRUE(Editing(dlg, 5));
        // Down and Esc on the last row stay there.
        PostKey(VK_DOWN);
      },
      [&] {
        ASSERT_TRUE(Editing(dlg, 5));
        PostKey(VK_UP);
      },
      [&] {
        ASSERT_TRUE(Editing(dlg, 4));
        // Tab on the last row leaves the list for the next control.
        list.EditRow(5);
        ASSERT_TRUE(Editing(dlg, 5));
        PostKey(VK_TAB);
      },
      [&] {
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == ok; }, 20000)) << ivdlg::ClassOf(GetFocus());
        // Leaving the list closes its editor as well. One that stayed open would still hold a text
        // of its own when OK collects the values.
        EXPECT_EQ(0, list.OpenEditors());
        // The message is posted so that this step returns before the dialog handles OK and ends
        // its loop.
        PostMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
      },
  });
  ASSERT_EQ(IDOK, result);
  const TFieldList* built = dlg.NewRecord();
  uint16_t kind = 0, view = 0;
  ASSERT_TRUE(RecordHeader(built, &kind, &view));
  EXPECT_EQ(kKindRow, kind);
  // The new record carries the child view 3 and not the parent's view 2. Its first two values come
  // from the parent, the next two were typed, and the two rows left empty add nothing to it.
  EXPECT_EQ(3, view);
  EXPECT_EQ(3, dlg.ChildView());
  EXPECT_EQ("NODE1", Value(built, 100));
  EXPECT_EQ("1", Value(built, 101));
  EXPECT_EQ("7", Value(built, 102));
  EXPECT_EQ("LIC", Value(built, 103));
  EXPECT_EQ("(none)", Value(built, 104)) << "an empty text is no value";
  EXPECT_EQ("(none)", Value(built, 105));
}

// Editing starts at row 1 here: the node comes from the parent and the change time is filled in by
// the dialog, so the card number is the first empty row.
TEST_F(AttribsTest, ShiftTabOnTheFirstRowAndEnterLeaveTheList) {
  // Cards: no empty row comes before the card number.
  TRecord parent;
  Make(&parent, 1, {{100, "NODE1"}});
  CEditAttribsDlg dlg(parent.Data(), &model, kAttrModeAdd, 5, nullptr);
  CEditListCtrl& list = dlg.EditList();
  INT_PTR result = Run(dlg, {
      [&] {
        EXPECT_EQ((std::vector<std::string>{"Node*", "Card number*", "Change time*", "Card name", "Removed",
                                            "Replaced"}),
                  Column(list, 0));
        // The change time starts at the current time.
        EXPECT_EQ(19u, std::string(list.GetItemText(2, 1)).size()) << (const char*)list.GetItemText(2, 1);
        ASSERT_TRUE(Editing(dlg, 1));
        PostKey(VK_UP);
      },
      [&] {
        ASSERT_TRUE(Editing(dlg, 0));
        // Up on the first row stays; Shift+Tab leaves for the control before.
        PostKey(VK_UP);
      },
      [&] {
        ASSERT_TRUE(Editing(dlg, 0));
        HoldShift(true);
        PostKey(VK_TAB);
      },
      [&] {
        HoldShift(false);
        HWND help = ::GetDlgItem(dlg.m_hWnd, IDC_DIALOG_HELP);
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == help; }, 20000)) << ivdlg::ClassOf(GetFocus());
        // Back into the list: the selected row is edited again.
        SetFocus(list.m_hWnd);
      },
      [&] {
        ASSERT_TRUE(Editing(dlg, 0));
        // Enter is pressed on row 0 with five rows still below. It goes straight to the OK button,
        // where Tab would have opened row 1.
        PostKey(VK_RETURN);
      },
      [&] {
        HWND ok = ::GetDlgItem(dlg.m_hWnd, IDOK);
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == ok; }, 20000)) << ivdlg::ClassOf(GetFocus());
        // The card number is still empty, so OK would stop at it with a message box that nothing
        // in this test answers. Cancel ends the dialog without that check.
        PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
      },
  });
  EXPECT_EQ(IDCANCEL, result);
}

TEST_F(AttribsTest, OkRefusesEmptyPrimaryValuesAndWrongTypes) {
  TRecord parent;
  Make(&parent, 2, {{100, "NODE1"}, {101, "1"}});
  // The row is the one that must be in editing after the refusal. "70000" is all digits and still
  // refused, so the value's range counts and not just its characters. "1;x" shows that one bad
  // part spoils a whole list, and that row 4 is checked although it is not a primary attribute.
  struct Case {
    const char* position;  // the third primary value, board position
    const char* ports;
    const char* message;  // null: accepted
    int row;
  } cases[] = {
      {"", "", "Please add values for all primary attributes", 2},
      {"x", "", "Wrong type of value given for attribute", 2},
      {"70000", "", "Wrong type of value given for attribute", 2},
      {"3", "1;x", "Wrong type of value given for attribute", 4},
      {"3", "1;2", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.position) + " / " + c.ports);
    CEditAttribsDlg dlg(parent.Data(), &model, kAttrModeAdd, 3, nullptr);
    CEditListCtrl& list = dlg.EditList();
    // A fresh answerer for each case keeps its count of boxes and its texts to that case alone.
    DialogAnswerer boxes({}, IDOK, kTitle, {nullptr, 60000});
    std::vector<TStepDriver::Step> steps = {
        [&] {
          ASSERT_TRUE(Editing(dlg, 2));
          // The editor has to be closed before the cells are set. OK takes the text of an open
          // editor, so one left on row 2 would replace the position written below with its own
          // text.
          list.FinishEditing();
          list.SetItemText(2, 1, c.position);
          list.SetItemText(4, 1, c.ports);
          PostMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
        },
        [&] {
          // The count is asserted first because the next line reads the first text, which does not
          // exist if no box appeared.
          ASSERT_EQ(1u, boxes.Used());
          EXPECT_EQ(c.message, boxes.Texts()[0]);
          EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd)) << "the dialog stays open";
          EXPECT_TRUE(Editing(dlg, c.row)) << "the offending row in editing";
          PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        },
    };
    // Accepted, the dialog closes after the first.
    if (!c.message) steps.pop_back();
    INT_PTR result = Run(dlg, steps);
    if (c.message) {
      EXPECT_EQ(IDCANCEL, result);
      // Cancel follows a refused OK here, so this also shows that the failed attempt left no
      // half-built record behind.
      EXPECT_EQ(nullptr, dlg.NewRecord()) << "nothing built";
    } else {
      EXPECT_EQ(IDOK, result);
      EXPECT_EQ(0u, boxes.Used());
      EXPECT_EQ("3", Value(dlg.NewRecord(), 102));
      EXPECT_EQ("1;2", Value(dlg.NewRecord(), 104));
    }
  }
}

// Without a parent record both primary values start empty. Three blanks pass the check for empty
// values, and they reach the record untrimmed, so the stored node name is exactly those three
// characters.
TEST_F(AttribsTest, PrimaryValueOfBlanksCountsAsGiven) {
  CEditAttribsDlg dlg(nullptr, &model, kAttrModeAdd, 2, nullptr);
  DialogAnswerer boxes({}, IDOK, kTitle, {nullptr, 60000});
  INT_PTR result = Run(dlg, {[&] {
    CEditListCtrl& list = dlg.EditList();
    list.FinishEditing();
    list.SetItemText(0, 1, "   ");
    list.SetItemText(1, 1, "4");
    PostMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
  }});
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ(0u, boxes.Used());
  EXPECT_EQ("   ", Value(dlg.NewRecord(), 100));
}

TEST_F(AttribsTest, EditAndChangeStartFromTheRecord) {
  TRecord card;
  // Attribute 50 is the change time and 52 the replaced mark. Edit keeps both as they are, while
  // Change sets the time to now and empties the mark, which is why both are given a value here.
  Make(&card, 5,
       {{100, "NODE1"}, {110, "7"}, {111, "Alpha"}, {50, "2026-12-25 10:00:00"}, {52, "1"}});
  struct Case {
    int mode;
    const char* word;
    const char* instruction;
    bool changeTimeIsNow;
    const char* replaced;
  } cases[] = {
      {kAttrModeEdit, "Edit item", "Primary attributes are marked with an asterisk (*).", false, "1"},
      {kAttrModeReplace, "Change item", "Primary attributes are marked with an asterisk (*).", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The view argument is 0 because the record's header already names view 5, and the title
    // "Cards" confirms that it was used.
    CEditAttribsDlg dlg(card.Data(), &model, c.mode, 0, nullptr);
    INT_PTR result = Run(dlg, {[&] {
      CEditListCtrl& list = dlg.EditList();
      EXPECT_EQ(std::string("IVK - Cards - ") + c.word, ivdlg::Text(dlg.m_hWnd));
      EXPECT_EQ(c.instruction, ivdlg::Text(::GetDlgItem(dlg.m_hWnd, IDC_ATTRIB_INSTRUCTION)));
      std::vector<std::string> values = Column(list, 1);
      ASSERT_EQ(6u, values.size());
      EXPECT_EQ("NODE1", values[0]);
      EXPECT_EQ("7", values[1]);
      if (c.changeTimeIsNow)
        EXPECT_NE("2026-12-25 10:00:00", values[2]);
      else
        EXPECT_EQ("2026-12-25 10:00:00", values[2]);
      EXPECT_EQ("Alpha", values[3]);
      EXPECT_EQ("", values[4]);
      EXPECT_EQ(c.replaced, values[5]);
      // Editing starts at the first row.
      EXPECT_TRUE(Editing(dlg, 0));
      // The new text is left in the open editor and OK is posted at once, so it reaches the record
      // only if OK itself closes the edit and stores its text first.
      list.Editor()->SetWindowText("NODE9");
      PostMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
    }});
    ASSERT_EQ(IDOK, result);
    EXPECT_EQ("NODE9", Value(dlg.NewRecord(), 100)) << "the open edit's text is taken";
    EXPECT_EQ("Alpha", Value(dlg.NewRecord(), 111));
    // The mark is followed to the end: Edit writes the "1" back, while in Change the emptied row
    // leaves the attribute out of the record.
    EXPECT_EQ(c.mode == kAttrModeEdit ? "1" : "(none)", Value(dlg.NewRecord(), 52));
  }
}

TEST_F(AttribsTest, ShowModeHasOneButtonAndEditsNothing) {
  TRecord card;
  Make(&card, 5, {{100, "NODE1"}, {110, "7"}, {111, "Alpha"}, {50, "2026-12-25 10:00:00"}});
  CEditAttribsDlg dlg(card.Data(), &model, kAttrModeShow, 0, nullptr);
  INT_PTR result = Run(dlg, {
      [&] {
        EXPECT_EQ("IVK - Cards - Show item", ivdlg::Text(dlg.m_hWnd));
        // The visible button is the Cancel button with the text "OK", so closing the dialog gives
        // IDCANCEL, as the end of this test expects.
        EXPECT_FALSE(IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDOK)));
        EXPECT_EQ("OK", ivdlg::Text(::GetDlgItem(dlg.m_hWnd, IDCANCEL)));
        CListCtrl& list = dlg.List();
        // What the view's query selects, primary ones first.
        EXPECT_EQ((std::vector<std::string>{"Node*", "Card number*", "Change time*", "Card name", "Removed"}),
                  Column(list, 0));
        EXPECT_EQ((std::vector<std::string>{"NODE1", "7", "2026-12-25 10:00:00", "Alpha", ""}), Column(list, 1));
        for (int row = 0; row < list.GetItemCount(); ++row) EXPECT_EQ(0u, list.GetItemData(row));
        // A click on a value cell opens no editor.
        RECT cell;
        ASSERT_TRUE(list.GetCellRect(3, 1, &cell));
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 10, cell.top + 2));
        list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 10, cell.top + 2));
      },
      [&] {
        // The list's children are searched for an edit box by window class, which also finds one
        // that the dialog's own list object would not know about.
        EXPECT_EQ(nullptr, FindWindowExA(dlg.List().m_hWnd, nullptr, "Edit", nullptr));
        EXPECT_EQ(nullptr, dlg.EditList().m_hWnd) << "a plain list";
        // The only button closes it.
        PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
      },
  });
  EXPECT_EQ(IDCANCEL, result);
}

TEST_F(AttribsTest, ClickEditsTheRowUnderThePointer) {
  TRecord card;
  Make(&card, 5, {{100, "NODE1"}, {110, "7"}, {111, "Alpha"}, {50, "2026-12-25 10:00:00"}});
  CEditAttribsDlg dlg(card.Data(), &model, kAttrModeEdit, 0, nullptr);
  INT_PTR result = Run(dlg, {
      [&] {
        ASSERT_TRUE(Editing(dlg, 0));
        CEditListCtrl& list = dlg.EditList();
        RECT cell;
        // On the attribute's name: the row's value is edited.
        ASSERT_TRUE(list.GetCellRect(3, 0, &cell));
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 10, cell.top + 2));
        ASSERT_TRUE(Editing(dlg, 3));
        EXPECT_EQ("Alpha", ivdlg::Text(list.Editor()->m_hWnd));
        EXPECT_EQ(1, list.OpenEditors());
        RECT box, value;
        list.Editor()->GetWindowRect(&box);
        // The window rectangle is in screen coordinates. It is mapped as two points into the
        // list's coordinates, since the cell rectangle it is compared with is relative to the
        // list.
        MapWindowPoints(nullptr, list.m_hWnd, (POINT*)&box, 2);
        list.GetCellRect(3, 1, &value);
        // The box is set in from the cell by 4 pixels on the left and 3 on the right. A cell from
        // 171 to 342 gives a box from 175 to 339.
        EXPECT_EQ(value.left + 4, box.left);
        EXPECT_EQ(value.right - 3, box.right);
        // Typing past the box widens it, never beyond the list.
        for (char ch : std::string(60, 'W')) list.Editor()->SendMessage(WM_CHAR, ch, 1);
        RECT wider, client;
        list.Editor()->GetWindowRect(&wider);
        MapWindowPoints(nullptr, list.m_hWnd, (POINT*)&wider, 2);
        list.GetClientRect(&client);
        EXPECT_GT(wider.right, box.right);
        EXPECT_LE(wider.right, client.right);
        // A right click and a double click do nothing.
        list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(cell.left + 10, cell.top + 2));
        list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(cell.left + 10, cell.top + 2));
        EXPECT_EQ(1, list.OpenEditors());
        PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
      },
  });
  EXPECT_EQ(IDCANCEL, result);
}

TEST_F(AttribsTest, ViewsWithoutSingleRowsAreNotEdited) {
  // A grouping child view ("select distinct") of the nodes.
  TChildViewEntry* grouping = new TChildViewEntry;
  grouping->name = "Nodes";
  grouping->query = {2, -1, 100, -2, 20};
  // The model's smart pointer takes over the entry here, so the test must not delete it.
  model.childViews[9].reset(grouping);
  TRecord node;
  Make(&node, 9, {{100, "NODE1"}});
  for (int mode : {kAttrModeEdit, kAttrModeReplace}) {
    // The message is cleared for each mode. Otherwise the text left by the first mode would
    // satisfy the check for the second even if that one stored nothing.
    SetErrorText(nullptr);
    CEditAttribsDlg dlg(node.Data(), &model, mode, 0, nullptr);
    bool shown = false;
    // The driver waits for a visible window, which is not expected to come. Should one open after
    // all, the step notes it and cancels, so the test fails instead of hanging in the modal loop.
    TStepDriver driver([&] { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd); },
                       {[&] {
                         shown = true;
                         PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
                       }},
                       [] {});
    EXPECT_EQ(IDCANCEL, dlg.DoModal()) << mode;
    EXPECT_FALSE(shown) << "no dialog opens";
    EXPECT_EQ(kAttrViewNotEditable, dlg.Failure());
    EXPECT_STREQ("The item cannot be edited: its view 'Nodes' does not read single rows", PendingMessage());
  }
  // Shown it may be.
  CEditAttribsDlg show(node.Data(), &model, kAttrModeShow, 0, nullptr);
  // The refusal depends on the mode and not on the view alone: the same record and view may be
  // opened when nothing can be edited.
  EXPECT_TRUE(show.MayOpen());
}

// The model has no view 250. Unlike a view that cannot be edited, this one still opens the dialog,
// with an empty list, and even OK then ends it as IDCANCEL.
TEST_F(AttribsTest, MissingChildViewGivesNoRowsAndStoresNothing) {
  SetErrorText(nullptr);
  CEditAttribsDlg dlg(nullptr, &model, kAttrModeAdd, 250, nullptr);
  INT_PTR result = Run(dlg, {[&] {
    EXPECT_EQ(0, dlg.EditList().GetItemCount());
    EXPECT_STREQ("Data could not be initiated.", PendingMessage());
    PostMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
  }});
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ(kAttrNoFields, dlg.Failure());
}

TEST_F(AttribsTest, AttributesBeyondTheListsRoomKeepTheirValues) {
  // A table of 100 other attributes: the list shows 96 of them.
  TTableEntry* table = new TTableEntry;
  table->name = "Wide";
  table->primary = {100};
  for (uint16_t a = 600; a < 700; ++a) {
    table->other.push_back(a);
    TAttributeEntry* attribute = new TAttributeEntry;
    attribute->column = "zWide" + std::to_string(a);
    attribute->name = "Wide " + std::to_string(a);
    model.attributes[a].reset(attribute);
  }
  model.tables[30].reset(table);
  TChildViewEntry* wide = new TChildViewEntry;
  wide->name = "Wide";
  wide->query = {1, -1, 100, -2, 30};
  model.childViews[31].reset(wide);
  TRecord record;
  record.AppendHeader(kKindRow, 31);
  record.Append(100, "NODE1", 5);
  record.Append(650, "shown", 5);
  // The list holds one primary row and 96 others, attributes 600 to 695. Attribute 699 therefore
  // has no row, and its value can reach the new record only from the old one.
  record.Append(699, "kept", 4);
  CEditAttribsDlg dlg(record.Data(), &model, kAttrModeEdit, 0, nullptr);
  INT_PTR result = Run(dlg, {[&] {
    EXPECT_EQ(1 + CSearchData::kMaxAttributes, dlg.EditList().GetItemCount());
    dlg.EditList().FinishEditing();
    // Row 0 is the primary attribute and 600 is row 1, so attribute 650 stands in row 650 - 600 +
    // 1 = 51.
    dlg.EditList().SetItemText(51, 1, "changed");
    PostMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(IDOK, result);
  EXPECT_EQ("changed", Value(dlg.NewRecord(), 650));
  EXPECT_EQ("kept", Value(dlg.NewRecord(), 699)) << "an update would otherwise empty it";
  // Attribute 698 has no row either, but the old record held no value for it, so none is added.
  EXPECT_EQ("(none)", Value(dlg.NewRecord(), 698));
}

TEST_F(AttribsTest, HelpAsksTheModesContext) {
  TRecord card;
  Make(&card, 5, {{100, "NODE1"}, {110, "7"}});
  struct Case {
    int mode;
    ULONG_PTR context;
  } cases[] = {{kAttrModeAdd, 541}, {kAttrModeEdit, 515}, {kAttrModeReplace, 105}, {kAttrModeShow, 542}};
  // Record and view stay the same in all four rounds, so a differing help context can come only
  // from the mode.
  for (const Case& c : cases) {
    CEditAttribsDlg dlg(card.Data(), &model, c.mode, 5, nullptr);
    Run(dlg, {[&] {
      ivdlg::ExpectHelpContext(dlg, IDCANCEL, c.context);
      PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    }});
  }
}

}  // namespace
