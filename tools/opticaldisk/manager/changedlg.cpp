/*
 * One dialog serves five operations: Prepare sets its caption and names and shows the controls the
 * chosen use needs, Execute runs it, and the caller then reads the fields. While it is open,
 * Browse fills one of the two names, and a click on a file type swaps that type's prefix in the To
 * name. prefix_ remembers the prefix added last, so that the next click can take it out again.
 */
#include "changedlg.h"

#include <algorithm>

namespace {

// The radio group's item number indexes this list and kPrefixes alike, and kCpDump and kDefault
// are positions in it. A change to one has to be made in all of them.
const char* const kFileTypes[] = {"CP Block", "Plendor Table", "Plendor Generated Blocks", "DRAXI Block",
                                  "RP Block", "CP Dump",       "Default"};
const char* const kPrefixes[] = {"LO-", "FC-", "DCFILE-", "DRAXI-", "DRAXI-", "", ""};
const int kCpDump = 5, kDefault = 6;

const char* const kDumpHelp[] = {"The source file name must be in ",
                                 "form RELFnnRi. ",
                                 "Where nn is in the range 00-99 ",
                                 "and i 0-5.",
                                 "",
                                 "Example:",
                                 "C:\\Zylodump\\RELF00R0 ",
                                 "",
                                 "Note: Verify that the record size ",
                                 "is 2048."};

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char above 127 can have.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)toupper(c); });
  return text;
}

// A path that ends in a separator, or a bare drive such as "Q:", gives an empty name.
std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\:/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The range check also covers -1, so a group with no item chosen gives no prefix.
const char* FileTypePrefix(int item) { return item >= 0 && item <= kDefault ? kPrefixes[item] : ""; }

std::string ApplyFileTypePrefix(const std::string& to, const std::string& oldPrefix, const std::string& newPrefix) {
  std::string result = to;
  if (!oldPrefix.empty()) {
    // Upper keeps the length, so a position found in the converted copy is valid in the original
    // text. Only the first occurrence is removed.
    size_t at = Upper(result).find(Upper(oldPrefix));
    if (at != std::string::npos) result.erase(at, oldPrefix.size());
  }
  // The new prefix goes at the end, which suits a To name that is still just a directory: "Q:\LO-"
  // with "LO-" replaced by "FC-" becomes "Q:\FC-".
  if (!newPrefix.empty() && Upper(result).find(Upper(newPrefix)) == std::string::npos) result += newPrefix;
  return result;
}

TChangeDlg::TChangeDlg() : TForm("", bsDialog) {
  SetBounds(0, 0, 470, 330);
  LabDirectory = Add(new TLabel);
  LabDirectory->SetBounds(12, 8, 440, 16);
  LabDirectory->FontName = "MS Sans Serif";
  LabDirectory->Transparent = true;
  LabFrom = Add(new TLabel);
  LabFrom->Caption = "From:";
  LabFrom->SetBounds(12, 36, 40, 16);
  LabFrom->FontName = "MS Sans Serif";
  LabFrom->Transparent = true;
  EditFrom = new TEdit(this);
  EditFrom->SetBounds(56, 32, 300, 22);
  LabTo = Add(new TLabel);
  LabTo->Caption = "To:";
  LabTo->SetBounds(12, 66, 40, 16);
  LabTo->FontName = "MS Sans Serif";
  LabTo->Transparent = true;
  EditTo = new TEdit(this);
  EditTo->SetBounds(56, 62, 300, 22);
  BrowseButton = new TButton(this);
  BrowseButton->SetCaption("&Browse");
  BrowseButton->SetBounds(366, 46, 88, 25);
  BrowseButton->OnClick = [this] { Browse(); };
  AutoConvert = new TCheckBox(this);
  AutoConvert->SetCaption("Auto convert");
  AutoConvert->Hint = "Convert ELM file to Binary";
  AutoConvert->SetBounds(12, 96, 120, 18);
  // Prepare does not set the two check boxes again, so the operator's last choice carries over to
  // the next use.
  AutoConvert->SetChecked(true);
  Description = new TCheckBox(this);
  Description->SetCaption("Ravix Description");
  Description->Hint = "Description file";
  Description->SetBounds(12, 120, 140, 18);
  FileType = new TRadioGroup(this);
  FileType->SetCaption("File Type");
  FileType->SetBounds(12, 144, 200, 150);
  FileType->SetItems(std::vector<AnsiString>(std::begin(kFileTypes), std::end(kFileTypes)));
  // The item is chosen before OnClick is assigned, so FileTypeClicked cannot run while the dialog
  // is being built.
  FileType->SetItemIndex(kDefault);
  FileType->OnClick = [this] { FileTypeClicked(); };
  DumpHelp = new TMemo(this);
  DumpHelp->SetBounds(222, 144, 232, 150);
  for (const char* line : kDumpHelp) DumpHelp->Add(line);
  DumpHelp->SetVisible(false);
  DumpHelp->OnClick = [this] { DumpHelp->SetVisible(false); };
  OKButton = new TButton(this);
  OKButton->SetCaption("OK");
  OKButton->SetBounds(366, 84, 88, 25);
  OKButton->ModalResult = mrOk;
  CancelButton = new TButton(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(366, 114, 88, 25);
  CancelButton->ModalResult = mrCancel;
  OpenDialog1.Title = "Select file";
  OpenDialog1.Filter = "*.*|*.*";
  OpenDialog1.InitialDir = "\\";
  SaveDialog1.Title = "Select";
  SaveDialog1.Filter = "*.*|*.*";
  SaveDialog1.InitialDir = "\\";
  HideExtras();
}

// Also lifts the read-only state that a disk copy or a restore sets. The texts and check marks
// stay, so callers may hide the controls first and read the answers afterwards.
void TChangeDlg::HideExtras() {
  BrowseButton->SetVisible(false);
  AutoConvert->SetVisible(false);
  Description->SetVisible(false);
  FileType->SetVisible(false);
  DumpHelp->SetVisible(false);
  EditFrom->SetReadOnly(false);
  EditTo->SetReadOnly(false);
}

void TChangeDlg::Prepare(TChangeUse use, const std::string& directory, const std::string& from,
                         const std::string& to) {
  // Indexed by TChangeUse, so the order must match the enum. The main form also uses the caption
  // as the verb of its confirmation question.
  static const char* const captions[] = {"Rename", "Copy", "Copy Into", "Diskcopy", "Restore from file"};
  HideExtras();
  use_ = use;
  SetCaption(captions[use]);
  LabDirectory->Caption = directory;
  EditFrom->SetText(from);
  EditTo->SetText(to);
  // The To name is new, so no prefix of an earlier use may be taken out of it.
  prefix_.clear();
  switch (use) {
    case cuRename:
      break;
    case cuCopy:
      BrowseButton->SetVisible(true);
      Description->SetVisible(true);
      BrowseOpens = false;
      break;
    case cuCopyInto:
      BrowseButton->SetVisible(true);
      AutoConvert->SetVisible(true);
      FileType->SetVisible(true);
      FileType->SetItemIndex(kDefault);
      Description->SetVisible(true);
      BrowseOpens = true;
      break;
    case cuDiskcopy:
      // The source is the current drive and cannot be edited here; a restore locks the To name in
      // the same way.
      EditFrom->SetReadOnly(true);
      BrowseButton->SetVisible(true);
      BrowseOpens = false;
      break;
    case cuRestore:
      EditTo->SetReadOnly(true);
      BrowseButton->SetVisible(true);
      BrowseOpens = true;
      break;
  }
  Invalidate();
}

bool TChangeDlg::Execute() {
  CentreOn(nullptr);
  return ShowModal() == mrOk;
}

// Cancelling either file dialog leaves the names as they were.
void TChangeDlg::Browse() {
  if (BrowseOpens) {
    if (OpenDialog1.Execute(Handle())) EditFrom->SetText(OpenDialog1.FileName);
    return;
  }
  // Offers the source's own name for the copy: "Q:\A\B.DAT" suggests "B.DAT", while a disk copy
  // from "Q:" suggests nothing.
  SaveDialog1.FileName = FileNameOf(EditFrom->Text());
  if (SaveDialog1.Execute(Handle())) EditTo->SetText(SaveDialog1.FileName);
}

void TChangeDlg::FileTypeClicked() {
  int item = FileType->ItemIndex();
  std::string prefix = FileTypePrefix(item);
  // From "Q:\", choosing CP Block gives "Q:\LO-", then Plendor Table "Q:\FC-", then Default "Q:\"
  // again.
  EditTo->SetText(ApplyFileTypePrefix(EditTo->Text(), prefix_, prefix));
  prefix_ = prefix;
  DumpHelp->SetVisible(item == kCpDump);
}
