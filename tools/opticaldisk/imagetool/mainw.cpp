/*
 * Builds the main window, ties its menu commands to methods and hands boot server messages to the
 * activation object. The constructor makes only controls and menus; FormCreate then reads the
 * settings, makes the link and act_, and fills the list. act_ is null before that and again after
 * FormDestroy. Link messages are posted to this window, reach act_ through Message, and act_ holds
 * the window as its TDiskmateView for texts, lamps and list refreshes. File commands join the
 * selected name to imageDir_; copies in, renames and deletions finish with RefreshList.
 */
#include "mainw.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "imageops.h"
#include "ipclink.h"
#include "newimage.h"
#include "odcopy.h"
#include "paintwin.h"
#include "sysutils.h"
#include "version.h"

namespace {

// Stops at three characters so that a drive root stays valid: "C:\OD\" becomes "C:\OD", but "C:\"
// keeps its backslash, since "C:" alone would mean the current directory of that drive.
std::string WithoutTrailingBackslash(std::string dir) {
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

bool IsDirectory(const std::string& dir) {
  DWORD attributes = GetFileAttributesA(WithoutTrailingBackslash(dir).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Loaded without LR_SHARED, so the caller owns the bitmap and must delete it; ~Tmainw does so.
// Null when the resource cannot be loaded.
HBITMAP LoadBitmapResource(const char* name) {
  return (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
}

}  // namespace

TOdiListBox::TOdiListBox(TWinControl* parent) : TFileListBox(parent, 18) { mask_ = "*.odi"; }

std::string TOdiListBox::SelectedName() const {
  int at = ItemIndex();
  // Callers take the empty string to mean that nothing is selected.
  return at < 0 || at >= Count() ? std::string() : Item(at);
}

// Compares without regard to case, as Windows file names do. When no entry matches, the selection
// is left as it is.
void TOdiListBox::SelectName(const std::string& name) {
  for (int i = 0; i < Count(); ++i)
    if (!lstrcmpiA(Item(i).c_str(), name.c_str())) {
      SetItemIndex(i);
      return;
    }
}

// Collects the names first and adds them only after sorting, because the order of the AddFile
// calls sets the order in the list. A directory that cannot be searched, or holds no match, gives
// an empty list.
void TOdiListBox::ReadFileNames() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(JoinPath(directory_, mask_).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Uses the same case-blind comparison as SelectName, so "b.odi" sorts between "A.odi" and
  // "C.odi".
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  for (const std::string& name : names)
    AddFile(name, !ActiveName.empty() && !lstrcmpiA(name.c_str(), ActiveName.c_str()) ? InsertGlyph : ImageGlyph);
}

// The base class paints the row first, then the node letter goes on top for the activated image
// only. The base must come first, or its painting could cover the letter.
bool TOdiListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  TFileListBox::DrawItem(item);
  // For an empty list box Windows sends the item number -1 as unsigned; the cast makes it negative
  // again, so the range test below catches it.
  int at = (int)item.itemID;
  if (at < 0 || at >= Count() || ActiveName.empty() || lstrcmpiA(Item(at).c_str(), ActiveName.c_str())) return true;
  // The node letter 200 pixels right of the name's start.
  int x = item.rcItem.left + 2 + (Glyph(at) ? GlyphSize(Glyph(at)).cx + 4 : 0) + 200;
  // With the row at left 0 and a glyph 16 pixels wide, x is 0 + 2 + 16 + 4 + 200 = 222.
  RECT text = item.rcItem;
  text.left = x;
  bool selected = (item.itemState & ODS_SELECTED) != 0;
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ font = SelectObject(item.hDC, GetStockObject(DEFAULT_GUI_FONT));
  char letter[2] = {ActiveNode, 0};
  DrawTextA(item.hDC, letter, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The device context belongs to the caller, so its former font goes back in before returning.
  SelectObject(item.hDC, font);
  return true;
}

// Keeps only the handles; Tmainw owns the bitmaps and deletes them. They must stay alive as long
// as the bar may paint.
void TLampStatusBar::SetLamps(HBITMAP a, HBITMAP b) {
  a_ = a;
  b_ = b;
  // The panel draws itself: its text is kept for the readers of the bar.
  SendMessageA(handle_, SB_SETTEXTA, kLampPanel | SBT_OWNERDRAW, 0);
  // A lamp change leaves the panel's text setting the same, so the repaint is asked for
  // explicitly.
  InvalidateRect(handle_, nullptr, TRUE);
}

bool TLampStatusBar::DrawItem(const DRAWITEMSTRUCT& item) {
  // False tells the caller that this panel was not drawn here; the other panels hold ordinary
  // text.
  if (item.itemID != kLampPanel) return false;
  RECT r = item.rcItem;
  SetBkMode(item.hDC, TRANSPARENT);
  HGDIOBJ font = SelectObject(item.hDC, GetStockObject(DEFAULT_GUI_FONT));
  RECT text = r;
  text.left += 4;
  DrawTextA(item.hDC, "A      B", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SIZE a = {0, 0};
  // Each lamp stands just behind its letter. The widths of "A " and of the whole text with one
  // more space (9 characters) give the offsets, and they must be measured while the drawing font
  // is still selected.
  GetTextExtentPoint32A(item.hDC, "A ", 2, &a);
  SIZE ab = {0, 0};
  GetTextExtentPoint32A(item.hDC, "A      B ", 9, &ab);
  SelectObject(item.hDC, font);
  int top = r.top + 1;
  // A bitmap that failed to load is null and is skipped, leaving the letter without a lamp.
  if (a_) DrawGlyph(item.hDC, text.left + a.cx, top, a_);
  if (b_) DrawGlyph(item.hDC, text.left + ab.cx, top, b_);
  return true;
}

// Members are initialised in the order of their declaration, so programDir_ is ready for
// settings_, and settings_ for commw_. Moving these declarations in the class would break that.
Tmainw::Tmainw(const std::string& programDir, TBootServerLink* link, int startWaitMs)
    : TForm("Diskmate"), programDir_(WithoutTrailingBackslash(programDir)), settings_(programDir_), link_(link),
      startWaitMs_(startWaitMs), commw_(new Tcommw(settings_)) {
  Commw = commw_.get();
  SetBounds(60, 60, 420, 380);
  red_ = LoadBitmapResource("RED");
  yellow_ = LoadBitmapResource("YELLOW");
  green_ = LoadBitmapResource("GREEN");
  Application->Title = Caption();
  HeaderImage = Add(new TLabel);
  HeaderImage->Caption = "OD Image";
  HeaderImage->FontName = "MS Sans Serif";
  HeaderNode = Add(new TLabel);
  HeaderNode->Caption = "Activated for node";
  HeaderNode->FontName = "MS Sans Serif";
  FileList = new TOdiListBox(this);
  FileList->ImageGlyph = LoadBitmapResource("ODIMAGE");
  FileList->InsertGlyph = LoadBitmapResource("ODINSERT");
  StatusBar = new TLampStatusBar(this);
  StatusBar->SetPanels({200, 130, -1});
  for (TDiskDialog* dialog : std::initializer_list<TDiskDialog*>{&Infow, &Nodew, &ChangeDlg, &Neww, Commw, &ODDsW})
    dialog->ProgramDir = programDir_;
  BuildMenus();
  // Set only now, because Layout uses the labels, the list and the status bar, whose pointers have
  // no value until they are created above.
  OnResize = [this] { Layout(); };
  Layout();
}

// FormDestroy does nothing if it has already run or if FormCreate refused. The bitmaps go last,
// while FileList still exists to give up its two glyphs.
Tmainw::~Tmainw() {
  FormDestroy();
  for (HBITMAP b : {red_, yellow_, green_, FileList->ImageGlyph, FileList->InsertGlyph})
    if (b) DeleteObject(b);
}

void Tmainw::BuildMenus() {
  TActionList& actions = ActionList();
  TMenu* file = MainMenu.AddSub("&File");
  TMenu* menuNew = file->AddSub("&New");
  // ActNew needs one slot for each preset, so its size of 5 must grow with kImagePresetCount. The
  // index is captured by value, so each entry keeps its own preset.
  for (int i = 0; i < kImagePresetCount; ++i) {
    ActNew[i] = actions.Add(kImagePresets[i].menuCaption);
    ActNew[i]->OnExecute = [this, i] { NewImage(i); };
    menuNew->Add(ActNew[i]);
  }
  ActOpen = actions.Add("Open...");
  ActOpen->OnExecute = [this] { OpenImage(); };
  file->Add(ActOpen);
  TMenu* in = file->AddSub("Copy in ODI file");
  ActFromDrive = actions.Add("& From OD Drive...");
  ActFromDrive->OnExecute = [this] { CopyInFromDrive(); };
  in->Add(ActFromDrive);
  ActFromFile = actions.Add("& From File...");
  ActFromFile->OnExecute = [this] { CopyInFromFile(); };
  in->Add(ActFromFile);
  TMenu* out = file->AddSub("Copy &out selected ODI file");
  ActToDrive = actions.Add("&To OD Drive");
  ActToDrive->OnExecute = [this] { CopyOutToDrive(); };
  out->Add(ActToDrive);
  ActToFile = actions.Add("&To File...");
  ActToFile->OnExecute = [this] { CopyOutToFile(); };
  out->Add(ActToFile);
  file->AddSeparator();
  ActDelete = actions.Add("&Delete", VK_DELETE);
  ActDelete->OnExecute = [this] { DeleteImage(); };
  file->Add(ActDelete);
  ActRename = actions.Add("&Rename...");
  ActRename->OnExecute = [this] { RenameImage(); };
  file->Add(ActRename);
  ActProperties = actions.Add("&Properties...");
  ActProperties->OnExecute = [this] { ShowProperties(); };
  file->Add(ActProperties);
  file->AddSeparator();
  ActExit = actions.Add("E&xit", scAlt | VK_F4);
  ActExit->OnExecute = [this] { Close(); };
  file->Add(ActExit);

  TMenu* activation = MainMenu.AddSub("&Activation");
  ActActivate = actions.Add("&Activate (Insert)...");
  ActActivate->OnExecute = [this] { Activate(); };
  activation->Add(ActActivate);
  ActDeactivate = actions.Add("&Deactivate (Eject)");
  ActDeactivate->OnExecute = [this] { DeactivateSelected(); };
  activation->Add(ActDeactivate);
  ActReset = actions.Add("&Reset");
  ActReset->OnExecute = [this] { Reset(); };
  activation->Add(ActReset);

  TMenu* option = MainMenu.AddSub("&Option");
  ActConfigure = actions.Add("&Configuration...");
  ActConfigure->OnExecute = [this] { Configure(); };
  option->Add(ActConfigure);
  ActStatus = actions.Add("Lanservice &Status");
  ActStatus->OnExecute = [this] { ShowLanservice(); };
  option->Add(ActStatus);

  TMenu* help = MainMenu.AddSub("&Help");
  ActContents = actions.Add("&Contents");
  ActContents->OnExecute = [this] { HelpContents(); };
  help->Add(ActContents);
  ActAbout = actions.Add("&About");
  ActAbout->OnExecute = [this] { About(); };
  help->Add(ActAbout);

  // Enabling as the menus open.
  auto selected = [this](TAction& a) { a.Enabled = FileList->ItemIndex() >= 0; };
  // Opening, deleting, renaming and copying out need an image that is not activated, so an
  // activated one must be deactivated first. Properties need only a selection.
  auto selectedInactive = [this](TAction& a) { a.Enabled = FileList->ItemIndex() >= 0 && !SelectedIsActive(); };
  ActProperties->OnUpdate = selected;
  for (TAction* a : {ActOpen, ActDelete, ActToDrive, ActToFile, ActRename}) a->OnUpdate = selectedInactive;
  // Only one image can be activated at a time: while any is active this stays disabled, whichever
  // entry is selected.
  ActActivate->OnUpdate = [this](TAction& a) { a.Enabled = FileList->ItemIndex() >= 0 && act_ && !act_->activated; };
  ActDeactivate->OnUpdate = [this](TAction& a) { a.Enabled = FileList->ItemIndex() >= 0 && SelectedIsActive(); };
  // These two work without a selection; they need only the activation object.
  for (TAction* a : {ActReset, ActStatus})
    a->OnUpdate = [this](TAction& x) { x.Enabled = act_ != nullptr; };
  SetMenu(&MainMenu);
}

// The status bar is realigned first because its top edge limits the list. With a client width of
// 400 and the bar at 300, the list is 392 wide and 274 high, ending at 296.
void Tmainw::Layout() {
  RECT client = ClientRect();
  StatusBar->Realign();
  HeaderImage->SetBounds(8, 4, 150, 16);
  HeaderNode->SetBounds(226, 4, 150, 16);
  // Falls back to the client's bottom edge while the bar reports no position.
  int bottom = StatusBar->Top() > 0 ? StatusBar->Top() : client.bottom;
  FileList->SetBounds(4, 22, client.right - 8, std::max(20, bottom - 26));
}

// The order matters: the link needs the window's handle, act_ needs the link, and commDisabled is
// set before the link state is first reported. A false result means the program must not go on.
bool Tmainw::FormCreate() {
  bool disabled = settings_.ReadDisableComm();
  imageDir_ = settings_.ReadDefaultDir(settings_.DefaultImageDir());
  if (!link_) {
    ownLink_.reset(new TIPCBootServerLink(Handle()));
    link_ = ownLink_.get();
  }
  act_.reset(new TActivation(*link_, *this, programDir_, startWaitMs_));
  act_->commDisabled = disabled;
  if (!settings_.EnsureImageDir(imageDir_, *this)) {
    // Marks the window as already torn down, so FormDestroy will not call Exit for an activation
    // that never started work.
    destroyed_ = true;  // the program ends at once
    return false;
  }
  ShowDirectory(imageDir_);
  SetLamps(kLampRed, kLampRed);
  // Starts from the detached state; a later WM_BOOTLINK message with 1 changes it.
  act_->OnLinkState(false);
  return true;
}

void Tmainw::FormDestroy() {
  if (destroyed_ || !act_) return;
  // Set before Exit, so a second call, such as the one from the destructor, returns at once.
  destroyed_ = true;
  act_->Exit();
  // act_ refers to the link, so it must go before the link does.
  act_.reset();
  ownLink_.reset();  // leaves the link
  link_ = nullptr;
}

bool Tmainw::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Messages can arrive while act_ is null, before FormCreate has made it or after FormDestroy;
  // those fall through to TForm.
  if ((message == WM_BOOTREPORT || message == WM_BOOTLINK) && act_) {
    if (message == WM_BOOTREPORT)
      act_->OnReport((uint32_t)wParam, (int32_t)lParam);
    else
      act_->OnLinkState(wParam == 1);
    result = 0;
    return true;
  }
  return TForm::Message(message, wParam, lParam, result);
}

std::string Tmainw::DialogTitle(const std::string& text) const { return Caption() + " - " + text; }

// Screen position for a dialog, moved right and down from the window's corner: a window at (60,
// 60) and 23 give (83, 83).
POINT Tmainw::Offset(int by) const {
  RECT r;
  GetWindowRect(Handle(), &r);
  return POINT{r.left + by, r.top + by};
}

void Tmainw::ShowDirectory(const std::string& dir) {
  // imageDir_ and the list's directory must change together, since SelectedPath joins one with a
  // name from the other.
  imageDir_ = dir;
  FileList->SetDirectory(dir);
}

std::string Tmainw::SelectedPath() const {
  std::string name = FileList->SelectedName();
  return name.empty() ? name : TFileListBox::JoinPath(imageDir_, name);
}

// The activated flag is tested as well as the name, so a name alone does not make an image count
// as active.
bool Tmainw::SelectedIsActive() const {
  return act_ && act_->activated && !FileList->SelectedName().empty() &&
         !lstrcmpiA(FileList->SelectedName().c_str(), act_->activeName.c_str());
}

void Tmainw::RefreshList() {
  // Remembered by name, not by index, because added or removed files shift the entries. If the
  // file is gone, SelectName finds no match.
  std::string selected = FileList->SelectedName();
  // Set before the update, as ReadFileNames picks each entry's glyph by ActiveName.
  FileList->ActiveName = act_ ? act_->activeName : std::string();
  FileList->ActiveNode = act_ ? act_->activeNode : '-';
  FileList->Update();
  if (!selected.empty()) FileList->SelectName(selected);
}

bool Tmainw::Ask(const std::string& question) {
  return ShowMessageBox(Handle(), question, Application->Title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}
void Tmainw::Inform(const std::string& text) {
  ShowMessageBox(Handle(), text, Application->Title, MB_OK | MB_ICONINFORMATION);
}
void Tmainw::Error(const std::string& text) {
  ShowMessageBox(Handle(), text, Application->Title, MB_OK | MB_ICONERROR);
}
void Tmainw::Warn(const std::string& text) {
  ShowMessageBox(Handle(), text, Application->Title, MB_OK | MB_ICONWARNING);
}

HBITMAP Tmainw::LampBitmap(TLamp lamp) const {
  // Red stands for every value other than green and yellow.
  return lamp == kLampGreen ? green_ : lamp == kLampYellow ? yellow_ : red_;
}

void Tmainw::SetLamps(TLamp a, TLamp b) {
  lampA_ = a;
  lampB_ = b;
  StatusBar->SetLamps(LampBitmap(a), LampBitmap(b));
}

void Tmainw::SetVolumePanel(const std::string& text) { StatusBar->SetPanelText(kVolumePanel, text); }
void Tmainw::SetConnectionPanel(const std::string& text) { StatusBar->SetPanelText(kConnectionPanel, text); }

// preset indexes kImagePresets directly and must be 0 to 4. A name of blanks only creates nothing,
// just like a cancelled dialog.
void Tmainw::NewImage(int preset) {
  const TImagePreset& p = kImagePresets[preset];
  Neww.SetCaption(DialogTitle("New ODI file"));
  Neww.SetPreset(p.editable, p.typeText, "2048", p.sectors);
  Neww.ImageName->SetText("untitled");
  Neww.UpdateSize();
  if (Neww.Execute() && !Trim(Neww.ImageName->Text()).empty()) CreateNewImage();
}

void Tmainw::CreateNewImage() {
  int size = 0;
  TryStrToInt(Neww.SectorSize->Text(), size);
  int sectors = Neww.Sectors->Value();
  // "untitled" becomes "untitled.odi", so the overwrite question is about the name really written.
  std::string path = TFileListBox::JoinPath(imageDir_, EnsureOdiExtension(Trim(Neww.ImageName->Text())));
  // An image of that name is replaced only on Yes, and only once the new
  // one is complete.
  if (MayReplace(path, *this)) {
    std::string error;
    if (!CreateImageFile(path, size, sectors, &error)) Error(error);
  }
  RefreshList();
}

void Tmainw::OpenImage() {
  std::string path = SelectedPath();
  if (path.empty()) return;
  // The quotes keep a path with spaces together as one argument.
  HINSTANCE started = ShellExecuteA(Handle(), "open", (programDir_ + "\\DISCVAULT.EXE").c_str(),
                                    ("\"" + path + "\"").c_str(), programDir_.c_str(), SW_SHOWNORMAL);
  // ShellExecute reports success by a value above 32; smaller values are error codes. After a
  // successful start this thread waits 3.5 seconds before it handles messages again.
  if ((INT_PTR)started > 32)
    Sleep(3500);
  else
    Error("Could not find application " + programDir_ + "\\" + "DISCVAULT.EXE");
}

std::string Tmainw::ChooseDrive() {
  // drives_ keeps the letters once any are found, because FindOdDrives leaves a filled string
  // alone. Until then each call probes again.
  FindOdDrives(drives_);
  if (drives_.size() < 2) return drives_ + ":";
  ODDsW.SetDrives(drives_);
  POINT p = Offset(23);
  return ODDsW.Select(p.x, p.y);
}

void Tmainw::CopyInFromDrive() {
  std::string source = ChooseDrive(), to;
  if (source.empty()) return;
  if (!ChangeDlg.Run(DialogTitle("Copy in to an ODI file from an OD Drive"), source, to) || to.empty()) return;
  // CopyInFromOd asks about an existing destination itself, so no MayReplace is needed here.
  CopyInFromOd(source, TFileListBox::JoinPath(imageDir_, EnsureOdiExtension(to)), *this, &ProgForm);
  RefreshList();
}

void Tmainw::CopyInFromFile() {
  TSaveDialog dialog;
  dialog.Title = "Copy in to an ODI file from";
  // Takes the drive root from the program's path: "C:\Tools" gives "C:\".
  dialog.InitialDir = programDir_.substr(0, 3);
  dialog.Filter = "ODI file (*.odi)|*.odi|All (*.*)|*.*";
  // The file chosen here is the source and is not written to. The question about overwriting
  // concerns the destination, and MayReplace asks it below.
  dialog.OverwritePrompt = false;
  if (!dialog.Execute(Handle())) return;
  std::string destination = TFileListBox::JoinPath(imageDir_, FileNamePart(dialog.FileName));
  if (MayReplace(destination, *this)) CopyPlainFile(dialog.FileName, destination);
  RefreshList();
}

void Tmainw::CopyOutToDrive() {
  FindOdDrives(drives_);
  std::string target;
  if (drives_.size() == 1) {
    target = drives_ + ":";
  } else if (drives_.size() > 1) {
    ODDsW.SetDrives(drives_);
    POINT p = Offset(23);
    target = ODDsW.Select(p.x, p.y);
  }
  // With no drive found, or none chosen, target stays empty and nothing is copied.
  if (!target.empty()) CopyOutToOd(target, SelectedPath(), *this, &ProgForm);
}

void Tmainw::CopyOutToFile() {
  TSaveDialog dialog;
  dialog.Title = "Copy out selected ODI file to";
  dialog.InitialDir = programDir_.substr(0, 3);
  dialog.Filter = "ODI file (*.odi)|*.odi|All (*.*)|*.*";
  dialog.FileName = FileList->SelectedName();
  if (!dialog.Execute(Handle())) return;
  CopyPlainFile(SelectedPath(), EnsureOdiExtension(dialog.FileName));
}

void Tmainw::DeleteImage() {
  std::string path = SelectedPath(), error;
  if (path.empty() || !Ask("Delete " + path + "?")) return;
  // The leading :: reaches the function in imageops.h; without it the method of the same name
  // would hide it.
  if (!::DeleteImage(path, error)) Error(error);
  RefreshList();
}

void Tmainw::RenameImage() {
  std::string from = FileList->SelectedName(), to, error;
  if (from.empty()) return;
  if (ChangeDlg.Run(DialogTitle("Rename ODI file"), from, to) && !to.empty()) {
    if (!::RenameImage(WithoutTrailingBackslash(imageDir_), from, to, error)) Error(error);
  }
  RefreshList();
}

void Tmainw::ShowProperties() {
  std::string path = SelectedPath();
  if (path.empty()) return;
  Infow.SetCaption(DialogTitle("Properties"));
  Infow.ShowImage(path);
  POINT p = Offset(46);
  Infow.Execute(p.x, p.y);
}

void Tmainw::Activate() {
  if (!act_) return;
  if (act_->commDisabled) {
    Inform("Communication is disabled!");
    // Refused before the node dialog opens, so nobody chooses a node in vain.
    return;
  }
  std::string name = FileList->SelectedName();
  if (name.empty()) return;
  Nodew.SetCaption(DialogTitle("Activate ODI file for node"));
  POINT p = Offset(23);
  int spg = 0;
  char letter = '-';
  // Choose fills spg and letter; the starting values are not used when it is cancelled.
  if (!Nodew.Choose(name, p.x, p.y, spg, letter)) return;
  act_->Activate(SelectedPath(), letter, spg);
}

void Tmainw::DeactivateSelected() {
  if (act_) act_->DeactivateSelected(FileList->SelectedName());
}

void Tmainw::Reset() {
  if (act_) act_->Reset();
}

// Repeats the dialog until it is cancelled or names a directory that can be reached. After a wrong
// directory the typed texts are still in the dialog.
void Tmainw::Configure() {
  Commw->SetCaption(DialogTitle("Configuration"));
  Commw->DefDir->SetText(imageDir_);
  Commw->DisableComm->SetChecked(act_ && act_->commDisabled);
  POINT p = Offset(23);
  for (;;) {
    if (!Commw->Execute(p.x, p.y)) return;
    if (act_) {
      // Applied before the directory is checked, so this choice holds even if the dialog is
      // cancelled after a directory error. link_ can be used here because it is set whenever act_
      // is.
      act_->commDisabled = Commw->DisableComm->Checked();
      // No answers "go on talking": only the window's flag is cleared.
      if (act_->commDisabled && link_->Attached() && !act_->Reset()) act_->commDisabled = false;
    }
    std::string dir = Commw->DefDir->Text();
    if (IsDirectory(dir)) {
      ShowDirectory(dir);
      return;
    }
    Error("Could not access directory " + dir);
  }
}

void Tmainw::ShowLanservice() {
  if (!act_) return;
  RECT r;
  GetWindowRect(Handle(), &r);
  act_->ShowStatus(r.left, r.top);
}

void Tmainw::HelpContents() { ShowDiskmateHelp(Handle(), programDir_, HELP_CONTENTS, 0); }

void Tmainw::About() { ShowProgramAboutBox(Handle()); }
