// The file type dialog: the prefixes its file types put on the To name,
// the CP dump instructions, and the controls each use shows.
#include <gtest/gtest.h>

#include "changedlg.h"

namespace {

// A row gives the To text, the prefix the last file type left on it, the newly chosen prefix and
// the text expected. The old prefix comes off the end before the new one goes on, and its case
// does not matter: "D:\VOL\lo-" with old "LO-" and new "" ends as "D:\VOL\". A prefix that already
// stands at the end is not doubled, as the DCFILE- row shows with an empty old one.
TEST(ChangeDlg, FileTypePrefixesReplaceEachOther) {
  struct Row {
    const char* to;
    const char* oldPrefix;
    const char* newPrefix;
    const char* result;
  } rows[] = {
      {"D:\\VOL\\", "", "LO-", "D:\\VOL\\LO-"},
      {"D:\\VOL\\LO-", "LO-", "FC-", "D:\\VOL\\FC-"},
      {"D:\\VOL\\lo-", "LO-", "", "D:\\VOL\\"},
      {"D:\\VOL\\DRAXI-", "DRAXI-", "DRAXI-", "D:\\VOL\\DRAXI-"},
      {"D:\\VOL\\DCFILE-", "", "DCFILE-", "D:\\VOL\\DCFILE-"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.result, ApplyFileTypePrefix(row.to, row.oldPrefix, row.newPrefix)) << row.to << " " << row.newPrefix;
  // The index is the position of the file type's button in the dialog. Types 3 and 4 share a
  // prefix, and 5 and 6 put none.
  const char* prefixes[] = {"LO-", "FC-", "DCFILE-", "DRAXI-", "DRAXI-", "", ""};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(prefixes[i], FileTypePrefix(i));
}

TEST(ChangeDlg, ChoosingFileTypesInTheDialog) {
  TChangeDlg dlg;
  dlg.Prepare(cuCopyInto, "D:\\VOL\\", "", "D:\\VOL\\");
  EXPECT_EQ("Copy Into", std::string(dlg.Caption().c_str()));
  EXPECT_EQ("Default", std::string(dlg.FileType->Item(dlg.FileType->ItemIndex()).c_str()));
  EXPECT_EQ(7, dlg.FileType->Count());
  // SendMessageA returns only after the click is handled, so the next line can read its effect
  // without pumping messages.
  SendMessageA(dlg.FileType->Button(0)->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ("D:\\VOL\\LO-", std::string(dlg.EditTo->Text().c_str()));
  EXPECT_FALSE(dlg.DumpHelp->Visible());
  SendMessageA(dlg.FileType->Button(1)->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ("D:\\VOL\\FC-", std::string(dlg.EditTo->Text().c_str()));
  // Type 5 has no prefix, so FC- is taken off and the bare directory is left.
  SendMessageA(dlg.FileType->Button(5)->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ("D:\\VOL\\", std::string(dlg.EditTo->Text().c_str()));
  EXPECT_TRUE(dlg.DumpHelp->Visible()) << "CP Dump shows its instructions";
  ASSERT_EQ(10, dlg.DumpHelp->LineCount());
  EXPECT_EQ("form RELFnnRi. ", std::string(dlg.DumpHelp->Lines()[1].c_str()));
  EXPECT_EQ("is 2048.", std::string(dlg.DumpHelp->Lines()[9].c_str()));
  // Press and release are both sent, at the same point inside the control, to make a whole click.
  SendMessageA(dlg.DumpHelp->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(dlg.DumpHelp->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(dlg.DumpHelp->Visible()) << "a click on the instructions hides them";
  // Button 5 is still the chosen one here, so a click that changes no choice must bring the
  // instructions back too.
  SendMessageA(dlg.FileType->Button(5)->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(dlg.DumpHelp->Visible());
  SendMessageA(dlg.FileType->Button(6)->Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(dlg.DumpHelp->Visible());
}

// One dialog goes through all the rows, so Prepare must also undo what an earlier use set:
// Diskcopy makes From read-only, and Restore right after it expects it editable.
TEST(ChangeDlg, EachUseShowsItsControls) {
  struct Row {
    TChangeUse use;
    const char* caption;
    bool browse, convert, types, description, fromReadOnly, toReadOnly, opens;
  } rows[] = {
      {cuRename, "Rename", false, false, false, false, false, false, false},
      {cuCopy, "Copy", true, false, false, true, false, false, false},
      {cuCopyInto, "Copy Into", true, true, true, true, false, false, true},
      {cuDiskcopy, "Diskcopy", true, false, false, false, true, false, false},
      {cuRestore, "Restore from file", true, false, false, false, false, true, true},
  };
  TChangeDlg dlg;
  EXPECT_TRUE(dlg.AutoConvert->Checked());
  EXPECT_EQ("Convert ELM file to Binary", dlg.AutoConvert->Hint);
  EXPECT_EQ("Select file", dlg.OpenDialog1.Title);
  EXPECT_EQ("Select", dlg.SaveDialog1.Title);
  for (const Row& row : rows) {
    dlg.Prepare(row.use, "D:\\VOL\\", "D:\\VOL\\A.BIN", "");
    EXPECT_EQ(row.caption, std::string(dlg.Caption().c_str()));
    EXPECT_EQ("D:\\VOL\\", dlg.LabDirectory->Caption);
    EXPECT_EQ(row.browse, dlg.BrowseButton->Visible()) << row.caption;
    EXPECT_EQ(row.convert, dlg.AutoConvert->Visible()) << row.caption;
    EXPECT_EQ(row.types, dlg.FileType->Visible()) << row.caption;
    EXPECT_EQ(row.description, dlg.Description->Visible()) << row.caption;
    EXPECT_EQ(row.fromReadOnly, dlg.EditFrom->ReadOnly()) << row.caption;
    EXPECT_EQ(row.toReadOnly, dlg.EditTo->ReadOnly()) << row.caption;
    // Without a Browse button the direction means nothing, so Rename's false is not compared.
    if (row.browse) EXPECT_EQ(row.opens, dlg.BrowseOpens) << row.caption;
    // Hiding the controls between rows makes the next row's visible ones the work of its own
    // Prepare.
    dlg.HideExtras();
    EXPECT_FALSE(dlg.BrowseButton->Visible());
    EXPECT_FALSE(dlg.FileType->Visible());
  }
}

}  // namespace
