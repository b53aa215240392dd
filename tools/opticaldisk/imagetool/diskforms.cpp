/*
 * Builds the image tool's modal dialogs on one base class that supplies the OK, Cancel and
 * optional Help buttons and the modal run. A caller fills the fields first, through a method such
 * as SetPreset, ShowImage or SetDrives or inside Choose and Run, then the base's Execute shows the
 * form and answers true only for mrOk. The configuration and properties dialogs do their storing
 * in the OK handler instead, while the form is still up, and then set the form's result
 * themselves. What a dialog must remember between filling and OK, such as the drive letters or the
 * old write protection, sits in private members.
 */
#include "diskforms.h"

#include <commdlg.h>

#include "helpcall.h"
#include "imageops.h"
#include "newimage.h"
#include "properties.h"
#include "settings.h"
#include "sysutils.h"
#include "dialogs.h"

const char kDiskmateHelpFile[] = "diskmate.hlp";

void ShowDiskmateHelp(HWND owner, const std::string& programDir, UINT command, ULONG_PTR data) {
  CallPxHelp(owner, (programDir + "\\" + kDiskmateHelpFile).c_str(), command, data);
}

// The buttons are laid out from the right edge. Without a help context OK starts at width - 196
// and Cancel 90 further right; with one, Help takes the rightmost place and both move left by 90.
// A width of 400 with help gives OK at 114, Cancel at 204 and Help at 294. HelpButton stays null
// for context 0.
TDiskDialog::TDiskDialog(const AnsiString& caption, int width, int height, int helpContext)
    : TForm(caption, bsDialog), HelpContext(helpContext) {
  SetBounds(0, 0, width, height);
  int left = width - 196;
  if (helpContext) {
    HelpButton = new TButton(this);
    HelpButton->SetCaption("Help");
    HelpButton->SetBounds(width - 106, height - 66, 80, 25);
    // ProgramDir is read at the click, so the owner may set it after the dialog is constructed,
    // but must do so before help is asked for.
    HelpButton->OnClick = [this] { ShowDiskmateHelp(Handle(), ProgramDir, HELP_CONTEXT, HelpContext); };
    left -= 90;
  }
  OKButton = new TButton(this);
  OKButton->SetCaption("OK");
  OKButton->SetBounds(left, height - 66, 80, 25);
  OKButton->ModalResult = mrOk;
  CancelButton = new TButton(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(left + 90, height - 66, 80, 25);
  CancelButton->ModalResult = mrCancel;
}

// A negative left centres the form and top is then ignored. Otherwise only the position changes,
// since the flags keep size, z-order and activation as they are.
bool TDiskDialog::Execute(int left, int top) {
  if (left < 0)
    CentreOn(nullptr);
  else
    SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return ShowModal() == mrOk;
}

TLabel* TDiskDialog::AddLabel(const AnsiString& caption, int left, int top, int width) {
  return AddDialogLabel(this, caption, left, top, width);
}

TEdit* TDiskDialog::AddEdit(const AnsiString& caption, int top, int labelWidth, int width, bool readOnly) {
  TEdit* edit = AddDialogEdit(this, caption, top, labelWidth, width);
  edit->SetReadOnly(readOnly);
  return edit;
}

Tnodew::Tnodew() : TDiskDialog("Activate", 320, 230) {
  OKButton->SetCaption("&OK");
  CancelButton->SetCaption("&Cancel");
  FileName = AddEdit("ODI file:", 12, 60, 230, true);
  SPG = new TRadioGroup(this);
  SPG->SetCaption("SPG");
  SPG->Columns = 4;
  SPG->SetItems({"&0", "&1", "&2", "&3"});
  SPG->SetBounds(12, 44, 290, 44);
  Node = new TRadioGroup(this);
  Node->SetCaption("Node");
  Node->Columns = 2;
  Node->SetItems({"&A", "&B"});
  Node->SetBounds(12, 94, 290, 44);
  // Picking a node enables OK; Choose already starts with node A selected and OK enabled.
  Node->OnClick = [this] { OKButton->SetEnabled(true); };
}

// The choices start again at SPG 0 and node A on each call, so nothing carries over from an
// earlier activation. On Cancel spg and letter keep the caller's values.
bool Tnodew::Choose(const std::string& fileName, int left, int top, int& spg, char& letter) {
  FileName->SetText(fileName);
  SPG->SetItemIndex(0);
  Node->SetItemIndex(0);
  OKButton->SetEnabled(true);
  if (!Execute(left, top)) return false;
  // A radio group without a selection reports a negative index, which becomes SPG 0 here and the
  // letter '-' below. Index 1 of the node group gives 'B'.
  spg = SPG->ItemIndex() < 0 ? 0 : SPG->ItemIndex();
  int node = Node->ItemIndex();
  letter = node == 0 ? 'A' : node == 1 ? 'B' : '-';
  return true;
}

TNeww::TNeww() : TDiskDialog("New", 400, 250, 310) {
  OKButton->SetCaption("OK");
  TypeOfOD = AddEdit("Type of OD", 12, 110, 260, true);
  ImageName = AddEdit("OD Image name:", 42, 110, 260);
  AddLabel("Sector size: ", 12, 75, 110);
  SectorSize = new TComboBox(this, csDropDownList);
  SectorSize->SetBounds(122, 72, 90, 160);
  for (const char* size : {"512", "1024", "2048", "4096"}) SectorSize->AddItem(size);
  SectorSize->SetEnabled(false);
  AddLabel("No. of sectors:", 12, 105, 110);
  Sectors = new TSpinEdit(this);
  Sectors->SetBounds(122, 102, 100, 22);
  Sectors->SetRange(kMinImageSectors, kMaxImageSectors);
  Sectors->Edit()->SetMaxLength(7);
  Sectors->Edit()->Hint = "Range: 1024-409600";
  Sectors->SetValue(655360);
  SizeField = new TEdit(this);
  SizeField->SetBounds(232, 102, 100, 22);
  SizeField->SetReadOnly(true);
  // Hooked last, because UpdateSize writes to SizeField and the count is set above before that
  // field exists.
  Sectors->OnChange = [this] { UpdateSize(); };
}

// The sector size goes in before the count, so that a recalculation started by the count's change
// sees the new size. The edit and its arrows are separate windows and are enabled separately. The
// sector size box stays disabled; only the preset sets it.
void TNeww::SetPreset(bool editable, const std::string& typeText, const std::string& sizeItem, int sectors) {
  TypeOfOD->SetText(typeText);
  SectorSize->SetText(sizeItem);
  Sectors->SetValue(sectors);
  Sectors->Edit()->SetEnabled(editable);
  EnableWindow(Sectors->UpDown(), editable);
}

bool TNeww::UpdateSize() {
  int sectors = 0;
  std::string text;
  // A count that is not a number stops the && before ImageSizeText runs, so text is still empty
  // and clears the size field.
  bool ok = TryStrToInt(Trim(Sectors->Edit()->Text()), sectors) &&
            ImageSizeText(SectorSize->Text(), sectors, text);
  SizeField->SetText(text);
  OKButton->SetEnabled(ok);
  return ok;
}

Tcommw::Tcommw(TRegister& settings) : TDiskDialog("Configuration", 420, 170, 350), settings_(settings) {
  OKButton->SetCaption("&OK");
  CancelButton->SetCaption("&Cancel");
  AddLabel("ODI directory:", 12, 15, 90);
  DefDir = new TComboBox(this, csDropDown);
  DefDir->SetBounds(102, 12, 210, 200);
  DefDir->OnDropDown = [this] { FillHistory(); };
  BrowseButton = new TButton(this);
  BrowseButton->SetCaption("Browse");
  BrowseButton->SetBounds(322, 11, 80, 25);
  BrowseButton->OnClick = [this] { Browse(); };
  DisableComm = new TCheckBox(this);
  DisableComm->SetCaption("Disable Communication with SP");
  DisableComm->SetBounds(12, 48, 250, 20);
  // Runs before the dialog closes.
  OKButton->ModalResult = mrNone;
  // The button's own result is none, so the click alone does not end the dialog. The handler
  // stores the settings first and then sets the form's result.
  OKButton->OnClick = [this] {
    Accept();
    ModalResult = mrOk;
  };
}

void Tcommw::AddToHistory(const std::string& dir) { settings_.AddToHistory(dir); }

// The typed text is saved and put back around the refill, so that opening the list does not lose
// what the operator entered.
void Tcommw::FillHistory() {
  std::string text = DefDir->Text();
  DefDir->Clear();
  for (const std::string& dir : settings_.ReadHistory()) DefDir->AddItem(dir);
  DefDir->SetText(text);
}

// The dialog selects files, so it is opened with "*.ODI" as the name and without validation; OK on
// that name then picks the directory being shown.
void Tcommw::Browse() {
  AnsiString file = "*.ODI";
  std::string start = DefDir->Text();
  if (!RunFileDialog(false, Handle(), "OD Image File|*.ODI", "Select ODI directory", start, "",
                     OFN_HIDEREADONLY | OFN_NOVALIDATE, file))
    return;
  // Keeps the directory with its trailing backslash: "C:\IMG\*.ODI" becomes "C:\IMG\". Without a
  // backslash npos + 1 wraps to 0 and the text becomes empty.
  DefDir->SetText(file.substr(0, file.find_last_of('\\') + 1));
}

void Tcommw::Accept() {
  std::string dir = DefDir->Text(), error;
  if (!settings_.AcceptDirectory(dir, DisableComm->Checked(), error))
    ShowMessageBox(Handle(), error, Application->Title, MB_OK | MB_ICONERROR);
  DefDir->SetText(dir);
}

Tinfow::Tinfow() : TDiskDialog("Properties", 400, 330, 720) {
  TopMost = true;
  EFileName = AddEdit("Name:", 12, 90, 280, true);
  EVolumename = AddEdit("Volume name:", 40, 90, 280, true);
  EMediaSize = AddEdit("Media size:", 68, 90, 130, true);
  ETotsect = new TEdit(this);
  ETotsect->SetBounds(232, 68, 140, 22);
  ETotsect->SetReadOnly(true);
  ESectorSize = AddEdit("Sector size:", 96, 90, 130, true);
  EUsedSize = AddEdit("Used size:", 124, 90, 130, true);
  EUsedSect = new TEdit(this);
  EUsedSect->SetBounds(232, 124, 140, 22);
  EUsedSect->SetReadOnly(true);
  EDate = AddEdit("Date: ", 152, 90, 130, true);
  EBoot = AddEdit("Format: ", 180, 90, 280, true);
  CBwriteProt = new TCheckBox(this);
  CBwriteProt->SetCaption("Write protected");
  CBwriteProt->SetBounds(102, 210, 200, 20);
  OKButton->ModalResult = mrNone;
  OKButton->OnClick = [this] {
    Apply();
    ModalResult = mrOk;
  };
}

// The properties are gathered before anything is changed, so an error leaves the path, the fields
// and the remembered protection of the previous image together. protected_ is the state Apply
// compares with.
void Tinfow::ShowImage(const std::string& path) {
  TImageProperties p = GatherImageProperties(path);
  path_ = path;
  EFileName->SetText(p.fileName);
  EVolumename->SetText(p.volumeName);
  EMediaSize->SetText(p.mediaSize);
  ETotsect->SetText(p.volumeSectors);
  ESectorSize->SetText(p.sectorSize);
  EUsedSize->SetText(p.usedSize);
  EUsedSect->SetText(p.usedSectors);
  EDate->SetText(p.date);
  EBoot->SetText(p.format);
  CBwriteProt->SetChecked(p.writeProtected);
  protected_ = p.writeProtected;
}

// An unchanged check box leaves the file untouched. After a failure protected_ keeps the old
// state, which still describes the file, and the message is shown before the dialog closes.
void Tinfow::Apply() {
  if (CBwriteProt->Checked() == protected_) return;
  std::string error;
  if (SetWriteProtected(path_, CBwriteProt->Checked(), error))
    protected_ = CBwriteProt->Checked();
  else
    ShowMessageBox(Handle(), error, Application->Title, MB_OK | MB_ICONERROR);
}

TODDsW::TODDsW() : TDiskDialog("Select OD Drive", 260, 200) {
  Drives = new TListBox(this, 16);
  Drives->SetBounds(12, 12, 228, 96);
  // The drawing takes its text from letters_, not from the list's items, so the two must stay in
  // the same order. An index outside letters_, as for an empty list, gets only the background.
  Drives->OnDrawItem = [this](int index, const RECT& rect, bool selected, HDC dc) {
    FillRect(dc, &rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (index < 0 || index >= (int)letters_.size()) return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT text = rect;
    text.left += 4;
    char drive[3] = {letters_[index], ':', 0};
    DrawTextA(dc, drive, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The device context belongs to the caller, so its former font is selected back.
    SelectObject(dc, font);
  };
}

// letters_ is replaced before the items are added, so an item drawn at once finds its letter. "DE"
// gives the rows D: and E: with the first selected; no letters leaves no selection.
void TODDsW::SetDrives(const std::string& letters) {
  SendMessageA(Drives->Handle(), LB_RESETCONTENT, 0, 0);
  letters_ = letters;
  for (char letter : letters) Drives->AddItem(std::string(1, letter) + ":", nullptr);
  Drives->SetItemIndex(letters.empty() ? -1 : 0);
}

std::string TODDsW::Select(int left, int top) {
  if (!Execute(left, top)) return "";
  int at = Drives->ItemIndex();
  if (at < 0 || at >= (int)letters_.size()) return "";
  return std::string(1, letters_[at]) + ":";
}

TChangeDlg::TChangeDlg() : TDiskDialog("Rename", 380, 150, 290) {
  OKButton->SetCaption("&OK");
  CancelButton->SetCaption("&Cancel");
  FromFileName = AddEdit("From:", 12, 50, 300);
  ToFileName = AddEdit("To:", 42, 50, 300);
}

// The "To:" text is handed back after Cancel too, so the caller must test the result before using
// it.
bool TChangeDlg::Run(const std::string& title, const std::string& from, std::string& to) {
  SetCaption(title);
  FromFileName->SetText(from);
  FromFileName->SetReadOnly(true);
  ToFileName->SetText("");
  bool ok = Execute();
  FromFileName->SetReadOnly(false);
  to = ToFileName->Text();
  return ok;
}
