/*
 * The manager's main window: a file list, a row of drive tabs and a status bar, with menu actions
 * that work on the current drive or the selected file. FormCreate finds the drives, or the single
 * image given as a parameter, and makes the first one current. Most file commands follow one path:
 * prepare a shared dialog, ask for confirmation, copy the answers, then do the work inside
 * RunDisabled, which reads the list again. The dialogs are made once in the constructor and
 * reused, so each command has to fill them before showing them.
 */
#include "fmform.h"

#include <stdio.h>

#include "datetext.h"
#include "diskcopy.h"
#include "oddrives.h"
#include "odtransfer.h"
#include "paintwin.h"
#include "splashlib.h"
#include "version.h"
#include "waitcursor.h"

namespace {

HBITMAP Resource(const char* name) { return LoadBitmapA(GetModuleHandleA(nullptr), name); }

// A backslash or a colon counts as a location; a name with neither is completed with the current
// directory by the callers.
bool HasFolder(const std::string& path) { return path.find_first_of("\\:") != std::string::npos; }

}  // namespace

TFMForm::TFMForm(const std::string& firstParameter) : TForm("Discvault"), firstParameter_(firstParameter) {
  SetBounds(100, 80, 520, 420);
  Floppy = Resource("FLOPPY");
  Fixed = Resource("FIXED");
  Network = Resource("NETWORK");
  nfilelist = new OdFileListBox(this, firstParameter);
  nfilelist->ShowGlyphs = true;
  nfilelist->OnClick = [this] { SelectionChanged(); };
  // A drag of the files that ended on a target may have changed the volume.
  nfilelist->OnEndDrag = [this](TControl* target, int, int) {
    if (target) ReadFiles();
  };
  DriveTabSet = new TTabSet(this);
  DriveTabSet->OwnerDraw = true;
  // The tab's object is its glyph bitmap. The width has to allow for the glyph, the 2 pixel gap
  // and the text that OnDrawTab puts side by side.
  DriveTabSet->OnMeasureTab = [this](int index, int& width) {
    HDC dc = GetDC(DriveTabSet->Handle());
    TCanvas canvas(dc);
    width = canvas.TextWidth(DriveTabSet->Tab(index)) + GlyphSize((HBITMAP)DriveTabSet->Object(index)).cx + 2;
    ReleaseDC(DriveTabSet->Handle(), dc);
  };
  DriveTabSet->OnDrawTab = [this](TCanvas& canvas, int index, const RECT& rect, bool) {
    int x = rect.left + DrawGlyph(canvas.Handle(), rect.left, rect.top + 4, (HBITMAP)DriveTabSet->Object(index));
    canvas.FontColour = clBlack;
    canvas.TextOut(x + 2, rect.top + 4, DriveTabSet->Tab(index));
  };
  DriveTabSet->OnClick = [this] { TabClick(); };
  StatusBar1 = new TPanelStatusBar(this);
  StatusBar1->SetPanels({260, -1});
  BuildMenu();
  OnResize = [this] { Place(); };
  Place();
  // The forms of the program, in the order it makes them.
  ChangeDlg = new TChangeDlg;
  OKRightDlg = new TOKRightDlg;
  volinf = new Tvolinf;
  FileInfDia = new TFileInfDia;
  FNameDlg = new TFNameDlg;
  Fildisut = new TFildisut;
  ProgForm = new TProgForm;
  Status = new TStatus;
  // For a top-level window this sets the owner, and Windows keeps owned windows above their owner,
  // so the dialogs cannot fall behind the main window.
  for (TForm* form : std::initializer_list<TForm*>{ChangeDlg, OKRightDlg, volinf, FileInfDia, FNameDlg, Fildisut,
                                                   ProgForm, Status})
    SetWindowLongPtrA(form->Handle(), GWLP_HWNDPARENT, (LONG_PTR)Handle());
}

TFMForm::~TFMForm() {
  // The menu is a member of this form, so it is detached from the window before the members are
  // destroyed.
  SetMenu(nullptr);
  delete Status;
  delete ProgForm;
  delete Fildisut;
  delete FNameDlg;
  delete FileInfDia;
  delete volinf;
  delete OKRightDlg;
  delete ChangeDlg;
  // The form owns the bitmaps it loaded; a resource that did not load is null and is skipped.
  for (HBITMAP glyph : {Floppy, Fixed, Network})
    if (glyph) DeleteObject(glyph);
}

void TFMForm::BuildMenu() {
  TActionList& a = ActionList();
  OpenItem = a.Add("&Open", VK_RETURN);
  UpdateItem = a.Add("&Update", VK_F7);
  CopyItem = a.Add("&Copy...", VK_F8);
  CopyIntoItem = a.Add("Copy Into OD...");
  DeleteItem = a.Add("&Delete...", VK_DELETE);
  RenameItem = a.Add("&Rename...");
  InformationItem = a.Add("Information", scAlt | VK_RETURN);
  ExitItem = a.Add("E&xit");
  FormatItem = a.Add("Format");
  CreateVolumeItem = a.Add("Create Volume...");
  VolumeInfoItem = a.Add("Volume info");
  QuickFormatItem = a.Add("Quick Format");
  DiskcopyItem = a.Add("Diskcopy...");
  RestoreItem = a.Add("Restore...");
  AboutItem = a.Add("About");
  OpenItem->OnExecute = [this] { OpenFile(); };
  UpdateItem->OnExecute = [this] {
    TWaitCursor wait;
    ReadFiles();
  };
  CopyItem->OnExecute = [this] { CopyFiles(); };
  CopyIntoItem->OnExecute = [this] { CopyIntoOdFiles(); };
  DeleteItem->OnExecute = [this] { DeleteFiles(); };
  RenameItem->OnExecute = [this] { RenameFile(); };
  InformationItem->OnExecute = [this] { FileInformation(); };
  ExitItem->OnExecute = [this] { Close(); };
  FormatItem->OnExecute = [this] { Format(true); };
  QuickFormatItem->OnExecute = [this] { Format(false); };
  CreateVolumeItem->OnExecute = [this] { CreateVolume(); };
  VolumeInfoItem->OnExecute = [this] { VolumeInfo(); };
  DiskcopyItem->OnExecute = [this] { DiskCopy(); };
  RestoreItem->OnExecute = [this] { Restore(); };
  AboutItem->OnExecute = [this] { About(); };
  // The File menu's state follows the selection when it opens.
  auto named = [this](TAction& action) { action.Enabled = !NameOf(SelectedPath()).empty(); };
  for (TAction* action : {OpenItem, CopyItem, RenameItem, InformationItem}) action->OnUpdate = named;
  DeleteItem->OnUpdate = [this](TAction& action) { action.Enabled = nfilelist->ItemIndex() >= 0; };
  TMenu* file = MainMenu1.AddSub("&File");
  for (TAction* action : {OpenItem, UpdateItem, CopyItem, CopyIntoItem, DeleteItem, RenameItem, InformationItem})
    file->Add(action);
  file->AddSeparator();
  file->Add(ExitItem);
  TMenu* media = MainMenu1.AddSub("&Media");
  for (TAction* action : {FormatItem, CreateVolumeItem, VolumeInfoItem, QuickFormatItem, DiskcopyItem, RestoreItem})
    media->Add(action);
  MainMenu1.AddSub("Help")->Add(AboutItem);
  SetMenu(&MainMenu1);
}

// The status bar is realigned first because its height decides the rest: with a client height of
// 400 and a bar of 20, the list gets 356 and the tabs the 24 below it.
void TFMForm::Place() {
  StatusBar1->Realign();
  RECT client = ClientRect();
  int bar = StatusBar1->Height(), tabs = 24;
  nfilelist->SetBounds(0, 0, client.right, client.bottom - bar - tabs);
  DriveTabSet->SetBounds(0, client.bottom - bar - tabs, client.right, tabs);
}

void TFMForm::AddDriveTab(char letter, HBITMAP glyph) { DriveTabSet->AddTab(std::string(1, letter), glyph); }

// Runs after the window is shown, and its exceptions are left for the caller to report. At least
// one tab must exist at the end, or it throws before any files are read.
void TFMForm::FormCreate() {
  if (Image()) {
    for (TAction* action : {FormatItem, QuickFormatItem, DiskcopyItem, RestoreItem}) {
      action->Enabled = false;
      // Setting Enabled once could be undone by a later update, so OnUpdate switches the action
      // off each time as well.
      action->OnUpdate = [](TAction& a) { a.Enabled = false; };
    }
    const std::string& path = nfilelist->ImagePath();
    // "C:\x.odi" gives C. A path without a drive letter gives 0, is never probed and so ends in
    // the exception below.
    char letter = path.size() > 1 && path[1] == ':' ? path[0] : 0;
    UINT type = letter ? GetDriveTypeA((std::string(1, letter) + ":\\").c_str()) : DRIVE_UNKNOWN;
    HBITMAP glyph = type == DRIVE_REMOVABLE ? Floppy : type == DRIVE_FIXED ? Fixed : Network;
    bool image = false;
    if (type == DRIVE_REMOVABLE || type == DRIVE_FIXED || type == DRIVE_REMOTE) {
      try {
        image = ProbeImageFile(path);
      } catch (const std::exception&) {
        image = false;  // shorter than a label: no image
      }
    }
    if (image) {
      AddDriveTab(letter, glyph);
      nfilelist->SetDrive(std::string(1, letter) + ":");
    }
  } else {
    for (char letter = 'B'; letter <= 'Z'; ++letter) {
      // The drive type is checked first, so fixed, network and CD drives are never probed.
      if (GetDriveTypeA((std::string(1, letter) + ":\\").c_str()) != DRIVE_REMOVABLE) continue;
      if (!ProbeOdDrive(letter, true, OdDrivePort())) continue;
      AddDriveTab(letter, Floppy);
      // The first drive that answers becomes the current one; later ones only get a tab.
      if (nfilelist->Drive().empty()) nfilelist->SetDrive(std::string(1, letter) + ":");
    }
  }
  for (int i = 0; i < DriveTabSet->Count(); ++i)
    if (DriveTabSet->Tab(i) + ":" == nfilelist->Drive()) DriveTabSet->SetTabIndex(i);
  if (DriveTabSet->Count() == 0) throw EFOpenError("Cannot open file SCSI OD Drive");
  ReadFiles();
}

// The list is emptied before the read, so a failed read leaves no files of the previous directory
// on show. The directory is written to the status bar in both cases, and the exception goes on to
// the caller.
void TFMForm::ReadFiles() {
  nfilelist->ClearFiles();
  StatusBar1->SetPanelText(1, "");
  try {
    nfilelist->Update();
  } catch (...) {
    StatusBar1->SetPanelText(0, Directory());
    throw;
  }
  StatusBar1->SetPanelText(0, Directory());
}

void TFMForm::TabClick() {
  TWaitCursor wait;
  int index = DriveTabSet->TabIndex();
  // No tab is chosen, so there is no drive to change to.
  if (index < 0) return;
  nfilelist->SetDrive(DriveTabSet->Tab(index) + ":");
  DriveTabSet->Invalidate();
  ReadFiles();
}

// Returns nothing for "Q:" or "Q:\DIR\", which the commands use to tell a drive or directory from
// a file.
std::string TFMForm::NameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TFMForm::FileText(const std::string& item, const std::string& date, int64_t size) {
  char text[512];
  // Up to 1024 the size is given in bytes; above that in whole kb, rounded down, so 2047 shows as
  // 1 kb.
  if (size <= 1024)
    snprintf(text, sizeof text, "%s, %s, %d bytes", item.c_str(), date.c_str(), (int)size);
  else
    snprintf(text, sizeof text, "%s, %s, %d kb", item.c_str(), date.c_str(), (int)(size / 1024));
  return text;
}

void TFMForm::SelectionChanged() {
  int at = nfilelist->ItemIndex();
  if (at < 0) {
    StatusBar1->SetPanelText(1, "");
    return;
  }
  std::string date;
  int32_t blockLength = 0, blocks = 0, expansion = 0, sequential = 0;
  int64_t size = OdFileInfo(SelectedPath(), date, blockLength, blocks, expansion, sequential);
  StatusBar1->SetPanelText(1, FileText(nfilelist->Item(at), date, size));
}

bool TFMForm::Ask(const std::string& text) {
  return Application->MessageBox(text, Application->Title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Runs a step while the main window takes no mouse or keyboard input, so no second command can
// start on the volume. The list is read again after a failure too, since the step may have changed
// part of the volume.
void TFMForm::RunDisabled(const std::function<void()>& step) {
  EnableWindow(Handle(), FALSE);
  try {
    step();
  } catch (...) {
    // Enabled before ReadFiles, which can itself throw and would otherwise leave the window
    // locked. An exception from ReadFiles here replaces that of the step.
    EnableWindow(Handle(), TRUE);
    ReadFiles();
    throw;
  }
  EnableWindow(Handle(), TRUE);
  ReadFiles();
}

// The dialog's caption supplies the verb, as in "Rename Q:\A to Q:\B?", so this must run before
// the dialog is prepared for another use.
bool TFMForm::AskChange() {
  char text[1024];
  snprintf(text, sizeof text, "%s %s to %s?", ChangeDlg->Caption().c_str(), ChangeDlg->EditFrom->Text().c_str(),
           ChangeDlg->EditTo->Text().c_str());
  return Ask(text);
}

void TFMForm::OpenFile() {
  std::string path = SelectedPath();
  if (NameOf(path).empty()) return;
  // If the open throws, ShowViewer is skipped and the exception goes to the caller, so no empty
  // viewer appears.
  Fildisut->OpenBlockViewer(path);
  Fildisut->ShowViewer();
}

void TFMForm::RenameFile() {
  ChangeDlg->Prepare(cuRename, Directory(), SelectedPath(), "");
  bool ok = ChangeDlg->Execute();
  ChangeDlg->HideExtras();
  // Tested from left to right: a cancelled dialog or an empty target ends the command before the
  // question is asked.
  if (!ok || ChangeDlg->EditTo->Text().empty() || !AskChange()) return;
  std::string from = ChangeDlg->EditFrom->Text(), to = ChangeDlg->EditTo->Text();
  RunDisabled([&] { RenameOdFile(from, to); });
}

void TFMForm::CopyFiles() {
  ChangeDlg->Prepare(cuCopy, Directory(), SelectedPath(), "");
  bool ok = ChangeDlg->Execute();
  ChangeDlg->HideExtras();
  if (!ok || ChangeDlg->EditTo->Text().empty() || !AskChange()) return;
  std::string from = ChangeDlg->EditFrom->Text(), to = ChangeDlg->EditTo->Text();
  // An empty source means the selected file, and a bare name is looked up in the current
  // directory: "A.DAT" in "Q:\X\" becomes "Q:\X\A.DAT". The target is passed on as typed.
  if (from.empty()) from = SelectedPath();
  else if (!HasFolder(from)) from = TFileListBox::JoinPath(Directory(), from);
  bool description = ChangeDlg->Description->Checked();
  RunDisabled([&] { CopyOdFiles(from, to, description, Image(), ProgForm); });
}

void TFMForm::CopyIntoOdFiles() {
  // The To name starts as the current directory, so a file type prefix chosen in the dialog lands
  // right behind it.
  ChangeDlg->Prepare(cuCopyInto, Directory(), "", Directory());
  bool ok = ChangeDlg->Execute();
  ChangeDlg->HideExtras();
  if (!ok || ChangeDlg->EditFrom->Text().empty() || !AskChange()) return;
  std::string from = ChangeDlg->EditFrom->Text(), to = ChangeDlg->EditTo->Text();
  if (!HasFolder(to)) to = TFileListBox::JoinPath(Directory(), to);
  bool convert = ChangeDlg->AutoConvert->Checked(), description = ChangeDlg->Description->Checked();
  RunDisabled([&] { CopyIntoOd(from, to, convert, description, ProgForm); });
}

void TFMForm::DeleteFiles() {
  FNameDlg->SetCaption("Delete");
  FNameDlg->Text->Caption = "Delete file ?";
  std::string path = SelectedPath();
  // With no file name selected, the pattern offered covers the whole directory.
  FNameDlg->Name->SetText(NameOf(path).empty() ? Directory() + "*.*" : path);
  FNameDlg->Invalidate();
  if (!FNameDlg->Execute()) return;
  std::string name = FNameDlg->Name->Text();
  // The operator may have edited the name down to a drive or directory; nothing is deleted then.
  if (NameOf(name).empty()) return;
  RunDisabled([&] { DeleteOdFiles(name); });
}

void TFMForm::FileInformation() {
  TOdGlueFileInfo info;
  std::string path = SelectedPath();
  // A non-zero result ends the command without a message or a dialog.
  if (GetOdFileInfo(path, info) != 0) return;
  FileInfDia->Fill(path, info);
  FileInfDia->Execute();
}

// Asks twice: the first question is the go-ahead, the second only picks the layout. The drive's
// contents are gone after either answer to the second.
void TFMForm::Format(bool full) {
  std::string letter = nfilelist->Drive().substr(0, 1);
  char text[512];
  if (full)
    snprintf(text, sizeof text, "%s %s ", ("Format Optical Disk " + letter + ":. All files will be deleted!").c_str(),
             " This operation takes about 30 minutes.");
  else
    snprintf(text, sizeof text, "%s ", ("Format Optical Disk " + letter + ": . All files will be deleted!").c_str());
  if (!Ask(text)) return;
  snprintf(text, sizeof text, "%s %s ", "Format Optical Disk UDF 1.02 ? ", " Press No for old format");
  // 258 is 0x0102, for UDF 1.02. No gives 256, the old format, and does not cancel.
  uint16_t layout = Ask(text) ? 258 : 256;
  TWaitCursor wait;
  Status->CentreOn(Handle());
  Status->Show();
  // The format runs in this thread and the message loop does not turn meanwhile, so the status
  // window is painted at once.
  UpdateWindow(Status->Handle());
  try {
    FormatOdVolume(nfilelist->UnitPath(), full, Image(), layout);
  } catch (...) {
    Status->Hide();
    throw;
  }
  // The list is only cleared here; CreateVolume is the command that reads it again.
  nfilelist->ClearFiles();
  Status->Hide();
}

void TFMForm::CreateVolume() {
  TDateFormKeeper keep;
  // The date settings are global and are switched so that dates in the dialog read year-month-day,
  // such as 2030-01-02.
  ShortDateFormat = "yyyy-MM-dd";
  DateSeparator = '-';
  OKRightDlg->Reset();
  if (!OKRightDlg->Execute()) return;
  char text[256];
  snprintf(text, sizeof text, "%s %s", "Create Volume. ", " All files will be deleted!");
  // Asked after the dialog is accepted and before anything is written, so No leaves the disk as it
  // was.
  if (!Ask(text)) return;
  CreateOdVolume(nfilelist->UnitPath(), OKRightDlg->VolumeName->Text(), OKRightDlg->VolumeOwner->Text(), Image(),
                 OKRightDlg->Threshold->Position(), OKRightDlg->ExpirationDate->Text());
  ReadFiles();
}

void TFMForm::VolumeInfo() {
  TDateFormKeeper keep;
  ShortDateFormat = "yyyy-MM-dd";
  DateSeparator = '-';
  TOdGlueVolumeInfo info;
  if (GetOdVolumeInfo(nfilelist->Drive() + "\\", info) != 0) return;
  volinf->Fill(info);
  if (!volinf->Execute()) return;
  int revision = 0;
  // Text that is not a number, such as "abc" or an empty field, keeps the revision the volume
  // already has.
  if (!TryStrToInt(Trim(volinf->Revision->Text()), revision)) revision = info.revision;
  RenameOdVolume(nfilelist->UnitPath(), volinf->VolumeName->Text(), volinf->VolumeOwner->Text(),
                 volinf->Expires->Text(), (uint32_t)revision);
  ReadFiles();
}

void TFMForm::DiskCopy() {
  ChangeDlg->Prepare(cuDiskcopy, Directory(), nfilelist->Drive(), "");
  bool ok = ChangeDlg->Execute();
  ChangeDlg->HideExtras();
  if (!ok || ChangeDlg->EditTo->Text().empty() || !AskChange()) return;
  std::string from = ChangeDlg->EditFrom->Text(), to = ChangeDlg->EditTo->Text();
  TWaitCursor wait;
  // A target without a file name, such as "R:", is another disk; "C:\A.odi" is an image file to
  // write.
  int result = NameOf(to).empty() ? DiskToDisk(from, to, OdDrivePort()) : DiskToImage(from, to, OdDrivePort());
  if (result < 0) throw Exception("The disk copy to " + to + " did not complete");
}

void TFMForm::Restore() {
  ChangeDlg->Prepare(cuRestore, Directory(), "", nfilelist->Drive());
  bool ok = ChangeDlg->Execute();
  ChangeDlg->HideExtras();
  if (!ok || ChangeDlg->EditFrom->Text().empty() || !AskChange()) return;
  std::string from = ChangeDlg->EditFrom->Text(), to = ChangeDlg->EditTo->Text();
  TWaitCursor wait;
  int result = ImageToDisk(from, to, OdDrivePort());
  // The list is read before the result is checked, so it shows what is on the disk even when the
  // restore stopped part way.
  ReadFiles();
  if (result < 0) throw Exception("The restore from " + from + " did not complete");
}

void TFMForm::About() { ShowProgramAboutBox(Handle()); }
