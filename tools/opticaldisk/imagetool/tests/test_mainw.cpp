// The image tool's main window and its dialogs, real windows in this
// process on the recording link: the list and the menus' enabling, the
// node dialog and the activation written into the link, the reports as
// texts and lamps, the new images of the presets (and the question before
// one replaces another), rename, properties, the configuration and Open.
#include "mainwtest.h"

#include <stdio.h>

#include "imageops.h"
#include "ipclink.h"
#include "pxtest_answer.h"
#include "scsifile.h"
#include "settings.h"

namespace {

// The images are made in reverse order, b before a, so the expected order can come from sorting.
// a.ODI shows that the extension is matched without regard to case, and notes.txt that other files
// are left out.
TEST_F(MainwTest, TheDefaultDirectoryIsCreatedAndItsImagesListedSorted) {
  Open();
  EXPECT_TRUE(HasAttributes(ImageDir(), FILE_ATTRIBUTE_DIRECTORY));
  MakeImage("b.odi");
  MakeImage("a.ODI");
  FILE* other = fopen((ImageDir() + "notes.txt").c_str(), "wb");
  ASSERT_TRUE(other);
  fclose(other);
  // The files were made after the window had started, so the list has to be read again before it
  // is checked.
  form_->RefreshList();
  ASSERT_EQ(2, form_->FileList->Count());
  EXPECT_EQ("a.ODI", form_->FileList->Item(0));
  EXPECT_EQ("b.odi", form_->FileList->Item(1));
  EXPECT_EQ(form_->FileList->ImageGlyph, form_->FileList->Glyph(0));
  EXPECT_EQ("Diskmate", form_->Caption());
  EXPECT_EQ("Lanservice Stopped", form_->StatusBar->PanelText(kConnectionPanel));
  EXPECT_EQ(kLampRed, form_->LampA());
  // Nothing selected: only what needs no image.
  form_->FileList->SetItemIndex(-1);
  for (TAction* a : {form_->ActOpen, form_->ActDelete, form_->ActRename, form_->ActProperties, form_->ActActivate,
                     form_->ActDeactivate, form_->ActToFile})
    EXPECT_FALSE(Enabled(a)) << a->Caption;
  EXPECT_TRUE(Enabled(form_->ActNew[0]));
}

// Follows one activation from the dialog's buttons to the recording link, then to the list's mark
// and the actions' enabling, and ends with a cancelled dialog that must leave no trace in the link
// or the list.
TEST_F(MainwTest, TheNodeDialogsChoiceIsWrittenIntoTheLinkAndTheImageMarked) {
  Open();
  MakeImage("boot.odi");
  MakeImage("other.odi");
  Select("boot.odi");
  link_.attached = true;
  link_.calls.clear();  // the start's deactivation
  EXPECT_TRUE(Enabled(form_->ActActivate));
  Tnodew& nodew = form_->Nodew;
  {
    // Execute does not return while the dialog shows, so the steps are set up beforehand and run
    // once the dialog is visible. Both groups count from 0: button 1 of Node gives B, and button 2
    // of SPG gives the 2 in the recorded text.
    WhenShown answer(nodew.Handle(), [&] {
      Check(nodew.SPG->Button(2)->Handle());
      Check(nodew.Node->Button(1)->Handle());
      Click(nodew.OKButton->Handle());
    });
    EXPECT_TRUE(form_->ActActivate->Execute());
  }
  EXPECT_EQ("Diskmate - Activate ODI file for node", nodew.Caption());
  EXPECT_EQ("boot.odi", nodew.FileName->Text());
  // The order matters: the activation is written into the link first and the signal follows, so
  // whoever is signalled finds the data in place.
  ASSERT_EQ(2u, link_.calls.size());
  EXPECT_EQ("activation " + ImageDir() + "boot.odi B 2", link_.calls[0]);
  EXPECT_EQ("signal 2", link_.calls[1]);
  EXPECT_EQ("boot.odi", form_->FileList->ActiveName);
  EXPECT_EQ('B', form_->FileList->ActiveNode);
  // boot.odi sorts before other.odi, so it is row 0. Its picture changes with the activation while
  // the selection stays on it.
  EXPECT_EQ(form_->FileList->InsertGlyph, form_->FileList->Glyph(0));
  EXPECT_EQ("boot.odi", form_->FileList->SelectedName());
  // The activated image: no second activation, no file operation on it.
  EXPECT_FALSE(Enabled(form_->ActActivate));
  EXPECT_TRUE(Enabled(form_->ActDeactivate));
  EXPECT_TRUE(Enabled(form_->ActProperties));
  for (TAction* a : {form_->ActOpen, form_->ActDelete, form_->ActRename, form_->ActToDrive, form_->ActToFile})
    EXPECT_FALSE(Enabled(a)) << a->Caption;
  form_->FileList->SelectName("other.odi");
  // Deactivation depends on the selected image being the activated one, not just on some image
  // being active. With other.odi selected, rename is allowed again.
  EXPECT_FALSE(Enabled(form_->ActDeactivate));
  EXPECT_TRUE(Enabled(form_->ActRename));

  // Cancel leaves everything as it was.
  form_->FileList->SelectName("boot.odi");
  form_->Activation().Deactivate();
  // Deactivating writes to the link too, so the record is emptied here; otherwise the check after
  // Cancel would see those calls.
  link_.calls.clear();
  {
    WhenShown answer(nodew.Handle(), [&] { Click(nodew.CancelButton->Handle()); });
    form_->ActActivate->Execute();
  }
  EXPECT_TRUE(link_.calls.empty());
  EXPECT_EQ("", form_->FileList->ActiveName);
}

// Messages are posted as they would arrive from outside the window's own code, so each expected
// text or lamp is waited for by pumping messages. The steps build on each other: link up,
// activation, reports, a volume opened, deactivation, link down.
TEST_F(MainwTest, ReportsSetTheTextsAndLampsAndAnOpenedVolumeIsDeactivatedOnlyOnYes) {
  Open();
  MakeImage("boot.odi");
  Select("boot.odi");
  link_.attached = true;
  PostMessageA(form_->Handle(), WM_BOOTLINK, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return form_->StatusBar->PanelText(kConnectionPanel) == "Lanservice Running"; }));
  // The activation is made directly, without the node dialog, because the lamps and the question
  // below are what is tested here.
  ASSERT_TRUE(form_->Activation().Activate(form_->SelectedPath(), 'A', 1));
  struct {
    WPARAM code;
    LPARAM value;
    TLamp a, b;
  } lamps[] = {{8, 0, kLampYellow, kLampYellow},
               {10, 17, kLampGreen, kLampYellow},
               {10, 34, kLampYellow, kLampGreen},
               {10, 17 + 18 * 256, kLampGreen, kLampGreen},
               {11, 0, kLampYellow, kLampYellow}};
  // The rows run in order on one window, and each report replaces the lamps of the one before: 34
  // turns A back to yellow as B goes green. 17 + 18 * 256 is 4625, with 17 in the low byte and 18
  // in the next, and it lights both.
  for (auto& c : lamps) {
    PostMessageA(form_->Handle(), WM_BOOTREPORT, c.code, c.value);
    EXPECT_TRUE(PumpUntil([&] { return form_->LampA() == c.a && form_->LampB() == c.b; })) << c.code << " " << c.value;
  }
  // The shift binds tighter than the or, so the value is 5 + 131072 = 131077: 5 in the low word
  // and 2 in the high word. After this report the volume panel has a text and deactivation asks
  // first.
  PostMessageA(form_->Handle(), WM_BOOTREPORT, 5 | 2 << 16, 0);
  ASSERT_TRUE(PumpUntil([&] { return form_->StatusBar->PanelText(kVolumePanel) == "Loading boot start"; }));
  {
    DialogAnswerer boxes(Answers({IDNO}));
    // No must keep the activation, so the same action can be tried again with Yes below.
    form_->ActDeactivate->Execute();
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("The volume is opened from the SP. Do you want to deactivate ?", boxes.Texts()[0]);
  }
  EXPECT_TRUE(form_->Activation().activated);
  {
    DialogAnswerer boxes(Answers({IDYES}));
    form_->ActDeactivate->Execute();
  }
  EXPECT_FALSE(form_->Activation().activated);
  EXPECT_EQ("", form_->FileList->ActiveName);
  EXPECT_EQ("", form_->StatusBar->PanelText(kVolumePanel));
  // Deactivation ends with signal 3, sent after the user's Yes.
  EXPECT_EQ("signal 3", link_.calls.back());

  // The boot server going away: red lamps, no activation.
  ASSERT_TRUE(form_->Activation().Activate(form_->SelectedPath(), 'A', 1));
  // The link's own state is changed before the message is posted, so the two agree when the window
  // handles it.
  link_.attached = false;
  PostMessageA(form_->Handle(), WM_BOOTLINK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return form_->StatusBar->PanelText(kConnectionPanel) == "Lanservice Stopped"; }));
  EXPECT_EQ(kLampRed, form_->LampA());
  EXPECT_EQ(kLampRed, form_->LampB());
  EXPECT_FALSE(form_->Activation().activated);
  EXPECT_EQ(-1, form_->Activation().serverStarted);
}

TEST_F(MainwTest, WithCommunicationDisabledActivationOnlySaysSo) {
  // The setting is stored before Open, so the window finds it in the same folder when it starts.
  TRegister(folder_).WriteDisableComm(true);
  Open();
  MakeImage("boot.odi");
  Select("boot.odi");
  DialogAnswerer boxes(Answers({IDOK}));
  form_->ActActivate->Execute();
  ASSERT_EQ(1u, boxes.Used());
  EXPECT_EQ("Communication is disabled!", boxes.Texts()[0]);
  // The refusal comes before the node dialog, so there is no choice for the user to make in vain.
  EXPECT_FALSE(IsWindowVisible(form_->Nodew.Handle()));
  EXPECT_TRUE(link_.calls.size() <= 2u);  // the start's deactivation only
}

TEST_F(MainwTest, ThePresetsMakeTheirImagesAndAnExistingOneIsReplacedOnlyOnYes) {
  Open();
  TNeww& neww = form_->Neww;
  struct {
    int preset;
    const char* name;
    const char* file;
    const char* size;
    int32_t last;
  } cases[] = {{0, "boot", "boot.odi", "320MB", 163840},
               {3, "big.ODI", "big.ODI", "2076MB", 1063146},
               {1, "disk.img", "disk.odi", "606MB", 310351}};
  // The size follows from the last sector number times 2048 bytes: 163840 gives 320MB, and 310351
  // gives about 606.2, shown as 606MB. The typed names also cover a missing extension, one to keep
  // and one to replace.
  for (auto& c : cases) {
    std::string size;
    {
      WhenShown answer(neww.Handle(), [&] {
        // The size is read while the dialog still shows, before OK closes it.
        size = WindowTextOf(neww.SizeField->Handle());
        SetText(neww.ImageName->Handle(), c.name);
        Click(neww.OKButton->Handle());
      });
      form_->ActNew[c.preset]->Execute();
    }
    EXPECT_EQ(c.size, size) << c.name;
    EXPECT_EQ("Diskmate - New ODI file", neww.Caption());
    // A preset fixes the sector count, so its edit field stays disabled; the user defined entry
    // enables it.
    EXPECT_FALSE(IsWindowEnabled(neww.Sectors->Edit()->Handle()));
    SCSIFileObj image;
    ASSERT_TRUE(image.OpenReadOnly(ImageDir() + c.file)) << c.file;
    int32_t last = 0, sectorSize = 0, status = -1;
    ASSERT_TRUE(image.ReadCapacity(last, sectorSize, status));
    EXPECT_EQ(2048, sectorSize);
    EXPECT_EQ(c.last, last);
  }
  form_->RefreshList();
  EXPECT_EQ(3, form_->FileList->Count());

  // The same name again: asked; No keeps the old image.
  std::string before = ReadFileBytes(ImageDir() + "boot.odi").substr(0, 2048);
  // No has to come first, since Yes replaces the file: the last sector stays 163840 after No and
  // is 327680 after Yes. Nothing else is typed, so 327680 is the count the user defined entry
  // starts with.
  for (int answer : {IDNO, IDYES}) {
    DialogAnswerer boxes(Answers({answer}));
    {
      WhenShown steps(neww.Handle(), [&] {
        SetText(neww.ImageName->Handle(), "boot");
        Click(neww.OKButton->Handle());
      });
      form_->ActNew[4]->Execute();  // user defined: 327680 sectors
    }
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("File: \"boot.odi\" allready exist, overwrite?", boxes.Texts()[0]);
    SCSIFileObj image;
    ASSERT_TRUE(image.OpenReadOnly(ImageDir() + "boot.odi"));
    int32_t last = 0, sectorSize = 0, status = -1;
    ASSERT_TRUE(image.ReadCapacity(last, sectorSize, status));
    EXPECT_EQ(answer == IDNO ? 163840 : 327680, last);
  }
  // A read-only image is not replaced, and that is said.
  SetFileAttributesA((ImageDir() + "big.ODI").c_str(), FILE_ATTRIBUTE_READONLY);
  {
    // One answer is enough: for a read-only image the overwrite question is not asked, and the box
    // just reports the protection.
    DialogAnswerer boxes(Answers({IDOK}));
    {
      WhenShown steps(neww.Handle(), [&] {
        SetText(neww.ImageName->Handle(), "big.ODI");
        Click(neww.OKButton->Handle());
      });
      form_->ActNew[0]->Execute();
    }
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("File: \"big.ODI\" is write protected", boxes.Texts()[0]);
  }
  SetFileAttributesA((ImageDir() + "big.ODI").c_str(), FILE_ATTRIBUTE_NORMAL);
  // An empty name makes nothing.
  {
    // OK with an empty name ends the dialog without a box and without a file.
    WhenShown steps(neww.Handle(), [&] {
      SetText(neww.ImageName->Handle(), "");
      Click(neww.OKButton->Handle());
    });
    form_->ActNew[0]->Execute();
  }
  form_->RefreshList();
  EXPECT_EQ(3, form_->FileList->Count());
}

// The accepted range is 1024 to 2097151 sectors. At 2048 bytes each the upper end is 4294965248
// bytes, still within 32 bits, and one sector more would be exactly 2 to the power of 32. Out of
// range or not a number, OK is disabled and the size is blank.
TEST_F(MainwTest, TheUserDefinedCountEnablesOkOnlyInRange) {
  Open();
  TNeww& neww = form_->Neww;
  struct {
    const char* count;
    bool ok;
    const char* size;
  } cases[] = {{"1023", false, ""},       {"1024", true, "2MB"},     {"2097151", true, "4095MB"},
               {"3000000", false, ""},    {"4096001", false, ""},    {"abc", false, ""},
               {"327680", true, "640MB"}};
  std::vector<std::pair<bool, std::string>> seen;
  {
    WhenShown steps(neww.Handle(), [&] {
      EXPECT_TRUE(IsWindowEnabled(neww.Sectors->Edit()->Handle()));
      for (auto& c : cases) {
        SetText(neww.Sectors->Edit()->Handle(), c.count);
        // The states are collected while the dialog shows and compared after it has closed,
        // because the button and the size are to be seen right after each typed count.
        seen.push_back({IsWindowEnabled(neww.OKButton->Handle()) != 0, WindowTextOf(neww.SizeField->Handle())});
      }
      Click(neww.CancelButton->Handle());
    });
    form_->ActNew[4]->Execute();
  }
  // Without this check the loop below would pass on an empty list if the dialog's steps had not
  // run.
  ASSERT_EQ(sizeof cases / sizeof cases[0], seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(cases[i].ok, seen[i].first) << cases[i].count;
    EXPECT_EQ(cases[i].size, seen[i].second) << cases[i].count;
  }
  form_->RefreshList();
  EXPECT_EQ(0, form_->FileList->Count());
}

TEST_F(MainwTest, AFileCopiedInReplacesAnImageOfItsNameOnlyOnYes) {
  Open();
  MakeImage("boot.odi");
  // The source has the same file name as the image but lies one folder away, which brings up the
  // question. Its 327680 sectors differ from the image's size, so the two files can be told apart
  // by their bytes.
  std::string source = folder_ + "\\boot.odi";
  ASSERT_TRUE(CreateImageFile(source, 2048, 327680));
  const std::string before = ReadFileBytes(ImageDir() + "boot.odi");
  for (int answer : {IDNO, IDYES}) {
    // Two boxes appear in turn: the file dialog, answered with the source path, and then the
    // overwrite question, answered with No or Yes.
    DialogAnswerer boxes({{IDOK, source, {}, {}}, {answer, "", {}, {}}});
    form_->ActFromFile->Execute();
    ASSERT_EQ(2u, boxes.Used());
    EXPECT_EQ("Copy in to an ODI file from", boxes.SeenBoxes()[0].caption);
    EXPECT_EQ("File: \"boot.odi\" allready exist, overwrite?", boxes.Texts()[1]);
    // After No the image must still have the bytes read before the loop; after Yes it must match
    // the source. No runs first for that reason.
    EXPECT_EQ(answer == IDNO ? before : ReadFileBytes(source), ReadFileBytes(ImageDir() + "boot.odi"));
  }
}

TEST_F(MainwTest, DeleteAsksAndAFailedOneIsReported) {
  Open();
  MakeImage("gone.odi");
  MakeImage("kept.odi");
  const std::string kept = ImageDir() + "kept.odi";
  // The read-only attribute is what makes deleting this file fail, so the third row gets the
  // question and then the error box.
  SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_READONLY);
  struct {
    const char* name;
    int answer;
    std::vector<std::string> texts;
    bool exists;
  } cases[] = {
      {"gone.odi", IDNO, {"Delete " + ImageDir() + "gone.odi?"}, true},
      {"gone.odi", IDYES, {"Delete " + ImageDir() + "gone.odi?"}, false},
      {"kept.odi", IDYES, {"Delete " + kept + "?", "Cannot delete " + kept}, true},
  };
  for (auto& c : cases) {
    Select(c.name);
    // The second answer is spare unless the delete fails. Comparing the whole list of texts also
    // proves how many boxes came up.
    DialogAnswerer boxes(Answers({c.answer, IDOK}));
    form_->ActDelete->Execute();
    EXPECT_EQ(c.texts, boxes.Texts()) << c.name;
    EXPECT_EQ(c.exists, FileExistsAt(ImageDir() + c.name)) << c.name;
  }
  // Without this the file would stay undeletable when the test's files are cleared away.
  SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(1, form_->FileList->Count());
}

TEST_F(MainwTest, CopyOutWritesTheSelectedImageWithTheOdiExtension) {
  Open();
  MakeImage("boot.odi");
  Select("boot.odi");
  // The name given in the file dialog ends in .img, but the copy is expected as saved.odi: the
  // extension is replaced as it is for new and renamed images.
  DialogAnswerer boxes({{IDOK, folder_ + "\\saved.img", {}, {}}});
  form_->ActToFile->Execute();
  ASSERT_EQ(1u, boxes.Used());
  EXPECT_EQ("Copy out selected ODI file to", boxes.SeenBoxes()[0].caption);
  EXPECT_EQ(ReadFileBytes(ImageDir() + "boot.odi"), ReadFileBytes(folder_ + "\\saved.odi"));
}

TEST_F(MainwTest, TheDriveDialogGivesTheSelectedDrive) {
  Open();
  TODDsW& dlg = form_->ODDsW;
  // Each letter becomes one row, in the order given: E is row 0 and G is row 1.
  dlg.SetDrives("EG");
  ASSERT_EQ(2, dlg.Drives->Count());
  std::string chosen;
  {
    WhenShown steps(dlg.Handle(), [&] {
      // LB_SETCURSEL sends the parent no selection notice, so the dialog has to read the list's
      // selection itself to return G:.
      SendMessageA(dlg.Drives->Handle(), LB_SETCURSEL, 1, 0);
      Click(dlg.OKButton->Handle());
    });
    chosen = dlg.Select(10, 10);
  }
  EXPECT_EQ("G:", chosen);
  {
    // Cancel gives an empty text, which a caller can tell from a drive.
    WhenShown steps(dlg.Handle(), [&] { Click(dlg.CancelButton->Handle()); });
    chosen = dlg.Select(10, 10);
  }
  EXPECT_EQ("", chosen);
}

TEST_F(MainwTest, RenameMovesTheImageAndAFailedOneIsReported) {
  Open();
  MakeImage("old.odi");
  MakeImage("taken.odi");
  TChangeDlg& dlg = form_->ChangeDlg;
  Select("old.odi");
  {
    WhenShown steps(dlg.Handle(), [&] {
      // The typed extension is replaced, so new.img becomes new.odi.
      SetText(dlg.ToFileName->Handle(), "new.img");
      Click(dlg.OKButton->Handle());
    });
    form_->ActRename->Execute();
  }
  EXPECT_EQ("Diskmate - Rename ODI file", dlg.Caption());
  EXPECT_EQ("old.odi", dlg.FromFileName->Text());
  EXPECT_FALSE(dlg.FromFileName->ReadOnly());
  EXPECT_TRUE(FileExistsAt(ImageDir() + "new.odi"));
  EXPECT_FALSE(FileExistsAt(ImageDir() + "old.odi"));
  Select("new.odi");
  // The answerer is in place before the dialog opens, because the error box can only come up once
  // OK has been clicked there.
  DialogAnswerer boxes(Answers({IDOK}));
  {
    WhenShown steps(dlg.Handle(), [&] {
      SetText(dlg.ToFileName->Handle(), "taken");
      Click(dlg.OKButton->Handle());
    });
    form_->ActRename->Execute();
  }
  // The box is waited for with a time limit instead of being expected the moment Execute returns.
  // Only the start of its text is compared, so more may follow the target's name.
  ASSERT_TRUE(PumpUntil([&] { return boxes.Used() == 1; }, kShowLimit));
  EXPECT_EQ(0u, boxes.Texts()[0].find("Cannot rename new.odi to ")) << boxes.Texts()[0];
  EXPECT_TRUE(FileExistsAt(ImageDir() + "new.odi"));
}

TEST_F(MainwTest, PropertiesOfANewImageShowItUnformattedWithThePresetsSize) {
  Open();
  MakeImage("fresh.odi");
  Select("fresh.odi");
  Tinfow& info = form_->Infow;
  // The fields are copied out while the dialog shows and checked after OK has closed it.
  std::string format, media, sectors, name;
  {
    WhenShown steps(info.Handle(), [&] {
      format = WindowTextOf(info.EBoot->Handle());
      media = WindowTextOf(info.EMediaSize->Handle());
      sectors = WindowTextOf(info.ETotsect->Handle());
      name = WindowTextOf(info.EFileName->Handle());
      // Properties can also change the image: this box is applied to the file's read-only
      // attribute on OK, which is checked at the end.
      Check(info.CBwriteProt->Handle());
      Click(info.OKButton->Handle());
    });
    form_->ActProperties->Execute();
  }
  EXPECT_EQ("Diskmate - Properties", info.Caption());
  EXPECT_EQ("fresh.odi", name);
  EXPECT_EQ("Unformatted", format);
  EXPECT_EQ("320MB", media);
  // Only the first five digits are compared, so both 163840 and 163841 would pass.
  EXPECT_EQ(0u, sectors.find("16384")) << sectors;
  // OK set the write protection the box asked for.
  EXPECT_TRUE(HasAttributes(ImageDir() + "fresh.odi", FILE_ATTRIBUTE_READONLY));
  SetFileAttributesA((ImageDir() + "fresh.odi").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Two values are kept apart here: the directory the window lists and the one stored in the
// settings. A valid choice changes both; the program's own directory is reported as not valid and
// is not stored, yet the window goes on with it.
TEST_F(MainwTest, TheConfigurationRefusesTheProgramsOwnDirectoryButTheListFollowsIt) {
  Open();
  Tcommw& comm = *form_->Commw;
  std::string other = folder_ + "\\images";
  // The directory exists before it is chosen, so this part tests a plain accepted change.
  CreateDirectoryA(other.c_str(), nullptr);
  {
    WhenShown steps(comm.Handle(), [&] {
      // The trailing backslash is dropped: the window, the stored value and the history hold the
      // path without it.
      SetText(comm.DefDir->Handle(), other + "\\");
      Click(comm.OKButton->Handle());
    });
    form_->ActConfigure->Execute();
  }
  EXPECT_EQ("Diskmate - Configuration", comm.Caption());
  EXPECT_EQ(other, form_->ImageDir());
  TRegister settings(folder_);
  EXPECT_EQ(other, settings.ReadDefaultDir(""));
  ASSERT_FALSE(settings.ReadHistory().empty());
  EXPECT_EQ(other, settings.ReadHistory()[0]);
  {
    DialogAnswerer boxes(Answers({IDOK}));
    {
      WhenShown steps(comm.Handle(), [&] {
        SetText(comm.DefDir->Handle(), folder_);
        Click(comm.OKButton->Handle());
      });
      form_->ActConfigure->Execute();
    }
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Not valid directory " + folder_, boxes.Texts()[0]);
  }
  // The list now shows the program's folder while the settings still name the images folder, so
  // the two differ from here on.
  EXPECT_EQ(folder_, form_->ImageDir());
  EXPECT_EQ(other, TRegister(folder_).ReadDefaultDir(""));
  // The drop-down offers the history.
  comm.FillHistory();
  ASSERT_GE(comm.DefDir->Count(), 1);
  EXPECT_EQ(other, comm.DefDir->Item(0));
}

// The setting is stored whatever the answer; the answer decides whether this window stops talking.
// After No it is still connected, which is why the second round asks again although the stored
// value is already set.
TEST_F(MainwTest, DisablingCommunicationWhileAttachedResetsOnlyOnYes) {
  Open();
  Tcommw& comm = *form_->Commw;
  link_.attached = true;
  for (int answer : {IDNO, IDYES}) {
    link_.calls.clear();
    DialogAnswerer boxes(Answers({answer}));
    {
      WhenShown steps(comm.Handle(), [&] {
        // The check is set rather than clicked: a click would toggle it, and in the second round
        // the box may already be checked.
        SendMessageA(comm.DisableComm->Handle(), BM_SETCHECK, BST_CHECKED, 0);
        Click(comm.OKButton->Handle());
      });
      form_->ActConfigure->Execute();
    }
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Do you really want to reset the communication?", boxes.Texts()[0]);
    // No: the window talks on, though the stored value stays set.
    EXPECT_EQ(answer == IDYES, form_->Activation().commDisabled);
    // For No it is enough that the last call is not signal 4; for Yes there must be a call and
    // signal 4 must be the last.
    EXPECT_EQ(answer == IDYES, !link_.calls.empty() && link_.calls.back() == "signal 4");
    EXPECT_TRUE(TRegister(folder_).ReadDisableComm());
  }
}

TEST_F(MainwTest, StatusShowsTheBoxNearTheWindowAndExitEndsTheBootServer) {
  Open();
  {
    DialogAnswerer boxes(Answers({IDOK}));
    form_->ActStatus->Execute();
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Lanservice is not running", boxes.Texts()[0]);
  }
  link_.attached = true;
  link_.calls.clear();
  // SWP_NOSIZE makes the two zeros for width and height count for nothing, so the window is only
  // moved.
  SetWindowPos(form_->Handle(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  form_->ActStatus->Execute();
  // The position is the window's corner plus 200 and 80: 30 + 200 = 230 and 40 + 80 = 120. It is
  // written before the signal, so the receiver can read it when the signal comes.
  EXPECT_EQ((std::vector<std::string>{"position 230 120", "signal 12"}), link_.calls);
  // Reset asks; No sends nothing.
  link_.calls.clear();
  {
    DialogAnswerer boxes(Answers({IDNO}));
    form_->ActReset->Execute();
    ASSERT_EQ(1u, boxes.Used());
  }
  EXPECT_TRUE(link_.calls.empty());
  // Destroying the window is the exit tested here: it sends signal 3 and then signal 4, in that
  // order.
  form_.reset();
  // With fewer than two calls the index below would wrap round, since the size is unsigned, so the
  // test stops here in that case.
  ASSERT_GE(link_.calls.size(), 2u);
  EXPECT_EQ("signal 3", link_.calls[link_.calls.size() - 2]);
  EXPECT_EQ("signal 4", link_.calls.back());
}

TEST_F(MainwTest, OpenWithoutTheDiskManagerSaysItIsMissing) {
  Open();
  MakeImage("boot.odi");
  Select("boot.odi");
  DialogAnswerer boxes(Answers({IDOK}));
  // The program is looked for in the tool's own folder, here the test's, which does not have it.
  // The box names the full path that was tried.
  form_->ActOpen->Execute();
  ASSERT_EQ(1u, boxes.Used());
  EXPECT_EQ("Could not find application " + folder_ + "\\DISCVAULT.EXE", boxes.Texts()[0]);
}

// The stored directory is set before the window starts, since the question is part of the start.
// After No, FormCreate returns false and nothing is created; the stored value stays, so the second
// start asks about the same directory.
TEST_F(MainwTest, AStoredDirectoryThatIsMissingIsCreatedOnlyOnYes) {
  std::string missing = folder_ + "\\stored";
  TRegister(folder_).WriteDefaultDir(missing);
  {
    DialogAnswerer boxes(Answers({IDNO}));
    // This window is built by hand instead of through Open because its start is expected to fail,
    // and the scope ends it before the second one starts.
    Tmainw form(folder_, &link_, 0);
    EXPECT_FALSE(form.FormCreate());
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Create Directory " + missing + "?", boxes.Texts()[0]);
  }
  EXPECT_FALSE(HasAttributes(missing, FILE_ATTRIBUTE_DIRECTORY));
  // The answerer has to exist before Open, because the question comes up during that call.
  DialogAnswerer boxes(Answers({IDYES}));
  Open();
  EXPECT_TRUE(HasAttributes(missing, FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(missing, form_->ImageDir());
}

}  // namespace
