// Combo boxes and the history combo: filling from a source, the data link
// of the selection and the edit text, moving the entered text to the top,
// the history stored in a desktop record or a property across save and
// reload, and the sunken frame of the old 3D look.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_dir.h"
#include "pxtest_hook.h"
#include "test_combo_res.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pxcombo.h"
#include "pxdesk.h"
#include "pxdlg.h"
#include "pxprop.h"

namespace {

typedef std::vector<std::string> Strings;

// The buffer starts zeroed, so a window without text gives an empty string. A text of more than
// 8191 characters comes back cut, since one place is kept for the zero.
std::string Text(HWND wnd) {
  std::vector<char> buffer(8192, 0);
  GetWindowTextA(wnd, buffer.data(), (int)buffer.size());
  return buffer.data();
}

Strings Items(HWND combo) {
  Strings items;
  int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; i++) {
    // The length leaves out the closing zero, so the buffer needs one byte more: "yy" answers 2
    // and gets 3 bytes.
    int len = (int)SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    std::vector<char> text(len + 1, 0);
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text.data());
    items.push_back(text.data());
  }
  return items;
}

// CB_GETEDITSEL packs the start into the low word and the end into the high word. The end is the
// position after the last selected character, so a wholly selected "oldest" gives {0, 6}.
std::pair<int, int> EditSel(HWND combo) {
  DWORD sel = (DWORD)SendMessageA(combo, CB_GETEDITSEL, 0, 0);
  return {LOWORD(sel), HIWORD(sel)};
}

// Turning a list into one string makes a failed comparison print both lists whole: {"C", "B"}
// becomes [C,B], and an empty list becomes [].
std::string Join(const Strings& items) {
  std::string s;
  for (const std::string& item : items)
    s += (s.empty() ? "" : ",") + item;
  return "[" + s + "]";
}

// The stored form of a history: each entry with its zero, then one more.
std::string Block(const Strings& entries) {
  // {"x", "yy"} becomes x\0yy\0\0, six bytes. With no entries only the final zero is left, so an
  // empty history is one byte long and not zero bytes.
  std::string block;
  for (const std::string& e : entries) {
    block += e;
    block.push_back('\0');
  }
  block.push_back('\0');
  return block;
}

// A history block as a caller hands it over.
char* MallocBlock(const Strings& entries) {
  std::string block = Block(entries);
  // The block must come from malloc and passes to the THistData it is given to; the tests do not
  // free it afterwards.
  char* p = (char*)malloc(block.size());
  // Copied by size, because a string copy would stop at the zero after the first entry.
  memcpy(p, block.data(), block.size());
  return p;
}

// Walks the history through its own iterator, so the position it had before is lost. FirstItem
// already stands on the first entry, which is why the text is read before NextItem is called. The
// bound of 100 keeps an iterator that fails to reach its end from hanging the test.
Strings Entries(THistData& hist) {
  Strings entries;
  if (!hist.FirstItem())
    return entries;
  do {
    char text[4096] = "";
    hist.GetItemText(text, sizeof text);
    entries.push_back(text);
  } while (hist.NextItem() && entries.size() < 100);
  return entries;
}

// Asks for the size with a null buffer first, then fetches the bytes. A missing record gives an
// empty string, which stays distinct from a stored empty history, whose value is a single zero
// byte.
std::string Record(const TDeskTop& desk, int id) {
  int size = desk.Get(id, nullptr, 0);
  if (size <= 0)
    return std::string();
  std::string value(size, '\0');
  desk.Get(id, &value[0], size);
  return value;
}

// Same two steps as Record, but the size is unsigned here, so only zero can mean that nothing is
// stored.
std::string Property(const TPropList& list, GUID* guid) {
  unsigned size = list.Get(guid, 0, nullptr, 0);
  if (!size)
    return std::string();
  std::string value(size, '\0');
  list.Get(guid, 0, &value[0], size);
  return value;
}

// Zero bytes shown, so that failures tell where the entries end.
std::string Show(const std::string& bytes) {
  std::string s;
  for (char c : bytes)
    s += c ? std::string(1, c) : std::string("\\0");
  return s;
}

// The key the property tests store under and read back with. It is not const because Property
// takes a plain GUID pointer.
GUID kHistGuid = {0x5d1c0a17, 0x42b3, 0x4c8e, {0x9a, 0x11, 0x27, 0x6e, 0x01, 0xb4, 0x3c, 0x58}};

// A source with fixed items that records what it is told.
class TItems : public TComboData {
public:
  typedef std::vector<std::pair<std::string, unsigned long>> List;
  // A null sel makes a source without a selection variable, and a null text one without a text
  // link. The base takes the limit before the text, the other way round from this constructor.
  TItems(int* sel, const List& list, char* text = nullptr, int max = 0)
      : TComboData(sel, max, text), items(list) {}
  int FirstItem() override {
    pos = 0;
    return !items.empty();
  }
  // The position stops at items.size(), so calls past the end keep answering 0. Three items answer
  // 1, 1, 0 after FirstItem.
  int NextItem() override {
    if (pos < items.size())
      ++pos;
    return pos < items.size();
  }
  void GetItemText(char* text, int size) override {
    // Past the end the text is empty rather than left as it was. lstrcpynA writes at most size - 1
    // characters and the zero.
    lstrcpynA(text, pos < items.size() ? items[pos].first.c_str() : "", size);
  }
  unsigned long GetItemData() override { return pos < items.size() ? items[pos].second : 0; }
  // Stores a copy of the text, so the log stays right when the caller's buffer is overwritten by a
  // later call.
  void Selected(char* text, unsigned long data) override { selected.push_back({text, data}); }

  List items;
  // Index of the current item; items.size() means past the end.
  size_t pos = 0;
  // One entry for each call of Selected, in order, so the tests can check both how often the
  // source was told and with what.
  List selected;
};

// A hidden modeless dialog from the test's template, destroyed (and so
// closed) at the end of its scope.
struct Dlg : HiddenDlg {
  // Without a map the test puts its own control objects on the template's items. With a map the
  // dialog makes them through the factory in each entry and leaves the object in the entry's
  // control field.
  explicit Dlg(TControlMap* map = nullptr) : HiddenDlg(IDD_COMBOS, map) {}
};

class ComboTest : public AppTest {};

// --- filling and linking ---

TEST_F(ComboTest, SourceFillsTheBoxInOrderWithItemDataAndSelectsItsIndex) {
  struct Row {
    const char* name;
    TItems::List items;
    bool hasSelection;
    int selection;
    // The index the box must show. Without a selection variable this is 0: the first item is
    // selected, not none.
    int expectedSel;
  };
  const Row rows[] = {
      {"three items", {{"A", 10}, {"B", 20}, {"C", 30}}, true, 1, 1},
      {"single item", {{"only", 7}}, true, 0, 0},
      {"no selection variable", {{"A", 1}, {"B", 2}}, false, 0, 0},
  };
  for (const Row& row : rows) {
    Dlg d;
    ASSERT_NE(nullptr, d.H());
    HWND combo = d.Item(IDC_PICK);
    // Not deleted by the test: the object goes with its window when the dialog is destroyed.
    TComboBox* box = new TComboBox(&d.dlg, IDC_PICK, 0);
    ASSERT_EQ(combo, box->Handle()) << row.name;
    // What was there before goes.
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "old");
    int sel = row.selection;
    TItems source(row.hasSelection ? &sel : nullptr, row.items);
    box->SetList(&source, 20, 1);

    Strings expected;
    for (auto& item : row.items)
      expected.push_back(item.first);
    EXPECT_EQ(Join(expected), Join(Items(combo))) << row.name;
    for (size_t i = 0; i < row.items.size(); i++)
      EXPECT_EQ(row.items[i].second, box->GetItemData((int)i)) << row.name << ", item " << i;
    EXPECT_EQ(row.expectedSel, box->GetSel()) << row.name;
    EXPECT_EQ(&source, box->GetDataLink()) << row.name;
  }
}

TEST_F(ComboTest, SourceWithoutItemsEmptiesTheBoxAndSelectsNothing) {
  Dlg d;
  TComboBox* box = new TComboBox(&d.dlg, IDC_NAME, 0);
  box->Append("old");
  box->SetSel(0);
  // The variable says 0, yet a box without items must report CB_ERR, so the index is not simply
  // echoed back.
  int sel = 0;
  char text[32] = "kept";
  TItems source(&sel, {}, text);
  box->SetDataLink(&source, 31);
  EXPECT_EQ(0, box->Count());
  EXPECT_EQ(CB_ERR, box->GetSel());
  // The text link is taken all the same.
  EXPECT_EQ(text, box->GetTextLink());
  EXPECT_EQ(31, box->GetTextLimit());
}

TEST_F(ComboTest, LinkingSetsTheEditFieldsLimitAndUnlinkingDropsTheTextLink) {
  Dlg d;
  TComboBox* box = new TComboBox(&d.dlg, IDC_NAME, 0);
  // The structure's size has to be filled in before the call, or GetComboBoxInfo fails. Its
  // hwndItem is then the edit field inside the combo box.
  COMBOBOXINFO info = {sizeof info};
  ASSERT_TRUE(GetComboBoxInfo(box->Handle(), &info));
  int sel = 0;
  char text[16] = "";
  TItems source(&sel, {{"A", 0}}, text);
  // The type is lost in the void pointer, and casting back is only defined for the type that went
  // in. Hence the step to the base class first.
  box->SetDataLink((void*)static_cast<TComboData*>(&source), 12);
  // Asked of the edit field itself, so this checks that the limit reached the window and not just
  // the object.
  EXPECT_EQ(12, (int)SendMessageA(info.hwndItem, EM_GETLIMITTEXT, 0, 0));
  EXPECT_EQ(text, box->GetTextLink());

  box->SetList(nullptr, 0, 1);
  EXPECT_EQ(nullptr, box->GetDataLink());
  EXPECT_EQ(nullptr, box->GetTextLink());
  // Without a source nothing else is touched.
  EXPECT_EQ(1, box->Count());
  EXPECT_EQ(0, box->GetData());
}

TEST_F(ComboTest, SetDataShowsTheSelectionAndTheLinkedText) {
  Dlg d;
  HWND combo = d.Item(IDC_NAME);
  TComboBox* box = new TComboBox(&d.dlg, IDC_NAME, 0);
  int sel = 0;
  char text[32] = "";
  TItems source(&sel, {{"A", 0}, {"B", 0}, {"C", 0}}, text);
  box->SetDataLink(&source, 31);
  // Both variables change after the link was made, so the box can show them only if SetData reads
  // them again.
  sel = 2;
  strcpy(text, "typed");
  box->SetData();
  EXPECT_EQ(2, box->GetSel());
  EXPECT_EQ("typed", Text(combo));
}

// --- reading back ---

TEST_F(ComboTest, GetDataOfAListReportsIndexChangesAndTellsTheSource) {
  Dlg d;
  HWND combo = d.Item(IDC_PICK);
  TComboBox* box = new TComboBox(&d.dlg, IDC_PICK, 0);
  int sel = 0;
  TItems source(&sel, {{"A", 10}, {"B", 20}, {"C", 30}});
  box->SetDataLink(&source, 0);

  // CB_SETCURSEL sends the dialog no CBN_SELCHANGE, so the new index is found by GetData alone.
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(1, box->GetData()) << "index 0 -> 2";
  EXPECT_EQ(2, sel);
  ASSERT_EQ(1u, source.selected.size());
  EXPECT_EQ("C", source.selected[0].first);
  EXPECT_EQ(30u, source.selected[0].second);
  // After GetData the application's prompt buffer holds the text of the selected item, the same
  // text the source was given.
  EXPECT_STREQ("C", app->PromptBuffer());

  EXPECT_EQ(0, box->GetData()) << "index unchanged";
  EXPECT_EQ(2u, source.selected.size()) << "the source is told every time";

  // An index of -1 clears the selection. The source is still told, this time with an empty text.
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)-1, 0);
  EXPECT_EQ(1, box->GetData()) << "index 2 -> none";
  EXPECT_EQ(-1, sel);
  ASSERT_EQ(3u, source.selected.size());
  EXPECT_EQ("", source.selected[2].first);
}

TEST_F(ComboTest, GetDataOfADropDownReportsTextChangesOnly) {
  Dlg d;
  HWND combo = d.Item(IDC_NAME);
  TComboBox* box = new TComboBox(&d.dlg, IDC_NAME, 0);
  int sel = 0;
  char text[16] = "";
  TItems source(&sel, {{"A", 1}, {"B", 2}, {"C", 3}}, text);
  box->SetDataLink(&source, 8);

  // The index changes but the text stays: no change.
  strcpy(text, "C");
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  ASSERT_EQ("C", Text(combo));
  EXPECT_EQ(0, box->GetData());
  EXPECT_EQ(2, sel) << "the index is stored all the same";
  ASSERT_EQ(1u, source.selected.size());
  EXPECT_EQ(3u, source.selected[0].second);

  struct Row {
    const char* typed;
    int changed;
    const char* stored;
  };
  // The rows build on each other: each text is compared with what the row before stored. So "new"
  // counts as a change the first time and not the second. With a limit of 8, "0123456789" is
  // stored as its first eight characters.
  const Row rows[] = {
      {"C", 0, "C"},
      {"c", 1, "c"},            // case counts
      {"new", 1, "new"},
      {"new", 0, "new"},
      {"0123456789", 1, "01234567"},  // read up to the text limit
      {"", 1, ""},
  };
  for (const Row& row : rows) {
    // SetWindowText is not held back by the edit field's limit, which applies to typing. The long
    // text therefore reaches the box whole, and the cut has to happen while reading.
    SetWindowTextA(combo, row.typed);
    EXPECT_EQ(row.changed, box->GetData()) << "typed \"" << row.typed << "\"";
    EXPECT_STREQ(row.stored, text) << "typed \"" << row.typed << "\"";
  }
}

TEST_F(ComboTest, GetDataCutsALongItemToThePromptBuffer) {
  Dlg d;
  HWND combo = d.Item(IDC_PICK);
  TComboBox* box = new TComboBox(&d.dlg, IDC_PICK, 0);
  int sel = 0;
  // Longer than the prompt buffer. The text arrives cut to PromptBufferSize - 1 characters, while
  // the item data still arrives unchanged.
  std::string longText(1500, 'x');
  TItems source(&sel, {{"short", 1}, {longText, 2}});
  box->SetDataLink(&source, 0);
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(1, box->GetData());
  ASSERT_EQ(1u, source.selected.size());
  EXPECT_EQ(std::string(TApp::PromptBufferSize - 1, 'x'), source.selected[0].first);
  EXPECT_EQ(2u, source.selected[0].second);
}

// --- moving the entered text to the top ---

TEST_F(ComboTest, DropDownMovesTheTextToTheTopOnceWithinTheLimit) {
  struct Row {
    const char* name;
    Strings entries;
    // The most items kept after the move; 0 means no limit.
    int maxItems;
    const char* typed;
    Strings expected;
  };
  // Entries stand newest first. With C, B, A and a limit of 3, "D" goes in front and A drops out,
  // while "B" is already there and just moves up, so nothing is lost. CB_FINDSTRINGEXACT ignores
  // case, so a lookup by that message alone would fail the rows where case counts: "b" must become
  // an entry beside "B".
  const Row rows[] = {
      {"new text pushes out the oldest", {"C", "B", "A"}, 3, "D", {"D", "C", "B"}},
      {"known text moves up", {"C", "B", "A"}, 3, "B", {"B", "C", "A"}},
      {"newest again", {"C", "B", "A"}, 3, "C", {"C", "B", "A"}},
      {"case counts", {"C", "B", "A"}, 3, "b", {"b", "C", "B"}},
      {"case counts, no limit", {"C", "B", "A"}, 0, "b", {"b", "C", "B", "A"}},
      {"no limit", {"C", "B", "A"}, 0, "D", {"D", "C", "B", "A"}},
      {"into an empty list", {}, 3, "first", {"first"}},
      {"history longer than the limit", {"E", "D", "C", "B", "A"}, 3, "F", {"F", "E", "D"}},
      {"prefix is not equal", {"abc", "ab"}, 0, "a", {"a", "abc", "ab"}},
  };
  for (const Row& row : rows) {
    // The source outlives the dialog, which stores to it when it closes.
    char text[64] = "";
    THistData hist(text, row.maxItems, MallocBlock(row.entries));
    Dlg d;
    HWND combo = d.Item(IDC_HIST);
    THistCombo* box = new THistCombo(&d.dlg, IDC_HIST);
    // The limit leaves out the closing zero, so 63 characters fill the buffer of 64.
    box->SetDataLink(&hist, 63);
    SetWindowTextA(combo, row.typed);
    box->DropDown();
    EXPECT_EQ(Join(row.expected), Join(Items(combo))) << row.name;
    EXPECT_EQ(row.typed, Text(combo)) << row.name;
    int len = (int)strlen(row.typed);
    EXPECT_EQ(std::make_pair(0, len), EditSel(combo)) << row.name << ": all selected";
  }
}

TEST_F(ComboTest, DropDownWithAnEmptyTextChangesNothing) {
  char text[64] = "";
  // The limit of 2 is below the three entries, so a cut made in spite of the empty text would show
  // as a missing "A".
  THistData hist(text, 2, MallocBlock({"C", "B", "A"}));
  Dlg d;
  HWND combo = d.Item(IDC_HIST);
  THistCombo* box = new THistCombo(&d.dlg, IDC_HIST);
  box->SetDataLink(&hist, 63);
  SetWindowTextA(combo, "");
  box->DropDown();
  EXPECT_EQ("[C,B,A]", Join(Items(combo))) << "not even cut to the limit";
}

TEST_F(ComboTest, DropDownIgnoresAListWithoutEditField) {
  Dlg d;
  HWND combo = d.Item(IDC_PICK);
  TComboBox* box = new TComboBox(&d.dlg, IDC_PICK, 0);
  box->Append("one");
  box->Append("two");
  // The second item is selected, so a move that took the selection's text would give [two,one].
  box->SetSel(1);
  box->DropDown();
  EXPECT_EQ("[one,two]", Join(Items(combo)));
}

TEST_F(ComboTest, TextOfExactlyTheLimitStaysWholeAtTheTop) {
  // limit is what the data link sets, length is how much is typed, and kept is how much of it the
  // top item must hold. The last row shows that MaxDropText bounds the move even when the limit
  // allows more: 3000 characters are typed under a limit of 4000, and the item gets the first
  // MaxDropText of them.
  struct Row {
    const char* name;
    int limit;
    size_t length;
    size_t kept;
  };
  const Row rows[] = {
      {"short limit", 10, 10, 10},
      {"largest limit", TComboBox::MaxDropText, TComboBox::MaxDropText, TComboBox::MaxDropText},
      {"no limit set", 0, TComboBox::MaxDropText, TComboBox::MaxDropText},
      {"limit beyond what moves", 4000, 3000, TComboBox::MaxDropText},
  };
  for (const Row& row : rows) {
    // Larger than the largest limit in the table, because closing the dialog writes the edit text
    // back into this buffer.
    std::vector<char> text(4100, 0);
    THistData hist(text.data(), 3, MallocBlock({"old"}));
    Dlg d;
    HWND combo = d.Item(IDC_HIST);
    THistCombo* box = new THistCombo(&d.dlg, IDC_HIST);
    box->SetDataLink(&hist, row.limit);
    std::string typed;
    // Running letters instead of one repeated character, so that a lost or shifted character
    // shows, not only a wrong length.
    for (size_t i = 0; i < row.length; i++)
      typed.push_back((char)('a' + i % 26));
    SetWindowTextA(combo, typed.c_str());
    box->DropDown();
    Strings items = Items(combo);
    ASSERT_EQ(2u, items.size()) << row.name;
    EXPECT_EQ(typed.substr(0, row.kept), items[0]) << row.name;
    EXPECT_EQ("old", items[1]) << row.name;
  }
}

// --- the history combo in its dialog ---

TEST_F(ComboTest, ChoosingAnEntryPutsItsTextIntoTheEditFieldAllSelected) {
  char text[64] = "";
  THistData hist(text, 0, MallocBlock({"newest", "middle", "oldest"}));
  // The entry names the item, its data link, the text limit and the factory; the dialog fills the
  // last field with the control it makes. An entry of zeros ends the map.
  TControlMap map[] = {{IDC_HIST, &hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
  Dlg d(map);
  HWND combo = d.Item(IDC_HIST);
  // Checks the object's real class, since a plain TComboBox in the map would not act on the
  // messages tested below.
  ASSERT_NE(nullptr, dynamic_cast<THistCombo*>(map[0].control));
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  // Overwrites what the selection put there, so "oldest" can come back only through the handler.
  SetWindowTextA(combo, "something else");
  // Sent by hand, because selecting with CB_SETCURSEL does not notify the dialog as a user's
  // choice would.
  SendMessageA(d.H(), WM_COMMAND, MAKEWPARAM(IDC_HIST, CBN_SELCHANGE), (LPARAM)combo);
  EXPECT_EQ("oldest", Text(combo));
  EXPECT_EQ(std::make_pair(0, 6), EditSel(combo));
}

TEST_F(ComboTest, OpeningTheListMovesTheEnteredTextToTheTop) {
  char text[64] = "";
  THistData hist(text, 3, MallocBlock({"C", "B", "A"}));
  TControlMap map[] = {{IDC_HIST, &hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
  Dlg d(map);
  HWND combo = d.Item(IDC_HIST);
  // The oldest of three entries under a limit of 3. It moves up and nothing drops out, giving A,
  // C, B.
  SetWindowTextA(combo, "A");
  // The box tells the dialog it is about to open its list.
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ("[A,C,B]", Join(Items(combo)));
}

TEST_F(ComboTest, CommandsOfOtherItemsLeaveTheHistoryAlone) {
  char text[64] = "";
  THistData hist(text, 3, MallocBlock({"C", "B", "A"}));
  TControlMap map[] = {{IDC_HIST, &hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
  Dlg d(map);
  HWND combo = d.Item(IDC_HIST);
  // Offered every command first, as an always-notified control.
  d.dlg.AlwaysNotify(map[0].control);
  SetWindowTextA(combo, "typed");
  // The notification codes are the ones the history combo acts on, but they come from another
  // item. Without a check of the id, the first would put "typed" at the top of the list and the
  // second would replace the edit text.
  SendMessageA(d.H(), WM_COMMAND, MAKEWPARAM(IDC_NAME, CBN_DROPDOWN), (LPARAM)d.Item(IDC_NAME));
  SendMessageA(d.H(), WM_COMMAND, MAKEWPARAM(IDC_NAME, CBN_SELCHANGE), (LPARAM)d.Item(IDC_NAME));
  EXPECT_EQ("[C,B,A]", Join(Items(combo)));
  EXPECT_EQ("typed", Text(combo));
}

TEST_F(ComboTest, TheDialogShowsTheNewestEntryThenTheLinkedText) {
  struct Row {
    const char* name;
    const char* linked;
    const char* shown;
  };
  // Filling the box selects the newest entry, and the linked text is then put over it. The second
  // row shows that an empty linked text also replaces "newest".
  const Row rows[] = {{"with a text", "typed before", "typed before"}, {"empty text", "", ""}};
  for (const Row& row : rows) {
    char text[64];
    strcpy(text, row.linked);
    THistData hist(text, 3, MallocBlock({"newest", "older"}));
    TControlMap map[] = {{IDC_HIST, &hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
    Dlg d(map);
    HWND combo = d.Item(IDC_HIST);
    EXPECT_EQ("[newest,older]", Join(Items(combo))) << row.name;
    EXPECT_EQ(row.shown, Text(combo)) << row.name;
    // OK reads the edit text into the buffer.
    SetWindowTextA(combo, "entered");
    EXPECT_EQ(1, d.dlg.GetData()) << row.name;
    EXPECT_STREQ("entered", text) << row.name;
  }
}

// --- reading and storing the history ---

TEST_F(ComboTest, SixByteHistoryFillsTheBoxFromEachStore) {
  // The length is given because the literal holds zeros; without it the string would end after
  // "x".
  const std::string stored("x\0yy\0\0", 6);
  enum Kind { Caller, Desktop, Properties };
  struct Row {
    const char* name;
    Kind kind;
  };
  const Row rows[] = {{"caller's block", Caller}, {"desktop record", Desktop}, {"property", Properties}};
  for (const Row& row : rows) {
    TDeskTop desk("PXC", "combo", 1);
    TPropList list("PXC", 1);
    // Both stores are filled for every row; the switch below decides which one the history reads.
    ASSERT_EQ(1, desk.Put(9, stored.data(), (unsigned)stored.size()));
    ASSERT_EQ(1, list.Set(&kHistGuid, 0, stored.data(), (unsigned)stored.size()));
    char text[64] = "";
    THistData* hist = nullptr;
    switch (row.kind) {
      case Caller: {
        char* block = (char*)malloc(stored.size());
        memcpy(block, stored.data(), stored.size());
        hist = new THistData(text, 5, block);
        break;
      }
      case Desktop:
        hist = new THistData(text, 5, &desk, 9);
        break;
      case Properties:
        hist = new THistData(text, 5, &list, &kHistGuid);
        break;
    }
    // All bytes count, the zeros and the final one included: x\0 is 2, yy\0 is 3, and one more
    // ends the block.
    EXPECT_EQ(6u, hist->GetHistSize()) << row.name;
    EXPECT_EQ("[x,yy]", Join(Entries(*hist))) << row.name;
    {
      TControlMap map[] = {{IDC_HIST, hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
      Dlg d(map);
      EXPECT_EQ("[x,yy]", Join(Items(d.Item(IDC_HIST)))) << row.name;
    }
    // Deleted only after the inner scope has closed the dialog, which still uses the source while
    // closing.
    delete hist;
  }
}

TEST_F(ComboTest, MissingRecordOrPropertyGivesAnEmptyHistory) {
  TDeskTop desk("PXC", "combo", 1);
  TPropList list("PXC", 1);
  char text[16] = "";
  THistData fromDesk(text, 3, &desk, 4);
  THistData fromList(text, 3, &list, &kHistGuid);
  THistData noRecordId(text, 3, &desk, 0);
  // The cast gives the null pointer the type of a caller's block, which selects that constructor.
  THistData fromNothing(text, 3, (char*)nullptr);
  for (THistData* hist : {&fromDesk, &fromList, &noRecordId, &fromNothing}) {
    EXPECT_EQ(nullptr, hist->GetHistory());
    EXPECT_EQ(0, hist->FirstItem());
    EXPECT_EQ(0, hist->NextItem());
    // Filled beforehand, so the check passes only if GetItemText writes the empty string itself.
    char item[8] = "junk";
    hist->GetItemText(item, sizeof item);
    EXPECT_STREQ("", item);
  }
}

TEST_F(ComboTest, DamagedStoredValuesEndWithinTheirBlock) {
  struct Row {
    const char* name;
    std::string stored;
    Strings entries;
  };
  // Lengths are explicit because of the zeros inside. In the first row "cd" has no zero and must
  // end where the block ends. In the last one the second zero after "ab" is the end mark, so "zz"
  // does not count as an entry even though the record goes on.
  const Row rows[] = {
      {"no final zeros", std::string("ab\0cd", 5), {"ab", "cd"}},
      {"one entry without its zero", std::string("ab", 2), {"ab"}},
      {"empty history", std::string("\0", 1), {}},
      {"bytes after the end", std::string("ab\0\0zz\0\0", 8), {"ab"}},
  };
  for (const Row& row : rows) {
    TDeskTop desk("PXC", "combo", 1);
    ASSERT_EQ(1, desk.Put(3, row.stored.data(), (unsigned)row.stored.size())) << row.name;
    char text[16] = "";
    THistData hist(text, 0, &desk, 3);
    EXPECT_EQ(Join(row.entries), Join(Entries(hist))) << row.name;
    // Past the end it stays at the end.
    EXPECT_EQ(0, hist.NextItem()) << row.name;
    EXPECT_EQ(0, hist.NextItem()) << row.name;
  }
}

TEST_F(ComboTest, EntryTextIsCutToTheBuffer) {
  char text[16] = "";
  THistData hist(text, 0, MallocBlock({"hello", "w"}));
  ASSERT_EQ(1, hist.FirstItem());
  // Room for two characters and the zero, so "hello" is read as "he". The cut concerns the copy
  // alone: NextItem still steps over the whole entry to "w".
  char item[3] = "";
  hist.GetItemText(item, sizeof item);
  EXPECT_STREQ("he", item);
  ASSERT_EQ(1, hist.NextItem());
  hist.GetItemText(item, sizeof item);
  EXPECT_STREQ("w", item);
  EXPECT_EQ(0, hist.NextItem());
}

// Runs the dialog once as a user would: the history is read from the store,
// the text typed, and the dialog closed.
template <class MakeHist>
void TypeAndClose(MakeHist make, const char* typed) {
  // Empty at the start of each run, so the dialog begins with no text. The source is made anew
  // from the store each time, and nothing carries over in memory from the run before.
  char text[64] = "";
  THistData* hist = make(text);
  {
    TControlMap map[] = {{IDC_HIST, hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
    Dlg d(map);
    ASSERT_NE(nullptr, d.H());
    // The list is not opened here, so the text must get into the history through closing alone.
    // The end of this scope destroys the dialog, which stores the history; the check and the
    // delete have to come after that.
    SetWindowTextA(d.Item(IDC_HIST), typed);
  }
  EXPECT_EQ(nullptr, hist->GetHistory()) << "the block goes once it is stored";
  delete hist;
}

// Typed one per step under a limit of 3; kAfter holds the expected history at the same index, so
// both arrays need the same number of rows. The second "beta" moves up and pushes nothing out.
// "Beta" differs by case, so it is a new entry and drops "gamma". The empty text changes nothing.
const char* const kTyped[] = {"alpha", "beta", "gamma", "delta", "beta", "Beta", ""};
const Strings kAfter[] = {
    {"alpha"},
    {"beta", "alpha"},
    {"gamma", "beta", "alpha"},
    {"delta", "gamma", "beta"},
    {"beta", "delta", "gamma"},
    {"Beta", "beta", "delta"},
    {"Beta", "beta", "delta"},
};

TEST_F(ComboTest, HistoryInADesktopFileKeepsTheLastEntriesAcrossSaveAndReload) {
  std::string dir = NewTestFolder("pxcombo");
  ASSERT_FALSE(dir.empty());
  std::string file = dir + "\\hist.dsk";
  for (size_t step = 0; step < sizeof kTyped / sizeof kTyped[0]; step++) {
    TDeskTop desk("PXC", "combo", 1);
    // The first step has no file to read yet. Every later one starts with a new TDeskTop, so the
    // file is the only way the history gets from one step to the next.
    if (step) {
      ASSERT_EQ(0, desk.Read(file.c_str(), 0)) << "step " << step;
    }
    TypeAndClose([&](char* text) { return new THistData(text, 3, &desk, 7); }, kTyped[step]);
    EXPECT_EQ(Show(Block(kAfter[step])), Show(Record(desk, 7)))
        << "after typing \"" << kTyped[step] << "\"";
    ASSERT_EQ(0, desk.Write(file.c_str())) << "step " << step;
  }
  // One more read after the last write, this time walking the entries instead of comparing raw
  // bytes.
  TDeskTop reread("PXC", "combo", 1);
  ASSERT_EQ(0, reread.Read(file.c_str(), 0));
  char text[8] = "";
  THistData hist(text, 3, &reread, 7);
  EXPECT_EQ("[Beta,beta,delta]", Join(Entries(hist)));
}

TEST_F(ComboTest, HistoryInAPropertyFileKeepsTheLastEntriesAcrossSaveAndReload) {
  std::string dir = NewTestFolder("pxcombo");
  ASSERT_FALSE(dir.empty());
  std::string file = dir + "\\hist.prp";
  for (size_t step = 0; step < sizeof kTyped / sizeof kTyped[0]; step++) {
    TPropList list("PXC", 1);
    if (step) {
      // Success is 1 here, for Write too, while TDeskTop answers 0 for it.
      ASSERT_EQ(1, list.Read(file.c_str(), 1)) << "step " << step;
    }
    TypeAndClose([&](char* text) { return new THistData(text, 3, &list, &kHistGuid); },
                 kTyped[step]);
    EXPECT_EQ(Show(Block(kAfter[step])), Show(Property(list, &kHistGuid)))
        << "after typing \"" << kTyped[step] << "\"";
    ASSERT_EQ(1, list.Write(file.c_str(), 0)) << "step " << step;
  }
  // The last file is read into a fresh list, so the entries can come only from what Write saved.
  TPropList reread("PXC", 1);
  ASSERT_EQ(1, reread.Read(file.c_str(), 1));
  char text[8] = "";
  THistData hist(text, 3, &reread, &kHistGuid);
  EXPECT_EQ("[Beta,beta,delta]", Join(Entries(hist)));
}

TEST_F(ComboTest, ClosingWithNothingEnteredAndNoEntriesStoresNothing) {
  struct Row {
    const char* name;
    bool before;  // a stored empty history
  };
  const Row rows[] = {{"nothing stored", false}, {"an empty history stored", true}};
  // The stored form of a history without entries: just the final zero.
  const std::string empty("\0", 1);
  for (const Row& row : rows) {
    TDeskTop desk("PXC", "combo", 1);
    TPropList list("PXC", 1);
    if (row.before) {
      ASSERT_EQ(1, desk.Put(7, empty.data(), 1));
      ASSERT_EQ(1, list.Set(&kHistGuid, 0, empty.data(), 1));
    }
    TypeAndClose([&](char* text) { return new THistData(text, 3, &desk, 7); }, "");
    TypeAndClose([&](char* text) { return new THistData(text, 3, &list, &kHistGuid); }, "");
    // With nothing stored before, the record and the property must still be missing. A stored
    // empty history must stay as its one byte, neither removed nor extended by an empty entry.
    std::string expected = row.before ? empty : std::string();
    EXPECT_EQ(Show(expected), Show(Record(desk, 7))) << row.name;
    EXPECT_EQ(Show(expected), Show(Property(list, &kHistGuid))) << row.name;
  }
}

TEST_F(ComboTest, CallersBlockStaysInMemoryWithTheNewEntryFirst) {
  TDeskTop desk("PXC", "combo", 1);
  char text[64] = "";
  THistData hist(text, 0, MallocBlock({"two", "one"}));
  // two\0 and one\0 take 4 bytes each, and the final zero makes 9.
  EXPECT_EQ(9u, hist.GetHistSize());
  {
    TControlMap map[] = {{IDC_HIST, &hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
    Dlg d(map);
    SetWindowTextA(d.Item(IDC_HIST), "three");
  }
  // There is no store to write to, so the new history stays with the source. A history read from a
  // desktop or property list, by contrast, gives up its block on closing, as TypeAndClose checks.
  ASSERT_NE(nullptr, hist.GetHistory());
  EXPECT_EQ(Show(Block({"three", "two", "one"})),
            Show(std::string(hist.GetHistory(), hist.GetHistSize())));
  // The same source serves the next run.
  {
    TControlMap map[] = {{IDC_HIST, &hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
    Dlg d(map);
    EXPECT_EQ("[three,two,one]", Join(Items(d.Item(IDC_HIST))));
  }
}

TEST_F(ComboTest, EmptyItemsDoNotCutTheStoredHistoryShort) {
  TDeskTop desk("PXC", "combo", 1);
  char text[64] = "";
  THistData* hist = new THistData(text, 0, &desk, 5);
  {
    TControlMap map[] = {{IDC_HIST, hist, 63, THistCombo::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
    Dlg d(map);
    TComboBox* box = static_cast<TComboBox*>(map[0].control);
    box->Append("a");
    // An entry without characters would be a lone zero, which reads as the end of the block:
    // a\0\0b\0\0 would lose "b". The empty item therefore has to be left out when storing.
    box->Append("");
    box->Append("b");
    // Nothing is entered, so the stored block can come only from the items appended above.
    SetWindowTextA(d.Item(IDC_HIST), "");
  }
  EXPECT_EQ(Show(Block({"a", "b"})), Show(Record(desk, 5)));
  delete hist;
}

TEST_F(ComboTest, HistoryComboWithAPlainSourceStoresNothing) {
  Dlg d;
  int sel = 0;
  // A TComboData but not a THistData: it has no history to update, so closing must get by without
  // one.
  TItems source(&sel, {{"A", 1}});
  THistCombo* box = new THistCombo(&d.dlg, IDC_HIST);
  box->SetDataLink(&source, 10);
  SetWindowTextA(d.Item(IDC_HIST), "typed");
  // Closed here while the source still exists. It is declared after the dialog, so at the end of
  // the scope it would be destroyed first.
  d.Close();
  EXPECT_EQ(nullptr, d.H());
}

// --- creation and the message operations ---

// The styles the library asks for: the system's combo box takes its border
// off again once it exists.
struct CreateWatch {
  typedef HWND(WINAPI* Fn)(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                           HINSTANCE, LPVOID);
  // The replacement function is static and gets no object, so the original's address and the
  // recorded style live in function statics. They are shared by all instances, so only one watch
  // should be active at a time.
  static Fn& Orig() {
    static Fn orig;
    return orig;
  }
  static DWORD& Style() {
    static DWORD style;
    return style;
  }
  static HWND WINAPI CreateWindowExA_(DWORD ex, LPCSTR cls, LPCSTR title, DWORD style, int x,
                                      int y, int w, int h, HWND parent, HMENU menu,
                                      HINSTANCE instance, LPVOID param) {
    // Notes the style as requested, then passes the call on unchanged, so the window is really
    // created. A later call overwrites the value.
    Style() = style;
    return Orig()(ex, cls, title, style, x, y, w, h, parent, menu, instance, param);
  }
  CreateWatch() : hook("user32.dll", "CreateWindowExA", &CreateWindowExA_) {
    // Until this is set the replacement would call a null pointer, so no window may be created
    // through the hook before the constructor is done.
    Orig() = hook.Original();
    Style() = 0;
  }
  ImportHook<Fn> hook;
};

TEST_F(ComboTest, FactoriesCreateTheirWindowsWithTheirStyles) {
  Dlg d;
  struct Row {
    const char* name;
    TControlFactory factory;
    DWORD wanted;
    DWORD unwanted;
  };
  const Row rows[] = {
      {"combo box", TComboBox::New, WS_BORDER | CBS_AUTOHSCROLL | CBS_DROPDOWN, 0},
      {"history combo", THistCombo::New, CBS_DROPDOWN, WS_BORDER | CBS_AUTOHSCROLL},
  };
  for (const Row& row : rows) {
    TControl* control = row.factory(&d.dlg, IDC_MADE);
    ASSERT_NE(nullptr, control) << row.name;
    EXPECT_EQ(nullptr, control->Handle()) << row.name << ": no such item";
    // Starts after the factory call and before Create, so the recorded style is the one Create
    // asked for.
    CreateWatch watch;
    ASSERT_TRUE(watch.hook.Installed());
    ASSERT_TRUE(control->Create()) << row.name;
    char cls[32] = "";
    GetClassNameA(control->Handle(), cls, sizeof cls);
    EXPECT_EQ(0, lstrcmpiA("ComboBox", cls)) << row.name;
    DWORD style = CreateWatch::Style();
    EXPECT_EQ(row.wanted, style & row.wanted) << row.name;
    EXPECT_EQ(0u, style & row.unwanted) << row.name;
    // The two low bits hold the kind of box: 1 simple, 2 drop-down, 3 drop-down list. Comparing
    // them as a number is stricter than the wanted mask above, which a drop-down list would also
    // satisfy, since 3 & 2 is 2.
    EXPECT_EQ((DWORD)(CBS_DROPDOWN), GetWindowLongA(control->Handle(), GWL_STYLE) & 3u) << row.name;
    EXPECT_EQ(IDC_MADE, GetDlgCtrlID(control->Handle())) << row.name;
    DestroyWindow(control->Handle());  // deletes the object
  }
}

TEST_F(ComboTest, MessageOperationsPackAndAnswerAsTheBoxDoes) {
  Dlg d;
  TComboBox* box = new TComboBox(&d.dlg, IDC_NAME, 0);
  EXPECT_EQ(0, box->Append("one"));
  EXPECT_EQ(1, box->Append("two"));
  // Inserting at 0 shifts "one" to index 1 and "two" to index 2, which the searches below rely on.
  EXPECT_EQ(0, box->Insert("zero", 0));
  EXPECT_EQ(3, box->Count());
  // A start of -1 searches from the top, and case does not matter. The exact search needs the
  // whole text, while FindString is content with a beginning, so "on" finds "one".
  EXPECT_EQ(2, box->FindStringExact(-1, "TWO"));
  EXPECT_EQ(1, box->FindString(-1, "on"));

  char text[32] = "junk";
  EXPECT_EQ(CB_ERR, box->GetSel(text));
  EXPECT_STREQ("", text) << "nothing selected";
  // Selects by the beginning of the text and answers the index found, 2 for "two".
  EXPECT_EQ(2, box->SetSel((char*)"tw", 0));
  // With a buffer GetSel answers the length of the selected text, 3 for "two", and not the index
  // that the form without arguments gives.
  EXPECT_EQ(3, box->GetSel(text));
  EXPECT_STREQ("two", text);
  EXPECT_EQ(3, box->GetSelLen(2));

  box->SetItemData(2, 0xC0FFEE);
  // Without an argument the data is that of the selected item, which is still item 2.
  EXPECT_EQ(0xC0FFEEul, box->GetItemData());
  EXPECT_EQ(0xC0FFEEul, box->GetItemData(2));

  SetWindowTextA(box->Handle(), "abcdef");
  box->SetTextSel(1, 4);
  int start = -1, end = -1;
  box->GetTextSel(start, end);
  EXPECT_EQ(1, start);
  EXPECT_EQ(4, end);
  // The form without arguments gives both ends in one value, start in the low word and end in the
  // high word.
  EXPECT_EQ((unsigned long)MAKELONG(1, 4), box->GetTextSel());

  // The message itself answers CB_OKAY, which is 0, on success; the method answers 1 instead.
  EXPECT_EQ(1, box->SetExtendedUI(1));
  EXPECT_EQ(1, box->GetExtendedUI());

  box->Delete(0);
  EXPECT_EQ(2, box->Count());
  box->Clear();
  EXPECT_EQ(0, box->Count());
}

// --- the old 3D look ---

struct LineWatch {
  // Holds the calls in the order they came: M for a move, L for a line, clip for a clip rectangle.
  // It is static because the replacement functions have no object.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  // Records the move without making it. The old position is set to 0,0 so that a caller asking for
  // it does not read an unset point.
  static BOOL WINAPI MoveToEx_(HDC, int x, int y, POINT* old) {
    if (old)
      old->x = old->y = 0;
    Log().push_back("M" + std::to_string(x) + "," + std::to_string(y));
    return TRUE;
  }
  static BOOL WINAPI LineTo_(HDC, int x, int y) {
    Log().push_back("L" + std::to_string(x) + "," + std::to_string(y));
    return TRUE;
  }
  static int WINAPI IntersectClipRect_(HDC, int l, int t, int r, int b) {
    Log().push_back("clip " + std::to_string(l) + "," + std::to_string(t) + "," +
                    std::to_string(r) + "," + std::to_string(b));
    // Reports success although the clip region was not changed; the replacements above do not draw
    // either, so the log is the only effect.
    return SIMPLEREGION;
  }
  LineWatch()
      : move("gdi32.dll", "MoveToEx", &MoveToEx_),
        line("gdi32.dll", "LineTo", &LineTo_),
        clip("gdi32.dll", "IntersectClipRect", &IntersectClipRect_) {
    // The log is shared, so each new watch starts by dropping what an earlier one recorded.
    Log().clear();
  }
  ImportHook<BOOL(WINAPI*)(HDC, int, int, POINT*)> move;
  ImportHook<BOOL(WINAPI*)(HDC, int, int)> line;
  ImportHook<int(WINAPI*)(HDC, int, int, int, int)> clip;
};

// The calls expected for one frame, in order: start at the bottom left, then up, right, down and
// back. A rectangle 1,2,5,6 gives M1,6 L1,2 L5,2 L5,6 L1,6. Only positions are compared; the pens
// used do not appear in the log.
Strings Frame(const RECT& r) {
  auto p = [](const char* op, long x, long y) {
    return std::string(op) + std::to_string(x) + "," + std::to_string(y);
  };
  return {p("M", r.left, r.bottom), p("L", r.left, r.top), p("L", r.right, r.top),
          p("L", r.right, r.bottom), p("L", r.left, r.bottom)};
}

class ComboPaintTest : public ComboTest {
protected:
  void SetUp() override {
    ComboTest::SetUp();
    // Makes a system object only if there is none yet. The member stays null otherwise, so
    // TearDown deletes just what was made here.
    if (!TSystem::GetSystem())
      system = new TSystem;
    newShell = TSystem::GetSystem()->NewShell();
  }
  void TearDown() override {
    // The flag is put back before the delete, because SetNewShell writes into the system object.
    SetNewShell(newShell);
    delete system;
    ComboTest::TearDown();
  }
  // The old look is tried by turning the flag off in the system object
  // itself (its second field).
  void SetNewShell(int on) {
    TSystem* sys = TSystem::GetSystem();
    ((int*)sys)[1] = on;
    // Reads the value back through the accessor, so a write that landed in another field is
    // noticed.
    ASSERT_EQ(on, sys->NewShell()) << "the system object's layout changed";
  }
  TSystem* system = nullptr;
  int newShell = 0;
};

TEST_F(ComboPaintTest, ListGetsASunkenFrameOnItsParentInTheOldLookOnly) {
  Dlg d;
  HWND combo = d.Item(IDC_PICK);
  TComboBox* box = new TComboBox(&d.dlg, IDC_PICK, 0);
  TRect frame(combo, d.H());
  // The frame lies just outside the window. Only left and top move out by one, since right and
  // bottom of a window's rectangle already lie one pixel past it.
  frame.left -= 1;
  frame.top -= 1;
  struct Row {
    const char* name;
    int use3D;
    int newShell;
    bool drawn;
  };
  const Row rows[] = {{"old look", 1, 0, true}, {"new shell", 1, 1, false}, {"no 3D look", 0, 0, false}};
  for (const Row& row : rows) {
    app->Use3D(row.use3D);
    SetNewShell(row.newShell);
    LineWatch watch;
    // Without the hooks the log would stay empty, and the rows that expect no drawing would pass
    // without testing anything.
    ASSERT_TRUE(watch.move.Installed() && watch.line.Installed());
    EXPECT_EQ(0, box->Paint()) << row.name;
    EXPECT_EQ(Join(row.drawn ? Frame(frame) : Strings()), Join(LineWatch::Log())) << row.name;
  }
}

TEST_F(ComboPaintTest, DropDownFramesItsEditFieldAndItsButtonApart) {
  Dlg d;
  HWND combo = d.Item(IDC_NAME);
  TComboBox* box = new TComboBox(&d.dlg, IDC_NAME, 0);
  COMBOBOXINFO info = {sizeof info};
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  TRect field(info.hwndItem, d.H());
  field.left -= 1;
  field.top -= 1;
  // Unlike the frame around the whole box, the one around the edit field is also one wider on the
  // right.
  field.right += 1;
  TRect frame(combo, d.H());
  frame.left -= 1;
  frame.top -= 1;

  app->Use3D(1);
  SetNewShell(0);
  LineWatch watch;
  ASSERT_TRUE(watch.clip.Installed());
  EXPECT_EQ(0, box->Paint());
  Strings expected = Frame(field);
  // Between the two frames the drawing is clipped to a strip at the right end. With frame.right at
  // 100 it runs from 82 to 101; the added 1 is needed because a clip rectangle leaves out its
  // right and bottom edge, and the frame's lines lie exactly there.
  expected.push_back("clip " + std::to_string(frame.right - 18) + "," + std::to_string(frame.top) +
                     "," + std::to_string(frame.right + 1) + "," +
                     std::to_string(frame.bottom + 1));
  // The second frame is expected with all its lines, because the log shows the coordinates passed
  // and not what the clipping leaves visible.
  for (const std::string& s : Frame(frame))
    expected.push_back(s);
  EXPECT_EQ(Join(expected), Join(LineWatch::Log()));
}

}  // namespace
