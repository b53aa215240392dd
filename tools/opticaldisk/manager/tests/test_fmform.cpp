// The main window on an OD image: the one tab of its drive, the files of
// the volume, the Media menu of image mode, the File menu by selection,
// the selected file's size text, and the commands on the image's files.
#include <gtest/gtest.h>

#include <stdio.h>

#include "datetext.h"
#include "fmfiles.h"
#include "fmform.h"
#include "version.h"
#include "pxtest_odimage.h"
#include "pxtest_answer.h"
#include "pxtest_program.h"
#include "scsiblocks.h"
#include "scsitarget.h"

namespace {

// Presses OK of the program's own dialog forms once they show, from a
// timer of the test's thread, and notes what they showed.
struct Press {
  // The timer's messages are dispatched by the modal loop of the dialog being shown, on the same
  // thread, so the statics need no lock. A form counts as waiting while it is visible and its
  // ModalResult is still mrNone, which keeps a later tick from answering it twice.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    for (TForm* f : {(TForm*)target->FNameDlg, (TForm*)target->OKRightDlg, (TForm*)target->ChangeDlg})
      if (IsWindowVisible(f->Handle()) && f->ModalResult == mrNone) {
        if (f == target->FNameDlg) target->FNameDlg->Name->SetText(text);
        if (f == target->OKRightDlg) shownDate = target->OKRightDlg->ExpirationDate->Text();
        if (f == target->ChangeDlg) {
          TChangeDlg* d = target->ChangeDlg;
          // What the command proposed is noted before the fields are overwritten, so a test can
          // check both the proposal and the result of its own entry.
          shownFrom = d->EditFrom->Text();
          shownTo = d->EditTo->Text();
          // An empty from or to leaves the field as the command filled it.
          if (!from.empty()) d->EditFrom->SetText(from);
          if (!to.empty()) d->EditTo->SetText(to);
          d->Description->SetChecked(description);
          d->AutoConvert->SetChecked(false);  // a .BIN would take its name from its bytes
        }
        f->ModalResult = mrOk;
      }
  }
  // Sets the three entries for the next commands together; they stay until the next call. The
  // shown texts are not cleared, so they tell of the last dialog answered.
  static void Set(const std::string& newFrom, const std::string& newTo, bool withDescription) {
    from = newFrom, to = newTo, description = withDescription;
  }
  // Tick follows this pointer without a check, so it must name a living form for as long as the
  // timer runs.
  static TFMForm* target;
  static std::string text, shownDate, from, to, shownFrom, shownTo;
  static bool description;
};
TFMForm* Press::target;
std::string Press::text, Press::shownDate, Press::from, Press::to, Press::shownFrom, Press::shownTo;
bool Press::description;

class FMFormTest : public FMFilesTest {};

TEST_F(FMFormTest, AnImageGivesOneTabAndTheVolumesFiles) {
  TFMForm form(image_);
  ASSERT_TRUE(form.Image());
  ASSERT_NO_THROW(form.FormCreate());
  ASSERT_EQ(1, form.DriveTabSet->Count());
  // The tab is labelled with the first character of the image's path, its drive letter.
  EXPECT_EQ(image_.substr(0, 1), std::string(form.DriveTabSet->Tab(0).c_str()));
  EXPECT_EQ(0, form.DriveTabSet->TabIndex());
  EXPECT_EQ(d_, form.Directory());
  EXPECT_EQ(d_, std::string(form.StatusBar1->PanelText(0).c_str()));
  EXPECT_GE(IndexOf(form, "SMALL.DAT"), 0);
  EXPECT_GE(IndexOf(form, "PROG.BIN"), 0);
  // The glyph goes by the extension, whatever its case, and the flag marks a directory, which
  // takes the folder glyph whatever its name.
  EXPECT_STREQ("EXECUTABLE", OdFileListBox::GlyphName("prog.bin", false));
  EXPECT_STREQ("EXECUTABLE", OdFileListBox::GlyphName("A.ESM", false));
  EXPECT_STREQ("UNKNOWNFILE", OdFileListBox::GlyphName("SMALL.DAT", false));
  EXPECT_STREQ("OPENFOLDER", OdFileListBox::GlyphName("VOL", true));
  // Image mode offers only Create Volume and Volume info of the Media menu.
  form.UpdateActions();
  EXPECT_FALSE(form.FormatItem->Enabled);
  EXPECT_FALSE(form.QuickFormatItem->Enabled);
  EXPECT_FALSE(form.DiskcopyItem->Enabled);
  EXPECT_FALSE(form.RestoreItem->Enabled);
  EXPECT_TRUE(form.CreateVolumeItem->Enabled);
  EXPECT_TRUE(form.VolumeInfoItem->Enabled);
  EXPECT_EQ("Discvault", std::string(form.Caption().c_str()));
}

// The actions change only when UpdateActions runs, so it is called after each change of the
// selection.
TEST_F(FMFormTest, TheFileMenuFollowsTheSelection) {
  TFMForm form(image_);
  form.FormCreate();
  form.nfilelist->SetItemIndex(-1);
  form.UpdateActions();
  for (TAction* action : {form.OpenItem, form.CopyItem, form.RenameItem, form.InformationItem, form.DeleteItem})
    EXPECT_FALSE(action->Enabled) << action->Caption;
  // These two work on the directory and not on a selected file, so they stay enabled with nothing
  // selected.
  EXPECT_TRUE(form.CopyIntoItem->Enabled);
  EXPECT_TRUE(form.UpdateItem->Enabled);
  Select(form, "PROG.BIN");
  EXPECT_EQ(d_ + "PROG.BIN", form.SelectedPath());
  form.UpdateActions();
  for (TAction* action : {form.OpenItem, form.CopyItem, form.RenameItem, form.InformationItem, form.DeleteItem})
    EXPECT_TRUE(action->Enabled) << action->Caption;
  std::vector<AnsiString> shown;
  TMenu* file = form.MainMenu1.Entries()[0].sub;
  file->Rebuild();
  shown = file->ShownCaptions();
  std::vector<AnsiString> expected = {"&Open", "&Update", "&Copy...", "Copy Into OD...", "&Delete...",
                                      "&Rename...", "Information", "-", "E&xit"};
  EXPECT_EQ(expected, shown);
}

// Up to and including 1024 the size is given in bytes; above that it is divided by 1024 and the
// rest dropped, so 1025 gives 1 kb and 6144 gives 6 kb.
TEST_F(FMFormTest, TheSelectedFilesSizeInBytesOrKilobytes) {
  struct Row {
    int64_t size;
    const char* text;
  } rows[] = {{1024, "A.DAT, 2030-01-02, 1024 bytes"}, {1025, "A.DAT, 2030-01-02, 1 kb"},
              {0, "A.DAT, 2030-01-02, 0 bytes"},    {6144, "A.DAT, 2030-01-02, 6 kb"}};
  for (const Row& row : rows) EXPECT_EQ(row.text, TFMForm::FileText("A.DAT", "2030-01-02", row.size));
  TFMForm form(image_);
  form.FormCreate();
  Select(form, "SMALL.DAT");
  std::string date;
  int32_t bl, b, e, s;
  int64_t size = OdFileInfo(d_ + "SMALL.DAT", date, bl, b, e, s);
  ASSERT_GT(size, 0);
  EXPECT_EQ(TFMForm::FileText("SMALL.DAT", date, size), std::string(form.StatusBar1->PanelText(1).c_str()));
  Select(form, "PROG.BIN");
  // The date is still the one read for SMALL.DAT, so this holds only while both files carry the
  // same date.
  EXPECT_EQ(TFMForm::FileText("PROG.BIN", date, 6144), std::string(form.StatusBar1->PanelText(1).c_str()));
  EXPECT_NE(std::string::npos, std::string(form.StatusBar1->PanelText(1).c_str()).find(", 6 kb"));
  form.nfilelist->SetItemIndex(-1);
  form.SelectionChanged();
  EXPECT_EQ("", std::string(form.StatusBar1->PanelText(1).c_str()));
}

// Image() is true for a file that exists though it holds no image, and false for a missing path,
// which puts the form in drive mode. Both end in the same exception from FormCreate, and the form
// can still be examined after it.
TEST_F(FMFormTest, AFileThatIsNoImageAndNoDriveGiveNoTab) {
  std::string other = folder_ + "\\not.img";
  FILE* f = fopen(other.c_str(), "wb");
  ASSERT_TRUE(f);
  fputs("not an image at all", f);
  fclose(f);
  struct Row {
    std::string parameter;
    bool image;
  } rows[] = {{other, true}, {folder_ + "\\missing.img", false}};
  for (const Row& row : rows) {
    TFMForm form(row.parameter);
    EXPECT_EQ(row.image, form.Image()) << row.parameter;
    try {
      form.FormCreate();
      // Reached only when FormCreate returns without throwing.
      ADD_FAILURE() << row.parameter;
    } catch (const EFOpenError& e) {
      EXPECT_STREQ("Cannot open file SCSI OD Drive", e.what());
    }
    EXPECT_EQ(0, form.DriveTabSet->Count());
    EXPECT_EQ(!row.image, form.FormatItem->Enabled) << "drive mode keeps the Media menu";
  }
}

TEST_F(FMFormTest, DeleteByPatternAndTheCreateVolumesDateForm) {
  TFMForm form(image_);
  form.FormCreate();
  Select(form, "SMALL.DAT");
  Press::target = &form;
  // The pattern carries the volume's directory; it takes SMALL.DAT and must spare PROG.BIN.
  Press::text = d_ + "*.DAT";
  // With no window given, SetTimer makes up the id, and KillTimer needs that id later.
  UINT_PTR timer = SetTimer(nullptr, 0, 100, Press::Tick);
  form.DeleteFiles();
  EXPECT_EQ("Delete", std::string(form.FNameDlg->Caption().c_str()));
  EXPECT_EQ(-1, IndexOf(form, "SMALL.DAT"));
  EXPECT_GE(IndexOf(form, "PROG.BIN"), 0);
  // Create Volume: the date form is yyyy-MM-dd during the command and the
  // old one after it, also when the operator says No.
  AnsiString before = ShortDateFormat;
  {
    DialogAnswerer answerer({{IDNO}}, IDNO, "", DialogAnswerer::Options{nullptr, 30000});
    // Two helpers work during this call: Tick presses OK in the date form and the answerer says No
    // to the message box.
    form.CreateVolume();
    EXPECT_EQ(1u, answerer.Used());
    EXPECT_EQ("Create Volume.   All files will be deleted!", answerer.SeenBoxes()[0].text);
  }
  KillTimer(nullptr, timer);
  EXPECT_EQ(before, ShortDateFormat);
  int year, month, day;
  // A date value counts in days, so the proposed expiration is 365 days ahead: from 2030-01-02 it
  // is 2031-01-02, while across a leap day it falls one calendar day short of the year.
  DecodeDate(Now() + 365, year, month, day);
  char expected[16];
  snprintf(expected, sizeof expected, "%04d-%02d-%02d", year, month, day);
  EXPECT_EQ(expected, Press::shownDate);
  EXPECT_GE(IndexOf(form, "PROG.BIN"), 0) << "No keeps the volume";
}


// The steps build on each other: PROG.BIN is copied out to the pc folder, that copy comes back as
// NEW.BIN, and NEW.BIN is renamed to RENAMED.BIN. Changing a name in one step breaks the later
// ones.
TEST_F(FMFormTest, CopyOutCopyIntoAndRenameThroughTheFileTypeDialog) {
  TFMForm form(image_);
  form.FormCreate();
  Press::target = &form;
  UINT_PTR timer = SetTimer(nullptr, 0, 100, Press::Tick);
  std::string pc = folder_ + "\\pc";
  CreateDirectoryA(pc.c_str(), nullptr);
  // Copy: From is the selected path, a bare name is completed with the
  // directory, and the description goes beside the copy.
  Select(form, "PROG.BIN");
  // To names an existing folder and no file, so the copy keeps the name PROG.BIN inside it.
  Press::Set("PROG.BIN", pc, true);
  {
    DialogAnswerer answerer({{IDYES}}, IDNO, "", DialogAnswerer::Options{nullptr, 30000});
    form.CopyFiles();
    // An ASSERT, since the next line indexes the first box and there must be one.
    ASSERT_EQ(1u, answerer.Used());
    EXPECT_EQ("Copy PROG.BIN to " + pc + "?", answerer.SeenBoxes()[0].text);
  }
  EXPECT_EQ(d_ + "PROG.BIN", Press::shownFrom);
  // Three blocks of 2048 bytes make 6144. The description file takes the copy's base name with the
  // extension .RAVIX.
  EXPECT_EQ(6144u, ReadFileBytes(pc + "\\PROG.BIN").size());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((pc + "\\PROG.RAVIX").c_str()));
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
  EXPECT_FALSE(form.ChangeDlg->Description->Visible()) << "the shown controls are hidden again";
  // Copy Into: To starts as the directory; the copy shows in the list.
  Press::Set(pc + "\\PROG.BIN", "NEW.BIN", true);
  {
    DialogAnswerer answerer({{IDYES}}, IDNO, "", DialogAnswerer::Options{nullptr, 30000});
    form.CopyIntoOdFiles();
    EXPECT_EQ(1u, answerer.Used());
  }
  EXPECT_EQ(d_, Press::shownTo);
  EXPECT_GE(IndexOf(form, "NEW.BIN"), 0);
  // Rename, answered No: nothing changes.
  Select(form, "NEW.BIN");
  // The empty From keeps the selected file. These entries serve both attempts below, which differ
  // only in the answer to the question.
  Press::Set("", "RENAMED.BIN", false);
  {
    DialogAnswerer answerer({{IDNO}}, IDNO, "", DialogAnswerer::Options{nullptr, 30000});
    form.RenameFile();
  }
  EXPECT_GE(IndexOf(form, "NEW.BIN"), 0);
  // Selected anew, so that the second attempt surely starts from NEW.BIN whatever the first did to
  // the selection.
  Select(form, "NEW.BIN");
  {
    DialogAnswerer answerer({{IDYES}}, IDNO, "", DialogAnswerer::Options{nullptr, 30000});
    form.RenameFile();
  }
  EXPECT_EQ(-1, IndexOf(form, "NEW.BIN"));
  EXPECT_GE(IndexOf(form, "RENAMED.BIN"), 0);
  // A copy that fails leaves the window enabled and the list read again.
  Press::Set(pc + "\\MISSING.BIN", "", false);
  {
    DialogAnswerer answerer({{IDYES}}, IDNO, "", DialogAnswerer::Options{nullptr, 30000});
    // The exception must come out of the command to its caller, and the window must be usable all
    // the same.
    EXPECT_THROW(form.CopyIntoOdFiles(), Exception);
  }
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
  EXPECT_GE(IndexOf(form, "RENAMED.BIN"), 0);
  // The timer has to stop before the form goes out of scope, as Tick reads the form through
  // Press::target.
  KillTimer(nullptr, timer);
}

TEST_F(FMFormTest, VolumeAndFileInformation) {
  TFMForm form(image_);
  form.FormCreate();
  Select(form, "PROG.BIN");
  TOdGlueFileInfo file;
  ASSERT_EQ(0, GetOdFileInfo(d_ + "PROG.BIN", file));
  // Fill is called directly, so the dialog's texts can be checked without showing it or answering
  // it.
  form.FileInfDia->Fill(d_ + "PROG.BIN", file);
  // The caption joins the path and the file's version with a semicolon.
  EXPECT_EQ(d_ + "PROG.BIN;" + IntToStr(file.version), form.FileInfDia->FileName->Caption);
  EXPECT_EQ("3 blocks", form.FileInfDia->Values[2]->Caption);
  EXPECT_EQ("2048 bytes", form.FileInfDia->Values[4]->Caption);
  EXPECT_FALSE(form.FileInfDia->Contiguous->Enabled());
  TOdGlueVolumeInfo volume;
  ASSERT_EQ(0, GetOdVolumeInfo(d_, volume));
  form.volinf->Fill(volume);
  EXPECT_EQ("VOL", Trim(form.volinf->VolumeName->Text()));
  EXPECT_TRUE(form.volinf->Created->ReadOnly());
  EXPECT_EQ(IntToStr(volume.sectorSize), form.volinf->SectorSize->Caption);
  // The threshold's bar and edit follow each other; a non-number keeps the bar.
  TOKRightDlg& create = *form.OKRightDlg;
  // Reset gives the starting values, 90 among them. From there the edit moves the bar to 45, "x"
  // leaves it at 45, and moving the bar to 70 writes "70" over the "x".
  create.Reset();
  EXPECT_EQ(90, create.Threshold->Position());
  create.ThresholdEdit->SetText("45");
  EXPECT_EQ(45, create.Threshold->Position());
  create.ThresholdEdit->SetText("x");
  EXPECT_EQ(45, create.Threshold->Position());
  create.Threshold->SetPosition(70);
  EXPECT_EQ("70", create.ThresholdEdit->Text());
  EXPECT_EQ("ODVOLUME", create.VolumeName->Text());
  EXPECT_EQ("PCID", create.VolumeOwner->Text());
}

// A null servicePack in a row means the record's pointer must itself be null; an empty string
// would not do.
TEST(AboutRecord, TheProgramsVersionInTheRecord) {
  struct Row {
    const char* file;
    const char* name;
    const char* versionText;
    const char* servicePack;
    const char* build;
    const char* copyright;
  } rows[] = {{"discvault.exe", "Discvault", "3.1", nullptr, "Build 12", "Copyright (C) Tellarc"},
              {"alarm_verfix_sp3.dll", "Alarm Fixture", "2.4", "SP3", "Build 51", ""}};
  for (const Row& row : rows) {
    TVersionInfo info(BesideTest(row.file));
    TAboutTexts texts;
    TProductRecord record = MakeAboutRecord(info, texts);
    // Some fields are read at raw byte offsets, which checks the layout of the record as well as
    // its contents. Moving or resizing a field of TProductRecord breaks these lines.
    const BYTE* bytes = (const BYTE*)&record;
    EXPECT_EQ(48, bytes[0]);
    EXPECT_EQ(3, bytes[1]) << row.file;
    EXPECT_STREQ(row.name, record.productName);
    EXPECT_STREQ(row.versionText, record.versionText);
    if (row.servicePack)
      EXPECT_STREQ(row.servicePack, record.empty);
    else
      EXPECT_EQ(nullptr, record.empty) << "no service pack at release 0";
    EXPECT_STREQ(row.build, record.buildText) << "no parentheses";
    EXPECT_STREQ(row.copyright, *(const char* const*)(bytes + 32));
    EXPECT_EQ(0u, *(const DWORD*)(bytes + 28)) << "the company name is read, not handed on";
  }
}

// The Media commands on drives of the SCSI target: the main window with a
// tab for drive E as drive mode would make it (Wine shows the program no
// OD drive letter of its own).
class FMDriveTest : public ::testing::Test {
 protected:
  // The empty parameter puts the form in drive mode. FormCreate is not called; the tab and the
  // list's drive are set by hand instead. Press::target is set before the timer starts, because
  // Tick uses it at once.
  void SetUp() override {
    folder_ = NewTestFolder("fmdrive");
    ASSERT_FALSE(folder_.empty());
    SetOdDrivePort(target_);
    for (char letter : {'E', 'F'}) {
      ASSERT_TRUE(target_.AddUnit(letter, folder_ + "\\" + std::string(1, letter) + ".raw", 2048, 19999));
      AddOdDrive(letter);
    }
    form_.reset(new TFMForm(""));
    form_->DriveTabSet->AddTab("E", nullptr);
    form_->DriveTabSet->SetTabIndex(0);
    form_->nfilelist->SetDrive("E:");
    Press::target = form_.get();
    timer_ = SetTimer(nullptr, 0, 100, Press::Tick);
  }
  // The timer goes first because Tick reads the form, and the form goes before the units it works
  // on are closed.
  void TearDown() override {
    KillTimer(nullptr, timer_);
    form_.reset();
    CloseOdUnits();
  }
  // Runs a command with one scripted answer for each message box, in the order they appear, and
  // returns the texts of the boxes. The size of the result thus tells how many questions were
  // asked.
  std::vector<std::string> Answer(std::vector<int> answers, const std::function<void()>& command) {
    std::vector<DialogAnswerer::Answer> script;
    for (int a : answers) script.push_back({a});
    DialogAnswerer answerer(script, IDNO, "", DialogAnswerer::Options{nullptr, 30000});
    command();
    return answerer.Texts();
  }
  // Counts the WRITE(10) commands that reached the unit by direct pass-through, which shows
  // whether a command touched the medium at all.
  int Writes(char letter) {
    int n = 0;
    for (auto& r : target_.Requests(letter))
      if (r.code == kIoctlScsiPassThroughDirect && r.opcode == kScsiWrite10) ++n;
    return n;
  }
  std::string folder_;
  TScsiTarget target_;
  std::unique_ptr<TFMForm> form_;
  UINT_PTR timer_ = 0;
};

TEST_F(FMDriveTest, FormatCreateDiskcopyAndRestore) {
  TFMForm& form = *form_;
  EXPECT_TRUE(form.FormatItem->Enabled) << "drive mode keeps the Media menu";
  // No to the first question formats nothing.
  std::vector<std::string> asked = Answer({IDNO}, [&] { form.Format(false); });
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("Format Optical Disk E: . All files will be deleted! ", asked[0]);
  EXPECT_EQ(0, Writes('E'));
  // The second Yes takes the UDF 1.02 format; No there would choose the old one and not cancel.
  asked = Answer({IDYES, IDYES}, [&] { form.Format(false); });
  ASSERT_EQ(2u, asked.size());
  EXPECT_EQ("Format Optical Disk UDF 1.02 ?   Press No for old format ", asked[1]);
  EXPECT_GT(Writes('E'), 0);
  EXPECT_FALSE(IsWindowVisible(form.Status->Handle()));
  // The status window is hidden again by now, but its label keeps the last text, so it can still
  // be checked.
  EXPECT_EQ("Formating optical disk.", form.Status->Label1->Caption);
  asked = Answer({IDYES}, [&] { form.CreateVolume(); });
  ASSERT_EQ(1u, asked.size());
  // Tick only presses OK in the create dialog, so the volume gets the default name ODVOLUME, and
  // the form moves into its directory.
  EXPECT_EQ("E:\\ODVOLUME\\", form.Directory());
  TOdGlueVolumeInfo volume;
  ASSERT_EQ(0, GetOdVolumeInfo("E:\\", volume));
  EXPECT_EQ("PCID", OdTrimmed(volume.owner));
  OdFileHandle f = OdFileCreate("E:\\ODVOLUME\\KEEP.DAT", 2, 2048, 2048, nullptr, false, 1);
  ASSERT_NE(kNoOdFile, f);
  std::vector<uint8_t> data(2 * 2048, 0x3C);
  // The result is in bytes, 2 blocks of 2048 making 4096, though the call itself counts in blocks.
  ASSERT_EQ(2 * 2048, OdFileWrite(f, data.data(), 1, 2));
  OdFileClose(f);
  // The file was written past the form, so the list must be read by hand to show it.
  form.ReadFiles();
  ASSERT_EQ(1, form.nfilelist->Count());
  // Diskcopy: From is the drive, not editable; a target with a file name
  // is an image.
  std::string image = folder_ + "\\copy.img";
  // From stays empty here, so the drive the command put there is kept.
  Press::Set("", image, false);
  asked = Answer({IDYES}, [&] { form.DiskCopy(); });
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("Diskcopy E: to " + image + "?", asked[0]);
  EXPECT_EQ("E:", Press::shownFrom);
  ASSERT_TRUE(ProbeImageFile(image));
  // Restore onto drive F: To is the drive.
  form.nfilelist->SetDrive("F:");
  // The roles are turned round: the image just made is typed as From, and To is left as the
  // command fills it.
  Press::Set(image, "", false);
  asked = Answer({IDYES}, [&] { form.Restore(); });
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("Restore from file " + image + " to F:?", asked[0]);
  EXPECT_EQ("F:", Press::shownTo);
  ASSERT_EQ(1, form.nfilelist->Count()) << "the list is read again";
  std::string date;
  int32_t bl, b, e, s;
  // KEEP.DAT exists on F only if it travelled from E through the image, so its 4096 bytes check
  // Diskcopy and Restore together.
  EXPECT_EQ(4096, OdFileInfo("F:\\ODVOLUME\\KEEP.DAT", date, bl, b, e, s));
}

}  // namespace
