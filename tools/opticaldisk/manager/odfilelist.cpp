/*
 * Fills a list box with the files of an OD volume, read from a drive or from an image file. The
 * constructor settles which of the two it is, and the drive must be set before a read, because
 * reading without one leaves the list empty. Each read refreshes the unit, works out the volume's
 * folder and searches once per mask part. Every entry added also records a folder flag at the same
 * index, which the selection methods rely on to build paths.
 */
#include "odfilelist.h"

#include <ctype.h>

#include <algorithm>

#include "odmglue.h"

OdFileListBox::OdFileListBox(TWinControl* parent, const std::string& firstParameter) : TFileListBox(parent, 16) {
  mask_ = "*.*";
  if (firstParameter.empty()) return;
  // Opened only to prove that the file exists and can be read, then closed at once. On failure the
  // list stays in drive mode.
  HANDLE file = CreateFileA(firstParameter.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  CloseHandle(file);
  imagePath_ = firstParameter;
  if (imagePath_.size() > 1 && imagePath_[1] == ':') imagePath_[0] = (char)toupper((unsigned char)imagePath_[0]);
  directory_ = imagePath_;
  image_ = true;
}

HBITMAP OdFileListBox::Glyph(const char* name) {
  // The slot is chosen by the first letter alone, so a new glyph name starting with O or E would
  // share an existing bitmap. The reference stores the loaded handle in the member for later
  // calls.
  HBITMAP& kept = name[0] == 'O' ? folder_ : name[0] == 'E' ? program_ : other_;
  if (!kept) kept = LoadBitmapA(GetModuleHandleA(nullptr), name);
  return kept;
}

const char* OdFileListBox::GlyphName(const std::string& name, bool directory) {
  if (directory) return "OPENFOLDER";
  // Only the text from the last dot counts, in any case: "PROG.BIN" gives ".bin" and the program
  // glyph, "A.BIN.TXT" does not.
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return (char)tolower(c); });
  return extension == ".esm" || extension == ".elm" || extension == ".bin" ? "EXECUTABLE" : "UNKNOWNFILE";
}

std::string OdFileListBox::UnitPath() const { return image_ ? imagePath_ : drive_ + "\\"; }

bool OdFileListBox::SelectedIsFolder() const {
  int at = ItemIndex();
  return at >= 0 && at < (int)folders_.size() && folders_[at];
}

AnsiString OdFileListBox::FileName() const {
  int at = ItemIndex();
  if (at < 0 || at >= (int)folders_.size()) return AnsiString();
  return folders_[at] ? drive_ + "\\" + Item(at) : JoinPath(directory_, Item(at));
}

void OdFileListBox::ReadFileNames() {
  folders_.clear();
  if (drive_.empty()) return;
  RefreshOdUnit(UnitPath(), image_);
  TOdGlueVolumeInfo volume;
  // With drive "X:" and volume VOL this is "X:\VOL\"; if the volume information cannot be had, the
  // drive's root serves instead.
  directory_ = GetOdVolumeInfo(drive_ + "\\", volume) == 0 ? drive_ + "\\" + OdTrimmed(volume.name) + "\\" : drive_ + "\\";
  for (const AnsiString& part : MaskParts(mask_)) {
    std::string pattern = part[0] == '\\' ? drive_ + part : drive_ + "\\" + part;
    TOdSearchRec search;
    for (int rc = OdFindFirst(pattern, FILE_ATTRIBUTE_DIRECTORY, search); rc == 0; rc = OdFindNext(search)) {
      bool directory = (search.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      AddFile(search.name, Glyph(GlyphName(search.name, directory)));
      // Must stay paired with AddFile, since folders_ is looked up by list index.
      folders_.push_back(directory);
    }
  }
}

bool OdFileListBox::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_LBUTTONDOWN) return TFileListBox::Message(message, wParam, lParam, result);
  // The system procedure runs first so that the pressed entry is already selected when the drag
  // begins.
  result = CallWindowProcA(systemProcedure_, handle_, message, wParam, lParam);
  POINT pressed = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  if (ItemAtPos(pressed) >= 0) BeginDrag(false, pressed);
  return true;
}
