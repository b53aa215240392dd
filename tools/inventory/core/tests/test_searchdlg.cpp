// The search dialog on the model fixture's meta data (SQLite data source),
// run modal and driven by messages: the condition text written from the
// rows and read back into them (values holding ";" and ")", damaged and
// overlong stored texts), the types and their attributes, switching the
// type, the preset value, the checks of "Search" and its help.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ivdlgdriver.h"
#include "ivdlgres.h"
#include "ivmodelfixture.h"
#include "ivsearchdlg.h"
#include "pxhelp.h"
#include "pxtest_answer.h"

using ivdlg::TStepDriver;

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

const char kTitle[] = "IVK model test";

// Writes each list of conditions and reads the text back. An item is "(attribute;operator;value)",
// and its value ends at a ")" followed by "(" or "]". So "(103;1;x))(103;7;)" gives "x)": the
// first ")" is followed by another ")" and belongs to the value, and the second is followed by "("
// and ends it.
TEST(ConditionText, WrittenAndReadBack) {
  struct Case {
    std::vector<TConditionItem> items;
    const char* text;
  } cases[] = {
      {{}, "I[]"},
      {{{101, 0, "1"}}, "I[(101;0;1)]"},
      {{{100, 6, "NO%"}, {105, 5, "2026-12-01"}}, "I[(100;6;NO%)(105;5;2026-12-01)]"},
      {{{103, 0, "a;b"}, {103, 1, "x)"}, {103, 7, ""}}, "I[(103;0;a;b)(103;1;x))(103;7;)]"},
      {{{103, 0, "(y)"}}, "I[(103;0;(y))]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, WriteConditionText(c.items));
    std::vector<TConditionItem> read;
    // The 8 is the greatest number of items to read.
    ASSERT_TRUE(ReadConditionText(c.text, strlen(c.text), 8, &read)) << c.text;
    // Stops here on a different count, because the loop below indexes both lists.
    ASSERT_EQ(c.items.size(), read.size()) << c.text;
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(c.items[i].attribute, read[i].attribute) << c.text;
      EXPECT_EQ(c.items[i].op, read[i].op) << c.text;
      EXPECT_EQ(c.items[i].value, read[i].value) << c.text;
    }
  }
}

// Shows what the reader puts up with and what it refuses. The text may lack its frame, as
// "(5;0;x)" does, and what follows the closing "]" is ignored. Attribute 99999 and operator 300
// are out of range. On damage the result is false, but the items read before it stay in the list.
TEST(ConditionText, DamagedAndBoundedTexts) {
  struct Case {
    const char* text;
    size_t length;  // 0: the whole text
    bool ok;
    size_t items;
  } cases[] = {
      {"", 0, true, 0},
      {"[]", 0, true, 0},
      {"(5;0;x)", 0, true, 1},
      {"I[(5;0;x)(6;1;y)]", 0, true, 2},
      // Its value cannot end: no ")(" nor ")]" follows.
      {"I[(5;0;x)garbage", 0, false, 0},
      {"I[(5;0;x)]garbage", 0, true, 1},
      {"I[(5;0;x)(garbage", 0, false, 1},
      {"I[(99999;0;x)]", 0, false, 0},
      {"I[(5;300;x)]", 0, false, 0},
      {"I[(5;0", 0, false, 0},
      {"I[5;0;x)]", 0, false, 0},
      // Read within its stored length: the second item is not there.
      {"I[(5;0;x)(6;1;y)]", 9, true, 1},
      {"I[(1;0;a)(2;0;b)(3;0;c)(4;0;d)(5;0;e)(6;0;f)(7;0;g)(8;0;h)(9;0;i)]", 0, true, 8},
  };
  for (const Case& c : cases) {
    std::vector<TConditionItem> read;
    // A length of 9 covers exactly "I[(5;0;x)", so the ")" is the last character read. It ends the
    // value there too, although no "(" or "]" follows. The nine items of the last case are cut to
    // the limit of 8 without an error.
    EXPECT_EQ(c.ok, ReadConditionText(c.text, c.length ? c.length : strlen(c.text), 8, &read)) << c.text;
    EXPECT_EQ(c.items, read.size()) << c.text;
  }
  // A value holding one of the two end marks would be cut short when read back. A ")" at its end
  // does no harm, as the "x)" above shows, nor does a semicolon, since the value comes last in its
  // item.
  EXPECT_TRUE(BreaksConditionText("a)(b"));
  EXPECT_TRUE(BreaksConditionText("a)]"));
  EXPECT_FALSE(BreaksConditionText("a)"));
  EXPECT_FALSE(BreaksConditionText("(a;b)"));
}

// Helpers for running CSearchDlg modal and looking at its rows from inside the dialog's own
// message loop.
class SearchDlgTest : public ivdlg::DialogDbTest {
 protected:
  SearchDlgTest() : DialogDbTest("IvkSearchTest") {}
  // Comes back once the dialog has closed, so the last step has to post IDOK or IDCANCEL.
  INT_PTR Run(CSearchDlg& dlg, std::vector<TStepDriver::Step> steps) { return ivdlg::RunModal(dlg, std::move(steps)); }
  // A saved search's record.
  void Search(TRecord* record, uint16_t view, const std::string& name, const std::string& condition) {
    // Emptied first, so that a record already used can be filled again.
    record->Free();
    record->AppendHeader(kKindRow, kViewSearch);
    record->Append(kAttrSearchView, &view, 2);
    record->Append(kAttrSearchName, name.data(), name.size());
    record->Append(kAttrSearchCondition, condition.data(), condition.size());
  }
  static std::string ComboText(HWND dlg, int id) { return ivdlg::ComboText(dlg, id); }
  // A failed choice ends this helper and not the step that called it.
  static void Choose(HWND dlg, int id, const char* text) { ASSERT_TRUE(ivdlg::Choose(dlg, id, text)) << text; }
  // The value field of a row without an attribute is read-only, which makes this the test for an
  // unused row.
  static bool ReadOnly(HWND dlg, int row) {
    return (GetWindowLongA(GetDlgItem(dlg, CSearchDlg::ValueId(row)), GWL_STYLE) & ES_READONLY) != 0;
  }
  // "attribute operator value" of each row.
  static std::vector<std::string> Rows(HWND dlg) {
    std::vector<std::string> rows;
    for (int row = 0; row < CSearchDlg::kRows; ++row)
      rows.push_back(ComboText(dlg, CSearchDlg::AttributeId(row)) + " " + ComboText(dlg, CSearchDlg::OperatorId(row)) +
                     " " + ivdlg::Text(GetDlgItem(dlg, CSearchDlg::ValueId(row))));
    return rows;
  }
};

TEST_F(SearchDlgTest, NewSearchNamesItselfAndWritesTheRowsInOrder) {
  // A node record (view 22) with a 4-byte attribute 101: the preset.
  TRecord node;
  node.AppendHeader(kKindRow, 22);
  uint32_t preset = 4711;
  node.Append(101, &preset, 4);
  CSearchDlg dlg(node.Data(), &model, true, nullptr);
  INT_PTR result = Run(dlg, {[&] {
    // The window exists while the dialog runs, so it is looked at inside the step. The results are
    // taken from the dialog object afterwards.
    HWND h = dlg.m_hWnd;
    EXPECT_EQ("IVK - Search", ivdlg::Text(h));
    EXPECT_EQ("Search 1", ivdlg::Text(GetDlgItem(h, IDC_SEARCH_NAME)));
    EXPECT_EQ("Search", ivdlg::Text(GetDlgItem(h, IDOK)));
    EXPECT_EQ("Search criteria", ivdlg::Text(GetDlgItem(h, IDC_SEARCH_GROUP)));
    // The searchable views with list columns, by number.
    ASSERT_EQ(2, dlg.TypeCount());
    EXPECT_STREQ("Nodes", dlg.Type(0)->Name().Text());
    EXPECT_STREQ("Magazines", dlg.Type(1)->Name().Text());
    EXPECT_EQ(2, (int)SendDlgItemMessageA(h, IDC_SEARCH_TYPE, CB_GETCOUNT, 0, 0));
    EXPECT_EQ("Nodes", ComboText(h, IDC_SEARCH_TYPE));
    // The preset needs attribute 101, which the nodes lack; the
    // magazines have it.
    EXPECT_EQ("<none> = ", Rows(h)[0]);
    Choose(h, IDC_SEARCH_TYPE, "Magazines");
    // Read-only rows are rows without an attribute. So the preset that found no place when the
    // dialog opened is not tried again when the type changes.
    for (int row = 0; row < CSearchDlg::kRows; ++row) EXPECT_TRUE(ReadOnly(h, row)) << row;
    // An operator's place in this list is the number written to the text: "=" is 0, "<>" 1, ">" 2,
    // ">=" 5 and "like" 6.
    EXPECT_EQ(8, (int)SendDlgItemMessageA(h, CSearchDlg::OperatorId(0), CB_GETCOUNT, 0, 0));
    // Rows 1 and 3.
    Choose(h, CSearchDlg::AttributeId(0), "Magazine");
    EXPECT_FALSE(ReadOnly(h, 0));
    // Choosing an attribute unlocks the value field and moves the focus into it.
    EXPECT_EQ(GetDlgItem(h, CSearchDlg::ValueId(0)), GetFocus());
    SetDlgItemTextA(h, CSearchDlg::ValueId(0), "2");
    Choose(h, CSearchDlg::OperatorId(0), ">=");
    // Row 2 is left empty on purpose. It must leave no gap in the text, and the operator not
    // touched here stays "=", written as 0.
    Choose(h, CSearchDlg::AttributeId(2), "Installed");
    SetDlgItemTextA(h, CSearchDlg::ValueId(2), "2026-12-01");
    // Posted and not sent, so that the step has returned before the dialog handles the button and
    // closes.
    PostMessageA(h, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(IDOK, result);
  EXPECT_EQ("Search 1", dlg.SearchName());
  EXPECT_EQ(1, dlg.SearchNumber());
  EXPECT_EQ(2, dlg.ResultView());
  EXPECT_EQ("I[(101;5;2)(105;0;2026-12-01)]", dlg.ConditionText());
}

TEST_F(SearchDlgTest, PresetFillsTheFirstRowAndNoConditionsGiveAnEmptyText) {
  TRecord node;
  node.AppendHeader(kKindRow, 22);
  uint32_t preset = 4;
  node.Append(101, &preset, 4);
  // The magazines first, so that the preset finds its attribute.
  model.GetView(1)->searchable = false;
  CSearchDlg dlg(node.Data(), &model, true, nullptr);
  INT_PTR result = Run(dlg, {[&] {
    HWND h = dlg.m_hWnd;
    // The record holds the value as a 4-byte number, and the field shows it in decimal.
    EXPECT_EQ("Magazine = 4", Rows(h)[0]);
    // Taking the attribute away again also empties the value and locks the field.
    Choose(h, CSearchDlg::AttributeId(0), "<none>");
    EXPECT_TRUE(ReadOnly(h, 0));
    EXPECT_EQ("", ivdlg::Text(GetDlgItem(h, CSearchDlg::ValueId(0))));
    PostMessageA(h, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(IDOK, result);
  // A search without conditions still has the frame of the text, so the result is not an empty
  // string.
  EXPECT_EQ("I[]", dlg.ConditionText());
  // Below the saved searches' own node there is no preset.
  TRecord root;
  root.AppendHeader(kKindStatic, kViewSearchRoot);
  // The same attribute and value as before, so it is the kind of node that keeps the row empty.
  root.Append(101, &preset, 4);
  CSearchDlg fromRoot(root.Data(), &model, true, nullptr);
  Run(fromRoot, {[&] {
    EXPECT_EQ("<none> = ", Rows(fromRoot.m_hWnd)[0]);
    PostMessageA(fromRoot.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  }});
}

// Opens a stored search with a condition the type does not know and a value with awkward
// characters, then closes it with just the name changed.
TEST_F(SearchDlgTest, EditReadsTheStoredSearchBackWhole) {
  TRecord search;
  // The last item ends in "b))]": the first ")" is part of the value and the second one, before
  // "]", closes the item. The value is therefore "a;b)".
  Search(&search, 2, "Old boards", "I[(101;1;3)(999;0;gone)(105;6;a;b))]");
  CSearchDlg dlg(search.Data(), &model, false, nullptr);
  INT_PTR result = Run(dlg, {[&] {
    HWND h = dlg.m_hWnd;
    EXPECT_EQ("Old boards", ivdlg::Text(GetDlgItem(h, IDC_SEARCH_NAME)));
    EXPECT_EQ("Magazines", ComboText(h, IDC_SEARCH_TYPE));
    std::vector<std::string> rows = Rows(h);
    EXPECT_EQ("Magazine <> 3", rows[0]);
    // The type lacks the attribute: the row stays empty but is used.
    EXPECT_EQ("<none> = ", rows[1]);
    EXPECT_EQ("Installed like a;b)", rows[2]);
    EXPECT_EQ("<none> = ", rows[3]);
    SetDlgItemTextA(h, IDC_SEARCH_NAME, "Boards");
    PostMessageA(h, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(IDOK, result);
  EXPECT_EQ("Boards", dlg.SearchName());
  EXPECT_EQ(2, dlg.ResultView());
  // The row of the missing attribute gives no item.
  EXPECT_EQ("I[(101;1;3)(105;6;a;b))]", dlg.ConditionText());
}

// Enters one condition on attribute 101 for each case and presses "Search". Operator 6, like,
// compares text and takes "abc", while the others want a value that fits the attribute: 7 refuses
// "abc" and takes "12", and 0 refuses "300". An empty value is accepted. The limit counts the
// whole text: 9 characters before the value, 243 in it and 2 after it are 254.
TEST_F(SearchDlgTest, LikeTakesAnyValueOtherOperatorsTheAttributesType) {
  struct Case {
    int op;
    std::string value;
    const char* message;  // null: accepted
  } cases[] = {
      {7, "abc", "Wrong type of value given for attribute"},
      {0, "300", "Wrong type of value given for attribute"},
      {6, "abc", nullptr},
      {7, "12", nullptr},
      {0, "", nullptr},
      {6, "a)(b", "A value may not hold \")(\" or \")]\"."},
      // "I[(101;6;" and ")]" around the value: 254 characters at most.
      {6, std::string(243, 'x'), nullptr},
      {6, std::string(244, 'x'), "The search criteria are too long: at most 254 characters are stored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + c.value);
    TRecord search;
    Search(&search, 2, "Check", "I[]");
    CSearchDlg dlg(search.Data(), &model, false, nullptr);
    // Set up before the dialog runs, because the message box opens inside the dialog's loop and
    // would otherwise wait for a user.
    DialogAnswerer boxes({}, IDOK, kTitle, {nullptr, 60000});
    std::vector<TStepDriver::Step> steps = {
        [&] {
          HWND h = dlg.m_hWnd;
          Choose(h, CSearchDlg::AttributeId(0), "Magazine");
          // Setting the selection by message sends no change notification to the dialog, so the
          // operator has to be read from the box when "Search" is pressed.
          SendDlgItemMessageA(h, CSearchDlg::OperatorId(0), CB_SETCURSEL, c.op, 0);
          SetDlgItemTextA(h, CSearchDlg::ValueId(0), c.value.c_str());
          // Moves the focus away from the value. Otherwise the later check could not tell whether
          // the refusal brought it back there.
          SetFocus(GetDlgItem(h, IDC_SEARCH_NAME));
          PostMessageA(h, WM_COMMAND, IDOK, 0);
        },
        [&] {
          // This step runs after the box has been answered. One box was shown, and the dialog is
          // still open for a correction.
          ASSERT_EQ(1u, boxes.Used());
          EXPECT_EQ(c.message, boxes.Texts()[0]);
          EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
          EXPECT_EQ(GetDlgItem(dlg.m_hWnd, CSearchDlg::ValueId(0)), GetFocus()) << "the value in hand";
          PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        },
    };
    // An accepted value closes the dialog in the first step, so there is no window left for the
    // second.
    if (!c.message) steps.pop_back();
    INT_PTR result = Run(dlg, steps);
    EXPECT_EQ(c.message ? IDCANCEL : IDOK, result);
    // Nothing is trimmed or rewritten: the value stands in the text just as it was entered.
    if (!c.message) EXPECT_EQ("I[(101;" + std::to_string(c.op) + ";" + c.value + ")]", dlg.ConditionText());
  }
}

// The stored name has room for 63 characters. An empty one and one of 64 are each refused with a
// message, and the dialog stays open with the focus in the name field.
TEST_F(SearchDlgTest, EmptyAndOverlongNamesAreRefused) {
  struct Case {
    std::string name;
    const char* message;
  } cases[] = {
      {"", "Please add search name."},
      {std::string(64, 'n'), "The search name is too long: at most 63 characters are stored."},
  };
  for (const Case& c : cases) {
    TRecord search;
    Search(&search, 2, "Named", "I[]");
    CSearchDlg dlg(search.Data(), &model, false, nullptr);
    DialogAnswerer boxes({}, IDOK, kTitle, {nullptr, 60000});
    INT_PTR result = Run(dlg, {
        [&] {
          // Past the edit's limit, as a stored name may be.
          SetDlgItemTextA(dlg.m_hWnd, IDC_SEARCH_NAME, c.name.c_str());
          // The limit of an edit field holds back typing but not a text set by the program, so the
          // length has to be checked again when "Search" is pressed.
          PostMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
        },
        [&] {
          ASSERT_EQ(1u, boxes.Used());
          EXPECT_EQ(c.message, boxes.Texts()[0]);
          EXPECT_EQ(GetDlgItem(dlg.m_hWnd, IDC_SEARCH_NAME), GetFocus());
          PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        },
    });
    EXPECT_EQ(IDCANCEL, result) << c.message;
  }
}

// Changes the type of a search whose two conditions fare differently: the new type has attribute
// 101 but not 105.
TEST_F(SearchDlgTest, SwitchingTheTypeKeepsSharedAttributes) {
  // The nodes' list shows the node and the magazine too.
  model.GetView(1)->columns = {100, 0, 101, 0};
  TRecord search;
  Search(&search, 2, "Shared", "I[(101;2;1)(105;0;2026-12-01)]");
  CSearchDlg dlg(search.Data(), &model, false, nullptr);
  INT_PTR result = Run(dlg, {[&] {
    HWND h = dlg.m_hWnd;
    Choose(h, IDC_SEARCH_TYPE, "Nodes");
    std::vector<std::string> rows = Rows(h);
    // The kept row has its operator and its value too, not just the attribute.
    EXPECT_EQ("Magazine > 1", rows[0]);
    EXPECT_EQ("<none> = ", rows[1]);
    // The condition on 105 is gone completely, and its row is locked like one that was not used.
    EXPECT_TRUE(ReadOnly(h, 1));
    EXPECT_EQ(3, (int)SendDlgItemMessageA(h, CSearchDlg::AttributeId(1), CB_GETCOUNT, 0, 0)) << "<none> and two";
    PostMessageA(h, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(IDOK, result);
  EXPECT_EQ(1, dlg.ResultView());
  EXPECT_EQ("I[(101;2;1)]", dlg.ConditionText());
}

// Opens texts that the dialog itself would not have written. In the first one the item before
// "(oops" is readable, yet no row is filled: a damaged text is dropped whole and the user is told.
// In the second the name and the value are longer than can be stored, and both are shown uncut and
// without a message.
TEST_F(SearchDlgTest, DamagedAndLongStoredTexts) {
  struct Case {
    std::string name, condition;
    bool damaged;
    const char* first;
  } cases[] = {
      {"Broken", "I[(101;0;1)(oops", true, "<none> = "},
      {std::string(300, 'N'), "I[(101;0;" + std::string(290, '7') + ")]", false, nullptr},
  };
  for (const Case& c : cases) {
    TRecord search;
    Search(&search, 2, c.name, c.condition);
    CSearchDlg dlg(search.Data(), &model, false, nullptr);
    DialogAnswerer boxes({}, IDOK, kTitle, {nullptr, 60000});
    INT_PTR result = Run(dlg, {[&] {
      HWND h = dlg.m_hWnd;
      EXPECT_EQ(c.name, ivdlg::Text(GetDlgItem(h, IDC_SEARCH_NAME)));
      // The case without an expected row is the long one, where the value field is compared by
      // itself.
      if (c.first)
        EXPECT_EQ(c.first, Rows(h)[0]);
      else
        EXPECT_EQ(std::string(290, '7'), ivdlg::Text(GetDlgItem(h, CSearchDlg::ValueId(0))));
      PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, result);
    if (c.damaged) {
      ASSERT_EQ(1u, boxes.Used());
      EXPECT_NE(std::string::npos, boxes.Texts()[0].find("damaged")) << boxes.Texts()[0];
    } else {
      EXPECT_EQ(0u, boxes.Used());
    }
  }
}

// Asks for help on the name field and expects context 525 to be requested.
TEST_F(SearchDlgTest, HelpAsksItsContext) {
  TRecord search;
  Search(&search, 2, "Help", "I[]");
  CSearchDlg dlg(search.Data(), &model, false, nullptr);
  Run(dlg, {[&] {
    ivdlg::ExpectHelpContext(dlg, IDC_SEARCH_NAME, 525);
    PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  }});
}

}  // namespace
