/*
 * Builds the disk manager's modal dialogs in code, without form resources. A shared base
 * constructor places OK and Cancel and offers helpers for captions and edits; each dialog's
 * constructor then adds its own controls at fixed pixel positions. Fill methods copy a volume's or
 * file's data into those controls, so they come before the dialog is shown. Execute centres the
 * window, runs it modally and reports whether OK ended it. The status window stands apart: it
 * derives from TForm directly and has no buttons.
 */
#include "mgrdialogs.h"

#include "datetext.h"

TManagerDialog::TManagerDialog(const AnsiString& caption, int width, int height) : TForm(caption, bsDialog) {
  SetBounds(0, 0, width, height);
  OKButton = new TButton(this);
  OKButton->SetCaption("OK");
  // Both buttons are placed from the size passed in, so every dialog gets the same corner layout.
  // At a width of 360, OK spans 164 to 244 and Cancel starts at 254, a gap of 10 pixels.
  OKButton->SetBounds(width - 196, height - 66, 80, 25);
  OKButton->ModalResult = mrOk;
  CancelButton = new TButton(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(width - 106, height - 66, 80, 25);
  CancelButton->ModalResult = mrCancel;
}

// Any modal result other than mrOk gives false, so closing the window counts as Cancel.
bool TManagerDialog::Execute() {
  CentreOn(nullptr);
  return ShowModal() == mrOk;
}

TLabel* TManagerDialog::AddLabel(const AnsiString& caption, int left, int top, int width) {
  return AddDialogLabel(this, caption, left, top, width);
}

TEdit* TManagerDialog::AddEdit(const AnsiString& caption, int top, int labelWidth, int width) {
  return AddDialogEdit(this, caption, top, labelWidth, width);
}

TOKRightDlg::TOKRightDlg() : TManagerDialog("Create Volume", 360, 260) {
  VolumeName = AddEdit("Volume name:", 12);
  VolumeOwner = AddEdit("Volume owner", 42);
  ExpirationDate = AddEdit("Expiration date:", 72);
  AddLabel("Alarm Threshold", 12, 110);
  Threshold = new TTrackBar(this);
  Threshold->SetBounds(122, 104, 150, 32);
  Threshold->SetRange(0, 100);
  Threshold->SetFrequency(5);
  ThresholdEdit = new TEdit(this);
  ThresholdEdit->SetBounds(280, 108, 36, 22);
  ThresholdEdit->SetEditMask("!990;0;_");
  AddLabel("%", 320, 111, 16);
  // A number typed moves the bar; a bar moved rewrites the number.
  ThresholdEdit->OnChange = [this] {
    int value = 0;
    // coupling_ stops the two handlers from calling each other in a loop. Typing 45 moves the bar
    // to 45, and the bar's handler then returns early instead of rewriting the text under the
    // caret. Empty or non-numeric text leaves the bar where it was.
    if (coupling_ || !TryStrToInt(Trim(ThresholdEdit->Text()), value)) return;
    coupling_ = true;
    Threshold->SetPosition(value);
    coupling_ = false;
  };
  Threshold->OnChange = [this] {
    if (coupling_) return;
    coupling_ = true;
    ThresholdEdit->SetText(IntToStr(Threshold->Position()));
    coupling_ = false;
  };
  Reset();
}

void TOKRightDlg::Reset() {
  VolumeName->SetText("ODVOLUME");
  VolumeOwner->SetText("PCID");
  // A date value counts days, so this is exactly 365 days on: 1 March 2023 gives 29 February 2024.
  ExpirationDate->SetText(DateToStr(Now() + 365));
  Threshold->SetPosition(90);
  // Set explicitly as well: if the edit was emptied while the bar stood at 90, the bar does not
  // move and could not restore the text.
  ThresholdEdit->SetText("90");
}

Tvolinf::Tvolinf() : TManagerDialog("Volume Information", 360, 300) {
  VolumeName = AddEdit("Volume name:", 12);
  VolumeOwner = AddEdit("Volume owner:", 40);
  Revision = AddEdit("Revision:", 68);
  Created = AddEdit("Creation date:", 96);
  Created->SetReadOnly(true);
  Expires = AddEdit("Expiration date:", 124);
  AddLabel("Used sectors", 12, 156);
  UsedSectors = AddLabel("", 122, 156, 150);
  AddLabel("Total sectors:", 12, 174);
  TotalSectors = AddLabel("", 122, 174, 150);
  AddLabel("Sector size:", 12, 192);
  SectorSize = AddLabel("", 122, 192, 150);
}

void Tvolinf::Fill(const TOdGlueVolumeInfo& info) {
  VolumeName->SetText(info.name);
  VolumeOwner->SetText(info.owner);
  Revision->SetText(IntToStr(info.revision));
  Created->SetText(info.created);
  Expires->SetText(info.expires);
  UsedSectors->Caption = IntToStr(info.usedSectors);
  TotalSectors->Caption = IntToStr(info.totalSectors);
  SectorSize->Caption = IntToStr(info.sectorSize);
  Invalidate();
}

TFileInfDia::TFileInfDia() : TManagerDialog("File Information", 380, 300) {
  FileName = AddLabel("", 12, 10, 350);
  static const char* const names[8] = {"Creation date:", "Revision date:",  "File length:",   "Defined blocks:",
                                       "Block length",   "Record length",   "Blocking factor", "Expansion factor"};
  for (int i = 0; i < 8; ++i) {
    AddLabel(names[i], 12, 34 + i * 18);
    // Values[i] belongs to names[i], and Fill uses the same order, so the three must change
    // together. Row 7 lies at 34 + 126 = 160, and the check box follows at 182.
    Values[i] = AddLabel("", 130, 34 + i * 18, 230);
  }
  Contiguous = new TCheckBox(this);
  Contiguous->SetCaption("Contiguous Sequential ");
  Contiguous->SetBounds(12, 34 + 8 * 18 + 4, 200, 18);
  Contiguous->SetEnabled(false);
}

void TFileInfDia::Fill(const std::string& path, const TOdGlueFileInfo& info) {
  // The version follows the path after a semicolon: "X:\VOL\A.DAT" with version 3 shows as
  // "X:\VOL\A.DAT;3".
  FileName->Caption = path + ";" + IntToStr(info.version);
  const AnsiString values[8] = {info.created,
                                info.revised,
                                IntToStr((int)info.blocks) + " blocks",
                                IntToStr((int)info.blocksInUse),
                                IntToStr((int)info.blockLength) + " bytes",
                                IntToStr((int)info.recordLength) + " bytes",
                                IntToStr((int)info.blockingFactor) + " records/block",
                                IntToStr((int)info.expansion)};
  for (int i = 0; i < 8; ++i) Values[i]->Caption = values[i];
  Contiguous->SetChecked(info.sequential != 0);
  Invalidate();
}

// Caption and prompt start empty; code that shows the dialog supplies both.
TFNameDlg::TFNameDlg() : TManagerDialog("", 380, 140) {
  Text = AddLabel("", 12, 12, 350);
  Name = new TEdit(this);
  Name->SetBounds(12, 34, 350, 22);
}

TStatus::TStatus() : TForm("Status", bsDialog) {
  SetBounds(0, 0, 260, 90);
  Label1 = Add(new TLabel);
  Label1->Caption = "Formating optical disk.";
  Label1->FontName = "MS Sans Serif";
  Label1->Transparent = true;
  Label1->SetBounds(20, 20, 220, 16);
}
