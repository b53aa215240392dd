// The file list box over an OD volume: the names a search of the unit's
// volume finds, with the glyph of a folder, a program or another file.
#pragma once

#include <string>

#include "filectrl.h"

class OdFileListBox : public TFileListBox {
 public:
  // Image mode when the first parameter is a file that opens for reading:
  // the image is that path with its drive letter upper-cased. Once read,
  // the directory is the volume's folder ("X:\VOL\"), where the OD
  // paths of its files lie.
  OdFileListBox(TWinControl* parent, const std::string& firstParameter);
  bool Image() const { return image_; }
  // The drive letter the list reads ("X:"), set by the main window.
  const std::string& Drive() const { return drive_; }
  void SetDrive(const std::string& drive) { drive_ = drive; }
  // The glyph resource an entry gets.
  static const char* GlyphName(const std::string& name, bool directory);
  // The path the unit is opened with: the image, or the drive's root.
  std::string UnitPath() const;
  const std::string& ImagePath() const { return imagePath_; }
  // A folder entry's path is the drive's; a file's lies in the directory.
  AnsiString FileName() const override;
  bool SelectedIsFolder() const;

 protected:
  void ReadFileNames() override;
  // A press on an entry selects it and starts a drag of the list.
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HBITMAP Glyph(const char* name);
  bool image_ = false;
  std::string imagePath_;
  std::vector<bool> folders_;
  std::string drive_;
  HBITMAP folder_ = nullptr, program_ = nullptr, other_ = nullptr;
};
