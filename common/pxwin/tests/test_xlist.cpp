// The editable item list in a record editor: selection notices, adding,
// deleting, editing through the dialog's field, the button states and
// moving records in the move mode.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_hook.h"
#include "test_xlist_res.h"

#include <string>
#include <vector>

#include "pxxlist.h"

namespace {

// A record is complete once it has a text.
class TRecord : public TListItem {
public:
  using TListItem::TListItem;
  // The null check comes first, so an item with no text and one with "" both count as incomplete.
  // AddItem hands out records with "", which therefore start out incomplete.
  int IsValid() const override { return text && text[0]; }
};

// The records of the test; a closing line "(new)" in modes 0 and 1.
class TRecords : public TXListData {
public:
  // Only the address of selection goes to the base, because the member itself is initialized after
  // the base. With {"A", "B"}, modes 0 and 1 give three lines and NoClosing gives two.
  TRecords(int mode, std::vector<std::string> names)
      : TXListData(&selection, mode, IDC_ADD, IDC_DELETE), names(names) {
    if (mode != TXListBox::NoClosing)
      this->names.push_back("(new)");
  }
  // The cursor at is shared with NextItem, GetItemText and GetItemData. The latter two index names
  // unchecked, so they may be called only after FirstItem or NextItem returned nonzero.
  int FirstItem() override {
    at = 0;
    return at < (int)names.size();
  }
  int NextItem() override { return ++at < (int)names.size(); }
  void GetItemText(char* text, int size) override { lstrcpynA(text, names[at].c_str(), size); }
  // Each call allocates a new record and keeps no pointer to it, so whoever takes the value has to
  // delete it.
  unsigned long GetItemData() override { return (unsigned long)new TRecord(names[at].c_str()); }
  // The index is noted before the refusal, so a test can tell a source that was asked and refused
  // from one that was never asked.
  TListItem* AddItem(int index) override {
    added.push_back(index);
    return refuse ? nullptr : new TRecord("");
  }
  int DelItem(int index) override {
    deleted.push_back(index);
    return !refuse;
  }
  int selection = 0;
  int at = 0;
  bool refuse = false;
  std::vector<std::string> names;
  std::vector<int> added, deleted;
};

class TSwapList : public TXListBox {
public:
  TSwapList(TDialog* dlg, int id) : TXListBox(dlg, id) {}
  // The parent is cast without a check, so this factory fits only lists whose parent is a TDialog.
  static TControl* New(TWin* parent, int id) {
    return new TSwapList(static_cast<TDialog*>(parent), id);
  }
  void ItemSwapped(int first, int last) override { swaps.push_back({first, last}); }
  std::vector<std::pair<int, int>> swaps;
};

// The dialog of a record editor as programs write it: it loads the
// selected record into its field and writes the field back.
class TEditor : public TModelessDlg {
public:
  TEditor(TControlMap* map) : TModelessDlg(MAKEINTRESOURCEA(IDD_ITEMS), nullptr, map) {}
  // The downcast holds because the control map creates IDC_ITEMS through TXListBox::New or a
  // factory for a class derived from it.
  TXListBox* List() const { return static_cast<TXListBox*>(TWin::GetWin(Item(IDC_ITEMS))); }
  HWND Item(int id) const { return GetDlgItem(hWnd, id); }
  // Notices 16 to 20 from the list are logged before they are acted on. Filling the field raises
  // EN_CHANGE while the load is still running, so ChangeItem is also reached by a mere load, not
  // just by typing.
  int Command(int id, unsigned code) override {
    if (id == IDC_ITEMS && code >= 16 && code <= 20) {
      codes.push_back((int)code);
      if (code == TXListBox::RecordLoad) {
        TXListBox* list = List();
        SetDlgItemTextA(IDC_FIELD, list->GetText(list->GetSel()));
      } else if (code == TXListBox::ClosingLoad) {
        SetDlgItemTextA(IDC_FIELD, "");
      }
      return 1;
    }
    if (id == IDC_FIELD && code == EN_CHANGE) {
      char text[64] = "";
      GetDlgItemTextA(IDC_FIELD, text, sizeof text);
      List()->ChangeItem(text);
      return 1;
    }
    return TModelessDlg::Command(id, code);
  }
  std::vector<int> codes;
};

struct Editor {
  // The map must be complete before the dialog is built from it, and it points at records, so both
  // have to outlive the window.
  Editor(int mode, std::vector<std::string> names, int maximum = 20,
         TControlFactory factory = &TXListBox::New)
      : records(mode, names) {
    map[0] = {IDC_ITEMS, &records, maximum, factory, nullptr};
    map[1] = {0, nullptr, 0, nullptr, nullptr};
    dlg = new TEditor(map);
    dlg->Run();
  }
  // The window goes in the destructor's body, while records and map still exist; members are
  // destroyed only afterwards.
  ~Editor() {
    if (dlg->Handle())
      DestroyWindow(dlg->Handle());
  }
  TXListBox* List() const { return dlg->List(); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < List()->Count(); ++i)
      texts.push_back(List()->GetText(i) ? List()->GetText(i) : "<none>");
    return texts;
  }
  bool Enabled(int id) const { return IsWindowEnabled(dlg->Item(id)) != 0; }
  // DM_GETDEFID returns the id in the low word and a flag in the high word, hence the LOWORD.
  int DefId() const { return LOWORD(SendMessageA(dlg->Handle(), DM_GETDEFID, 0, 0)); }
  // LB_SETCURSEL sends no LBN_SELCHANGE by itself, so the notice a user's click would cause is
  // sent by hand.
  void Select(int index) {
    SendMessageA(dlg->Item(IDC_ITEMS), LB_SETCURSEL, index, 0);
    SendMessageA(dlg->Handle(), WM_COMMAND, MAKEWPARAM(IDC_ITEMS, LBN_SELCHANGE),
                 (LPARAM)dlg->Item(IDC_ITEMS));
  }
  // The click goes straight to the dialog, so a disabled button does not hold it back.
  void Press(int id) {
    SendMessageA(dlg->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)dlg->Item(id));
  }
  void Key(WPARAM key, UINT message = WM_KEYDOWN) {
    SendMessageA(dlg->Item(IDC_ITEMS), message, key, 0);
    PumpPending();
  }
  // Replaces the whole text; the resulting EN_CHANGE takes it through TEditor::Command into
  // ChangeItem.
  void Type(const char* text) { SetWindowTextA(dlg->Item(IDC_FIELD), text); }
  TRecords records;
  TControlMap map[2];
  TEditor* dlg;
};

// These short names let expected values stand as temporaries in EXPECT_EQ; the parentheses around
// them keep the commas in the braces from splitting the macro's arguments.
typedef std::vector<std::string> Texts;
typedef std::vector<int> Codes;

class ItemListTest : public AppTest {};

// Beeps are counted and kept silent.
struct BeepCounter {
  // The replacement is a plain function without an object, so the count is static and the
  // constructor has to reset it for each test.
  static int& Beeps() {
    static int beeps;
    return beeps;
  }
  static BOOL WINAPI MessageBeep_(UINT) {
    ++Beeps();
    return TRUE;
  }
  BeepCounter() : hook("user32.dll", "MessageBeep", &MessageBeep_) { Beeps() = 0; }
  int Count() const { return Beeps(); }
  ImportHook<BOOL(WINAPI*)(UINT)> hook;
};

TEST_F(ItemListTest, StartTellsTheDialogWhatIsSelected) {
  struct Row {
    int mode;
    int selection;
    Codes codes;
    bool deleteEnabled;
  } rows[] = {
      {0, 0, {17, 18}, true},
      {0, 2, {16, 19}, false},  // the closing line
      {2, 1, {17, 18}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("mode " + std::to_string(r.mode) + " line " + std::to_string(r.selection));
    Editor e(r.mode, {"A", "B"});
    // Drops the notices from the dialog's start, so that only those caused by NotifyCtrl are
    // compared.
    e.dlg->codes.clear();
    SendMessageA(e.dlg->Item(IDC_ITEMS), LB_SETCURSEL, r.selection, 0);
    e.List()->NotifyCtrl(0, 0);
    EXPECT_EQ(r.codes, e.dlg->codes);
    EXPECT_EQ(r.deleteEnabled, e.Enabled(IDC_DELETE));
  }
}

TEST_F(ItemListTest, SelectingTheClosingLineDisablesDeleteAndTheDeleteKey) {
  Editor e(0, {"A", "B"});
  EXPECT_EQ((Texts{"A", "B", "(new)"}), e.Texts());
  EXPECT_EQ(0, e.records.selection);
  e.dlg->codes.clear();
  e.Select(2);
  EXPECT_EQ((Codes{16, 19}), e.dlg->codes);
  EXPECT_FALSE(e.Enabled(IDC_DELETE));
  // The key goes to the list and not through the button, so the disabled button alone would not
  // stop this deletion.
  e.Key(VK_DELETE);
  EXPECT_TRUE(e.records.deleted.empty()) << "nothing to delete on the closing line";
  EXPECT_EQ(3, e.List()->Count());
  e.dlg->codes.clear();
  e.Select(1);
  EXPECT_EQ((Codes{17, 18}), e.dlg->codes);
  EXPECT_TRUE(e.Enabled(IDC_DELETE));
  EXPECT_EQ("B", ItemText(e.dlg->Handle(), IDC_FIELD)) << "the dialog loaded the record";
}

TEST_F(ItemListTest, AddingAnIncompleteRecordHoldsOkUntilItIsValid) {
  Editor e(0, {"A", "B"});
  e.Select(1);
  e.dlg->codes.clear();
  e.Press(IDC_ADD);
  EXPECT_EQ((Codes{1}), e.records.added);
  EXPECT_EQ((Texts{"A", "", "B", "(new)"}), e.Texts()) << "inserted at the selection";
  EXPECT_EQ(1, e.List()->GetSel());
  // 17 and 18 announce the new line as a selected record, and 20 then asks for it to be edited.
  EXPECT_EQ((Codes{17, 18, 20}), e.dlg->codes);
  EXPECT_NE(0, e.dlg->Modified());
  EXPECT_FALSE(e.Enabled(IDOK));
  EXPECT_FALSE(e.Enabled(IDC_ADD));
  EXPECT_TRUE(e.Enabled(IDC_DELETE));
  EXPECT_EQ(IDCANCEL, e.DefId());
  // Typing the record's text completes it.
  e.Type("C");
  EXPECT_EQ((Texts{"A", "C", "B", "(new)"}), e.Texts());
  EXPECT_TRUE(e.Enabled(IDOK));
  EXPECT_TRUE(e.Enabled(IDC_ADD));
  EXPECT_EQ(IDOK, e.DefId());
  // Loading another record into the field does not write it anywhere.
  e.Select(0);
  EXPECT_EQ((Texts{"A", "C", "B", "(new)"}), e.Texts());
}

TEST_F(ItemListTest, AddingInModeTwoAppendsAndTheInsertKeyPressesAdd) {
  Editor e(2, {"A", "B"});
  e.Select(0);
  e.Key(VK_INSERT);
  // The source is asked with the selected index 0, although the new line ends up last, at index 2.
  EXPECT_EQ((Codes{0}), e.records.added);
  EXPECT_EQ((Texts{"A", "B", ""}), e.Texts());
  EXPECT_EQ(0, e.List()->GetSel()) << "the selection stays at the index it had";
}

TEST_F(ItemListTest, AddingBeyondTheMaximumBeepsAndAddsNothing) {
  BeepCounter beeps;
  // The maximum counts records without the closing line: three records already fill the list,
  // which shows four lines.
  Editor e(0, {"A", "B", "C"}, 3);
  e.Select(0);
  e.Press(IDC_ADD);
  EXPECT_EQ(1, beeps.Count());
  EXPECT_TRUE(e.records.added.empty()) << "the source was not asked";
  EXPECT_EQ(4, e.List()->Count());
}

TEST_F(ItemListTest, RefusedRecordsLeaveTheListAlone) {
  Editor e(0, {"A", "B"});
  e.records.refuse = true;
  e.Select(0);
  e.Press(IDC_ADD);
  e.Press(IDC_DELETE);
  EXPECT_EQ((Codes{0}), e.records.added);
  EXPECT_EQ((Codes{0}), e.records.deleted);
  EXPECT_EQ((Texts{"A", "B", "(new)"}), e.Texts());
}

TEST_F(ItemListTest, DeletingTheLastRecordSelectsTheLineThatTookItsPlace) {
  Editor e(0, {"A", "B", "C"});
  e.Select(2);
  // Clears the flag first, so that the later check proves the deletion set it.
  e.dlg->Modified(0);
  e.Key(VK_DELETE);
  EXPECT_EQ((Codes{2}), e.records.deleted);
  EXPECT_EQ((Texts{"A", "B", "(new)"}), e.Texts());
  EXPECT_EQ(2, e.List()->GetSel()) << "the closing line took its place";
  EXPECT_FALSE(e.Enabled(IDC_DELETE));
  EXPECT_NE(0, e.dlg->Modified());
  e.Select(0);
  e.Press(IDC_DELETE);
  EXPECT_EQ((Texts{"B", "(new)"}), e.Texts());
  EXPECT_EQ(0, e.List()->GetSel());
  EXPECT_TRUE(e.Enabled(IDC_DELETE)) << "B can go too";
}

TEST_F(ItemListTest, DoubleClickAsksTheDialogToEdit) {
  Editor e(0, {"A"});
  e.dlg->codes.clear();
  SendMessageA(e.dlg->Handle(), WM_COMMAND, MAKEWPARAM(IDC_ITEMS, LBN_DBLCLK),
               (LPARAM)e.dlg->Item(IDC_ITEMS));
  EXPECT_EQ((Codes{20}), e.dlg->codes) << "once, though the list hears every command";
}

TEST_F(ItemListTest, ShiftWithTheArrowsMovesARecordInMoveMode) {
  Editor e(1, {"R0", "R1", "R2", "R3"}, 20, &TSwapList::New);
  TSwapList* list = static_cast<TSwapList*>(e.List());
  // The list draws its lines only while it shows.
  ShowWindow(e.dlg->Handle(), SW_SHOWNA);
  e.Select(0);
  SetFocus(e.dlg->Item(IDC_ITEMS));
  // Shift picks the selected line as the one to move; each arrow then swaps it with its neighbour,
  // taking R0 from 0 to 1 to 2.
  e.Key(VK_SHIFT);
  EXPECT_EQ(0, list->MoveSource());
  e.Key(VK_DOWN);
  e.Key(VK_DOWN);
  EXPECT_EQ(2, list->GetSel());
  EXPECT_EQ((Texts{"R1", "R2", "R0", "R3", "(new)"}), e.Texts());
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}), list->swaps);
  // Down to the closing line: refused, never crossed.
  e.Key(VK_DOWN);
  e.Key(VK_DOWN);
  // Only the number of lines and the last one are checked, so R0's final place among the records
  // is left open here.
  EXPECT_EQ((Texts{"R1", "R2", "R0", "R3", "(new)"}).size(), e.Texts().size());
  EXPECT_EQ("(new)", e.Texts().back());
  e.Key(VK_SHIFT, WM_KEYUP);
  EXPECT_EQ(-1, list->MoveSource());
}

TEST_F(ItemListTest, PressingAMouseButtonPicksTheLineToMove) {
  Editor e(1, {"R0", "R1", "R2"});
  HWND list = e.dlg->Item(IDC_ITEMS);
  int h = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(h, 0);
  HCURSOR swap = LoadCursorA(TSystem::LibInstance(), "SWAPCURSOR");
  ASSERT_TRUE(swap) << "the library's cursor for moving";
  // One and a half line heights down is the middle of the second line: with a height of 16, y is
  // 24, inside 16 to 31, which gives index 1.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, h + h / 2));
  EXPECT_EQ(1, e.List()->MoveSource());
  EXPECT_EQ(swap, GetCursor());
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, h + h / 2));
  EXPECT_EQ(-1, e.List()->MoveSource());
  EXPECT_NE(swap, GetCursor());
}

TEST_F(ItemListTest, ClosingTheDialogDeletesTheRecords) {
  struct Counted : TListItem {
    explicit Counted(int* alive) : TListItem("x"), alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int* alive;
  };
  int alive = 0;
  {
    Editor e(0, {"A"});
    // The record loaded at the start is deleted by hand because SetItemData is about to replace
    // the only pointer to it here.
    delete e.List()->GetItemData(0);
    e.List()->SetItemData(0, new Counted(&alive));
    EXPECT_EQ(1, alive);
  }
  // Leaving the inner block destroyed the window, and the count is back at 0 only if the list
  // deleted its item through the virtual destructor.
  EXPECT_EQ(0, alive);
}

}  // namespace
