// The dialog controls of the optical disk manager on real windows: the
// edit's mask, the radio group, the spin edit, the track bar, the tab set,
// the file list box and the string grid's editor and locked selection.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include "combobox.h"
#include "dialogs.h"
#include "filectrl.h"
#include "forms.h"
#include "grids.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "spin.h"
#include "stdctrls.h"
#include "tabs.h"

namespace {

// Drives dialog controls as an operator would, by sending them key, character and mouse messages,
// and also through their setters. Each test builds a form with one or two controls, hooks their
// events to counters or logs, and checks both the resulting state and how often the events came.
// The counts matter because controls differ in whether a value set by the program is reported.
// Characters go through the helper here one WM_CHAR at a time, so an edit can accept or refuse
// each by itself.
void Type(HWND window, const char* text) {
  for (const char* c = text; *c; ++c) SendMessageA(window, WM_CHAR, (unsigned char)*c, 0);
}

TEST(EditMask, LengthAndCase) {
  // The length counts the places for characters: the leading > or ! is not one, and nothing after
  // the first semicolon counts, so "!990;0;_" has three. An empty mask gives 0.
  struct Row {
    const char* mask;
    int length;
    bool upper;
  } rows[] = {{">AAAA", 4, true}, {"cccccccccccccccc", 16, false}, {"!990;0;_", 3, false}, {"", 0, false}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.length, EditMaskLength(row.mask)) << row.mask;
    EXPECT_EQ(row.upper, EditMaskUpper(row.mask)) << row.mask;
  }
  TForm form("edit");
  TEdit* edit = new TEdit(&form);
  edit->SetBounds(0, 0, 80, 20);
  int changes = 0;
  edit->OnChange = [&] { ++changes; };
  edit->SetEditMask(">AAAA");
  Type(edit->Handle(), "4a4bc");
  EXPECT_EQ("4A4B", std::string(edit->Text().c_str())) << "four characters, upper case";
  // Five characters were typed, but the mask has four places: the refused fifth raises no change.
  EXPECT_EQ(4, changes);
  edit->SetReadOnly(true);
  EXPECT_TRUE(edit->ReadOnly());
}

TEST(RadioGroup, TheOperatorsChoiceAndASetIndex) {
  TForm form("radio");
  TRadioGroup* group = new TRadioGroup(&form);
  group->SetBounds(0, 0, 150, 120);
  group->SetCaption("File Type");
  group->SetItems({"One", "Two", "Three"});
  int clicks = 0;
  group->OnClick = [&] { ++clicks; };
  group->SetItemIndex(2);
  EXPECT_EQ(2, group->ItemIndex());
  EXPECT_EQ(0, clicks) << "a set index is no click";
  // BM_CLICK makes the button act as if the operator had pressed it, so this choice is reported
  // where the set index was not.
  SendMessageA(group->Button(0)->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(0, group->ItemIndex());
  EXPECT_EQ(1, clicks);
  group->SetItemIndex(-1);
  EXPECT_EQ(-1, group->ItemIndex());
}

TEST(RadioGroup, ColumnsAreFilledLeftToRight) {
  TForm form("columns");
  TRadioGroup* group = new TRadioGroup(&form);
  group->Columns = 4;
  group->SetItems({"&0", "&1", "&2", "&3", "&4"});
  group->SetBounds(0, 0, 216, 60);
  // 200 pixels inside the frame: four columns of 50, a second row for the fifth.
  EXPECT_EQ(8, group->Button(0)->Left());
  // The first column starts at 8, so the second is at 8 + 50 = 58 and the fourth at 8 + 3 * 50 =
  // 158. The fifth button wraps to the first column of the next row.
  EXPECT_EQ(58, group->Button(1)->Left());
  EXPECT_EQ(158, group->Button(3)->Left());
  EXPECT_EQ(group->Button(0)->Top(), group->Button(3)->Top());
  EXPECT_EQ(8, group->Button(4)->Left());
  EXPECT_GT(group->Button(4)->Top(), group->Button(0)->Top());
}

TEST(ComboBox, AListSelectsByTextAndAnEditKeepsWhatIsTyped) {
  TForm form("combo");
  TComboBox* list = new TComboBox(&form, csDropDownList);
  list->SetBounds(0, 0, 100, 120);
  for (const char* item : {"512", "1024", "2048"}) list->AddItem(item);
  int changes = 0;
  list->OnChange = [&] { ++changes; };
  EXPECT_EQ(3, list->Count());
  EXPECT_EQ("", list->Text());
  list->SetText("2048");
  // Setting the text looks for the entry with that text; "2048" is the third, so its index is 2.
  EXPECT_EQ(2, list->ItemIndex());
  EXPECT_EQ("2048", list->Text());
  list->SetText("4096");  // no such item: none selected
  EXPECT_EQ(-1, list->ItemIndex());
  EXPECT_EQ(0, changes) << "a set text is no change";

  TComboBox* edit = new TComboBox(&form, csDropDown);
  edit->SetBounds(0, 30, 200, 120);
  int drops = 0;
  // The list is filled only as it opens, so the count of 1 checked below shows that the handler
  // ran and its entry stayed.
  edit->OnDropDown = [&] {
    ++drops;
    edit->Clear();
    edit->AddItem("C:\\images");
  };
  edit->SetText("D:\\typed");
  // The combo has no entries yet: unlike the drop-down list above, it keeps a text that matches
  // none.
  EXPECT_EQ("D:\\typed", edit->Text());
  SendMessageA(edit->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  PumpPending();
  EXPECT_EQ(1, drops);
  EXPECT_EQ(1, edit->Count());
  EXPECT_EQ("C:\\images", edit->Item(0));
  SendMessageA(edit->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  edit->SetItemIndex(0);
  EXPECT_EQ("C:\\images", edit->Text());
}

TEST(SpinEdit, RangeArrowsAndTyping) {
  TForm form("spin");
  TSpinEdit* spin = new TSpinEdit(&form);
  spin->SetBounds(0, 0, 60, 20);
  spin->SetRange(1, 3);
  spin->SetValue(1);
  int changes = 0;
  spin->OnChange = [&] { ++changes; };
  // The arrow keys in the edit step the number, kept in the range.
  SendMessageA(spin->Edit()->Handle(), WM_KEYDOWN, VK_UP, 0);
  PumpPending();
  EXPECT_EQ(2, spin->Value());
  // Only a lower bound is checked, so the test does not depend on how many notifications one step
  // raises.
  EXPECT_GE(changes, 1);
  SendMessageA(spin->Edit()->Handle(), WM_KEYDOWN, VK_UP, 0);
  SendMessageA(spin->Edit()->Handle(), WM_KEYDOWN, VK_UP, 0);
  PumpPending();
  // Two more steps from 2 would reach 4; the range stops the second at 3.
  EXPECT_EQ(3, spin->Value());
  spin->Edit()->SetText("x");
  EXPECT_EQ(1, spin->Value()) << "no number reads as the minimum";
}

TEST(TrackBar, PositionKeptInRangeAndChanges) {
  TForm form("track");
  TTrackBar* bar = new TTrackBar(&form);
  bar->SetBounds(0, 0, 200, 30);
  bar->SetRange(0, 100);
  bar->SetFrequency(5);
  int changes = 0;
  bar->OnChange = [&] { ++changes; };
  bar->SetPosition(90);
  EXPECT_EQ(90, bar->Position());
  EXPECT_EQ(1, changes);
  bar->SetPosition(150);
  // The position is held at the top of the range, and this counts as the second change.
  EXPECT_EQ(100, bar->Position());
  // A key the operator presses on the bar.
  SendMessageA(bar->Bar(), WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(99, bar->Position());
  EXPECT_EQ(3, changes);
}

TEST(TabSet, OwnerMeasuredTabsAndAClick) {
  TForm form("tabs");
  form.SetBounds(0, 0, 300, 100);
  TTabSet* tabs = new TTabSet(&form);
  tabs->SetBounds(0, 40, 300, 24);
  tabs->OwnerDraw = true;
  // The first tab is 20 + 12 = 32 wide and runs from 4 to 36; the second is 30 + 12 = 42 wide and
  // runs from 36 to 78.
  tabs->OnMeasureTab = [](int index, int& width) { width = 20 + index * 10; };
  int drawn = 0;
  tabs->OnDrawTab = [&](TCanvas&, int, const RECT&, bool) { ++drawn; };
  tabs->AddTab("D", nullptr);
  // The 7 is only a marker to be handed back; it is never used as an address.
  tabs->AddTab("E", (void*)7);
  EXPECT_EQ(2, tabs->Count());
  EXPECT_EQ((void*)7, tabs->Object(1));
  RECT second = tabs->TabRect(1);
  EXPECT_EQ(30 + 12, second.right - second.left);
  int clicks = 0;
  tabs->OnClick = [&] { ++clicks; };
  // Three pixels inside the second tab, x 39, is past the first tab's end at 36.
  SendMessageA(tabs->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(second.left + 3, 5));
  EXPECT_EQ(1, tabs->TabIndex());
  EXPECT_EQ(1, clicks);
  // The form is not shown before this, so the two drawings counted are one for each tab in a
  // single paint.
  form.Show();
  UpdateWindow(tabs->Handle());
  EXPECT_EQ(2, drawn);
}

TEST(FileListBox, AFoldersFilesByMaskParts) {
  std::string folder = NewTestFolder("filelistbox");
  ASSERT_FALSE(folder.empty());
  for (const char* name : {"a.txt", "b.bin", "c.dat"}) {
    FILE* f = fopen((folder + "\\" + name).c_str(), "wb");
    ASSERT_TRUE(f);
    fclose(f);
  }
  // The folder and c.dat must both stay out of the list: one is no file, the other matches neither
  // part of the mask.
  CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
  TForm form("files");
  TFileListBox* list = new TFileListBox(&form);
  list->SetBounds(0, 0, 200, 200);
  list->SetMask("*.txt;*.bin");
  list->SetDirectory(folder.c_str());
  ASSERT_EQ(2, list->Count());
  EXPECT_EQ("a.txt", std::string(list->Item(0).c_str()));
  EXPECT_EQ("", std::string(list->FileName().c_str())) << "nothing selected";
  list->SetItemIndex(1);
  EXPECT_EQ(folder + "\\b.bin", std::string(list->FileName().c_str()));
  // A folder that already ends in a backslash gets no second one.
  EXPECT_EQ("C:\\x\\y", std::string(TFileListBox::JoinPath("C:\\x\\", "y").c_str()));
}

TEST(StringGrid, TheEditorWritesCellsAndARefusedCellKeepsTheSelection) {
  TForm form("grid");
  form.SetBounds(0, 0, 500, 300);
  TStringGrid* grid = new TStringGrid(&form);
  grid->SetBounds(0, 0, 480, 260);
  grid->SetColCount(10);
  grid->SetRowCount(128);
  grid->SetDefaultColWidth(35);
  // Column 9 takes sixteen characters in either case; the other columns take four in upper case.
  grid->OnGetEditMask = [](int col, int, AnsiString& mask) { mask = col == 9 ? "cccccccccccccccc" : ">AAAA"; };
  std::vector<std::string> edits;
  grid->OnSetEditText = [&](int col, int row, const AnsiString& text) {
    edits.push_back(IntToStr(col) + "," + IntToStr(row) + "=" + text);
  };
  bool locked = false;
  grid->OnSelectCell = [&](int, int, bool& can) { can = !locked; };
  grid->SetCell(1, 0, "0000");
  ASSERT_TRUE(grid->SelectCell(1, 0));
  EXPECT_EQ("0000", std::string(grid->Editor()->Text().c_str())) << "the editor shows the cell";
  EXPECT_TRUE(edits.empty()) << "loading the editor is no edit";
  // The loaded "0000" already fills the four places, so the editor is emptied before typing.
  grid->Editor()->SetText("");
  Type(grid->Editor()->Handle(), "4a");
  EXPECT_EQ("4A", std::string(grid->Cell(1, 0).c_str()));
  ASSERT_FALSE(edits.empty());
  // Only the last report is compared, since typing may report the cell after each character.
  EXPECT_EQ("1,0=4A", edits.back());
  locked = true;
  EXPECT_FALSE(grid->SelectCell(2, 0));
  // The Down key sent to the editor would move the grid's row. While locked it is asked for and
  // refused just as the direct call was, so the selection stays at 1,0.
  SendMessageA(grid->Editor()->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(1, grid->Col());
  EXPECT_EQ(0, grid->Row());
  locked = false;
  SendMessageA(grid->Editor()->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(1, grid->Row());
  EXPECT_FALSE(grid->SelectCell(0, 0)) << "a fixed column takes no selection";
  // Row 100 is far below what 260 pixels can show from the top, so selecting it forces a scroll;
  // the two checks place it between the first visible row and the last.
  ASSERT_TRUE(grid->SelectCell(9, 100));
  EXPECT_LE(grid->TopRow(), 100);
  EXPECT_GT(grid->TopRow() + grid->VisibleRowCount(), 100) << "the grid scrolls to the selection";
}

}  // namespace
